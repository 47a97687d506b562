#include "platform/audit/AuditFile.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"
#include "platform/audit/ChainCheck.h"
#include "platform/files/FolderOwner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravon38::audit {

namespace {

using sqlite::Cause;
using sqlite::ColumnType;
using sqlite::Operation;
using sqlite::Statement;

constexpr const char* Source = "AuditTrail";
// "D38A" in the file header: the file is an audit trail of ours.
constexpr std::int64_t ApplicationId = 0x44333841;
// user_version: 1 the first trails, 2 with the operator's columns.
constexpr std::int64_t FormatVersion = 2;

[[noreturn]] void raise(std::int32_t number, const std::string& path, std::string_view text)
{
    throw PlatformError(number, "Audit trail '" + path + "' " + std::string(text), Source);
}

std::string absolut(const std::string& path)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// What went wrong, in words an operator's engineer acts on.
std::string why(const sqlite::Failure& f)
{
    return sqlite::causeInWords(f, "the file or its write-ahead log beside it cannot be opened");
}

// The audit trail's words for a failure of the wrapper: the number the step
// asked for, else the one of the operation (a write, a read, an opening).
PlatformError auditFailure(const sqlite::Failure& f)
{
    std::int32_t number = auditError::ReadFailed;
    std::string text;
    switch (f.operation) {
    case Operation::Open:
        number = auditError::CannotOpen;
        text = "cannot be opened: " + why(f);
        break;
    case Operation::NotImmutable:
        number = auditError::CannotOpen;
        text = std::string(f.action);
        break;
    case Operation::Prepare:
    case Operation::Bind:
    case Operation::Step:
    case Operation::Execute: {
        if (f.cause == Cause::NotADatabase) {
            number = auditError::NotAnAuditTrail;
            text = "is not an SQLite file of an audit trail";
            break;
        }
        const std::string_view action = !f.action.empty()                   ? f.action
                                        : f.operation == Operation::Prepare ? "preparing a query"
                                        : f.operation == Operation::Bind    ? "binding a value"
                                                                            : "a query";
        text = std::string(action) + " failed: " + why(f);
        break;
    }
    case Operation::Begin:
        number = auditError::WriteFailed;
        text = "starting an append failed: " + why(f);
        break;
    case Operation::ReadOnly:
        number = auditError::WriteFailed;
        text = "starting an append failed: the file cannot be written";
        break;
    case Operation::Commit:
        number = auditError::WriteFailed;
        text = "committing failed: " + why(f);
        break;
    case Operation::RolledBack:
        number = auditError::WriteFailed;
        text = "committing failed: the database rolled the append back; nothing of it was kept";
        break;
    case Operation::Closed:
    case Operation::OutOfOrder:
        text = std::string(f.action);
        break;
    }
    return PlatformError(f.number != 0 ? f.number : number, "Audit trail '" + std::string(f.path) + "' " + text,
                         Source);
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
                               "PRAGMA application_id = 1144207425;";
static_assert(ApplicationId == 1144207425, "the schema writes the same application id");

// The columns the trail got when it began to name its operators, added at the
// end of the table to a trail of the first panels as to a new one, so that
// both have the same table. The defaults are what an entry of before holds:
// nobody named, canonical form version 1.
struct AddedColumn {
    const char* name;
    const char* definition; // for ALTER TABLE ... ADD COLUMN
    const char* before;     // its value in an entry written before it existed, as SQL
};
constexpr std::array<AddedColumn, 4> OperatorColumns = {{
    {"operator_name", "operator_name TEXT NOT NULL DEFAULT ''", "''"},
    {"operator_display", "operator_display TEXT NOT NULL DEFAULT ''", "''"},
    {"signed_by", "signed_by TEXT NOT NULL DEFAULT ''", "''"},
    {"form_version", "form_version INTEGER NOT NULL DEFAULT 1", "1"},
}};

constexpr const char* Columns = "seq, time, host, panel, machine_nr, machine, level, action, field, caption,"
                                " footer_key, variable, old_value, new_value, outcome, reason, count, anchor_seq,"
                                " anchor_hash, prev_hash, hash, operator_name, operator_display, signed_by,"
                                " form_version";

bool hasColumn(sqlite::Connection& db, const char* name)
{
    Statement s(db, "SELECT count(*) FROM pragma_table_info('audit_trail') WHERE name = ?1");
    s.bindText(1, name);
    return s.step() && s.columnInt64(0) > 0;
}

// Columns as a reading selects them: a trail of the first panels, read where
// it is not upgraded (the tool, a read-only copy), gives each added column the
// value its entries stand for. Asked at every reading, as the panel may
// upgrade the file while a reader holds it open.
std::string selectedColumns(sqlite::Connection& db)
{
    std::string out = "seq, time, host, panel, machine_nr, machine, level, action, field, caption,"
                      " footer_key, variable, old_value, new_value, outcome, reason, count, anchor_seq,"
                      " anchor_hash, prev_hash, hash";
    for (const AddedColumn& c : OperatorColumns) {
        out += ", ";
        out += hasColumn(db, c.name) ? c.name : c.before;
    }
    return out;
}

// Gives a trail the operator's columns it lacks and its user_version 2; in
// the caller's transaction, so that the upgrade lands whole or not at all.
void addOperatorColumns(sqlite::Connection& db)
{
    for (const AddedColumn& c : OperatorColumns) {
        if (!hasColumn(db, c.name))
            db.execute((std::string("ALTER TABLE audit_trail ADD COLUMN ") + c.definition).c_str(),
                       "adding the operator's columns", auditError::WriteFailed);
    }
    db.execute("PRAGMA user_version = 2", "noting the format", auditError::WriteFailed);
}

// The columns of a row selected with Columns, each checked for its type.
StoredRow rowOf(const Statement& s)
{
    StoredRow row;
    AuditRecord& r = row.record;
    const auto& names = EntryColumns;
    auto wrong = [&](int i, const char* expected) {
        if (row.problem.empty())
            row.problem = std::string("column ") + names[i] + " holds no " + expected;
    };
    auto integer = [&](int i, std::int64_t& out) {
        if (s.columnType(i) == ColumnType::Integer)
            out = s.columnInt64(i);
        else
            wrong(i, "integer");
    };
    auto optionalInteger = [&](int i, std::optional<std::int64_t>& out) {
        if (s.columnType(i) == ColumnType::Integer)
            out = s.columnInt64(i);
        else if (s.columnType(i) != ColumnType::Null)
            wrong(i, "integer");
    };
    auto text = [&](int i, std::string& out) {
        if (s.columnType(i) == ColumnType::Text)
            out = s.columnText(i);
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
    text(21, r.operatorName);
    text(22, r.operatorDisplay);
    text(23, r.signedBy);
    integer(24, r.formVersion);
    if (row.problem.empty() && !knownFormVersion(r.formVersion))
        row.problem = "its canonical form has the unknown version " + std::to_string(r.formVersion);
    // The form of before holds no operator, so its hash cannot see one given to it afterwards.
    const bool named = !r.operatorName.empty() || !r.operatorDisplay.empty() || !r.signedBy.empty();
    if (row.problem.empty() && r.formVersion == FormWithoutOperator && named)
        row.problem = "it names an operator, which an entry of canonical form version 1 cannot hold (it was changed)";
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

namespace {

std::uint64_t bigEndian(const unsigned char* p, std::size_t bytes)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Whether the log beside the file holds every page from `from` to `to`
// (numbered from 1): the pages a copy of the log that was cut off (a panel
// killed while it ran) had not written yet. Frames count when they carry the
// salt of the log's header, as SQLite reads them.
bool logHoldsPages(const std::string& path, std::uint64_t from, std::uint64_t to, std::uint64_t pageSize)
{
    const int fd = ::open((path + "-wal").c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::array<unsigned char, 32> head{};
    struct stat st {};
    bool holds = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head.data(), head.size(), 0) == 32 &&
        (bigEndian(head.data(), 4) | 1) == 0x377f0683 && bigEndian(head.data() + 8, 4) == pageSize) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // A log holds no more pages than it has frames (a header that counts
        // billions of pages must not make the check take as much memory).
        if (to - from + 1 > (size - 32) / (24 + pageSize)) {
            ::close(fd);
            return false;
        }
        std::vector<bool> seen(static_cast<std::size_t>(to - from + 1), false);
        std::size_t missing = seen.size();
        std::array<unsigned char, 24> frame{};
        for (std::uint64_t at = 32; at + 24 + pageSize <= size && missing > 0; at += 24 + pageSize) {
            if (::pread(fd, frame.data(), frame.size(), static_cast<off_t>(at)) != 24)
                break;
            if (std::memcmp(frame.data() + 8, head.data() + 16, 8) != 0)
                break; // a frame of an earlier round of the log: the valid ones are over
            const std::uint64_t page = bigEndian(frame.data(), 4);
            if (page >= from && page <= to && !seen[static_cast<std::size_t>(page - from)]) {
                seen[static_cast<std::size_t>(page - from)] = true;
                --missing;
            }
        }
        holds = missing == 0;
    }
    ::close(fd);
    return holds;
}

// The check of AuditFile::checkWhole, on a file by its name; atLeast: the
// size it had after the last complete copy of its log (0: not known).
void requireWhole(const std::string& path, std::uint64_t atLeast = 0)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return; // what cannot be opened is said by SQLite, in its words
    std::array<unsigned char, 100> h{};
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    const ssize_t n = stated && S_ISREG(st.st_mode) ? ::pread(fd, h.data(), h.size(), 0) : -1;
    ::close(fd);
    if (!stated || n < 0 || st.st_size == 0)
        return;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    auto cut = [&](const std::string& what) {
        raise(auditError::CutShort, path,
              "was cut short: the file has " + std::to_string(size) + " bytes, " + what +
                  "; entries at its end are lost");
    };
    // Only an SQLite file is said to be cut; anything else SQLite says it is not one.
    static constexpr std::string_view Magic("SQLite format 3\0", 16);
    const auto start = static_cast<std::size_t>(std::min<ssize_t>(n, 16));
    if (std::memcmp(h.data(), Magic.data(), start) != 0)
        return;
    if (n < static_cast<ssize_t>(h.size()))
        cut("less than an SQLite header");
    auto be = [&](std::size_t at, std::size_t bytes) { return bigEndian(h.data() + at, bytes); };
    const std::uint64_t raw = be(16, 2);
    const std::uint64_t pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return; // no SQLite header: SQLite says that
    if (size % pageSize != 0)
        cut("no whole number of its pages of " + std::to_string(pageSize) + " bytes");
    // Only the writer's copies of the log write the file, and none makes it smaller.
    if (size < atLeast)
        cut(std::to_string(atLeast - size) + " fewer than after the last copy of its log into it");
    // The page count in the header is valid while its version mark matches the
    // change counter. A copy of the log that was cut off (a panel killed while
    // it ran) leaves the header ahead of the file, and the log beside it still
    // holds the pages not yet written: only pages that no log holds are lost.
    const std::uint64_t pages = be(28, 4);
    if (be(92, 4) == be(24, 4) && size < pages * pageSize && !logHoldsPages(path, size / pageSize + 1, pages, pageSize))
        cut("its header counts " + std::to_string(pages) + " pages of " + std::to_string(pageSize) + " bytes (" +
            std::to_string(pages * pageSize) + " bytes), and no log beside it holds the rest");
}

// What lies beside the trail's file: its write-ahead log and the log's index.
struct Companion {
    const char* suffix;
    const char* what;
};
constexpr Companion Companions[] = {{"-wal", "write-ahead log"}, {"-shm", "shared-memory index of its log"}};

std::string kindOf(std::filesystem::file_type t)
{
    using std::filesystem::file_type;
    switch (t) {
    case file_type::symlink:
        return "a symbolic link";
    case file_type::directory:
        return "a folder";
    case file_type::fifo:
        return "a FIFO";
    case file_type::character:
    case file_type::block:
        return "a device";
    default:
        return "no regular file";
    }
}

// SQLite opens the log and its index by name, following links: one planted
// there (dangling or not) would have the trail read from, or written to,
// wherever it leads. Such a trail is refused, with what lies there named.
void refuseForeignCompanions(const std::string& path)
{
    for (const Companion& c : Companions) {
        std::error_code ec;
        const std::string name = path + c.suffix;
        const auto status = std::filesystem::symlink_status(name, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            raise(auditError::CannotOpen, path,
                  "has " + kindOf(status.type()) + " as its " + c.what + " ('" + name +
                      "'); the trail is not opened, so that nothing is read or written through it");
    }
}

// 0 when folder can be written, else the system's reason. AT_EACCESS: as the
// program's effective user; a read-only mount answers EROFS even to root.
int unwritable(const std::filesystem::path& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::uintmax_t sizeOr0(const std::string& name)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    return ec ? 0 : size;
}

// The checks before the file is opened, and how it is opened. note gets what
// a reading misses, when it must.
sqlite::OpenOptions openOptions(const std::string& path, AuditFile::Mode mode, std::chrono::milliseconds busyTimeout,
                                std::string& note)
{
    if (path.empty())
        throw PlatformError(auditError::CannotOpen, "The audit trail has no file name", Source);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (mode != AuditFile::Mode::Append && !std::filesystem::exists(status))
        raise(auditError::CannotOpen, path, "not found");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        raise(auditError::CannotOpen, path, "is not a file");
    refuseForeignCompanions(path);
    const auto folder = std::filesystem::path(absolut(path)).parent_path();
    if (mode == AuditFile::Mode::Append) {
        // Nothing is appended to a file cut short: SQLite would take the
        // missing pages for zeros, and a connection closed on it would copy its
        // log in and grow the file back, covering the cut up. So this is
        // checked before a connection exists.
        requireWhole(path);
        makeFolder(path);
        // Appending needs the folder for the log beside the file; without it
        // SQLite fails later with words that blame the file.
        if (const int error = std::filesystem::is_directory(folder, ec) ? unwritable(folder) : 0; error != 0)
            raise(auditError::CannotOpen, path,
                  "cannot be written: its folder '" + folder.string() + "' is not writable (" + std::strerror(error) +
                      ")");
    }
    sqlite::OpenOptions o;
    o.mode = mode == AuditFile::Mode::Append ? sqlite::OpenMode::CreateOrOpen
             : mode == AuditFile::Mode::Read ? sqlite::OpenMode::ReadOnly
                                             : sqlite::OpenMode::ReadOnlyImmutable;
    if (mode == AuditFile::Mode::Read && unwritable(folder) != 0) {
        // A read-only copy, a backup on a mounted medium: SQLite can read a log
        // there only through its index; without a log the file is read as the
        // immutable file it is, and without an index the log cannot be read at all.
        const std::uintmax_t log = sizeOr0(path + "-wal");
        const bool index = std::filesystem::exists(path + "-shm", ec);
        if (log == 0) {
            o.mode = sqlite::OpenMode::ReadOnlyImmutable;
        } else if (!index) {
            o.mode = sqlite::OpenMode::ReadOnlyImmutableWithoutLog;
            note = "the folder '" + folder.string() +
                   "' is not writable: the trail is read without its write-ahead log (" + std::to_string(log) +
                   " bytes), whose entries are missing from this reading";
        }
    }
    o.busyTimeout = busyTimeout;
    o.errors = auditFailure;
    return o;
}

} // namespace

AuditFile::AuditFile(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout)
    : path_(path), db_(path, openOptions(path, mode, busyTimeout, note_))
{
    // Reading the header tells an SQLite file from anything else.
    std::int64_t id = 0;
    std::int64_t tables = 0;
    try {
        id = db_.queryInteger("PRAGMA application_id");
        tables = db_.queryInteger("SELECT count(*) FROM sqlite_schema");
    } catch (const PlatformError& e) {
        // Only a file SQLite does not know is no trail; anything else is said as it is.
        if (e.number() == auditError::NotAnAuditTrail)
            raise(auditError::NotAnAuditTrail, path_, "is not an SQLite file of an audit trail");
        throw PlatformError(auditError::CannotOpen, e.description(), Source);
    }
    if (id != ApplicationId && (tables > 0 || mode != Mode::Append))
        raise(auditError::NotAnAuditTrail, path_, "is an SQLite file of something else; it is left untouched");
    if (mode == Mode::Append) {
        // A trail root begins (a tool before the panel's first start) stays the panel's to append to.
        if (tables == 0)
            giveToFolderOwner(path_);
        if (id != ApplicationId)
            makeSchema();
        if (db_.queryInteger("PRAGMA user_version") > FormatVersion)
            raise(auditError::NotAnAuditTrail, path_, "was made by a newer program; nothing is appended");
        upgrade();
        // WAL: readers (the list, the export) never wait for the panel, and a
        // commit is one append to the log. FULL: the log is synced at every commit.
        db_.execute("PRAGMA journal_mode = WAL", "switching to WAL", auditError::CannotOpen);
        db_.execute("PRAGMA synchronous = FULL", "setting synchronous writes", auditError::CannotOpen);
        // The writer copies the log into the file itself (checkpoint), after
        // checkWhole: SQLite's own copy would grow a cut file back unseen.
        db_.execute("PRAGMA wal_autocheckpoint = 0", "leaving the copies of the log to the writer",
                    auditError::CannotOpen);
    }
}

AuditFile::~AuditFile() = default;

void AuditFile::makeSchema()
{
    // IMMEDIATE: the write lock is taken now, so another writer's schema is seen below.
    db_.begin();
    try {
        // Another writer may have made it meanwhile; the check is repeated under the lock.
        if (db_.queryInteger("PRAGMA application_id") != ApplicationId &&
            db_.queryInteger("SELECT count(*) FROM sqlite_schema") > 0)
            raise(auditError::NotAnAuditTrail, path_, "is an SQLite file of something else; it is left untouched");
        db_.execute(Schema, "making the table", auditError::WriteFailed);
        addOperatorColumns(db_);
        db_.commit();
    } catch (...) {
        db_.rollback();
        throw;
    }
}

void AuditFile::upgrade()
{
    const bool whole = std::all_of(OperatorColumns.begin(), OperatorColumns.end(),
                                   [&](const AddedColumn& c) { return hasColumn(db_, c.name); });
    if (whole && db_.queryInteger("PRAGMA user_version") >= FormatVersion)
        return;
    // IMMEDIATE: a second panel upgrading the same file waits, then finds it done.
    db_.begin();
    try {
        addOperatorColumns(db_);
        db_.commit();
    } catch (const PlatformError& e) {
        db_.rollback();
        throw PlatformError(auditError::WriteFailed, e.description(), Source);
    } catch (...) {
        db_.rollback();
        throw;
    }
}

namespace {

struct Head {
    std::int64_t nextSeq = 1;
    std::string hash{GenesisHash};
};

Head headOf(sqlite::Connection& db)
{
    Head h;
    std::int64_t last = 0;
    {
        Statement s(db, "SELECT seq, hash FROM audit_trail ORDER BY seq DESC LIMIT 1");
        if (s.step()) {
            last = s.columnInt64(0);
            h.hash = s.columnText(1);
        }
    }
    // The counter of the table remembers entries removed from the end: the
    // next entry leaves a hole where they were, and verify names it.
    Statement counter(db, "SELECT seq FROM sqlite_sequence WHERE name = 'audit_trail'");
    const std::int64_t counted = counter.step() ? counter.columnInt64(0) : 0;
    h.nextSeq = std::max(last, counted) + 1;
    return h;
}

void bindOptional(Statement& s, int i, const std::optional<std::int64_t>& v)
{
    if (v)
        s.bind(i, *v);
    else
        s.bindNull(i);
}

// Appends after head (the last entry as it was before the transaction changed anything).
void insert(sqlite::Connection& db, std::vector<AuditRecord>& records, Head head)
{
    Statement s(db, std::string("INSERT INTO audit_trail (") + Columns +
                        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,"
                        " ?19, ?20, ?21, ?22, ?23, ?24, ?25)");
    for (AuditRecord& r : records) {
        r.seq = head.nextSeq++;
        r.prevHash = head.hash;
        r.hash = chainHash(r);
        head.hash = r.hash;
        s.bind(1, r.seq);
        s.bindText(2, r.time);
        s.bindText(3, r.host);
        s.bindText(4, r.panel);
        s.bind(5, r.machineNr);
        s.bindText(6, r.machine);
        s.bind(7, r.level);
        s.bindText(8, r.action);
        s.bind(9, r.field);
        s.bindText(10, r.caption);
        s.bind(11, r.footerKey);
        s.bindText(12, r.variable);
        s.bindText(13, r.oldValue);
        s.bindText(14, r.newValue);
        s.bindText(15, r.outcome);
        s.bindText(16, r.reason);
        bindOptional(s, 17, r.count);
        bindOptional(s, 18, r.anchorSeq);
        s.bindText(19, r.anchorHash);
        s.bindText(20, r.prevHash);
        s.bindText(21, r.hash);
        s.bindText(22, r.operatorName);
        s.bindText(23, r.operatorDisplay);
        s.bindText(24, r.signedBy);
        s.bind(25, r.formVersion);
        s.step();
        s.reset();
    }
}

} // namespace

template <class Work> auto AuditFile::transaction(Work&& work)
{
    // IMMEDIATE: the write lock is taken now, so the head read below is the
    // head the entries follow, also with a second writer on the file.
    db_.begin();
    try {
        auto result = work();
        db_.commit();
        return result;
    } catch (const PlatformError& e) {
        db_.rollback();
        // A failure in the middle is a failed write, whatever step it came from.
        throw PlatformError(auditError::WriteFailed, e.description(), Source);
    } catch (...) {
        db_.rollback();
        throw;
    }
}

void AuditFile::append(std::vector<AuditRecord>& records)
{
    if (records.empty())
        return;
    transaction([&] {
        insert(db_, records, headOf(db_));
        return records.size();
    });
}

std::int64_t AuditFile::bytesInUse() const
{
    const std::int64_t pages = db_.queryInteger("PRAGMA page_count");
    const std::int64_t free = db_.queryInteger("PRAGMA freelist_count");
    const std::int64_t size = db_.queryInteger("PRAGMA page_size");
    return (pages - free) * size;
}

AuditHead AuditFile::head() const
{
    const Head h = headOf(db_);
    AuditHead a;
    Statement s(db_, "SELECT seq, hash FROM audit_trail ORDER BY seq DESC LIMIT 1");
    if (s.step()) {
        a.seq = s.columnInt64(0);
        a.hash = s.columnText(1);
    } else {
        a.hash = h.hash;
    }
    return a;
}

void AuditFile::checkpoint()
{
    // PASSIVE: copies what no reader pins and returns; it never waits for a reader or the busy timeout.
    try {
        Statement s(db_, "PRAGMA wal_checkpoint(PASSIVE)");
        if (s.step() && s.columnInt64(1) >= 0 && s.columnInt64(1) == s.columnInt64(2)) {
            // The whole log is in the file now: its size is the least it may have from here on.
            struct stat st {};
            if (::stat(path_.c_str(), &st) == 0)
                wholeSize_ = static_cast<std::uint64_t>(st.st_size);
        }
    } catch (const PlatformError& e) {
        throw PlatformError(auditError::WriteFailed, e.description(), Source);
    }
}

void AuditFile::checkWhole() const
{
    requireWhole(path_, wholeSize_);
}

void AuditFile::keepLogAtClose() noexcept
{
    db_.checkpointOnClose(false);
}

std::int64_t AuditFile::prune(const Retention& retention, std::chrono::system_clock::time_point now,
                              AuditRecord checkpoint)
{
    if (retention.days <= 0 && retention.maxBytes <= 0)
        return 0;
    return transaction([&]() -> std::int64_t {
        const std::int64_t first = db_.queryInteger("SELECT ifnull(min(seq), 0) FROM audit_trail");
        const std::int64_t last = db_.queryInteger("SELECT ifnull(max(seq), 0) FROM audit_trail");
        const std::int64_t total = db_.queryInteger("SELECT count(*) FROM audit_trail");
        // keepFrom: the first entry kept; everything before it goes.
        std::int64_t keepFrom = first;
        std::string why;
        if (retention.days > 0) {
            const std::string cutoff = utcText(now - std::chrono::hours(24) * retention.days);
            Statement s(db_, "SELECT min(seq) FROM audit_trail WHERE time >= ?1");
            s.bindText(1, cutoff);
            const std::int64_t from = s.step() && s.columnType(0) == ColumnType::Integer ? s.columnInt64(0) : last + 1;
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
                Statement s(db_, "SELECT seq FROM audit_trail ORDER BY seq LIMIT 1 OFFSET ?1");
                s.bind(1, n);
                const std::int64_t from = s.step() ? s.columnInt64(0) : last + 1;
                if (from > keepFrom) {
                    keepFrom = from;
                    why = "the trail was above " + std::to_string(retention.maxBytes) + " bytes";
                }
            }
        }
        if (total == 0 || keepFrom <= first)
            return 0;

        Statement range(db_, "SELECT count(*), min(time), max(time),"
                             " (SELECT hash FROM audit_trail WHERE seq < ?1 ORDER BY seq DESC LIMIT 1)"
                             " FROM audit_trail WHERE seq < ?1");
        range.bind(1, keepFrom);
        range.step();
        const std::int64_t removed = range.columnInt64(0);
        checkpoint.oldValue = range.columnText(1);
        checkpoint.newValue = range.columnText(2);
        checkpoint.anchorHash = range.columnText(3);
        checkpoint.anchorSeq = keepFrom;
        checkpoint.count = removed;
        checkpoint.reason = why;
        checkpoint.action = std::string(actionName(AuditAction::Checkpoint));
        checkpoint.outcome = std::string(outcomeName(AuditOutcome::Pruned));

        // The head is taken first: when every entry goes, the checkpoint still follows the last of them.
        const Head head = headOf(db_);
        Statement del(db_, "DELETE FROM audit_trail WHERE seq < ?1");
        del.bind(1, keepFrom);
        del.step();
        std::vector<AuditRecord> one{std::move(checkpoint)};
        insert(db_, one, head);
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
    std::string sql = "SELECT " + selectedColumns(db_) + " FROM audit_trail WHERE 1";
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
    // Account names are ASCII and one account in any letter case; NOCASE folds ASCII.
    if (q.operatorName)
        sql +=
            std::string(" AND ") + (hasColumn(db_, "operator_name") ? "operator_name" : "''") + " = ?6 COLLATE NOCASE";
    sql += q.newest ? " ORDER BY seq DESC LIMIT ?5" : " ORDER BY seq";
    Statement s(db_, sql);
    if (q.since)
        s.bindText(1, *q.since);
    if (q.machineNr)
        s.bind(2, *q.machineNr);
    if (q.machine)
        s.bindText(3, *q.machine);
    if (q.field)
        s.bind(4, *q.field);
    if (q.newest)
        s.bind(5, *q.newest);
    if (q.operatorName)
        s.bindText(6, *q.operatorName);
    while (s.step())
        row(rowOf(s));
}

Verification AuditFile::verify(const std::vector<ExpectedHead>& expected) const
{
    Verification v;
    ChainCheck chain(v);
    // A file cut at its end reads as if it ended earlier; that is said first, as what it is.
    try {
        checkWhole();
    } catch (const PlatformError& e) {
        chain.broken(0, "the end of the file: " + e.description());
    }
    std::map<std::int64_t, std::string> expectedHashes; // seq -> hash found, for the expected heads
    for (const ExpectedHead& e : expected)
        expectedHashes[e.seq];

    Statement s(db_, "SELECT " + selectedColumns(db_) + " FROM audit_trail ORDER BY seq");
    for (;;) {
        try {
            if (!s.step())
                break;
        } catch (const PlatformError& e) {
            // A damaged page: what was read before it is judged, the rest is said unreadable.
            const std::int64_t lastSeq = chain.lastSeq();
            chain.later(
                0, (lastSeq > 0 ? "the entries after entry " + std::to_string(lastSeq) : std::string("the entries")) +
                       ": they cannot be read (" + e.description() + ")");
            break;
        }
        const StoredRow row = rowOf(s);
        chain.entry(row.record, row.problem);
        if (const auto it = expectedHashes.find(row.record.seq); it != expectedHashes.end())
            it->second = row.record.hash;
    }
    chain.finish();
    const std::int64_t lastSeq = chain.lastSeq();
    auto broken = [&](std::int64_t seq, std::string problem) { chain.broken(seq, std::move(problem)); };

    // Entries removed from the end leave the table's counter above the last one.
    const std::int64_t counted =
        db_.queryInteger("SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'audit_trail'), 0)");
    if (counted > lastSeq) {
        const std::int64_t n = counted - lastSeq;
        const std::string missing = std::to_string(n) + (n == 1 ? " entry is" : " entries are");
        // The entries named are those that exist: the last one, after which the others are gone.
        broken(0, "the end: " +
                      (lastSeq > 0 ? "after entry " + std::to_string(lastSeq) + ", the last, " + missing + " missing"
                                   : "no entry is left, " + missing + " missing") +
                      " (the file counted up to " + std::to_string(counted) + ")");
    }
    // Heads known from outside the file: a trail cut at its tail, or put back
    // from an older copy, no longer reaches them.
    for (const ExpectedHead& e : expected) {
        if (e.seq > lastSeq) {
            broken(0,
                   "the end: the trail ends " +
                       (lastSeq > 0 ? "at entry " + std::to_string(lastSeq) : std::string("before its first entry")) +
                       ", but " + e.source + " names entry " + std::to_string(e.seq) +
                       ": the entries after it are missing (the trail was cut at its tail or put back from an older "
                       "copy)");
            continue;
        }
        const std::string& found = expectedHashes[e.seq];
        if (!e.hash.empty() && !found.empty() && found != e.hash)
            broken(e.seq, "entry " + std::to_string(e.seq) + ": its hash is not the one " + e.source +
                              " recorded (the trail was rewritten from there on)");
        v.reached += (v.reached.empty() ? "" : ", ") + e.source + " (entry " + std::to_string(e.seq) + ")";
    }
    return v;
}

} // namespace dravon38::audit
