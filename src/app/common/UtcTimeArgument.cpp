/*
 * Turns the text of a time option into a cleaned text and a count of milliseconds. The text is
 * first brought to one spelling, then held against a pattern character by character, and only then
 * read as numbers and checked for range. Both kinds of refusal throw WrongUse naming the option.
 */
#include "app/common/UtcTimeArgument.h"

#include "app/common/ToolArguments.h"

#include <chrono>
#include <utility>

namespace dravon38::tools {

namespace {

// The number the digits of t at [at, at + n) spell.
int digitsAt(std::string_view t, std::size_t at, std::size_t n)
{
    // Nothing is checked here, so the characters must already be known as digits. "05" gives 0,
    // then 5.
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

} // namespace

UtcTimeArgument utcTimeArgument(std::string_view option, std::string t, bool milliseconds)
{
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z'))
        t.pop_back();
    if (t.size() > 10 && t[10] == ' ')
        t[10] = 'T';
    // A separator without the digit after it is no cut: "2024-05-01T" and "10:" are refused.
    const std::string_view shape = milliseconds ? "dddd-dd-ddTdd:dd:dd.ddd" : "dddd-dd-ddTdd:dd:dd";
    // The lengths excluded are those that end on a separator. A single digit after one passes, so
    // "2024-05-01T1" is taken.
    bool ok = t.size() >= 10 && t.size() <= shape.size() && t.size() != 11 && t.size() != 14 && t.size() != 17 &&
              t.size() != 20;
    for (std::size_t i = 0; ok && i < t.size(); ++i)
        ok = shape[i] == 'd' ? (t[i] >= '0' && t[i] <= '9') : t[i] == shape[i];
    if (!ok)
        throw WrongUse{std::string(option) + " needs a UTC time YYYY-MM-DD[THH[:MM[:SS" +
                       (milliseconds ? "[.mmm]" : "") + "]]], not '" + t + "'"};
    const std::chrono::year_month_day day{std::chrono::year(digitsAt(t, 0, 4)),
                                          std::chrono::month(static_cast<unsigned>(digitsAt(t, 5, 2))),
                                          std::chrono::day(static_cast<unsigned>(digitsAt(t, 8, 2)))};
    // A part counts once its last digit is there: "2024-05-01T10:3" has 15 characters, so the
    // minutes stay 0.
    const int h = t.size() >= 13 ? digitsAt(t, 11, 2) : 0;
    const int m = t.size() >= 16 ? digitsAt(t, 14, 2) : 0;
    const int s = t.size() >= 19 ? digitsAt(t, 17, 2) : 0;
    const int ms = t.size() >= 23 ? digitsAt(t, 20, 3) : 0;
    if (!day.ok() || h > 23 || m > 59 || s > 59)
        throw WrongUse{std::string(option) + " '" + t +
                       "' is no time: a month 01 to 12, a day of that month, hours 00 to 23, minutes and seconds "
                       "00 to 59"};
    // Days are counted from 1970-01-01, so "1970-01-02T01" gives 86400000 + 3600000 = 90000000.
    const auto at = std::chrono::sys_days(day) + std::chrono::hours(h) + std::chrono::minutes(m) +
                    std::chrono::seconds(s) + std::chrono::milliseconds(ms);
    return {std::move(t), std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count()};
}

} // namespace dravon38::tools
