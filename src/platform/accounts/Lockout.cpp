/*
 * Works out the lock state after a login try without storing it: a caller passes the old state in
 * and must keep the one it gets back.
 */
#include "platform/accounts/Lockout.h"

#include <algorithm>

namespace dravon38::accounts {

bool lockedAt(const LockoutState& s, TimePoint now) noexcept
{
    return now < s.lockedUntil;
}

std::chrono::minutes lockLength(int locksBefore, const LockoutRules& rules) noexcept
{
    const auto longest = std::chrono::duration_cast<std::chrono::minutes>(rules.longest);
    std::chrono::minutes length = rules.firstLock;
    // With the default rules the locks last 5, 10, 20 and so on to 1280 minutes, then 1440.
    // Stopping at longest also keeps the doubling from overflowing.
    for (int i = 0; i < locksBefore && length < longest; ++i)
        length *= 2;
    return std::min(length, longest);
}

LockoutState afterWrongPin(LockoutState s, TimePoint now, const LockoutRules& rules) noexcept
{
    if (lockedAt(s, now))
        return s;
    // A count that began longer ago than the window starts again with this PIN.
    if (s.failures == 0 || now - s.firstFailure >= rules.window || now < s.firstFailure) {
        s.failures = 0;
        s.firstFailure = now;
    }
    ++s.failures;
    if (s.failures >= rules.attempts) {
        s.lockedUntil = now + lockLength(s.locks, rules);
        ++s.locks;
        // The count starts afresh after a lock, but locks stays, which makes the next lock longer
        // until the cap.
        s.failures = 0;
        s.firstFailure = {};
    }
    return s;
}

LockoutState afterGoodPin() noexcept
{
    return {};
}

} // namespace dravon38::accounts
