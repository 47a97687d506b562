#include "platform/audit/SqliteAuditTrail.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>

namespace dravon38::audit {

struct AuditStoreState {
    std::mutex mutex;
    std::condition_variable wake;     // new entries, or stop
    std::condition_variable progress; // a batch was decided, or the store's thread ended
    std::deque<AuditRecord> queue;
    std::size_t inFlight = 0; // entries taken by the thread and not yet decided
    bool stop = false;
    bool ended = false;         // the store's thread is gone: nothing more is decided
    std::uint64_t recorded = 0; // entries handed over so far, kept or not
    std::uint64_t committed = 0;
    std::uint64_t lostTotal = 0;
    // The failing stretch: since when, what it was, how many were lost in it.
    bool failing = false;
    std::string failingSince;
    std::string failingWhy;
    std::uint64_t lostInGap = 0;
    std::optional<PlatformError> unreported; // the failure not yet thrown by record
};

namespace {

constexpr std::size_t BatchSize = 256;

PlatformError noFile(const std::string& pathProblem)
{
    return PlatformError(auditError::CannotOpen,
                         "The audit trail has no file: " + (pathProblem.empty() ? std::string("no path") : pathProblem),
                         "AuditTrail");
}

// Reads the trail's file on a connection of its own, on the caller's thread.
class StoreReader final : public AuditReader {
public:
    StoreReader(std::shared_ptr<AuditStoreState> state, std::uint64_t recordedBefore, const AuditStoreSettings& s)
        : state_(std::move(state)), recordedBefore_(recordedBefore), path_(s.path), pathProblem_(s.pathProblem),
          busyTimeout_(s.busyTimeout), wait_(s.readWait)
    {
    }

    std::vector<RecordedAuditEntry> recentChanges(std::string_view machine, std::size_t newest) override
    {
        {
            // What was just recorded is shown too, once it is committed; a store
            // that cannot write now is not waited for.
            std::unique_lock lock(state_->mutex);
            state_->progress.wait_for(lock, wait_, [&] {
                return state_->committed + state_->lostTotal >= recordedBefore_ || state_->failing || state_->ended;
            });
        }
        if (path_.empty())
            throw noFile(pathProblem_);
        std::error_code ec;
        // No file yet: nothing was ever written.
        if (!std::filesystem::exists(path_, ec))
            return {};
        AuditQuery q;
        q.machine = std::string(machine);
        q.withTrailEntries = true;
        q.changesOnly = true;
        q.newest = static_cast<std::int64_t>(
            std::min<std::size_t>(newest, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())));
        std::vector<RecordedAuditEntry> entries;
        AuditFile(path_, AuditFile::Mode::Read, busyTimeout_).forEach(q, [&](const StoredRow& row) {
            entries.push_back(recordedEntryOf(row.record));
        });
        return entries;
    }

private:
    std::shared_ptr<AuditStoreState> state_;
    std::uint64_t recordedBefore_;
    std::string path_;
    std::string pathProblem_;
    std::chrono::milliseconds busyTimeout_;
    std::chrono::milliseconds wait_;
};

} // namespace

SqliteAuditTrail::SqliteAuditTrail(AuditStoreSettings settings)
    : settings_(std::move(settings)), shared_(std::make_shared<AuditStoreState>())
{
    thread_ = std::thread([this] { run(); });
}

SqliteAuditTrail::~SqliteAuditTrail()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    thread_.join();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
    }
    shared_->progress.notify_all();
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
    AuditStoreState& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        ++s.recorded;
        if (s.queue.size() >= settings_.maxPending) {
            ++s.lostInGap;
            ++s.lostTotal;
        } else {
            s.queue.push_back(std::move(r));
        }
        report.swap(s.unreported);
    }
    s.wake.notify_one();
    if (report)
        throw *report;
}

std::unique_ptr<AuditReader> SqliteAuditTrail::reader() const
{
    std::uint64_t recorded = 0;
    {
        std::lock_guard lock(shared_->mutex);
        recorded = shared_->recorded;
    }
    return std::make_unique<StoreReader>(shared_, recorded, settings_);
}

