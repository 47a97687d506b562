/*
 * Checks the parsing of a UTC time given on the command line. A row holds the argument, whether
 * milliseconds are allowed, and either the tidied text with its count of milliseconds since 1970
 * or the refusal's text. One parameterised test calls utcTimeArgument and compares whichever
 * outcome occurs, a returned time or a thrown WrongUse.
 */
#include "app/common/UtcTimeArgument.h"
#include "app/common/ToolArguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using dravon38::tools::utcTimeArgument;
using dravon38::tools::WrongUse;

constexpr std::int64_t May1st2024 = 1714521600000; // 2024-05-01T00:00:00Z in ms since 1970

struct TimeCase {
    const char* name;
    std::string given;
    // Decides whether .mmm may follow the seconds, and with it which of the two shapes a refusal
    // quotes.
    bool milliseconds;
    // The time taken, or the refusal's text.
    std::string text;
    // Time of day is added to midnight: 10:30:15 is 36000 + 1800 + 15 = 37815 s, hence May1st2024
    // + 37815000.
    std::int64_t ms;
    std::string refusal;
};

class UtcTimeArgument : public ::testing::TestWithParam<TimeCase> {};

TEST_P(UtcTimeArgument, TakesATimeCutAfterTheDayAndRefusesWhatIsNone)
{
    const TimeCase& c = GetParam();
    try {
        const auto t = utcTimeArgument("--since", c.given, c.milliseconds);
        // Reaching this line means the time was taken, so a row that expects a refusal fails here
        // and the message shows what was made of it.
        EXPECT_EQ(c.refusal, "") << "taken as " << t.text;
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.msSince1970, c.ms);
    } catch (const WrongUse& w) {
        // A row that should be accepted has an empty refusal, so an unexpected WrongUse fails on
        // its text.
        EXPECT_EQ(w.text, c.refusal);
    }
}

// Ends with an opening quote; the row adds the argument and the closing quote.
const std::string Shape = "--since needs a UTC time YYYY-MM-DD[THH[:MM[:SS]]], not '";
const std::string ShapeWithMs = "--since needs a UTC time YYYY-MM-DD[THH[:MM[:SS[.mmm]]]], not '";
// Begins with the closing quote, since here the offending time comes first. That time is quoted in
// its tidied form: "2024-05-01 24Z" appears as 2024-05-01T24, with T for the blank and no Z.
const std::string NoTime = "' is no time: a month 01 to 12, a day of that month, hours 00 to 23, minutes and "
                           "seconds 00 to 59";

// Form and range are refused with different texts: 2024/05/01 has the wrong shape, while
// 2024-02-30 has the right one but names no day. A single hour digit is kept in the text yet adds
// nothing, so T1 counts as midnight. Times before 1970 are negative: one second earlier is -1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtcTimeArgument,
    ::testing::Values(
        TimeCase{"DayAlone", "2024-05-01", false, "2024-05-01", May1st2024, ""},
        TimeCase{"ToTheSecond", "2024-05-01T10:30:15", false, "2024-05-01T10:30:15", May1st2024 + 37815000, ""},
        TimeCase{"TrailingZDropped", "2024-05-01T10:30Z", false, "2024-05-01T10:30", May1st2024 + 37800000, ""},
        TimeCase{"SmallZDropped", "2024-05-01z", false, "2024-05-01", May1st2024, ""},
        TimeCase{"BlankForTheT", "2024-05-01 10:30", true, "2024-05-01T10:30", May1st2024 + 37800000, ""},
        TimeCase{"HourCutShortCountsAsNone", "2024-05-01T1", false, "2024-05-01T1", May1st2024, ""},
        TimeCase{"Milliseconds", "2024-05-01T10:30:15.250Z", true, "2024-05-01T10:30:15.250", May1st2024 + 37815250,
                 ""},
        TimeCase{"LastSecondOfTheDay", "2024-05-01T23:59:59", false, "2024-05-01T23:59:59", May1st2024 + 86399000, ""},
        TimeCase{"LeapDay", "2024-02-29", false, "2024-02-29", 1709164800000, ""},
        TimeCase{"Before1970", "1969-12-31T23:59:59", false, "1969-12-31T23:59:59", -1000, ""},
        TimeCase{"MillisecondsWhereNoneAreTaken", "2024-05-01T10:30:15.250", false, "", 0,
                 Shape + "2024-05-01T10:30:15.250'"},
        TimeCase{"TooManyMilliseconds", "2024-05-01T10:30:15.2500", true, "", 0,
                 ShapeWithMs + "2024-05-01T10:30:15.2500'"},
        TimeCase{"TWithoutTheHour", "2024-05-01T", true, "", 0, ShapeWithMs + "2024-05-01T'"},
        TimeCase{"ColonWithoutTheMinutes", "2024-05-01T10:", false, "", 0, Shape + "2024-05-01T10:'"},
        TimeCase{"PointWithoutTheMilliseconds", "2024-05-01T10:30:15.", true, "", 0,
                 ShapeWithMs + "2024-05-01T10:30:15.'"},
        TimeCase{"OtherSeparators", "2024/05/01", false, "", 0, Shape + "2024/05/01'"},
        TimeCase{"Word", "yesterday", false, "", 0, Shape + "yesterday'"},
        TimeCase{"NothingButZ", "Z", false, "", 0, Shape + "'"},
        TimeCase{"MonthThirteen", "2026-13-01", false, "", 0, "--since '2026-13-01" + NoTime},
        TimeCase{"ThirtiethOfFebruary", "2024-02-30", true, "", 0, "--since '2024-02-30" + NoTime},
        TimeCase{"LeapDayOfNoLeapYear", "2023-02-29", false, "", 0, "--since '2023-02-29" + NoTime},
        TimeCase{"HourTwentyFour", "2024-05-01 24Z", false, "", 0, "--since '2024-05-01T24" + NoTime},
        TimeCase{"MinuteSixty", "2024-05-01T10:60", true, "", 0, "--since '2024-05-01T10:60" + NoTime},
        TimeCase{"SecondSixty", "2024-05-01T10:59:60", false, "", 0, "--since '2024-05-01T10:59:60" + NoTime}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

} // namespace
