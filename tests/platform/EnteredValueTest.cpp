/*
 * Checks the rule that turns a number entered by the user into the value for a field, given what
 * the field held before. Each row feeds the held value and the entered number to enteredValue and
 * compares both the resulting value and the changed flag.
 */
#include "platform/EnteredValue.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace dravon38;

namespace {

struct EntryCase {
    const char* name;
    // Its type steers the result: an integer type is kept while the number is whole and in range.
    Variant held;
    double entered;
    Variant value;
    // Compares numbers, not types: true counts as -1, so entering -1 is no change although the
    // value comes out as the double -1.0. Held text, an empty Variant, Null and bytes count as
    // changed, even "450" against 450.
    bool changed;
};

class EnteredValueRule : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EnteredValueRule, GivesTheFieldsValueAndWhetherItChanged)
{
    const EntryCase& c = GetParam();
    const EnteredValue e = enteredValue(c.held, c.entered);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.changed, c.changed);
}

// 40000 exceeds 32767 and goes straight to double, not to the 32-bit type; 3e9 exceeds 2147483647
// likewise.
INSTANTIATE_TEST_SUITE_P(
    Table, EnteredValueRule,
    ::testing::Values(EntryCase{"WholeIntoShortStaysShort", std::int16_t{450}, 500, std::int16_t{500}, true},
                      EntryCase{"SameNumberIsNoChange", std::int16_t{450}, 450, std::int16_t{450}, false},
                      EntryCase{"FractionIntoShortBecomesDouble", std::int16_t{450}, 450.5, 450.5, true},
                      EntryCase{"BeyondShortBecomesDouble", std::int16_t{1}, 40000, 40000.0, true},
                      EntryCase{"ShortBottomStaysShort", std::int16_t{0}, -32768, std::int16_t{-32768}, true},
                      EntryCase{"WholeIntoLongStaysLong", std::int32_t{70000}, 80000, std::int32_t{80000}, true},
                      EntryCase{"SameLongIsNoChange", std::int32_t{70000}, 70000, std::int32_t{70000}, false},
                      EntryCase{"BeyondLongBecomesDouble", std::int32_t{1}, 3e9, 3e9, true},
                      EntryCase{"IntoDoubleStaysDouble", 12.5, 12, 12.0, true},
                      EntryCase{"SameDoubleIsNoChange", 12.5, 12.5, 12.5, false},
                      EntryCase{"NumericTextIsAChange", "450", 450, 450.0, true},
                      EntryCase{"UnreadableFieldIsAChange", Variant{}, 7, 7.0, true},
                      EntryCase{"NullIsAChange", Null{}, 7, 7.0, true},
                      EntryCase{"BooleanComparesAsMinusOne", true, -1, -1.0, false},
                      EntryCase{"BytesAreAChange", Bytes{1, 2}, 3, 3.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