bool SqliteAuditTrail::flush(std::chrono::milliseconds timeout)
{
    AuditStoreState& s = *shared_;
    std::unique_lock lock(s.mutex);
    return s.progress.wait_for(lock, timeout, [&] { return s.queue.empty() && s.inFlight == 0; });
}

std::uint64_t SqliteAuditTrail::committed() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->committed;
}

std::uint64_t SqliteAuditTrail::lost() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->lostTotal;
}

bool SqliteAuditTrail::failing() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->failing;
}

void SqliteAuditTrail::run()
{
    AuditStoreState& s = *shared_;
    // A trail that is there is opened at once, so that its anchor goes out at
    // the start and not only with the first entry. A failure here is met again
    // by the first entry, which says it.
    {
        std::error_code ec;
        if (!settings_.path.empty() && std::filesystem::exists(settings_.path, ec)) {
            try {
                open();
            } catch (const std::exception&) {
                file_.reset();
            }
        }
    }
    std::chrono::milliseconds backoff = settings_.retryFirst;
    bool retrying = false;
    std::chrono::steady_clock::time_point retryAt{};
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (retrying && !s.stop)
            s.wake.wait_until(lock, retryAt, [&] { return s.stop; });
        else if (checkpointDue_ && !s.stop)
            s.wake.wait_until(lock, lastCheckpoint_ + settings_.checkpointEvery,
                              [&] { return s.stop || !s.queue.empty(); });
        else
            s.wake.wait(lock, [&] { return s.stop || !s.queue.empty(); });
        if (s.queue.empty()) {
            if (checkpointDue_) {
                // The burst is over: its entries go into the file now, or when the second since the last copy is.
                const bool stopping = s.stop;
                lock.unlock();
                checkpointIfDue(stopping);
                lock.lock();
            }
            if (s.stop) {
                // The session's last entries get their anchor too, not only at the next start.
                if (file_ && written_.seq > 0 && written_.seq != anchoredSeq_) {
                    lock.unlock();
                    anchor(written_);
                }
                return;
            }
            retrying = false;
            continue;
        }
        const std::size_t n = std::min(s.queue.size(), BatchSize);
        std::deque<AuditRecord> batch(std::make_move_iterator(s.queue.begin()),
                                      std::make_move_iterator(s.queue.begin() + static_cast<std::ptrdiff_t>(n)));
        s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(n));
        s.inFlight = n;
        const bool stopping = s.stop;
        lock.unlock();

        const bool landed = write(batch);

        lock.lock();
        s.inFlight = 0;
        if (landed) {
            s.committed += n;
            retrying = false;
            backoff = settings_.retryFirst;
        } else {
            // The entries stay, in their order, before any that came meanwhile.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                s.queue.push_front(std::move(*it));
            while (s.queue.size() > settings_.maxPending) {
                s.queue.pop_back();
                ++s.lostInGap;
                ++s.lostTotal;
            }
            if (stopping) {
                // The last attempt at shutdown: what could not be written is lost.
                s.lostTotal += s.queue.size();
                s.queue.clear();
                s.progress.notify_all();
                return;
            }
            retrying = true;
            retryAt = std::chrono::steady_clock::now() + backoff;
            backoff = std::min(backoff * 2, settings_.retryMax);
        }
        // Flushes wait for an empty queue, readers for their entries or a failure.
        s.progress.notify_all();
    }
}

void SqliteAuditTrail::open()
{
    if (settings_.path.empty())
        throw noFile(settings_.pathProblem);
    file_ = std::make_unique<AuditFile>(settings_.path, AuditFile::Mode::Append, settings_.busyTimeout);
    anchor(file_->head());
}

void SqliteAuditTrail::anchor(const AuditHead& head)
{
    anchoredSeq_ = head.seq;
    const AuditAnchor a{head.seq, head.seq > 0 ? head.hash : std::string()};
    for (const auto& sink : settings_.anchorSinks)
        if (sink)
            sink(a);
}

