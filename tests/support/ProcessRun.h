#pragma once

#include "support/TestPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// Runs one of the project's programs as a process, the way a user does.
namespace dravon38::test {

struct ProcessRun {
    int status = -1;
    std::string out, err;
};

inline std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

inline std::string contents(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> l;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        l.push_back(line);
    return l;
}

// Runs program with its working folder set to work, standard output and
// error captured apart; status is -1 when it did not exit by itself (a crash
// or a hang: a program still running after `seconds` is killed). Standard
// input is `input`, or nothing (/dev/null) without one.
inline ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& work, int seconds = 120,
                             const std::optional<std::string>& input = std::nullopt)
{
    TempFolder capture;
    const std::filesystem::path in = input ? capture.write("in", *input) : std::filesystem::path("/dev/null");
    // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict) on " " + std::string.
    std::string command = "cd ";
    command.append(quoted(work.string())).append(" && timeout -k 5 ").append(std::to_string(seconds)).append(" ");
    command.append(quoted(program));
    for (const auto& a : args)
        command.append(" ").append(quoted(a));
    command.append(" >").append(quoted((capture.path() / "out").string()));
    command.append(" 2>").append(quoted((capture.path() / "err").string()));
    command.append(" <").append(quoted(in.string()));
    ProcessRun r;
    const int raw = std::system(command.c_str());
    // The shell reports a program killed by a signal as 128 + the signal, timeout one it killed as 124.
    r.status = WIFEXITED(raw) && WEXITSTATUS(raw) < 128 && WEXITSTATUS(raw) != 124 ? WEXITSTATUS(raw) : -1;
    r.out = contents(capture.path() / "out");
    r.err = contents(capture.path() / "err");
    return r;
}

} // namespace dravon38::test
