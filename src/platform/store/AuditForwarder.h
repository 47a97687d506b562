#pragma once

#include "platform/AuditTrail.h"
#include "platform/store/StoreHealth.h"
#include "platform/store/StoreSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dravon38::store {

// Copies the entries of the panel's own trail file to the plant store, on a
// thread of its own: what the store lacks of this panel's chain, oldest first,
// in batches of one transaction each. While the store is away the entries
// wait in the file (which the panel writes as always) and go once it answers
// again, none lost and none doubled (an entry the store has is left as it is).
class AuditForwarder {
public:
    static constexpr std::chrono::milliseconds Interval{500};
    static constexpr std::size_t Batch = 500;

    // trailFile: the panel's trail (opened to read only); chain: the panel's id, or its host name.
    AuditForwarder(StoreSettings settings, std::string trailFile, std::string chain,
                   std::shared_ptr<StoreHealth> health = {});
    ~AuditForwarder();
    AuditForwarder(const AuditForwarder&) = delete;
    AuditForwarder& operator=(const AuditForwarder&) = delete;

    // Something was recorded: forward it soon, without waiting for the interval.
    void wake();
    // The highest seq of this panel's chain known to be on the store (for tests and the log).
    std::int64_t forwarded() const noexcept { return forwarded_; }

private:
    void run();
    void forwardOnce(class Connections& c);

    StoreSettings settings_;
    std::string file_;
    std::string chain_;
    std::shared_ptr<StoreHealth> health_;
    std::atomic<std::int64_t> forwarded_{-1};
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

// The panel's trail with its entries forwarded to the store: records and reads as the trail it wraps.
class ForwardingTrail final : public AuditTrail {
public:
    ForwardingTrail(std::unique_ptr<AuditTrail> trail, std::unique_ptr<AuditForwarder> forwarder)
        : trail_(std::move(trail)), forwarder_(std::move(forwarder))
    {
    }
    void record(const AuditEntry& entry) override
    {
        trail_->record(entry);
        forwarder_->wake();
    }
    std::unique_ptr<AuditReader> reader() const override { return trail_->reader(); }

private:
    std::unique_ptr<AuditTrail> trail_;
    std::unique_ptr<AuditForwarder> forwarder_;
};

} // namespace dravon38::store