void SqliteAuditTrail::checkpointIfDue(bool force)
{
    if (!checkpointDue_ || !file_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now < lastCheckpoint_ + settings_.checkpointEvery)
        return;
    try {
        // Before the copy, which would grow a cut file back to its size and cover the cut up.
        file_->checkWhole();
        file_->checkpoint();
        lastCheckpoint_ = now;
        checkpointDue_ = false;
        std::error_code ec;
        if (!std::filesystem::exists(settings_.path + "-wal", ec)) {
            // The log was deleted under the running store: what it held is in
            // the file now. A new one is begun, so that the entries that follow
            // land where readers and backups find them, and it is said once.
            file_.reset();
            open();
            std::lock_guard lock(shared_->mutex);
            if (!shared_->failing)
                shared_->unreported = PlatformError(
                    auditError::WriteFailed,
                    "Audit trail '" + settings_.path +
                        "': its write-ahead log was deleted while the panel wrote it; every committed entry was "
                        "copied into the file before, and a new log is begun",
                    "AuditTrail");
        }
    } catch (const PlatformError& e) {
        failed(e, utcText(this->now()));
    }
}

void SqliteAuditTrail::failed(const PlatformError& e, const std::string& since)
{
    // Closed without copying its log in: a damaged file is not covered up, and
    // the log of any other failure is read again at the next opening.
    if (file_)
        file_->keepLogAtClose();
    file_.reset();
    checkpointDue_ = false;
    std::lock_guard lock(shared_->mutex);
    if (!shared_->failing) {
        shared_->failing = true;
        shared_->failingSince = since;
        shared_->failingWhy = e.description();
        shared_->unreported = e;
    }
}

bool SqliteAuditTrail::write(std::deque<AuditRecord>& batch)
{
    AuditStoreState& s = *shared_;
    std::vector<AuditRecord> records;
    const std::string since = batch.empty() ? utcText(now()) : batch.front().time;
    try {
        if (!file_)
            open();
        bool gap = false;
        {
            std::lock_guard lock(s.mutex);
            if (s.failing) {
                // It writes again: first the entry that says where the trail has its hole.
                AuditEntry e;
                e.action = AuditAction::Gap;
                e.outcome = AuditOutcome::Lost;
                e.reason = s.failingWhy;
                e.count = static_cast<std::int64_t>(s.lostInGap);
                AuditRecord g = recordOf(e, utcText(now()), settings_.host, settings_.panel);
                g.oldValue = s.failingSince;
                g.newValue = g.time;
                records.push_back(std::move(g));
                gap = true;
            }
        }
        records.insert(records.end(), batch.begin(), batch.end());
        file_->append(records);
        if (gap) {
            std::lock_guard lock(s.mutex);
            s.failing = false;
            s.lostInGap = 0;
            s.failingSince.clear();
            s.failingWhy.clear();
        }
        const AuditRecord& last = records.back();
        written_ = {last.seq, last.hash};
        if (settings_.anchorEvery > 0 && last.seq / settings_.anchorEvery != anchoredSeq_ / settings_.anchorEvery)
            anchor({last.seq, last.hash});
        sincePrune_ += static_cast<std::int64_t>(batch.size());
        pruneIfDue();
        checkpointDue_ = true;
        checkpointIfDue(false);
        return true;
    } catch (const PlatformError& e) {
        failed(e, since);
        return false;
    } catch (const std::exception& e) {
        failed(PlatformError(auditError::WriteFailed, std::string("Audit trail: ") + e.what(), "AuditTrail"), since);
        return false;
    }
}

void SqliteAuditTrail::pruneIfDue()
{
    const Retention& r = settings_.retention;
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
            pruneReported_ = true;
            std::lock_guard lock(shared_->mutex);
            shared_->unreported = e;
        }
    }
}

} // namespace dravon38::audit
