#include "platform/audit/AuditFile.h"

#include "platform/PlatformError.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

namespace dravon38::audit {

namespace {

constexpr const char* Source = "AuditTrail";
// "D38A" in the file header: the file is an audit trail of ours.
constexpr std::int64_t ApplicationId = 0x44333841;
constexpr std::int64_t FormatVersion = 1;

[[noreturn]] void raise(std::int32_t number, const std::string& path, std::string_view text)
{
    throw PlatformError(number, "Audit trail '" + path + "' " + std::string(text), Source);
}

// Debian's SQLite reads names that begin with "file:" as URIs; an absolute path never does.
std::string absolut(const std::string& path)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// What went wrong, in words an operator's engineer acts on.
std::string why(sqlite3* db, int rc)
{
    // An I/O error says more through the system's own error.
    if ((rc & 0xFF) == SQLITE_IOERR && db) {
        switch (sqlite3_system_errno(db)) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EFBIG:
            return "the file may not grow (the disk is full or a size limit is reached)";
        case EROFS:
            return "the file system is read-only";
        case EACCES:
        case EPERM:
            return "the file cannot be written";
        default:
            break;
        }
    }
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return "the file cannot be written";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program holds it locked";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the file is damaged";
    default:
        return std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " (" + std::to_string(rc) + ")";
    }
}

constexpr const char* Schema = "CREATE TABLE IF NOT EXISTS audit_trail ("
                               " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " time TEXT NOT NULL,"
                               " host TEXT NOT NULL,"
                               " panel TEXT NOT NULL,"
                               " machine_nr INTEGER NOT NULL,"
                               " machine TEXT NOT NULL,"
                               " level INTEGER NOT NULL,"
                               " action TEXT NOT NULL,"
                               " field INTEGER NOT NULL,"
                               " caption TEXT NOT NULL,"
                               " footer_key INTEGER NOT NULL,"
                               " variable TEXT NOT NULL,"
                               " old_value TEXT NOT NULL,"
                               " new_value TEXT NOT NULL,"
                               " outcome TEXT NOT NULL,"
                               " reason TEXT NOT NULL,"
                               " count INTEGER,"
                               " anchor_seq INTEGER,"
                               " anchor_hash TEXT NOT NULL,"
                               " prev_hash TEXT NOT NULL,"
                               " hash TEXT NOT NULL"
                               ") STRICT;"
                               "CREATE INDEX IF NOT EXISTS audit_trail_machine ON audit_trail (machine, seq);"
                               "CREATE TRIGGER IF NOT EXISTS audit_trail_append_only BEFORE UPDATE ON audit_trail"
                               " BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;"
                               "PRAGMA application_id = 1144207425;"
                               "PRAGMA user_version = 1;";
static_assert(ApplicationId == 1144207425, "the schema writes the same application id");

constexpr const char* Columns = "seq, time, host, panel, machine_nr, machine, level, action, field, caption,"
                                " footer_key, variable, old_value, new_value, outcome, reason, count, anchor_seq,"
                                " anchor_hash, prev_hash, hash";

// One prepared statement, finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, const std::string& path) : db_(db), path_(path)
    {
        const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s_, nullptr);
        if (rc != SQLITE_OK)
            failed(rc, "preparing a query");
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s_); }

    void bind(int i, std::string_view text)
    {
        check(sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(s_, i, v)); }
    void bind(int i, const std::optional<std::int64_t>& v)
    {
        if (v)
            bind(i, *v);
        else
            check(sqlite3_bind_null(s_, i));
    }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        failed(rc, "a query");
    }

    // Ready for the next row of values.
    void reset() noexcept
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

    int type(int i) const noexcept { return sqlite3_column_type(s_, i); }
    std::int64_t integer(int i) const noexcept { return sqlite3_column_int64(s_, i); }
    std::string text(int i) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            failed(rc, "binding a value");
    }
    [[noreturn]] void failed(int rc, std::string_view what) const
    {
        raise(auditError::ReadFailed, path_, std::string(what) + " failed: " + why(db_, rc));
    }

    sqlite3* db_;
    const std::string& path_;
    sqlite3_stmt* s_ = nullptr;
};

std::int64_t single(sqlite3* db, const char* sql, const std::string& path)
{
    Statement s(db, sql, path);
    return s.step() ? s.integer(0) : 0;
}

