/*
 * Checks how the user settings are read from an INI file. A missing file gives the defaults
 * without a problem, good values replace them, and a bad value falls back to its default and is
 * named in problems.
 */
#include "platform/accounts/UsersSettings.h"

#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

TEST(UsersSettings, AMissingFileGivesTheDefaults)
{
    test::TempFolder base;
    const UsersSettings s = readUsersSettings(base.path() / "Parameter" / "Users.ini");
    EXPECT_EQ(s.defaultLevel, 0);
    EXPECT_EQ(s.inactivity, 300s);
    EXPECT_TRUE(s.signLimitChanges);
    EXPECT_EQ(s.problems, "");
}

TEST(UsersSettings, ReadsEveryKey)
{
    test::TempFolder base;
    // Each value differs from its default, so a key that was passed over would show.
    const auto file = base.write("Parameter\\Users.ini",
                                 "[Users]\r\nDefaultLevel=2\r\nInactivitySeconds=0\r\nSignLimitChanges=0\r\n");
    const UsersSettings s = readUsersSettings(file);
    EXPECT_EQ(s.defaultLevel, 2);
    EXPECT_EQ(s.inactivity, 0s) << "0: never";
    EXPECT_FALSE(s.signLimitChanges);
}

TEST(UsersSettings, AValueOutOfRangeTakesTheDefaultAndSaysSo)
{
    test::TempFolder base;
    // 12 is above the range, -5 below it, and yes is no number. All three must be reported, so
    // reading may not stop at the first bad one.
    const auto file =
        base.write("Parameter\\Users.ini", "[Users]\nDefaultLevel=12\nInactivitySeconds=-5\nSignLimitChanges=yes\n");
    const UsersSettings s = readUsersSettings(file);
    EXPECT_EQ(s.defaultLevel, 0);
    EXPECT_EQ(s.inactivity, 300s);
    EXPECT_TRUE(s.signLimitChanges) << "a word where the number belongs keeps the signature on";
    EXPECT_THAT(s.problems, HasSubstr("DefaultLevel=12 is not a number 0 to 9"));
    EXPECT_THAT(s.problems, HasSubstr("InactivitySeconds=-5"));
    EXPECT_THAT(s.problems, HasSubstr("SignLimitChanges=yes"));
}

} // namespace
