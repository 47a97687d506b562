#pragma once

#include "platform/Conversions.h"
#include "platform/link/modbus/ModbusSink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace dravon38 {

// Values in test failures as their type and text: "int16 600".
inline void PrintTo(const Variant& v, std::ostream* os)
{
    static constexpr const char* Types[] = {"empty", "null", "bool", "int16", "int32", "double", "text", "bytes"};
    *os << Types[v.storage().index()];
    try {
        *os << ' ' << convert::toText(v);
    } catch (...) {
        // Null and bytes have no text.
    }
}

} // namespace dravon38

namespace dravon38::modbus::test {

// A cache as the link side keeps one: the latest value and state per name,
// every report, and how often the link was lost. Tests wait on it for what
// the poller's thread does.
class RecordingSink : public ModbusSink {
public:
    struct Entry {
        ValueState state = ValueState::NeverReceived;
        Variant value;
    };

    void polled(std::span<const PolledValue> values) override
    {
        {
            std::lock_guard lock(mutex_);
            for (const PolledValue& v : values) {
                Entry& e = entries_[std::string(v.name)];
                e.state = v.state;
                if (v.state == ValueState::Good)
                    e.value = v.value;
            }
            ++polls_;
            up_ = true;
        }
        changed_.notify_all();
    }
    void lost(std::string_view reason) override
    {
        {
            std::lock_guard lock(mutex_);
            for (auto& [name, e] : entries_) {
                if (e.state != ValueState::NeverReceived)
                    e.state = ValueState::Stale;
            }
            ++losses_;
            up_ = false;
            lastLoss_ = std::string(reason);
        }
        changed_.notify_all();
    }
    void report(LinkEvent, std::string_view text) override
    {
        {
            std::lock_guard lock(mutex_);
            reports_.emplace_back(text);
        }
        changed_.notify_all();
    }

    Entry entry(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(name);
        return it == entries_.end() ? Entry{} : it->second;
    }
    std::vector<std::string> reports() const
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    int polls() const
    {
        std::lock_guard lock(mutex_);
        return polls_;
    }
    int losses() const
    {
        std::lock_guard lock(mutex_);
        return losses_;
    }
    bool up() const
    {
        std::lock_guard lock(mutex_);
        return up_;
    }
    // Reports that contain text.
    int reportsWith(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& r : reports_)
            n += r.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Waits until done() holds (checked after every call from the poller), or timeout.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            lock.unlock();
            if (done())
                return true;
            lock.lock();
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
                lock.unlock();
                return done();
            }
        }
    }
    // Waits for n more answered polls after now.
    bool waitForPolls(int n, std::chrono::milliseconds timeout)
    {
        const int target = polls() + n;
        return waitFor([&] { return polls() >= target; }, timeout);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> reports_;
    std::string lastLoss_;
    int polls_ = 0;
    int losses_ = 0;
    bool up_ = false;
};

} // namespace dravon38::modbus::test
