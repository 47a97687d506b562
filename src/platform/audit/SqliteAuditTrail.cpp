/*
 * Moves audit entries from the callers' threads to the file through a queue. record stamps an
 * entry and queues it; run, on the store's own thread, hands batches from the front of the queue
 * to write, which opens the file if need be, appends, and then gives pruneIfDue its turn. A batch
 * that fails goes back to the front and is tried again after a growing pause. mutex_ guards the
 * queue, the counters and the failing state; file_ and the prune fields belong to the store's
 * thread and need no lock.
 */
#include "platform/audit/SqliteAuditTrail.h"

#include <algorithm>

namespace dravon38::audit {

namespace {

constexpr std::size_t BatchSize = 256;

} // namespace

SqliteAuditTrail::SqliteAuditTrail(AuditStoreSettings settings) : settings_(std::move(settings))
{
    thread_ = std::thread([this] { run(); });
}

SqliteAuditTrail::~SqliteAuditTrail()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::chrono::system_clock::time_point SqliteAuditTrail::now() const
{
    // write may call this with mutex_ held, so a clock from the settings must not call the trail's
    // locking methods.
    return settings_.clock ? settings_.clock() : std::chrono::system_clock::now();
}

void SqliteAuditTrail::record(const AuditEntry& entry)
{
    AuditRecord r = recordOf(entry, utcText(now()), settings_.host, settings_.panel);
    std::optional<PlatformError> report;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= settings_.maxPending) {
            ++lostInGap_;
            ++lostTotal_;
        } else {
            queue_.push_back(std::move(r));
        }
        // The swap empties unreported_, so one call throws the failure and later ones do not. By
        // then this entry is queued or counted as lost; a caller that catches the error must not
        // record it again.
        report.swap(unreported_);
    }
    wake_.notify_one();
    if (report)
        throw *report;
}

bool SqliteAuditTrail::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // A batch being written is no longer in the queue; without inFlight_ it would pass for
    // committed.
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && inFlight_ == 0; });
}

std::uint64_t SqliteAuditTrail::committed() const
{
    std::lock_guard lock(mutex_);
    return committed_;
}

std::uint64_t SqliteAuditTrail::lost() const
{
    std::lock_guard lock(mutex_);
    return lostTotal_;
}

bool SqliteAuditTrail::failing() const
{
    std::lock_guard lock(mutex_);
    return failing_;
}

void SqliteAuditTrail::run()
{
    std::chrono::milliseconds backoff = settings_.retryFirst;
    bool retrying = false;
    std::chrono::steady_clock::time_point retryAt{};
    std::unique_lock lock(mutex_);
    for (;;) {
        // During a pause only stop_ ends the wait early; new entries do not set off another
        // attempt.
        if (retrying && !stop_)
            wake_.wait_until(lock, retryAt, [&] { return stop_; });
        else
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // stop_ alone does not end the thread: at shutdown batches go on being written until the
        // queue is empty or one fails.
        if (queue_.empty()) {
            if (stop_)
                return;
            retrying = false;
            continue;
        }
        // A burst of 600 entries goes out as 256, 256 and 88.
        const std::size_t n = std::min(queue_.size(), BatchSize);
        std::deque<AuditRecord> batch(std::make_move_iterator(queue_.begin()),
                                      std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(n)));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        inFlight_ = n;
        // Read before the write: if stop comes during an attempt that fails, the batch still gets
        // one more on the next round.
        const bool stopping = stop_;
        // write locks mutex_ itself and would deadlock; record must also be able to queue while
        // the disk is busy.
        lock.unlock();

        const bool landed = write(batch);

        lock.lock();
        inFlight_ = 0;
        if (landed) {
            committed_ += n;
            retrying = false;
            backoff = settings_.retryFirst;
        } else {
            // The entries stay, in their order, before any that came meanwhile.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                queue_.push_front(std::move(*it));
            // record's limit leaves out the batch in flight. With maxPending 10000, 256 entries
            // out and the queue full again, putting them back makes 10256, and the 256 newest are
            // dropped.
            while (queue_.size() > settings_.maxPending) {
                queue_.pop_back();
                ++lostInGap_;
                ++lostTotal_;
            }
            if (stopping) {
                // The last attempt at shutdown: what could not be written is lost.
                lostTotal_ += queue_.size();
                queue_.clear();
                idle_.notify_all();
                return;
            }
            retrying = true;
            // With the default settings the pauses are 1, 2, 4, 8, 16 and then 30 seconds, until a
            // batch lands.
            retryAt = std::chrono::steady_clock::now() + backoff;
            backoff = std::min(backoff * 2, settings_.retryMax);
        }
        if (queue_.empty())
            idle_.notify_all();
    }
}

