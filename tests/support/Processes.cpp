/*
 * Starts helper programs for the tests and talks to them. Child spawns a process, connects it
 * through pipes or a log file, and records its end; the mosquitto broker, the machine peer and the
 * Modbus server are built on it. Each shows readiness its own way: by accepting a connection, by
 * printing "ready", or by writing its port to a file. Waiting works by polling against a deadline
 * on the steady clock, so a silent helper ends in an empty result or an exception. Certificates
 * and broker passwords are made by shell commands.
 */
#include "support/Processes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// No header has to declare this; posix_spawn gets it so that the child inherits the test's
// environment.
extern char** environ;

namespace dravon38::test {

namespace fs = std::filesystem;

namespace {

// One argument for the shell, as it stands.
std::string quoted(const std::string& arg)
{
    // Within single quotes the shell takes all but the quote itself literally, so each quote
    // closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

fs::path freshFolder(const std::string& stem)
{
    // The process id keeps test processes running side by side apart, the random number the
    // folders within one process.
    std::random_device r;
    const fs::path p = fs::temp_directory_path() / (stem + std::to_string(::getpid()) + "-" + std::to_string(r()));
    fs::create_directories(p);
    return p;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A server asked to end (woken first, should the test have stopped it), killed when it will not.
void stopServer(std::unique_ptr<Child>& child)
{
    if (!child)
        return;
    child->signal(SIGCONT);
    child->signal(SIGTERM);
    if (!child->wait(5s))
        child->signal(SIGKILL);
    // After SIGKILL nothing has been waited for yet; Child's destructor does that and removes the
    // log.
    child.reset();
}

} // namespace

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 lets the kernel choose, and getsockname tells which port it took. The
    // socket is closed again, so the port is free but not reserved: a caller must expect that
    // another process gets it first.
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// Asks done() at least once, even with no time at all. The deadline is checked only between calls,
// so a slow done() can overrun it.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// With pipes, standard input and output go to the test and only standard error to the log. Without
// them, input is /dev/null and both outputs share the log.
Child::Child(const std::vector<std::string>& argv, bool pipes)
{
    log_ = freshFolder("dravon38-child-") / "output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    if (pipes) {
        // O_CLOEXEC keeps the test's ends out of the children. A child that inherited the write
        // end of its own input would never see that input end. The copies dup2 makes as 0 and 1
        // stay open.
        if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    // Without pipes the log is opened twice, each with its own position; O_APPEND keeps the two
    // from overwriting each other.
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The pointers lead into argv's strings, which outlive the call; the null pointer ends the
    // list.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Takes argv[0] as a path without searching PATH, and returns the error number instead of
    // setting errno.
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while the test itself held the write end, readLine()
    // would never see the output end.
    if (pipes) {
        ::close(inPipe[0]);
        ::close(outPipe[1]);
        in_ = inPipe[1];
        out_ = outPipe[0];
    }
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

Child::~Child()
{
    // A child still running is killed and reaped. The log goes with the object, so output() has to
    // be read before.
    if (running()) {
        signal(SIGKILL);
        wait(10s);
    }
    if (in_ >= 0)
        ::close(in_);
    if (out_ >= 0)
        ::close(out_);
    std::error_code ec;
    fs::remove_all(log_.parent_path(), ec);
}

bool Child::running()
{
    // A wait of zero looks once and, if the child has ended, reaps it and keeps its status. What
    // counts is whether there is a status, not its value: exit code 0 is an end too.
    return pid_ > 0 && !wait(0ms);
}

void Child::signal(int sig)
{
    // With a status recorded the process is reaped and its number may belong to another one, so
    // nothing is sent.
    if (pid_ > 0 && !status_)
        ::kill(pid_, sig);
}

std::optional<int> Child::wait(std::chrono::milliseconds within)
{
    // The end can be collected only once; later calls get the stored status.
    if (status_ || pid_ <= 0)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        int raw = 0;
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // Exit code 3 gives 3; death by a signal gives -1.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return status_;
        }
        // An interrupted call is repeated. Another error, such as no such child, is stored as -1
        // so that later calls do not wait again.
        if (r < 0 && errno != EINTR)
            return status_ = -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

void Child::writeLine(const std::string& line)
{
    const std::string l = line + "\n";
    std::size_t done = 0;
    // A pipe may take only part of the line, so writing goes on from where it stopped.
    while (done < l.size()) {
        const ssize_t n = ::write(in_, l.data() + done, l.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> Child::readLine(std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // One read can bring several lines: of "a\nb\nc" this returns "a" and keeps "b\nc" for the
        // next call. A complete buffered line is returned even when no time is left.
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0)
            return std::nullopt;
        // A timeout or an interrupted poll goes round again, and the check above decides whether
        // time is left.
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> Child::readUntil(const std::string& prefix, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Each line gets only the time that remains, so many other lines cannot stretch the wait.
        // Lines without the prefix are dropped.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto line = readLine(left);
        if (!line)
            return std::nullopt;
        if (line->starts_with(prefix))
            return line;
    }
}

std::string Child::output() const
{
    // For a child with pipes this is its standard error alone.
    std::ifstream f(log_);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

Broker::Broker(std::string extraConfig) : folder_(freshFolder("dravon38-broker-")), extraConfig_(std::move(extraConfig))
{
    // Another test may take the port between our look and the broker's bind: try again then.
    for (int attempt = 0; attempt < 5 && !child_; ++attempt) {
        port_ = freeLoopbackPort();
        launch();
    }
    if (!child_)
        throw std::runtime_error("mosquitto did not start");
}

Broker::~Broker()
{
    stopServer(child_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void Broker::launch()
{
    const fs::path config = folder_ / "mosquitto.conf";
    // The temporary stream is closed at the end of the statement, before mosquitto reads the file.
    // extraConfig_ follows the listener line, so listener options in it apply to this listener; it
    // must end with a line end, because the next setting is appended directly.
    std::ofstream(config) << "listener " << port_ << " 127.0.0.1\n"
                          << extraConfig_ << "allow_anonymous true\n"
                          << "persistence false\n"
                          << "log_dest stderr\n";
    auto child = std::make_unique<Child>(std::vector<std::string>{"/usr/sbin/mosquitto", "-c", config.string()}, false);
    // An accepted connection alone could come from another program on that port, so the child must
    // be running as well.
    if (waitFor([&] { return accepts(port_) || !child->running(); }, 10s) && child->running())
        child_ = std::move(child);
}

void Broker::kill()
{
    if (!child_)
        return;
    child_->signal(SIGKILL);
    child_->wait(5s);
    child_.reset();
}

void Broker::restart()
{
    // The new broker gets the same port and settings. With persistence off it knows no earlier
    // sessions or retained messages.
    kill();
    // The port was ours a moment ago; a slow release of it is waited out.
    for (int attempt = 0; attempt < 50 && !child_; ++attempt) {
        launch();
        if (!child_)
            std::this_thread::sleep_for(100ms);
    }
    if (!child_)
        throw std::runtime_error("mosquitto did not start again");
}

void Broker::stall()
{
    // The kernel keeps a stopped process's connections open, so clients meet silence and not a
    // closed connection.
    if (child_)
        child_->signal(SIGSTOP);
}

void Broker::resume()
{
    if (child_)
        child_->signal(SIGCONT);
}

MachinePeer::MachinePeer(int port, const std::string& prefix)
    : child_({"/usr/bin/python3", DRAVON38_MACHINE_PEER, "--port", std::to_string(port), "--prefix", prefix}, true)
{
    if (!child_.readUntil("ready", 15s))
        throw std::runtime_error("the machine peer did not come up: " + child_.output());
}

void MachinePeer::command(const std::string& line)
{
    child_.writeLine(line);
    // The peer confirms with the command's first word: "set x 5" waits for "done set". A command
    // without a space is taken whole.
    const std::string done = "done " + line.substr(0, line.find(' '));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto answer = left.count() > 0 ? child_.readLine(left) : std::nullopt;
        if (!answer)
            throw std::runtime_error("the machine peer did not do '" + line + "': " + child_.output());
        if (*answer == done)
            return;
        // Writes reported before the confirmation are kept in order for nextWrite(), which would
        // otherwise miss them. Six characters are the length of "write ".
        if (answer->starts_with("write "))
            writes_.push_back(answer->substr(6));
    }
}

std::optional<std::string> MachinePeer::nextWrite(std::chrono::milliseconds within)
{
    // Kept writes are older than those still in the pipe, so they go first.
    if (writes_.empty()) {
        auto line = child_.readUntil("write ", within);
        if (!line)
            return std::nullopt;
        writes_.push_back(line->substr(6));
    }
    std::string w = std::move(writes_.front());
    writes_.pop_front();
    return w;
}

ModbusServer::ModbusServer(const Options& o) : folder_(freshFolder("dravon38-modbus-"))
{
    // The server reports its port through this file, and port_ is taken from there, not from the
    // options.
    const fs::path portFile = folder_ / "port";
    std::vector<std::string> argv{"/usr/bin/python3", DRAVON38_MODBUS_PEER,  "--port-file", portFile.string(),
                                  "--port",           std::to_string(o.port)};
    if (!o.map.empty())
        argv.insert(argv.end(), {std::string("--map"), o.map});
    if (o.delay > 0)
        argv.insert(argv.end(), {std::string("--delay"), std::to_string(o.delay)});
    for (const std::string& v : o.values)
        argv.insert(argv.end(), {std::string("--value"), v});
    // The port a server came back on may still be held a moment: try again then.
    for (int attempt = 0; attempt < 50 && port_ == 0; ++attempt) {
        child_ = std::make_unique<Child>(argv, true);
        waitFor(
            [&] {
                // Opened anew on each look. A missing or empty file leaves port_ at 0, which the
                // outer loop takes as not started.
                std::ifstream f(portFile);
                return (f >> port_) || !child_->running();
            },
            20s);
        if (port_ == 0)
            std::this_thread::sleep_for(100ms);
    }
    if (port_ == 0)
        throw std::runtime_error("the pymodbus server did not start: " + child_->output());
}

ModbusServer::~ModbusServer()
{
    stopServer(child_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void ModbusServer::command(const std::string& line)
{
    // Returns without waiting for an answer, unlike MachinePeer::command().
    child_->writeLine(line);
}

long ModbusServer::raw(int unit, const std::string& table, int address)
{
    child_->writeLine("get " + std::to_string(unit) + " " + table + " " + std::to_string(address));
    const auto line = child_->readLine(5s);
    if (!line)
        return -1;
    // The value is the answer's last word: a line ending in " 17" gives 17. Without a space rfind
    // gives npos, and adding 1 makes it 0, the whole line. A last word that is no number makes
    // stol throw.
    return std::stol(line->substr(line->rfind(' ') + 1));
}

SilentListener::SilentListener()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no listener");
    // The kernel completes the handshake for the backlog: connects succeed,
    // and nothing is ever read or answered.
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener()
{
    ::close(fd_);
}

bool makeCertificates(const fs::path& dir, const std::string& caName)
{
    const std::string d = quoted(dir.string());
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Makes a self-signed authority, then a server key and request, and signs the request with the
    // authority. The address goes into subjectAltName because clients look there when they connect
    // by IP. The steps are joined by &&, so the first failure ends the script and the result is
    // false.
    std::string script = "(cd " + d + " && openssl req -x509" + key + " -days 2 -subj /CN=" + caName +
                         " -keyout ca.key -out ca.pem && openssl req" + key +
                         " -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
                         "printf 'subjectAltName=IP:127.0.0.1\\n' > ext && "
                         "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
                         "-extfile ext -out server.pem && chmod 644 server.key";
    script += ") >/dev/null 2>&1";
    return std::system(script.c_str()) == 0;
}

bool makeBrokerPasswordFile(const fs::path& file, const std::string& user, const std::string& password)
{
    // A broker started as root reads its files as its own user.
    const std::string script = "mosquitto_passwd -c -b " + quoted(file.string()) + " " + quoted(user) + " " +
                               quoted(password) + " >/dev/null 2>&1 && chmod 644 " + quoted(file.string());
    // -c creates the file anew, dropping earlier users, and -b takes the password from the command
    // line. A missing tool gives false as well.
    return std::system(script.c_str()) == 0;
}

} // namespace dravon38::test
