#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Real parts in tests: programs run as child processes, a broker of our own
// on a free loopback port, and a machine-side peer that speaks the link's
// contract. Every child is stopped by its process id.
namespace dravon38::test {

using namespace std::chrono_literals;

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, released).
int freeLoopbackPort();

// True once done() holds, false when within has passed first; polls every 5 ms.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds within = 10s);

// A program running as a child process. Its standard input and output are
// pipes when asked for; its standard error (and output without pipes) goes
// to a file, read by output().
class Child {
public:
    Child(const std::vector<std::string>& argv, bool pipes);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Kills a child still running and reaps it.
    ~Child();

    pid_t pid() const noexcept { return pid_; }
    bool running();
    void signal(int sig);
    // The exit status once it has ended, -1 when a signal ended it; nullopt
    // when it still runs after within.
    std::optional<int> wait(std::chrono::milliseconds within);

    void writeLine(const std::string& line);
    // The next line on its standard output, without the line end; nullopt at
    // its end or when none came within.
    std::optional<std::string> readLine(std::chrono::milliseconds within = 10s);
    // Lines until one starts with prefix; that one, or nullopt.
    std::optional<std::string> readUntil(const std::string& prefix, std::chrono::milliseconds within = 10s);
    // What it wrote to standard error (and output, without pipes) so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    std::filesystem::path log_;
    std::optional<int> status_;
};

// A mosquitto broker of the test's own: a config file of its own, a free
// loopback port, no persistence, anonymous clients.
class Broker {
public:
    // extraConfig: lines for the listener (TLS files), after its "listener" line.
    explicit Broker(std::string extraConfig = {});
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    int port() const noexcept { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    bool running() const noexcept { return child_ != nullptr; }

    // SIGKILL, as a crash or a pulled plug; waits until it is gone.
    void kill();
    // Starts it again on the same port, without what it had retained.
    void restart();
    // SIGSTOP and SIGCONT: a broker that holds its connections and answers nothing.
    void stall();
    void resume();

private:
    void launch();
    std::filesystem::path folder_;
    std::string extraConfig_;
    int port_ = 0;
    std::unique_ptr<Child> child_;
};

// The machine-side peer in Python (tests/support/machine_peer.py) on a
// broker; ready once it is connected and has said "online".
class MachinePeer {
public:
    explicit MachinePeer(int port, const std::string& prefix = "dravon38");
    // Runs one command of the peer and waits until it is done.
    void command(const std::string& line);
    // The next write the peer received ("NAME JSON"), in the order they
    // came, those seen while a command ran included; nullopt when none came within.
    std::optional<std::string> nextWrite(std::chrono::milliseconds within = 5s);
    Child& process() noexcept { return child_; }

private:
    Child child_;
    std::deque<std::string> writes_;
};

// A Modbus TCP server on Debian's pymodbus (tests/support/modbus_peer.py),
// an independent peer with its own reading of a tag map, on a free loopback
// port, or on a given one to come back where it was. Addresses are the
// protocol's, counted from 0.
class ModbusServer {
public:
    struct Options {
        std::string map;                 // a tag map file; the peer makes the registers it names
        std::vector<std::string> values; // "NAME=V", put by the map
        int port = 0;                    // 0: a free one
        double delay = 0;                // seconds before every answer
    };
    explicit ModbusServer(const Options& options);
    ~ModbusServer();
    ModbusServer(const ModbusServer&) = delete;
    ModbusServer& operator=(const ModbusServer&) = delete;

    int port() const noexcept { return port_; }
    std::string url() const { return "modbus://127.0.0.1:" + std::to_string(port_); }
    // A command of the peer (set, put, fail, heal, delay; see the script).
    void command(const std::string& line);
    // The raw contents of one register or bit; -1 when the peer does not say.
    long raw(int unit, const std::string& table, int address);
    Child& process() noexcept { return *child_; }

private:
    std::filesystem::path folder_;
    int port_ = 0;
    std::unique_ptr<Child> child_;
};

// A CA named caName (ca.pem, ca.key) and a certificate for 127.0.0.1 signed
// by it (server.pem, server.key), made in dir with openssl; false when
// openssl failed. The key is readable by the broker's own user.
bool makeCertificates(const std::filesystem::path& dir, const std::string& caName);

// A broker's password file with one user, made with mosquitto_passwd; false
// when it failed. Readable by the broker's own user.
bool makeBrokerPasswordFile(const std::filesystem::path& file, const std::string& user, const std::string& password);

// A TCP listener on a free loopback port that accepts connections and never
// says a word: a broker that hangs.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const noexcept { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace dravon38::test
