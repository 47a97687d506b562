#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A server a test starts as a child process and stops by its process id:
// standard input and output are connected to the test, standard error is
// the test's own.
namespace dravon38::test {

class ChildProcess {
public:
    // Starts argv[0] (a full path) with the arguments; throws std::runtime_error when it cannot.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const noexcept { return pid_; }
    bool running();
    // One line to its standard input; false when it is gone.
    bool send(const std::string& line);
    // The next line of its standard output, without the line end; nullopt after timeout or at its end.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it has not ended within a second; waits for it. Idempotent.
    void stop();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// Waits until path exists and is not empty; its contents, or nullopt after timeout.
std::optional<std::string> waitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout);

} // namespace dravon38::test
