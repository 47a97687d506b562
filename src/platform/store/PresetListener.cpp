/*
 * Runs a background thread that listens for preset changes and passes each one to a callback. An
 * outer loop connects and reconnects; an inner loop takes notifications and pings the server.
 * Failures go to health and lead to a pause, which the destructor can cut short through the shared
 * stop flag.
 */
#include "platform/store/PresetListener.h"

#include "platform/PlatformError.h"
#include "platform/store/StoreSchema.h"

namespace dravon38::store {

PresetListener::PresetListener(StoreSettings settings, std::shared_ptr<StoreHealth> health,
                               std::function<void(const std::string& machine)> changed)
    : settings_(std::move(settings)), health_(std::move(health)), changed_(std::move(changed))
{
    settings_.connect.applicationName = "dravon38-listener";
    // Started last, when every member that run() uses is ready.
    thread_ = std::thread([this] { run(); });
}

PresetListener::~PresetListener()
{
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

bool PresetListener::pause(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_);
    // The predicate also covers a stop requested before the wait began, and ignores spurious
    // wakeups.
    return cv_.wait_for(lock, d, [this] { return stop_; });
}

void PresetListener::run()
{
    bool wasDown = false;
    for (;;) {
        {
            std::lock_guard lock(m_);
            if (stop_)
                return;
        }
        try {
            // Local to the try block, so a failed connection is closed before the pause.
            pg::Connection c(connectOptions(settings_));
            c.listen(PresetChannel);
            listening_ = true;
            health_->up();
            // Sent after LISTEN is in place: a change made in between is announced as well, so
            // none falls into a gap.
            if (wasDown)
                changed_("");
            wasDown = false;
            auto nextPing = std::chrono::steady_clock::now() + PingInterval;
            for (;;) {
                {
                    std::lock_guard lock(m_);
                    if (stop_)
                        return;
                }
                // Short waits, so that a stop is never kept waiting long.
                c.waitReadable(std::chrono::milliseconds(100));
                c.takeNotifications([&](const std::string&, const std::string& machine) { changed_(machine); });
                // With 100 ms waits, an idle connection is pinged about every tenth round.
                if (std::chrono::steady_clock::now() >= nextPing) {
                    // A server that stopped answering holds the connection without a word.
                    c.exec("SELECT 1");
                    nextPing = std::chrono::steady_clock::now() + PingInterval;
                }
            }
        } catch (const PlatformError& e) {
            health_->down(e.description(),
                          e.number() == pg::storeError::Refused ? refusalWords(e.description()) : std::string());
            wasDown = true;
        } catch (const std::exception& e) {
            health_->down(e.what());
            wasDown = true;
        }
        if (pause(RetryInterval))
            return;
    }
}

} // namespace dravon38::store
