#include "platform/accounts/UsersSettings.h"

#include "platform/PlatformError.h"
#include "platform/files/ProfileFile.h"

#include <charconv>
#include <optional>

namespace dravon38::accounts {

namespace {

// A text no value of the file can be, to tell a missing key from a given one.
constexpr std::string_view Missing = "\x01missing";

std::string trimmed(std::string t)
{
    const auto first = t.find_first_not_of(" \t");
    const auto last = t.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
}

} // namespace

UsersSettings readUsersSettings(const std::filesystem::path& iniFile)
{
    UsersSettings s;
    // A value that is no whole number in range keeps the default: a word where
    // a number belongs must not switch the signature off.
    auto read = [&](const char* key, long lo, long hi) -> std::optional<long> {
        std::string text;
        try {
            text = profile::profileString(iniFile, "Users", key, Missing, 256);
        } catch (const PlatformError& e) {
            s.problems += iniFile.string() + ": " + e.description() + "\n";
            return std::nullopt;
        }
        if (text == Missing)
            return std::nullopt;
        text = trimmed(text);
        long v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
            s.problems += iniFile.string() + ": " + key + "=" + text + " is not a number " + std::to_string(lo) +
                          " to " + std::to_string(hi) + "; the default is used\n";
            return std::nullopt;
        }
        return v;
    };
    if (const auto v = read("DefaultLevel", 0, 9))
        s.defaultLevel = static_cast<std::int16_t>(*v);
    if (const auto v = read("InactivitySeconds", 0, 7L * 24 * 3600))
        s.inactivity = std::chrono::seconds(*v);
    if (const auto v = read("SignLimitChanges", 0, 1))
        s.signLimitChanges = *v != 0;
    return s;
}

} // namespace dravon38::accounts
