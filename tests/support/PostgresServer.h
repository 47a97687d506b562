#pragma once

#include "support/Processes.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

// A PostgreSQL cluster of the test's own: made with initdb in a temporary
// folder, run by an unprivileged user when the tests run as root (the server
// refuses root; "postgres" when the package made it, else "nobody"), on a free
// loopback port with its unix socket in that folder, stopped by its pid.
// Its superuser "postgres" logs in without a password (the test is its
// administrator); every other role logs in with its password
// (scram-sha-256), as a panel would.
namespace dravon38::test {

class PostgresServer {
public:
    // Throws std::runtime_error when the server binaries are missing or it does not start.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // True when the binaries are installed, so that a test can skip without them.
    static bool available();

    int port() const noexcept { return port_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }
    // "postgresql://USER@127.0.0.1:PORT/DB".
    std::string url(const std::string& user = "postgres", const std::string& db = "dravon38") const;
    pid_t pid() const noexcept;
    bool running() const noexcept { return child_ != nullptr; }

    // Runs SQL as the superuser on database db with psql; throws with psql's words when it fails.
    std::string psql(const std::string& sql, const std::string& db = "dravon38") const;
    // A login role with a password, and a 0600 file holding it in the folder; the file's path.
    std::filesystem::path loginRole(const std::string& role, const std::string& password,
                                    const std::string& grantedGroup = {}) const;

    // SIGKILL of the server and its backends, as a crash or a pulled plug; waits until they are gone.
    // A stall still held ends with them.
    void kill();
    // Starts it again on the same port and data, after kill() or as it runs (then a stop first).
    void restart();
    // SIGSTOP and SIGCONT of the server and every backend: a server that holds its connections and answers nothing.
    // A stall ends by itself after two minutes, so that a test killed meanwhile leaves no stopped server behind.
    void stall();
    void resume();

private:
    void launch();
    std::vector<pid_t> processes() const;
    void endWatchdog() noexcept;
    std::filesystem::path folder_;
    std::string user_;
    int port_ = 0;
    std::unique_ptr<Child> child_;
    pid_t watchdog_ = -1; // continues a stalled server if nobody else does
};

} // namespace dravon38::test
