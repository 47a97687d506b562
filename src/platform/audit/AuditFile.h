#pragma once

#include "platform/audit/AuditRecord.h"
#include "platform/sqlite/SqliteFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The audit trail's SQLite file (Dravon38\Audit.db below the file base; never
// the preset file, whose format other programs rely on). One table,
// audit_trail, STRICT, in WAL mode with synchronous FULL: a commit is on the
// disk before it returns, and a process killed at any moment leaves the last
// committed entry or the one before it, never a broken file. The panel only
// appends (a trigger refuses every UPDATE); only the retention prune
// deletes, and it records a checkpoint. It stands on the house's SQLite
// wrapper; failures throw PlatformError with the numbers of AuditErrors.h and
// a one-line description that names the file. A trail of the first panels
// (without the operator's columns) is upgraded when it is opened to append,
// and read as it is otherwise.
namespace dravon38::audit {

// Which entries to read.
struct AuditQuery {
    std::optional<std::string> since;        // time text; entries at or after it ("2024-05-01", "2024-05-01T12:00")
    std::optional<std::int64_t> machineNr;   // the machine number
    std::optional<std::string> machine;      // the machine designation
    bool withTrailEntries = false;           // with machine: also the gaps and checkpoints of the trail itself
    bool changesOnly = false;                // without the parameter-set reloads, which change nothing
    std::optional<std::int64_t> field;       // the setpoint field index
    std::optional<std::int64_t> newest;      // only the newest n, newest first; otherwise all, oldest first
    std::optional<std::string> operatorName; // the operator's account name, in any letter case
};

// A row as read: a column of the wrong type leaves its value empty and says so in problem.
struct StoredRow {
    AuditRecord record;
    std::string problem;
};

// A head the trail must reach, known from outside its file: an anchor in the
// log, a number the auditor kept from an earlier verify.
struct ExpectedHead {
    std::int64_t seq = 0; // the trail holds this entry or later ones
    std::string hash;     // entry seq has this hash; empty: only the number is known
    std::string source;   // in words, for the messages ("the log's anchor of 2024-05-01T12:00:00.000Z")
};

// What verify found.
struct Verification {
    bool holds = true;
    std::int64_t entries = 0;
    std::int64_t brokenSeq = 0; // the first broken entry (0 when it is no single entry, or none that exists)
    std::string problem;        // what is wrong, one line
    std::int64_t headSeq = 0;   // the last entry and its hash, for a note kept elsewhere
    std::string headHash;
    std::string reached; // the expected heads it reaches, in words; empty when none was given
};

// The last entry of a trail: its number and hash (0 and GenesisHash when it is empty).
struct AuditHead {
    std::int64_t seq = 0;
    std::string hash;
};

// Retention: what the prune keeps. 0 switches a limit off.
struct Retention {
    std::int64_t days = 0;     // entries older than this many days go
    std::int64_t maxBytes = 0; // above this the oldest entries go until it is 80 % full
};

// The trail's file relative to the file base: beside the preset file in the
// component's own folder (Dravon38\Audit.db).
std::string auditFileName(std::string_view ownName);

class AuditFile {
public:
    enum class Mode {
        Append,        // opens or makes the file (and its folder, one level), for appending and pruning
        Read,          // opens an existing file read-only; never makes anything (in a folder that cannot be
                       // written: as immutable, and without its log when the log's index is missing; see note)
        ReadImmutable, // as Read, for a file on read-only media: refused while a write-ahead log lies beside it
    };

    AuditFile(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout);
    AuditFile(const AuditFile&) = delete;
    AuditFile& operator=(const AuditFile&) = delete;
    ~AuditFile();

    const std::string& path() const noexcept { return path_; }
    // What this reading misses and why ("the folder ... is not writable: the
    // trail is read without its write-ahead log ..."); empty when it misses nothing.
    const std::string& note() const noexcept { return note_; }

    // Appends the records in one transaction after the current last entry,
    // filling seq, prev_hash and hash. All of them land or none.
    void append(std::vector<AuditRecord>& records);

    // Removes the entries the retention setting no longer keeps and appends
    // `checkpoint` (its seq, count, anchor and hashes filled here), in one
    // transaction. Returns how many were removed; 0 appends nothing.
    std::int64_t prune(const Retention& retention, std::chrono::system_clock::time_point now, AuditRecord checkpoint);

    // The rows of the query, one at a time, so that a trail of any size is read in little memory.
    void forEach(const AuditQuery& query, const std::function<void(const StoredRow&)>& row) const;
    std::vector<StoredRow> read(const AuditQuery& query) const;
    // Checks the chain (see docs/audit-trail.md) and that the trail reaches every expected head.
    Verification verify(const std::vector<ExpectedHead>& expected = {}) const;

    // The last entry as committed.
    AuditHead head() const;
    // Copies what the log holds into the file without waiting for readers
    // (a passive checkpoint), so the file alone holds every committed entry
    // that no reader still pins. Throws auditError::WriteFailed when it fails.
    void checkpoint();
    // Throws auditError::CutShort when the file was cut while or after it was
    // written: no whole number of pages, smaller than after this connection's
    // last complete checkpoint, or shorter than the pages its header counts
    // with no log beside it. Reads the file's size and header from the disk;
    // SQLite would read the missing pages as zeros, and a checkpoint would
    // cover the cut up.
    void checkWhole() const;
    // A file found damaged: its log is left as it is at close, not copied in.
    void keepLogAtClose() noexcept;

    // Bytes of the file in use by entries (pages not on the free list).
    std::int64_t bytesInUse() const;

private:
    void makeSchema();
    // Gives a trail of the first panels the operator's columns, in one
    // transaction; its entries keep their canonical form and their hashes.
    void upgrade();
    // Runs work in one write transaction: committed when it returns, rolled
    // back when anything fails, which then throws auditError::WriteFailed.
    template <class Work> auto transaction(Work&& work);

    std::string path_;
    std::string note_;
    std::uint64_t wholeSize_ = 0; // the file's size after the last complete checkpoint of this connection
    // mutable: reading prepares statements, which changes nothing of the file.
    mutable sqlite::Connection db_;
};

} // namespace dravon38::audit
