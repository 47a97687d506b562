/*
 * Compares the conversions between Variant, number and text with fixed expected values. The
 * integer conversion runs from a table, where a row names either the value wanted or the number of
 * the PlatformError wanted; the other groups call the convert functions directly. The tests share
 * no data, but one of them switches the C locale of the whole process and has to put it back
 * before it ends.
 */
#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace dravon38;

namespace {

struct IntegerCase {
    const char* name;
    Variant input;
    int expected;    // ignored when failure != 0
    // Zero stands for "succeeds", so a row cannot expect an error whose number is 0.
    int failure = 0; // expected error number
};

class ToInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ToInteger, ConvertsOrFails)
{
    const auto& c = GetParam();
    if (c.failure == 0) {
        EXPECT_EQ(convert::toInteger(c.input), c.expected);
    } else {
        // EXPECT_THROW would check the type alone; the number tells overflow (6) from a type
        // mismatch (13) or Null (94). FAIL() records and returns, it throws nothing the handler
        // could catch.
        try {
            convert::toInteger(c.input);
            FAIL() << "no failure";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), c.failure);
        }
    }
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range is checked after rounding,
// so 32767.5 becomes 32768 and overflows.
INSTANTIATE_TEST_SUITE_P(
    Table, ToInteger,
    ::testing::Values(IntegerCase{"HalfDownToEven", 2.5, 2}, IntegerCase{"HalfUpToEven", 3.5, 4},
                      IntegerCase{"NegativeHalf", -2.5, -2}, IntegerCase{"NegativeHalfOdd", -3.5, -4},
                      IntegerCase{"JustAboveHalf", 2.500001, 3}, IntegerCase{"Top", 32767.0, 32767},
                      IntegerCase{"Bottom", -32768.0, -32768}, IntegerCase{"AboveTop", 32767.5, 0, 6},
                      IntegerCase{"BelowBottom", -32768.6, 0, 6}, IntegerCase{"Long", std::int32_t{70000}, 0, 6},
                      IntegerCase{"Text", "12", 12}, IntegerCase{"TextWithPoint", " 2.5 ", 2},
                      IntegerCase{"TextTrue", "True", -1}, IntegerCase{"NotANumber", "12abc", 0, 13},
                      IntegerCase{"EmptyText", "", 0, 13}, IntegerCase{"Empty", Variant{}, 0},
                      IntegerCase{"Null", Null{}, 0, 94}, IntegerCase{"BoolTrue", true, -1},
                      IntegerCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Conversions, BooleansFollowVbRules)
{
    // Numbers other than zero count as true, not just -1.
    EXPECT_TRUE(convert::toBoolean(std::int16_t{-1}));
    EXPECT_TRUE(convert::toBoolean(std::int16_t{2}));
    EXPECT_FALSE(convert::toBoolean(std::int16_t{0}));
    EXPECT_TRUE(convert::toBoolean("tRuE"));
    EXPECT_FALSE(convert::toBoolean("False"));
    EXPECT_FALSE(convert::toBoolean(Variant{}));
    EXPECT_THROW(convert::toBoolean("yes"), PlatformError);
}

TEST(Conversions, NumbersIgnoreTheCLocale)
{
    // A Qt application switches the C locale to the user's; German settings
    // must not turn "2.5" into 2 nor write "2,5".
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, hence the copy.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // EXPECT rather than ASSERT, so that a failed check still reaches the line that restores the
    // locale.
    EXPECT_DOUBLE_EQ(convert::toDouble("2.5"), 2.5);
    EXPECT_EQ(convert::limitText(12.5), " 12.5");
    EXPECT_EQ(convert::toText(0.25), "0.25");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Conversions, LimitTextHasBlankForNonNegativeAndNoTrailingZeros)
{
    EXPECT_EQ(convert::limitText(120), " 120");
    EXPECT_EQ(convert::limitText(12.5), " 12.5");
    EXPECT_EQ(convert::limitText(-3), "-3");
    EXPECT_EQ(convert::limitText(0), " 0");
    EXPECT_EQ(convert::limitText(-0.0), " 0");
    // The binary sum is 0.30000000000000004; the text is cut to fewer digits.
    EXPECT_EQ(convert::limitText(0.1 + 0.2), " 0.3");
}

TEST(Conversions, FormatNumberStaysInPlainDigitsWhileTheExponentAllows)
{
    EXPECT_EQ(convert::formatNumber(0.00001), "0.00001");
    EXPECT_EQ(convert::formatNumber(-0.0125), "-0.0125");
    EXPECT_EQ(convert::formatNumber(123.456), "123.456");
    EXPECT_EQ(convert::formatNumber(100000000000000.0), "100000000000000");
    // Fifteen significant digits, the last one rounded.
    EXPECT_EQ(convert::formatNumber(2.0 / 3.0), "0.666666666666667");
    EXPECT_EQ(convert::formatNumber(1e20), "1e+20");
    EXPECT_EQ(convert::formatNumber(1e-20), "1e-20");
}

TEST(Conversions, TenthsUseTheGivenSeparator)
{
    EXPECT_EQ(convert::tenthsText(1234, "."), "123.4");
    EXPECT_EQ(convert::tenthsText(0, "."), "0.0");
    EXPECT_EQ(convert::tenthsText(5, ","), "0,5");
    EXPECT_EQ(convert::tenthsText(-15, "."), "-1.5");
    // -5 / 10 is 0 in whole numbers and loses the sign, so the sign needs its own handling.
    EXPECT_EQ(convert::tenthsText(-5, "."), "-0.5");
    EXPECT_EQ(convert::tenthsText(-32768, "."), "-3276.8");
}

TEST(Conversions, ParseNumberRejectsPartialText)
{
    EXPECT_EQ(convert::parseNumber("+7"), 7.0);
    EXPECT_EQ(convert::parseNumber("-.5"), -0.5);
    EXPECT_EQ(convert::parseNumber("1e3"), 1000.0);
    // An exponent without digits spoils the whole text; it is not read as 1.
    EXPECT_FALSE(convert::parseNumber("1e"));
    EXPECT_FALSE(convert::parseNumber("inf"));
    EXPECT_FALSE(convert::parseNumber("--1"));
    EXPECT_FALSE(convert::parseNumber(""));
}

TEST(Conversions, UpperCoversUmlauts)
{
    // The ß stays, while ö changes although UTF-8 stores it in two bytes.
    EXPECT_EQ(convert::upper("Fußzeile größe"), "FUßZEILE GRÖßE");
    EXPECT_EQ(convert::upper("machine1"), "MACHINE1");
}

} // namespace