// The columns of a row selected with Columns, each checked for its type.
StoredRow rowOf(const Statement& s)
{
    StoredRow row;
    AuditRecord& r = row.record;
    static constexpr const char* names[] = {
        "seq",     "time",   "host",    "panel",      "machine_nr",  "machine",   "level",
        "action",  "field",  "caption", "footer_key", "variable",    "old_value", "new_value",
        "outcome", "reason", "count",   "anchor_seq", "anchor_hash", "prev_hash", "hash"};
    auto wrong = [&](int i, const char* expected) {
        if (row.problem.empty())
            row.problem = std::string("column ") + names[i] + " holds no " + expected;
    };
    auto integer = [&](int i, std::int64_t& out) {
        if (s.type(i) == SQLITE_INTEGER)
            out = s.integer(i);
        else
            wrong(i, "integer");
    };
    auto optionalInteger = [&](int i, std::optional<std::int64_t>& out) {
        if (s.type(i) == SQLITE_INTEGER)
            out = s.integer(i);
        else if (s.type(i) != SQLITE_NULL)
            wrong(i, "integer");
    };
    auto text = [&](int i, std::string& out) {
        if (s.type(i) == SQLITE_TEXT)
            out = s.text(i);
        else
            wrong(i, "text");
    };
    integer(0, r.seq);
    text(1, r.time);
    text(2, r.host);
    text(3, r.panel);
    integer(4, r.machineNr);
    text(5, r.machine);
    integer(6, r.level);
    text(7, r.action);
    integer(8, r.field);
    text(9, r.caption);
    integer(10, r.footerKey);
    text(11, r.variable);
    text(12, r.oldValue);
    text(13, r.newValue);
    text(14, r.outcome);
    text(15, r.reason);
    optionalInteger(16, r.count);
    optionalInteger(17, r.anchorSeq);
    text(18, r.anchorHash);
    text(19, r.prevHash);
    text(20, r.hash);
    return row;
}

void makeFolder(const std::string& path)
{
    // The component's folder is normally there; a missing one is made, one
    // level only, so a wrong file base does not grow a tree of folders.
    std::error_code ec;
    const auto folder = std::filesystem::path(absolut(path)).parent_path();
    if (!std::filesystem::exists(folder, ec) && std::filesystem::is_directory(folder.parent_path(), ec))
        std::filesystem::create_directory(folder, ec);
}

} // namespace

std::string auditFileName(std::string_view ownName)
{
    return std::string(ownName) + "\\Audit.db";
}

AuditFile::AuditFile(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout) : path_(path)
{
    if (path.empty())
        throw PlatformError(auditError::CannotOpen, "The audit trail has no file name", Source);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (mode == Mode::Read && !std::filesystem::exists(status))
        raise(auditError::CannotOpen, path, "not found");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        raise(auditError::CannotOpen, path, "is not a file");
    if (mode == Mode::Append)
        makeFolder(path);

    const int flags = mode == Mode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(absolut(path).c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = why(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        raise(auditError::CannotOpen, path, "cannot be opened: " + reason);
    }
    const auto ms = busyTimeout.count();
    sqlite3_busy_timeout(db_, ms < 0                                 ? 0
                              : ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                     : static_cast<int>(ms));
    sqlite3_extended_result_codes(db_, 1);
    // The file may have been handled by anyone: no functions of its schema,
    // no writes to SQLite's own tables through a crafted one.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    try {
        // Reading the header tells an SQLite file from anything else.
        std::int64_t id = 0;
        std::int64_t tables = 0;
        try {
            id = single(db_, "PRAGMA application_id", path_);
            tables = single(db_, "SELECT count(*) FROM sqlite_schema", path_);
        } catch (const PlatformError&) {
            raise(auditError::NotAnAuditTrail, path_, "is not an SQLite file of an audit trail");
        }
        if (id != ApplicationId && (tables > 0 || mode == Mode::Read))
            raise(auditError::NotAnAuditTrail, path_, "is an SQLite file of something else; it is left untouched");
        if (mode == Mode::Append) {
            if (id != ApplicationId)
                makeSchema();
            if (single(db_, "PRAGMA user_version", path_) > FormatVersion)
                raise(auditError::NotAnAuditTrail, path_, "was made by a newer program; nothing is appended");
            // WAL: readers (the list, the export) never wait for the panel, and a
            // commit is one append to the log. FULL: the log is synced at every commit.
            exec("PRAGMA journal_mode = WAL", auditError::CannotOpen, "switching to WAL");
            exec("PRAGMA synchronous = FULL", auditError::CannotOpen, "setting synchronous writes");
        }
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

AuditFile::~AuditFile()
{
    sqlite3_close_v2(db_);
}

void AuditFile::fail(int rc, std::int32_t number, std::string_view action) const
{
    raise(number, path_, std::string(action) + " failed: " + why(db_, rc));
}

void AuditFile::exec(const char* sql, std::int32_t number, std::string_view action)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, number, action);
}

