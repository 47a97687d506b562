#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An operator's account at the panel, without its PIN, and the rules for
// what an account may hold. Every rule is a plain check that returns why it
// failed (empty: it holds), so the tool and the panel refuse alike.
namespace dravon38::accounts {

struct Account {
    std::string name;           // what the operator types and the trail keeps ("a.weber"); unique in any letter case
    std::string displayName;    // what the header and the login view show ("Anna Weber"); empty: the name
    std::int16_t level = 0;     // the access level the screen acts on for this operator, 0 to 9
    std::string badge;          // the number the operator's card reader types; empty: no badge
    bool enabled = true;        // a disabled account cannot log in
    bool mustChangePin = false; // the next login asks for a new PIN first
    bool operator==(const Account&) const = default;
};

inline constexpr std::size_t NameLongest = 32;
inline constexpr std::size_t DisplayNameLongest = 64;
inline constexpr std::size_t PinShortest = 4;
inline constexpr std::size_t PinLongest = 12;
inline constexpr std::size_t BadgeShortest = 3;
inline constexpr std::size_t BadgeLongest = 32;
inline constexpr std::int16_t LevelHighest = 9;

// 1 to 32 printable ASCII characters, no blank (a name is one word on a
// command line and in the login view's name field).
std::string nameProblem(std::string_view name);
// At most 64 characters of UTF-8 without control characters; blanks inside only.
std::string displayNameProblem(std::string_view displayName);
std::string levelProblem(long long level);
// 4 to 12 digits.
std::string pinProblem(std::string_view pin);
// 3 to 32 digits, as a keyboard-wedge card reader types them.
std::string badgeProblem(std::string_view badge);

// The name as it is compared: ASCII letters in lower case.
std::string nameKey(std::string_view name);
// What the header shows of an account: its display name, else its name.
std::string shownName(const Account& a);

} // namespace dravon38::accounts
