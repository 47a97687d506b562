/*
 * Feeds key sequences to the keypad's entry buffer and compares both the text it shows and the
 * number it stands for. Each case starts with a shown value, which the first digit replaces and
 * which stays if nothing is typed.
 */
#include "platform/qt/Keypad.h"

#include <gtest/gtest.h>

#include <optional>

namespace dravon38::qt {
namespace {

struct EntryCase {
    const char* name;
    const char* shown;
    const char* keys;
    const char* text;
    // Empty when the text is no number, as after clearing or with a lone minus sign.
    std::optional<double> value;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeypadTyping : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KeypadTyping, GivesTextAndValue)
{
    const EntryCase& c = GetParam();
    KeypadEntry e;
    e.start(c.shown);
    for (const char* k = c.keys; *k; ++k)
        e.press(*k);
    EXPECT_EQ(e.text(), c.text);
    EXPECT_EQ(e.value(), c.value);
}

// The sign key works on the whole entry at any time: 5-- goes from 5 to -5 and back to 5, and 12-
// becomes -12. Of the 16 digits in LengthIsBounded the first 12 stay and the rest are dropped. In
// MinusAloneIsNoNumber the \b first clears the shown 7.
INSTANTIATE_TEST_SUITE_P(Keys, KeypadTyping,
                         ::testing::Values(EntryCase{"NothingTypedKeepsShownValue", "600", "", "600", 600.0},
                                           EntryCase{"FirstDigitReplaces", "600", "45", "45", 45.0},
                                           EntryCase{"BackOnShownValueClears", "600", "\b", "", std::nullopt},
                                           EntryCase{"BackRemovesLast", "600", "123\b", "12", 12.0},
                                           EntryCase{"SignToggles", "600", "5--", "5", 5.0},
                                           EntryCase{"NegativeNumber", "0", "12-", "-12", -12.0},
                                           EntryCase{"LeadingPointGetsZero", "1", ".5", "0.5", 0.5},
                                           EntryCase{"SecondPointIgnored", "1", "1.2.3", "1.23", 1.23},
                                           EntryCase{"ClearEmpties", "600", "C", "", std::nullopt},
                                           EntryCase{"LengthIsBounded", "", "1234567890123456", "123456789012",
                                                     123456789012.0},
                                           EntryCase{"OtherKeysIgnored", "7", "x+", "7", 7.0},
                                           EntryCase{"MinusAloneIsNoNumber", "7", "\b-", "-", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::qt
