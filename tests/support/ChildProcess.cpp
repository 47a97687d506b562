/*
 * Starts a child process with its standard input and output on two socket pairs, and gives the
 * test line-based access to it. The constructor keeps one end of each pair; send writes to the
 * first, while readLine collects bytes from the second in pending_ until a line is complete. A
 * positive pid_ means the child has not been reaped yet, and both running and stop reset it to -1
 * once they have reaped it. waitForFile stands apart and polls the file system.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dravon38::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    // Sockets rather than pipes: a line sent to a child that is gone fails
    // with EPIPE instead of killing the test with SIGPIPE.
    int in[2];
    // In both pairs index 0 stays with the test and index 1 becomes the child's descriptor.
    int out[2];
    // SOCK_CLOEXEC keeps the original descriptors out of the started program; the copies made by
    // dup2 as 0 and 1 lack the flag and survive.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        throw std::runtime_error("socketpair failed");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("socketpair failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // These pointers refer to the strings in argv, so nothing is copied. posix_spawn needs the
    // closing null pointer to find the end.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv.at(0).c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[1]);
    ::close(out[1]);
    // The test has closed its copies of the child's ends, so readLine can see end of stream once
    // the child's side is closed.
    input_ = in[0];
    output_ = out[0];
    // posix_spawn returns the error number directly. The destructor doesn't run when a constructor
    // throws, so both descriptors are closed by hand here.
    if (rc != 0) {
        pid_ = -1;
        ::close(input_);
        ::close(output_);
        throw std::runtime_error("cannot start " + argv.at(0));
    }
}

ChildProcess::~ChildProcess()
{
    stop();
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

bool ChildProcess::running()
{
    // Also keeps -1 away from waitpid, where it would mean any child of the test.
    if (pid_ <= 0)
        return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Getting the pid back means it has
    // ended and is now reaped, so the number must not be used again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::send(const std::string& line)
{
    const std::string text = line + "\n";
    // A partly sent line counts as failure too. The leading :: selects the socket function over
    // this method.
    return ::send(input_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text comes first, since one read may bring several lines: from "a\nb\nc" this
        // call returns "a", the next returns "b", and "c" waits for its line end.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a full millisecond truncates to 0 and ends the wait. A negative value must not
        // reach poll, which would then wait without limit.
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{output_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the fixed deadline decides
        // whether time is left.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int status = 0;
    // 0 means still running; any other result ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        // SIGKILL can't be caught or ignored, so the wait that follows may block.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second call return at once, and keeps a later signal from reaching a process that
    // has been given the same id.
    pid_ = -1;
}

std::optional<std::string> waitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Opened afresh each round, so a file created during the wait is found.
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        if (f && !s.str().empty())
            return s.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace dravon38::test
