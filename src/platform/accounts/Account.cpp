/*
 * Checks account fields one at a time; each check returns the first rule it finds broken as a
 * sentence, or an empty string when the value holds. The checks keep no state and need no order
 * among themselves. nameKey folds a name to the form under which Logins counts wrong PINs, so a
 * change to it also changes which spellings share a lock.
 */
#include "platform/accounts/Account.h"

#include <algorithm>

namespace dravon38::accounts {

namespace {

bool allDigits(std::string_view t)
{
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of characters of UTF-8 text; -1 when it is no valid UTF-8.
long utf8Length(std::string_view t)
{
    long n = 0;
    for (std::size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        // The lead byte tells the length, and a stray continuation byte gives 0. For C3 BC, one
        // accented letter, C3 >> 5 is 6, so two bytes count as one character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > t.size())
            return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80)
                return -1;
        i += len;
        ++n;
    }
    return n;
}

} // namespace

std::string nameProblem(std::string_view name)
{
    if (name.empty() || name.size() > NameLongest)
        return "a name has 1 to 32 characters";
    // Bytes from 0x80 up fail whether char is signed (negative, so below the blank) or unsigned
    // (above '~').
    for (char c : name)
        if (c <= ' ' || c > '~')
            return "a name has printable ASCII characters only, without blanks";
    return {};
}

std::string displayNameProblem(std::string_view d)
{
    const long n = utf8Length(d);
    if (n < 0)
        return "a display name is UTF-8 text";
    if (n > static_cast<long>(DisplayNameLongest))
        return "a display name has at most 64 characters";
    for (char ch : d) {
        // Without the cast, a signed char would make the bytes of an umlaut negative, and they
        // would pass for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return "a display name has no control characters";
    }
    if (!d.empty() && (d.front() == ' ' || d.back() == ' '))
        return "a display name neither starts nor ends with a blank";
    return {};
}

std::string levelProblem(long long level)
{
    if (level < 0 || level > LevelHighest)
        return "an access level is 0 to 9";
    return {};
}

std::string pinProblem(std::string_view pin)
{
    if (pin.size() < PinShortest || pin.size() > PinLongest || !allDigits(pin))
        return "a PIN has 4 to 12 digits";
    return {};
}

std::string badgeProblem(std::string_view badge)
{
    if (badge.size() < BadgeShortest || badge.size() > BadgeLongest || !allDigits(badge))
        return "a badge number has 3 to 32 digits";
    return {};
}

std::string nameKey(std::string_view name)
{
    std::string key(name);
    // Other bytes stay as they are; "A.Weber" and "a.weber" give one key.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string shownName(const Account& a)
{
    return a.displayName.empty() ? a.name : a.displayName;
}

} // namespace dravon38::accounts
