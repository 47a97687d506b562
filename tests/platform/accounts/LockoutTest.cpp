/*
 * Checks the counting of wrong PINs and the locks that follow, on times the tests make up. The
 * functions keep nothing themselves: each takes a LockoutState and gives back the next, so a test
 * feeds one result into the next call. No test reads the real clock.
 */
#include "platform/accounts/Lockout.h"

#include <gtest/gtest.h>

using namespace dravon38::accounts;
using namespace std::chrono_literals;

namespace {

const TimePoint start = TimePoint{} + 24h * 19800;

// n wrong PINs, one a minute from `at` on.
LockoutState wrong(LockoutState s, int n, TimePoint at, Clock::duration apart = 1min)
{
    for (int i = 0; i < n; ++i)
        s = afterWrongPin(s, at + apart * i);
    return s;
}

TEST(Lockout, FiveWrongPinsWithinTenMinutesLockForFiveMinutes)
{
    const LockoutState four = wrong({}, 4, start);
    EXPECT_FALSE(lockedAt(four, start + 4min));
    // The first PIN came at minute 0, so minute 9 is still within its ten minutes, and the lock
    // runs from the fifth PIN to minute 14.
    const LockoutState five = afterWrongPin(four, start + 9min);
    EXPECT_TRUE(lockedAt(five, start + 9min));
    EXPECT_EQ(five.lockedUntil, start + 14min);
    EXPECT_TRUE(lockedAt(five, start + 14min - 1ms));
    EXPECT_FALSE(lockedAt(five, start + 14min)) << "the lock ends at its time";
}

TEST(Lockout, WrongPinsSpreadOverMoreThanTheWindowDoNotLock)
{
    // Every third minute: the first falls out of the window before the fifth comes.
    const LockoutState s = wrong({}, 5, start, 3min);
    EXPECT_FALSE(lockedAt(s, start + 12min));
    EXPECT_EQ(s.failures, 1) << "the count started again with the PIN after the window";
}

TEST(Lockout, EachFurtherLockLastsTwiceAsLongUpToADay)
{
    EXPECT_EQ(lockLength(0), 5min);
    EXPECT_EQ(lockLength(1), 10min);
    EXPECT_EQ(lockLength(2), 20min);
    EXPECT_EQ(lockLength(8), 1280min);
    EXPECT_EQ(lockLength(9), 24h) << "2560 minutes are more than a day";
    EXPECT_EQ(lockLength(1000), 24h);

    LockoutState s = wrong({}, 5, start);
    EXPECT_EQ(s.lockedUntil - (start + 4min), 5min);
    const TimePoint after = s.lockedUntil;
    // The first lock ends at minute 9, and a PIN at exactly that time counts again. The fifth of
    // this round comes at minute 13 and locks until 23.
    s = wrong(s, 5, after);
    EXPECT_EQ(s.lockedUntil - (after + 4min), 10min);
}

TEST(Lockout, WrongPinsWhileLockedCountForNothing)
{
    const LockoutState locked = wrong({}, 5, start);
    // The last of the twenty comes at 5 min 19 s, inside the lock that runs to minute 9. The whole
    // state is compared, so the lock is not lengthened either.
    const LockoutState again = wrong(locked, 20, start + 5min, 1s);
    EXPECT_EQ(again, locked);
}

TEST(Lockout, AGoodPinEndsTheCountAndTheDoubling)
{
    LockoutState s = wrong({}, 5, start);
    s = wrong(s, 3, s.lockedUntil);
    s = afterGoodPin();
    EXPECT_EQ(s, LockoutState{});
    s = wrong(s, 5, start + 2h);
    EXPECT_EQ(s.lockedUntil - (start + 2h + 4min), 5min) << "back to the first length";
}

TEST(Lockout, AClockThatWentBackStartsTheCountAgain)
{
    const LockoutState s = wrong({}, 4, start);
    const LockoutState back = afterWrongPin(s, start - 1h);
    EXPECT_EQ(back.failures, 1);
    EXPECT_FALSE(lockedAt(back, start - 1h));
}

} // namespace
