#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38::tools {

class FileBaseChoice;

// A wrong call of a tool: its text goes out with the tool's usage, exit status 2.
struct WrongUse {
    std::string text;
};

// What a tool takes on its command line (in the spaced form splitOptionValues
// leaves), and what it does with each argument. A handler throws WrongUse to
// refuse what it is given; the reading stops there.
// Every member has an initializer, so that a tool names only what it takes.
struct ArgumentRules {
    // Where --base, --config, --state and --data go, each with its folder;
    // nullptr: the tool takes none of them.
    FileBaseChoice* places = nullptr;
    // The tool's own options that are followed by a value.
    std::vector<std::string_view> options{};
    // The options that stand alone.
    std::vector<std::string_view> flags{};
    // Whether a lone "-" is a plain word (an operand) rather than an unknown option.
    bool dashIsWord = false;
    // Called with each of options and the argument after it, whatever it is.
    std::function<void(const std::string& option, const std::string& value)> option{};
    // Called with each of flags.
    std::function<void(const std::string& flag)> flag{};
    // Where the first plain word goes (empty before the reading), the tool's
    // command: "no command given" when all arguments are read without one.
    // nullptr: every word goes to word.
    std::string* command = nullptr;
    // Called with each later plain word, in their order; none: each is
    // "unexpected argument 'X'".
    std::function<void(const std::string& word)> word{};
};

// How a reading of the arguments ended: with all of them read, or at once at
// --version or at --help (also -h), whatever follows it.
enum class ArgumentsRead { All, Version, Help };

// Reads arguments from the first to the last by rules. Throws WrongUse with
// "X needs a value" for an option that ends the arguments, "unknown option 'X'"
// for one the rules do not name, "unexpected argument 'X'" and "no command
// given" as said above, and what the places or a handler refuse.
ArgumentsRead readArguments(const std::vector<std::string>& arguments, const ArgumentRules& rules);

// Whether an argument is one or more decimal digits and nothing else (no sign, no blank).
bool allDigits(std::string_view argument) noexcept;

} // namespace dravon38::tools
