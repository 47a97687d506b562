#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace dravon38::store {

// Whether the plant store answers, as the preset engine (on the screen's
// thread) and the store's listener (on its own thread) find it: both tell it,
// the screen reads it on every refresh without waiting on anything.
class StoreHealth {
public:
    struct Down {
        std::chrono::system_clock::time_point since; // the first failure of this outage
        std::string reason;                          // the last failure's words
    };

    void up()
    {
        std::lock_guard lock(m_);
        down_.reset();
    }
    void down(std::string reason)
    {
        std::lock_guard lock(m_);
        if (!down_)
            down_ = Down{std::chrono::system_clock::now(), {}};
        down_->reason = std::move(reason);
    }
    // Nothing while the store answers.
    std::optional<Down> state() const
    {
        std::lock_guard lock(m_);
        return down_;
    }

private:
    mutable std::mutex m_;
    std::optional<Down> down_;
};

} // namespace dravon38::store
