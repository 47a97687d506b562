#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace dravon38::store {

// The server's own words of a refusal ("password authentication failed for
// user \"panel_a\""), or the text as it is when it has none; for the header.
inline std::string refusalWords(const std::string& description)
{
    const auto fatal = description.rfind("FATAL:");
    if (fatal == std::string::npos)
        return description;
    const auto start = description.find_first_not_of(' ', fatal + 6);
    return start == std::string::npos ? description : description.substr(start);
}

// Whether the plant store answers, as the preset engine (on the screen's
// thread) and the store's listener (on its own thread) find it: both tell it,
// the screen reads it on every refresh without waiting on anything.
class StoreHealth {
public:
    struct Down {
        std::chrono::system_clock::time_point since; // the first failure of this outage
        std::string reason;                          // the last failure's words
        std::string
            refusal; // why the server refused the panel (a password, a role), for the operator; empty: it was only away
    };

    void up()
    {
        std::lock_guard lock(m_);
        down_.reset();
    }
    void down(std::string reason, std::string refusal = {})
    {
        std::lock_guard lock(m_);
        if (!down_)
            down_ = Down{std::chrono::system_clock::now(), {}, {}};
        down_->reason = std::move(reason);
        down_->refusal = std::move(refusal);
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