bool SqliteAuditTrail::write(std::deque<AuditRecord>& batch)
{
    std::vector<AuditRecord> records;
    try {
        if (!file_) {
            if (settings_.path.empty())
                throw PlatformError(auditError::CannotOpen,
                                    "The audit trail has no file: " + (settings_.pathProblem.empty()
                                                                           ? std::string("no path")
                                                                           : settings_.pathProblem),
                                    "AuditTrail");
            file_ = std::make_unique<AuditFile>(settings_.path, AuditFile::Mode::Append, settings_.busyTimeout);
        }
        bool gap = false;
        {
            std::lock_guard lock(mutex_);
            if (failing_) {
                // It writes again: first the entry that says where the trail has its hole.
                AuditEntry e;
                e.action = AuditAction::Gap;
                e.outcome = AuditOutcome::Lost;
                e.reason = failingWhy_;
                e.count = static_cast<std::int64_t>(lostInGap_);
                AuditRecord g = recordOf(e, utcText(now()), settings_.host, settings_.panel);
                g.oldValue = failingSince_;
                g.newValue = g.time;
                records.push_back(std::move(g));
                gap = true;
            }
        }
        // Copied, not moved: run puts the batch back on the queue when append throws.
        records.insert(records.end(), batch.begin(), batch.end());
        file_->append(records);
        // Cleared only after append has returned, so that a failed attempt keeps the start and
        // reason for the next gap entry.
        if (gap) {
            std::lock_guard lock(mutex_);
            failing_ = false;
            lostInGap_ = 0;
            failingSince_.clear();
            failingWhy_.clear();
        }
        sincePrune_ += static_cast<std::int64_t>(batch.size());
        pruneIfDue();
        return true;
    } catch (const PlatformError& e) {
        file_.reset();
        std::lock_guard lock(mutex_);
        // Only the first failure of a stretch is noted; retries neither move its start nor make
        // record throw again.
        if (!failing_) {
            failing_ = true;
            failingSince_ = batch.empty() ? utcText(now()) : batch.front().time;
            failingWhy_ = e.description();
            unreported_ = e;
        }
        return false;
    } catch (const std::exception& e) {
        file_.reset();
        std::lock_guard lock(mutex_);
        if (!failing_) {
            failing_ = true;
            failingSince_ = batch.empty() ? utcText(now()) : batch.front().time;
            failingWhy_ = e.what();
            unreported_ = PlatformError(auditError::WriteFailed, std::string("Audit trail: ") + e.what(), "AuditTrail");
        }
        return false;
    }
}

void SqliteAuditTrail::pruneIfDue()
{
    const Retention& r = settings_.retention;
    // The first batch that lands prunes at once. After that, with pruneEvery 500 and batches of
    // 256, the count goes to 256, then 512, and the second batch prunes.
    if ((r.days <= 0 && r.maxBytes <= 0) || (prunedOnce_ && sincePrune_ < settings_.pruneEvery))
        return;
    prunedOnce_ = true;
    sincePrune_ = 0;
    try {
        AuditRecord checkpoint = recordOf(AuditEntry{}, utcText(now()), settings_.host, settings_.panel);
        file_->prune(r, now(), std::move(checkpoint));
        pruneReported_ = false;
    } catch (const PlatformError& e) {
        // Nothing is lost when a prune fails; it is said once and tried again later.
        if (!pruneReported_) {
            // record will throw this although failing_ stays false; further prune failures stay
            // quiet until a prune succeeds.
            pruneReported_ = true;
            std::lock_guard lock(mutex_);
            unreported_ = e;
        }
    }
}

} // namespace dravon38::audit
