/*
 * Settles a pending write exactly once, whichever of the link's thread and the waiting writer
 * comes first, and hands out the reason under the same mutex.
 */
#include "platform/link/MachineLink.h"

namespace dravon38 {

std::string PendingWrite::reason() const
{
    const std::lock_guard<std::mutex> l(reasonMutex_);
    return reason_;
}

void PendingWrite::settle(Outcome outcome, std::string reason)
{
    const std::lock_guard<std::mutex> l(reasonMutex_);
    if (outcome_.load(std::memory_order_relaxed) != Outcome::Waiting || outcome == Outcome::Waiting)
        return;
    // Stored before the outcome is published, so whoever sees the write settled also finds its
    // reason.
    reason_ = std::move(reason);
    outcome_.store(outcome, std::memory_order_release);
}

} // namespace dravon38
