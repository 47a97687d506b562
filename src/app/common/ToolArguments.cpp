/*
 * Sorts each argument in a single pass, first match wins: version and help, flags, options with a
 * value, unknown options, then the command and further words. Handlers run as their argument is
 * read, so what they did for earlier arguments stands when a later one throws WrongUse or ends the
 * reading.
 */
#include "app/common/ToolArguments.h"

#include "app/common/FileBaseOptions.h"

#include <algorithm>

namespace dravon38::tools {

namespace {

bool named(const std::vector<std::string_view>& names, std::string_view argument)
{
    return std::find(names.begin(), names.end(), argument) != names.end();
}

} // namespace

ArgumentsRead readArguments(const std::vector<std::string>& arguments, const ArgumentRules& rules)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& s = arguments[i];
        if (s == "--version")
            return ArgumentsRead::Version;
        if (s == "--help" || s == "-h")
            return ArgumentsRead::Help;
        // A tool that names flags or options must also set the matching handler, as calling an
        // empty std::function throws.
        if (named(rules.flags, s)) {
            rules.flag(s);
            continue;
        }
        const bool place = rules.places != nullptr && FileBaseChoice::isOption(s);
        if (place || named(rules.options, s)) {
            // The next argument is the value even when it starts with a dash:
            // "--csv -" writes to standard output.
            if (i + 1 >= arguments.size())
                throw WrongUse{s + " needs a value"};
            const std::string& value = arguments[++i];
            if (!place)
                rules.option(s, value);
            else if (auto problem = rules.places->take(s, value))
                throw WrongUse{*problem};
        } else if (s.starts_with("-") && !(rules.dashIsWord && s == "-")) {
            // A word such as "-5" is refused here too, though it passes as an option's value.
            throw WrongUse{"unknown option '" + s + "'"};
        } else if (rules.command != nullptr && rules.command->empty()) {
            *rules.command = s;
        } else if (rules.word) {
            rules.word(s);
        } else {
            throw WrongUse{"unexpected argument '" + s + "'"};
        }
    }
    // Reached only after a full reading, so "--help" alone needs no command.
    if (rules.command != nullptr && rules.command->empty())
        throw WrongUse{"no command given"};
    return ArgumentsRead::All;
}

// The length is not limited: a value of thirty digits passes, so a caller that converts it must
// still handle overflow.
bool allDigits(std::string_view argument) noexcept
{
    return !argument.empty() &&
           std::all_of(argument.begin(), argument.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace dravon38::tools
