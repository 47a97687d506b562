#pragma once

#include <chrono>

// When wrong PINs lock an account: after `attempts` wrong PINs within
// `window` the account is locked for `firstLock`; each further lock lasts
// twice as long as the one before, up to `longest`. A good login ends the
// count and the doubling; so does an unlock by the account tool. Pure: the
// time is always given, so the rules are tested without waiting.
namespace dravon38::accounts {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

struct LockoutRules {
    int attempts = 5;
    std::chrono::minutes window{10};
    std::chrono::minutes firstLock{5};
    std::chrono::hours longest{24};
};

// What the store keeps per account between logins.
struct LockoutState {
    int failures = 0;         // wrong PINs since firstFailure
    TimePoint firstFailure{}; // the first of them
    int locks = 0;            // locks since the last good login or unlock
    TimePoint lockedUntil{};  // the end of the lock; the epoch: none
    bool operator==(const LockoutState&) const = default;
};

// Locked at now (a lock ends at lockedUntil itself).
bool lockedAt(const LockoutState& s, TimePoint now) noexcept;
// After one more wrong PIN at now; not counted while locked.
LockoutState afterWrongPin(LockoutState s, TimePoint now, const LockoutRules& rules = {}) noexcept;
// After a good login: nothing counted, no lock.
LockoutState afterGoodPin() noexcept;
// How long the lock after `locks` earlier locks lasts.
std::chrono::minutes lockLength(int locksBefore, const LockoutRules& rules = {}) noexcept;

} // namespace dravon38::accounts
