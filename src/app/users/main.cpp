/*
 * Puts together what the account tool needs from the system and hands it to run, whose result
 * becomes the exit status. The PIN reader goes along as a callback, while the user name and
 * default folders are worked out beforehand.
 */
#include "app/common/FileBaseOptions.h"
#include "app/common/SplitOptionValues.h"
#include "app/users/UsersTool.h"

#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace {

// One line of standard input; on a terminal without echo, the prompt on
// standard error, so that neither the PIN nor the prompt lands in a redirected output.
std::optional<dravon38::accounts::SecretText> typedPin(const char* prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios before{};
    if (terminal) {
        std::cerr << prompt << ": " << std::flush;
        if (::tcgetattr(STDIN_FILENO, &before) == 0) {
            termios quiet = before;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            // With ECHO off, ECHONL still echoes the Enter key, so later output starts on a fresh
            // line.
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::optional<dravon38::accounts::SecretText> pin;
    // End of input gives nothing, while an empty line still gives a PIN, one without characters.
    if (got)
        pin.emplace(line);
    dravon38::accounts::wipeBytes(line);
    return pin;
}

std::string systemUser()
{
    // A user id without a passwd entry is named by number, such as "uid 1000".
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return pw->pw_name;
    return "uid " + std::to_string(::getuid());
}

} // namespace

int main(int argc, char** argv)
{
    // Skips the program name; with argc 0 the range is empty.
    const std::vector<std::string> args = dravon38::tools::splitOptionValues({argv + (argc > 0 ? 1 : 0), argv + argc});
    dravon38::userstool::Environment env;
    env.pins = typedPin;
    env.systemUser = systemUser();
    env.places = dravon38::tools::toolDefaultFolders(argc > 0 ? argv[0] : nullptr);
    return dravon38::userstool::run(args, env, std::cout, std::cerr);
}