void AuditFile::makeSchema()
{
    begin();
    try {
        // Another writer may have made it meanwhile; the check is repeated under the lock.
        if (single(db_, "PRAGMA application_id", path_) != ApplicationId &&
            single(db_, "SELECT count(*) FROM sqlite_schema", path_) > 0)
            raise(auditError::NotAnAuditTrail, path_, "is an SQLite file of something else; it is left untouched");
        exec(Schema, auditError::WriteFailed, "making the table");
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

void AuditFile::begin()
{
    // IMMEDIATE: the write lock is taken now, so the head read below is the
    // head the entries follow, also with a second writer on the file.
    exec("BEGIN IMMEDIATE", auditError::WriteFailed, "starting an append");
}

void AuditFile::commit()
{
    exec("COMMIT", auditError::WriteFailed, "committing");
}

void AuditFile::rollback() noexcept
{
    if (db_ && sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

struct Head {
    std::int64_t nextSeq = 1;
    std::string hash{GenesisHash};
};

Head headOf(sqlite3* db, const std::string& path)
{
    Head h;
    std::int64_t last = 0;
    {
        Statement s(db, "SELECT seq, hash FROM audit_trail ORDER BY seq DESC LIMIT 1", path);
        if (s.step()) {
            last = s.integer(0);
            h.hash = s.text(1);
        }
    }
    // The counter of the table remembers entries removed from the end: the
    // next entry leaves a hole where they were, and verify names it.
    Statement counter(db, "SELECT seq FROM sqlite_sequence WHERE name = 'audit_trail'", path);
    const std::int64_t counted = counter.step() ? counter.integer(0) : 0;
    h.nextSeq = std::max(last, counted) + 1;
    return h;
}

// Appends after head (the last entry as it was before the transaction changed anything).
void insert(sqlite3* db, const std::string& path, std::vector<AuditRecord>& records, Head head)
{
    Statement s(db,
                std::string("INSERT INTO audit_trail (") + Columns +
                    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,"
                    " ?19, ?20, ?21)",
                path);
    for (AuditRecord& r : records) {
        r.seq = head.nextSeq++;
        r.prevHash = head.hash;
        r.hash = chainHash(r);
        head.hash = r.hash;
        s.bind(1, r.seq);
        s.bind(2, r.time);
        s.bind(3, r.host);
        s.bind(4, r.panel);
        s.bind(5, r.machineNr);
        s.bind(6, r.machine);
        s.bind(7, r.level);
        s.bind(8, r.action);
        s.bind(9, r.field);
        s.bind(10, r.caption);
        s.bind(11, r.footerKey);
        s.bind(12, r.variable);
        s.bind(13, r.oldValue);
        s.bind(14, r.newValue);
        s.bind(15, r.outcome);
        s.bind(16, r.reason);
        s.bind(17, r.count);
        s.bind(18, r.anchorSeq);
        s.bind(19, r.anchorHash);
        s.bind(20, r.prevHash);
        s.bind(21, r.hash);
        s.step();
        s.reset();
    }
}

} // namespace

template <class Work> auto AuditFile::transaction(Work&& work)
{
    begin();
    try {
        auto result = work();
        commit();
        return result;
    } catch (const PlatformError& e) {
        rollback();
        // A failure in the middle is a failed write, whatever step it came from.
        throw PlatformError(auditError::WriteFailed, e.description(), Source);
    } catch (...) {
        rollback();
        throw;
    }
}

void AuditFile::append(std::vector<AuditRecord>& records)
{
    if (records.empty())
        return;
    transaction([&] {
        insert(db_, path_, records, headOf(db_, path_));
        return records.size();
    });
}

std::int64_t AuditFile::bytesInUse() const
{
    const std::int64_t pages = single(db_, "PRAGMA page_count", path_);
    const std::int64_t free = single(db_, "PRAGMA freelist_count", path_);
    const std::int64_t size = single(db_, "PRAGMA page_size", path_);
    return (pages - free) * size;
}

std::int64_t AuditFile::prune(const Retention& retention, std::chrono::system_clock::time_point now,
                              AuditRecord checkpoint)
{
    if (retention.days <= 0 && retention.maxBytes <= 0)
        return 0;
    return transaction([&]() -> std::int64_t {
        const std::int64_t first = single(db_, "SELECT ifnull(min(seq), 0) FROM audit_trail", path_);
        const std::int64_t last = single(db_, "SELECT ifnull(max(seq), 0) FROM audit_trail", path_);
        const std::int64_t total = single(db_, "SELECT count(*) FROM audit_trail", path_);
        // keepFrom: the first entry kept; everything before it goes.
        std::int64_t keepFrom = first;
        std::string why;
        if (retention.days > 0) {
            const std::string cutoff = utcText(now - std::chrono::hours(24) * retention.days);
            Statement s(db_, "SELECT min(seq) FROM audit_trail WHERE time >= ?1", path_);
            s.bind(1, cutoff);
            const std::int64_t from = s.step() && s.type(0) == SQLITE_INTEGER ? s.integer(0) : last + 1;
            if (from > keepFrom) {
                keepFrom = from;
                why = "older than " + std::to_string(retention.days) + " days";
            }
        }
        if (retention.maxBytes > 0 && total > 0) {
            const std::int64_t used = bytesInUse();
            if (used > retention.maxBytes) {
                // Down to 80 % of the limit, so that the prune does not run again at the next entry.
                const double share = 1.0 - 0.8 * static_cast<double>(retention.maxBytes) / static_cast<double>(used);
                const auto n = static_cast<std::int64_t>(std::ceil(static_cast<double>(total) * share));
                Statement s(db_, "SELECT seq FROM audit_trail ORDER BY seq LIMIT 1 OFFSET ?1", path_);
                s.bind(1, n);
                const std::int64_t from = s.step() ? s.integer(0) : last + 1;
                if (from > keepFrom) {
                    keepFrom = from;
                    why = "the trail was above " + std::to_string(retention.maxBytes) + " bytes";
                }
            }
        }
        if (total == 0 || keepFrom <= first)
            return 0;

        Statement range(db_,
                        "SELECT count(*), min(time), max(time),"
                        " (SELECT hash FROM audit_trail WHERE seq < ?1 ORDER BY seq DESC LIMIT 1)"
                        " FROM audit_trail WHERE seq < ?1",
                        path_);
        range.bind(1, keepFrom);
        range.step();
        const std::int64_t removed = range.integer(0);
        checkpoint.oldValue = range.text(1);
        checkpoint.newValue = range.text(2);
        checkpoint.anchorHash = range.text(3);
        checkpoint.anchorSeq = keepFrom;
        checkpoint.count = removed;
        checkpoint.reason = why;
        checkpoint.action = std::string(actionName(AuditAction::Checkpoint));
        checkpoint.outcome = std::string(outcomeName(AuditOutcome::Pruned));

        // The head is taken first: when every entry goes, the checkpoint still follows the last of them.
        const Head head = headOf(db_, path_);
        Statement del(db_, "DELETE FROM audit_trail WHERE seq < ?1", path_);
        del.bind(1, keepFrom);
        del.step();
        std::vector<AuditRecord> one{std::move(checkpoint)};
        insert(db_, path_, one, head);
        return removed;
    });
}

std::vector<StoredRow> AuditFile::read(const AuditQuery& q) const
{
    std::vector<StoredRow> rows;
    forEach(q, [&](const StoredRow& r) { rows.push_back(r); });
    return rows;
}

void AuditFile::forEach(const AuditQuery& q, const std::function<void(const StoredRow&)>& row) const
{
    // The query is put together from fixed pieces; every value is bound.
    std::string sql = std::string("SELECT ") + Columns + " FROM audit_trail WHERE 1";
    if (q.since)
        sql += " AND time >= ?1";
    if (q.machineNr)
        sql += " AND machine_nr = ?2";
    if (q.machine)
        sql += q.withTrailEntries ? " AND (machine = ?3 OR action IN ('gap', 'checkpoint'))" : " AND machine = ?3";
    if (q.field)
        sql += " AND field = ?4";
    if (q.changesOnly)
        sql += " AND action <> 'presets-reload'";
    sql += q.newest ? " ORDER BY seq DESC LIMIT ?5" : " ORDER BY seq";
    Statement s(db_, sql, path_);
    if (q.since)
        s.bind(1, *q.since);
    if (q.machineNr)
        s.bind(2, *q.machineNr);
    if (q.machine)
        s.bind(3, *q.machine);
    if (q.field)
        s.bind(4, *q.field);
    if (q.newest)
        s.bind(5, *q.newest);
    while (s.step())
        row(rowOf(s));
}

Verification AuditFile::verify() const
{
    Verification v;
    auto broken = [&](std::int64_t seq, std::string problem) {
        if (v.holds) {
            v.holds = false;
            v.brokenSeq = seq;
            v.problem = std::move(problem);
        }
    };

    std::optional<std::int64_t> firstSeq;
    std::string firstPrev;
    std::int64_t lastSeq = 0;
    std::string lastHash;
    std::map<std::int64_t, std::string> anchors; // anchor_seq -> anchor_hash of the checkpoints
    std::string firstProblem;                    // a problem of a later entry, found before the first is judged
    std::int64_t firstProblemSeq = 0;
    auto later = [&](std::int64_t seq, std::string problem) {
        if (firstProblem.empty()) {
            firstProblem = std::move(problem);
            firstProblemSeq = seq;
        }
    };

    Statement s(db_, std::string("SELECT ") + Columns + " FROM audit_trail ORDER BY seq", path_);
    while (s.step()) {
        const StoredRow row = rowOf(s);
        const AuditRecord& r = row.record;
        ++v.entries;
        const std::string name = "entry " + std::to_string(r.seq);
        if (!row.problem.empty()) {
            later(r.seq, name + ": " + row.problem);
        } else if (chainHash(r) != r.hash) {
            later(r.seq, name + ": its content does not match its hash (it was changed)");
        } else if (firstSeq && r.seq != lastSeq + 1) {
            later(r.seq, name + ": entries " + std::to_string(lastSeq + 1) +
                             (r.seq - 1 > lastSeq + 1 ? " to " + std::to_string(r.seq - 1) : std::string()) +
                             " before it are missing");
        } else if (firstSeq && r.prevHash != lastHash) {
            later(r.seq, name + ": it does not follow entry " + std::to_string(lastSeq) +
                             " (the entry before it was changed or replaced)");
        }
        if (r.action == actionName(AuditAction::Checkpoint) && r.anchorSeq)
            anchors[*r.anchorSeq] = r.anchorHash;
        if (!firstSeq) {
            firstSeq = r.seq;
            firstPrev = r.prevHash;
        }
        lastSeq = r.seq;
        lastHash = r.hash;
    }

    if (firstSeq) {
        const bool fromStart = *firstSeq == 1 && firstPrev == GenesisHash;
        const auto anchor = anchors.find(*firstSeq);
        const bool pruned = anchor != anchors.end() && anchor->second == firstPrev;
        if (!fromStart && !pruned)
            broken(*firstSeq, "entry " + std::to_string(*firstSeq) +
                                  ": the entries before it are missing and no checkpoint records their removal");
    }
    if (!firstProblem.empty())
        broken(firstProblemSeq, firstProblem);

    // Entries removed from the end leave the table's counter above the last one.
    const std::int64_t counted =
        single(db_, "SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'audit_trail'), 0)", path_);
    if (counted > lastSeq)
        broken(lastSeq + 1, "entry " + std::to_string(lastSeq + 1) + ": the last " + std::to_string(counted - lastSeq) +
                                " entries are missing (the file counted up to " + std::to_string(counted) + ")");
    v.headSeq = lastSeq;
    v.headHash = lastHash;
    return v;
}

} // namespace dravon38::audit
