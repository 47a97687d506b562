#include "platform/store/AuditForwarder.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditFile.h"
#include "platform/store/PgAuditStore.h"

#include <filesystem>
#include <vector>

namespace dravon38::store {

class Connections {
public:
    std::unique_ptr<pg::Connection> store;
};

AuditForwarder::AuditForwarder(StoreSettings settings, std::string trailFile, std::string chain,
                               std::shared_ptr<StoreHealth> health)
    : settings_(std::move(settings)), file_(std::move(trailFile)), chain_(std::move(chain)), health_(std::move(health))
{
    settings_.connect.applicationName = "dravon38-audit-forwarder";
    // The thread is not the screen's: it may wait longer for a slow store.
    settings_.connect.statementTimeout = std::chrono::seconds(10);
    thread_ = std::thread([this] { run(); });
}

AuditForwarder::~AuditForwarder()
{
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void AuditForwarder::wake()
{
    {
        std::lock_guard lock(m_);
        woken_ = true;
    }
    cv_.notify_all();
}

void AuditForwarder::forwardOnce(Connections& c)
{
    if (!c.store || !c.store->usable()) {
        c.store = std::make_unique<pg::Connection>(connectOptions(settings_));
        forwarded_ = storedHead(*c.store, chain_);
    }
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        return;
    const audit::AuditFile trail(file_, audit::AuditFile::Mode::Read, std::chrono::milliseconds(2000));
    if (trail.head().seq <= forwarded_)
        return;
    std::vector<audit::AuditRecord> batch;
    std::int64_t after = forwarded_;
    auto flush = [&] {
        storeEntries(*c.store, batch);
        after = batch.back().seq;
        forwarded_ = after;
        batch.clear();
    };
    // The entries are sent in their order: a batch lands whole or not at all, and the next starts where it ended.
    std::vector<audit::AuditRecord> pending;
    trail.forEach({}, [&](const audit::StoredRow& row) {
        if (row.record.seq > after && chainOf(row.record) == chain_)
            pending.push_back(row.record);
    });
    for (auto& r : pending) {
        batch.push_back(std::move(r));
        if (batch.size() >= Batch)
            flush();
    }
    if (!batch.empty())
        flush();
}

void AuditForwarder::run()
{
    Connections c;
    for (;;) {
        try {
            forwardOnce(c);
        } catch (const PlatformError& e) {
            c.store.reset();
            if (health_)
                health_->down(e.description());
        } catch (const std::exception& e) {
            c.store.reset();
            if (health_)
                health_->down(e.what());
        }
        std::unique_lock lock(m_);
        cv_.wait_for(lock, Interval, [this] { return stop_ || woken_; });
        if (stop_) {
            lock.unlock();
            // What was recorded up to the stop still goes, if the store answers now.
            try {
                forwardOnce(c);
            } catch (const std::exception&) {
                // It goes at the next start: the file keeps it.
            }
            return;
        }
        woken_ = false;
    }
}

} // namespace dravon38::store
