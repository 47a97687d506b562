#pragma once

#include "platform/AuditTrail.h"
#include "platform/audit/AuditAnchor.h"
#include "platform/audit/AuditFile.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dravon38::audit {

struct AuditStoreState;

struct AuditStoreSettings {
    // Full path of the trail's file. Empty: the store cannot write, and says
    // why with pathProblem (a name the path service refused).
    std::string path;
    std::string pathProblem;
    std::string host;  // the panel PC's host name
    std::string panel; // the panel's own id; may be empty
    Retention retention;
    // The clock that stamps entries; empty: the system clock. Called on the
    // recording thread and on the store's own.
    std::function<std::chrono::system_clock::time_point()> clock;
    // Entries held while the file cannot be written; beyond that they are lost (and counted).
    std::size_t maxPending = 10000;
    // After a failed write the store tries again after retryFirst, doubling up to retryMax.
    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryMax{30000};
    // How long a write waits for another program's lock.
    std::chrono::milliseconds busyTimeout{5000};
    // Prunes once per this many appended entries, and once after opening.
    std::int64_t pruneEvery = 500;
    // How long a reader waits for the entries recorded before it to be
    // committed (it waits not at all while the store cannot write).
    std::chrono::milliseconds readWait{2000};
    // After a commit the log is copied into the file (a passive checkpoint):
    // at once, or, within this time after the last copy, when it is over; so
    // the file alone holds every entry committed a second ago, also after its
    // log was deleted or when a backup copies the file without it. 0: after every commit.
    std::chrono::milliseconds checkpointEvery{1000};
    // Where the trail's anchor (its last entry and hash) goes when the store
    // opens the file, every anchorEvery entries and at its stop: the error log, and a plant
    // store besides where there is one. Called on the store's thread; must not throw.
    std::vector<std::function<void(const AuditAnchor&)>> anchorSinks;
    std::int64_t anchorEvery = 1000;
};

// The audit trail on its SQLite file. record stamps the entry and queues it;
// the store's own thread commits what is queued, several entries per
// transaction when they come in a burst, so the screen never waits for the
// disk. An entry counts as written only once committed (committed(),
// flush()); a process killed before leaves it out, never half of it.
//
// When the file cannot be written (a full disk, a read-only file, a foreign
// file at its path) the first record after the failure throws one
// PlatformError that says why; the entries are held (up to maxPending) and
// written when it works again, after a gap entry saying from when to when it
// could not write and how many entries were lost. A file cut short while it
// is written (checked before each copy of the log into it) is such a
// failure: the store stops writing into it until it is whole again.
//
// Its reader reads the file on its own connection on the caller's thread,
// after the entries recorded before it was made are committed; it shares the
// store's progress, so it may outlive the store.
class SqliteAuditTrail final : public AuditTrail {
public:
    explicit SqliteAuditTrail(AuditStoreSettings settings);
    // Writes what is queued (one more attempt when failing), then stops.
    ~SqliteAuditTrail() override;

    void record(const AuditEntry& entry) override;
    std::unique_ptr<AuditReader> reader() const override;

    // Waits until every entry recorded so far is committed or lost, at most timeout; true when so.
    bool flush(std::chrono::milliseconds timeout);
    // Entries of the component committed so far (gap and checkpoint entries not counted).
    std::uint64_t committed() const;
    // Entries that could not be kept since the store was made.
    std::uint64_t lost() const;
    // The store cannot write at the moment.
    bool failing() const;

private:
    std::chrono::system_clock::time_point now() const;
    void run();
    // One attempt to commit the batch; true when it landed.
    bool write(std::deque<AuditRecord>& batch);
    void pruneIfDue();
    // Opens the file when it is not open, and anchors its head.
    void open();
    void anchor(const AuditHead& head);
    // Copies the log into the file when one is due and its time has come (or now with force).
    void checkpointIfDue(bool force);
    // The file cannot be written on (cut, its log deleted and not recoverable): closed and said once.
    void failed(const PlatformError& e, const std::string& since);

    AuditStoreSettings settings_;
    // What the recording thread, the store's thread and the readers share, under its one mutex.
    std::shared_ptr<AuditStoreState> shared_;

    // Only the store's thread touches these.
    std::unique_ptr<AuditFile> file_;
    std::int64_t sincePrune_ = 0;
    bool prunedOnce_ = false;
    bool pruneReported_ = false;
    bool checkpointDue_ = false;
    std::chrono::steady_clock::time_point lastCheckpoint_{};
    std::int64_t anchoredSeq_ = -1;
    AuditHead written_; // the last entry this store committed

    std::thread thread_;
};

} // namespace dravon38::audit
