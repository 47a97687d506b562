#pragma once

#include <algorithm>
#include <chrono>

namespace dravon38 {

// The wait before the next attempt to connect: first, then twice as long
// after every failure up to max; a connection that is made starts over.
class Backoff {
public:
    using Duration = std::chrono::milliseconds;

    Backoff(Duration first, Duration max) noexcept : first_(first), max_(std::max(first, max)), next_(first) {}

    // The wait before this attempt; the one after it doubles.
    Duration failed() noexcept
    {
        const Duration d = next_;
        next_ = std::min(next_ * 2, max_);
        return d;
    }
    void connected() noexcept { next_ = first_; }

private:
    Duration first_, max_, next_;
};

} // namespace dravon38
