#pragma once

#include "platform/store/StoreHealth.h"
#include "platform/store/StoreSettings.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dravon38::store {

// Hears of every change of a preset row on the plant store (LISTEN on the
// store's preset channel), on a thread of its own with a connection of its
// own, and hands each changed machine designation to changed on that thread.
// After an outage it hands "" (every machine: what changed meanwhile was not
// heard). It asks the server every PingInterval whether it still answers and
// tells health what it finds. Stopped and joined by its destructor.
class PresetListener {
public:
    static constexpr std::chrono::milliseconds PingInterval{1000};
    static constexpr std::chrono::milliseconds RetryInterval{1000};

    PresetListener(StoreSettings settings, std::shared_ptr<StoreHealth> health,
                   std::function<void(const std::string& machine)> changed);
    ~PresetListener();
    PresetListener(const PresetListener&) = delete;
    PresetListener& operator=(const PresetListener&) = delete;

    // True once the first LISTEN is in place (for tests that change rows right after).
    bool listening() const noexcept { return listening_; }

private:
    void run();
    // Waits up to d or until the destructor asks to stop; true when asked.
    bool pause(std::chrono::milliseconds d);

    StoreSettings settings_;
    std::shared_ptr<StoreHealth> health_;
    std::function<void(const std::string&)> changed_;
    std::atomic<bool> listening_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace dravon38::store
