/*
 * Tries the rules for account names, display names, PINs, badges and levels on both sides of their
 * limits. A rule answers with an empty string when the text holds and with the problem in words
 * when it does not. The text rules run through one table of cases, where the test looks only at
 * whether there is a problem, not at its wording. Levels, the comparing of names and the name
 * shown for an account have tests of their own.
 */
#include "platform/accounts/Account.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace dravon38::accounts;

namespace {

// One rule, one text, and whether the rule lets it through.
struct RuleCase {
    const char* name;
    // Gives the problem in words, or an empty string when the text is fine.
    std::function<std::string(std::string_view)> rule;
    std::string text;
    bool holds;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccountRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AccountRules, HoldOrSayWhy)
{
    const RuleCase& c = GetParam();
    const std::string problem = c.rule(c.text);
    if (c.holds)
        EXPECT_EQ(problem, "") << c.text;
    else
        EXPECT_NE(problem, "") << c.text;
}

// The lambdas give the four rules the one signature that RuleCase holds, so that they can share a
// table.
const auto name = [](std::string_view t) { return nameProblem(t); };
const auto display = [](std::string_view t) { return displayNameProblem(t); };
const auto pin = [](std::string_view t) { return pinProblem(t); };
const auto badge = [](std::string_view t) { return badgeProblem(t); };

// Limits are tried in pairs: 32 and 33 characters for a name, 64 and 65 for a display name, 12 and
// 13 digits for a PIN, 4 and 3 at its lower end. A name refuses blanks, control characters and
// letters beyond ASCII; a display name takes other scripts and inner blanks but has to be valid
// UTF-8. "\xc3" at the end lacks its second byte, and "\x80" is a second byte without a first.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountRules,
    ::testing::Values(
        RuleCase{"NameOfOneCharacter", name, "a", true},
        RuleCase{"NameOf32Characters", name, std::string(32, 'x'), true},
        RuleCase{"NameWithPunctuation", name, "a.weber-2@line3", true}, RuleCase{"NameEmpty", name, "", false},
        RuleCase{"NameOf33Characters", name, std::string(33, 'x'), false},
        RuleCase{"NameWithBlank", name, "anna weber", false}, RuleCase{"NameWithTab", name, "anna\tweber", false},
        RuleCase{"NameWithUmlaut", name, "j\xc3\xbcrgen", false}, RuleCase{"NameWithDelete", name, "anna\x7f", false},
        RuleCase{"DisplayEmpty", display, "", true},
        RuleCase{"DisplayArabic", display, "\xd8\xb3\xd8\xa7\xd8\xb1\xd8\xa9 \xd8\xb9\xd9\x84\xd9\x8a", true},
        RuleCase{"DisplayUmlautsAndBlanks", display, "J\xc3\xbcrgen M\xc3\xbcller", true},
        RuleCase{"Display64Characters", display, std::string(64, 'd'), true},
        RuleCase{"Display65Characters", display, std::string(65, 'd'), false},
        RuleCase{"DisplayLineBreak", display, "Anna\nWeber", false},
        RuleCase{"DisplayLeadingBlank", display, " Anna", false},
        RuleCase{"DisplayBrokenUtf8", display, "Anna \xc3", false},
        RuleCase{"DisplayStrayContinuation", display, "\x80nna", false}, RuleCase{"PinOfFourDigits", pin, "0000", true},
        RuleCase{"PinOfTwelveDigits", pin, "123456789012", true}, RuleCase{"PinOfThreeDigits", pin, "123", false},
        RuleCase{"PinOfThirteenDigits", pin, "1234567890123", false}, RuleCase{"PinWithLetter", pin, "12a4", false},
        RuleCase{"PinWithBlank", pin, "12 34", false}, RuleCase{"BadgeOfFourDigits", badge, "4711", true},
        RuleCase{"BadgeOfLetters", badge, "47A1", false}, RuleCase{"BadgeEmpty", badge, "", false},
        RuleCase{"BadgeOf33Digits", badge, std::string(33, '1'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ends belong to the range: 0 and 9 hold, -1 and 10 do not.
TEST(AccountRules, LevelsAreZeroToNine)
{
    EXPECT_EQ(levelProblem(0), "");
    EXPECT_EQ(levelProblem(9), "");
    EXPECT_NE(levelProblem(-1), "");
    EXPECT_NE(levelProblem(10), "");
}

TEST(AccountRules, NamesCompareWithoutLetterCase)
{
    // Only the keys are compared, not how they look, so the folding may go to either case.
    EXPECT_EQ(nameKey("A.Weber"), nameKey("a.WEBER"));
    EXPECT_NE(nameKey("a.weber"), nameKey("a.weber2"));
}

TEST(AccountRules, TheHeaderShowsTheDisplayNameElseTheName)
{
    // A fresh account has an empty display name, and that is what makes the login name appear.
    Account a;
    a.name = "a.weber";
    EXPECT_EQ(shownName(a), "a.weber");
    a.displayName = "Anna Weber";
    EXPECT_EQ(shownName(a), "Anna Weber");
}

} // namespace
