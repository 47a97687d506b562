/*
 * Opens, creates and checks SQLite preset files, runs statements on them, and turns SQLite's
 * failures into PlatformError numbers. A Connection first has checkFile() read the file's opening
 * bytes, then opens and configures it; a Statement borrows that Connection and reports its own
 * failures through Connection::fail(), which throws. A save runs from begin() to commit() or
 * rollback(), with transaction_ compared against SQLite's autocommit state to notice a transaction
 * that SQLite ended by itself. Rows are addressed by rowid, which bookmarkOf() and rowidOf() carry
 * as eight bytes.
 */
#include "platform/sqlite/SqliteFile.h"

#include "platform/PlatformError.h"
#include "platform/PresetEngine.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace dravon38::sqlite {

namespace {

constexpr const char* Source = "PresetEngine";

// text continues the sentence after the path: "not found" gives "Preset database 'x.db' not
// found".
[[noreturn]] void raiseError(std::int32_t number, const std::string& path, std::string_view text)
{
    throw PlatformError(number, "Preset database '" + path + "' " + std::string(text), Source);
}

// Debian's SQLite reads names that begin with "file:" as URIs with options;
// an absolute path never does.
std::string absolut(const std::string& path)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

void configure(sqlite3* db, std::chrono::milliseconds busyTimeout)
{
    // A negative wait becomes 0, so a locked file fails at once; one beyond int's range is cut to
    // the maximum, since the plain cast could turn it negative.
    const auto ms = busyTimeout.count();
    sqlite3_busy_timeout(db, ms < 0                                 ? 0
                             : ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                    : static_cast<int>(ms));
    sqlite3_extended_result_codes(db, 1);
    // The file comes from outside: no schema-defined functions, no writes to
    // SQLite's own tables through a crafted schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// One transaction, so a failure part way commits neither table nor index. AUTOINCREMENT keeps
// SQLite from handing out a deleted row's id again, so an old bookmark does not come to mean a
// newer row. The index is not unique: rows with the same three key columns are accepted.
constexpr const char* Schema = "BEGIN;"
                               "CREATE TABLE PRESET_DEFS ("
                               " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " machine_type TEXT,"
                               " var_name TEXT,"
                               " offset_or_bitno INTEGER DEFAULT 0,"
                               " abs_min REAL,"
                               " abs_max REAL,"
                               " Min REAL,"
                               " Max REAL,"
                               " Pass INTEGER DEFAULT 0);"
                               "CREATE INDEX PRESET_DEFS_name ON PRESET_DEFS (machine_type, var_name, offset_or_bitno);"
                               "COMMIT;";

} // namespace

// Runs before SQLite gets the file, because sqlite3_open_v2 does not read the header and a wrong
// file would only show at the first query.
void checkFile(const std::string& path)
{
    if (path.empty())
        throw PlatformError(presetError::FileMissing, "The preset database has no file name (the file was not found)",
                            Source);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        raiseError(presetError::FileMissing, path, "not found");
    if (!std::filesystem::is_regular_file(status))
        raiseError(presetError::FileMissing, path, "is not a file");

    std::array<char, 100> header{};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raiseError(presetError::FileMissing, path, "cannot be read");
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    // SQLite itself takes an empty file for a new, empty database, so it has to be turned away
    // here.
    if (n == 0)
        raiseError(presetError::NotADatabase, path, "is an empty file, not an SQLite database");
    const std::string_view k(header.data(), n);
    // The name sits at offset 4 and is 15 long, hence at least 19 bytes; substr would throw if
    // fewer than 4 had been read.
    if (n >= 19 && (k.substr(4, 15) == "Standard Jet DB" || k.substr(4, 15) == "Standard ACE DB"))
        raiseError(presetError::NotADatabase, path,
                   "is a legacy Jet/Access database, not an SQLite database; it is left untouched");
    // The signature includes its closing zero byte; the explicit 16 keeps the string_view from
    // stopping at 15.
    if (n < 16 || k.substr(0, 16) != std::string_view("SQLite format 3\0", 16))
        raiseError(presetError::NotADatabase, path, "is not an SQLite database");
}

void createPresetFile(const std::string& path)
{
    if (path.empty())
        throw PlatformError(presetError::FileMissing, "No file name given for the new preset database", Source);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing also counts as
    // existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        raiseError(presetError::OutOfOrder, path, "already exists; it is not overwritten");
    // Made absolute first, as a bare file name has an empty parent_path().
    const auto folder = std::filesystem::absolute(path, ec).parent_path();
    if (!std::filesystem::is_directory(folder, ec))
        raiseError(presetError::FileMissing, path,
                   "cannot be made: the folder '" + folder.string() + "' does not exist");

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(absolut(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        configure(db, std::chrono::milliseconds(0));
        rc = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
    }
    // Copied before the close, which ends the life of SQLite's message. db is null when SQLite
    // could not allocate a handle.
    const std::string reason = rc == SQLITE_OK ? "" : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // The half-made file goes, or the next attempt would be refused as already existing. An
        // error of the removal itself is dropped in favour of the first reason.
        std::filesystem::remove(path, ec);
        raiseError(presetError::WriteFailed, path, "cannot be made: " + reason);
    }
}

Connection::Connection(const std::string& path, std::chrono::milliseconds busyTimeout) : path_(path)
{
    checkFile(path);
    // Without SQLITE_OPEN_CREATE a file that vanished since the check is an
    // error, never a new empty database.
    const int rc = sqlite3_open_v2(absolut(path).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        // With db_ null, fail() takes its text from rc and not from a closed handle.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        fail(rc, "opening");
    }
    configure(db_, busyTimeout);
}

Connection::~Connection()
{
    close();
}

sqlite3* Connection::handle() const
{
    // After close() a caller gets OutOfOrder instead of passing a null handle on to SQLite.
    if (!db_)
        raiseError(presetError::OutOfOrder, path_, "is closed");
    return db_;
}

void Connection::execute(const char* sql)
{
    const int rc = sqlite3_exec(handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "a command");
}

void Connection::begin()
{
    if (transaction_)
        raiseError(presetError::OutOfOrder, path_, "has a transaction open already");
    // readOnly() is false on a closed connection too; handle() below reports that case.
    if (readOnly())
        raiseError(presetError::ReadOnly, path_, "is read-only; nothing is saved");
    // IMMEDIATE takes the write lock now, so another writer shows here, after the busy timeout,
    // and not halfway through the save.
    const int rc = sqlite3_exec(handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "starting the save");
    transaction_ = true;
}

void Connection::commit()
{
    if (!transaction_)
        raiseError(presetError::OutOfOrder, path_, "has no transaction to commit");
    // Some errors, such as a full disk, can make SQLite roll back on its own. COMMIT would then
    // fail for want of a transaction, so the loss is reported as such and the flag cleared for the
    // next begin().
    if (transactionLost()) {
        transaction_ = false;
        raiseError(presetError::WriteFailed, path_,
                   "was not saved: the database rolled the save back; the file keeps its previous content");
    }
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A busy COMMIT leaves SQLite's transaction open; this ends it and clears transaction_, so
        // that a later begin() is not refused.
        rollback();
        fail(rc, "saving (nothing was saved)");
    }
    transaction_ = false;
}

// Does nothing without a transaction from begin(), so close() can call it at any time. A BEGIN
// sent through execute() leaves transaction_ false and is not undone here.
void Connection::rollback() noexcept
{
    if (transaction_ && db_ && sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    transaction_ = false;
}

bool Connection::transactionLost() const noexcept
{
    return transaction_ && db_ && sqlite3_get_autocommit(db_) != 0;
}

std::int64_t Connection::changes() const noexcept
{
    return db_ ? sqlite3_changes64(db_) : 0;
}

bool Connection::readOnly() const noexcept
{
    // SQLite may open a write-protected file read-only even when asked for READWRITE, so the
    // constructor succeeds and begin() has to ask.
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::close() noexcept
{
    if (!db_)
        return;
    // While statements are alive sqlite3_close_v2 only postpones the closing, so without this the
    // transaction could hold its lock until the last of them is finalized.
    rollback();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Connection::fail(int rc, std::string_view action) const
{
    std::string what = std::string(action) + " failed: ";
    const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    std::int32_t number = errorNumber::Database;
    // The low byte is the primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff = 10,
    // SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        number = presetError::Locked;
        what += "the file stays locked by another program";
        break;
    case SQLITE_NOTADB:
        number = presetError::NotADatabase;
        what += "the file is not an SQLite database";
        break;
    case SQLITE_CORRUPT:
        number = presetError::NotADatabase;
        what += "the file is damaged";
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        number = presetError::ReadOnly;
        what += "the file cannot be written";
        break;
    case SQLITE_CANTOPEN:
        number = presetError::FileMissing;
        what += "the file cannot be opened";
        break;
    case SQLITE_FULL:
        number = presetError::WriteFailed;
        what += "the disk is full";
        break;
    case SQLITE_IOERR:
        number = presetError::WriteFailed;
        what += "the file could not be read or written";
        break;
    case SQLITE_CONSTRAINT:
        number = presetError::WriteFailed;
        what += "the table refused the value (" + text + ")";
        break;
    default:
        // A missing table or column has no code of its own, only the general SQLITE_ERROR, so the
        // start of the message tells them apart. Other texts keep errorNumber::Database.
        if (text.starts_with("no such table")) {
            number = presetError::TableMissing;
            what += "it has no table PRESET_DEFS";
        } else if (text.starts_with("no such column")) {
            number = presetError::ColumnMissing;
            what += "PRESET_DEFS lacks a column (" + text + ")";
        } else {
            what += text;
        }
    }
    throw PlatformError(number, "Preset database '" + path_ + "': " + what, Source);
}

Statement::Statement(Connection& c, std::string_view sql) : c_(c)
{
    const int rc = sqlite3_prepare_v3(c.handle(), sql.data(), static_cast<int>(sql.size()), 0, &s_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s_);
        s_ = nullptr;
        c.fail(rc, "a query on PRESET_DEFS");
    }
    // Blank text or a lone comment prepares without error but yields no statement.
    if (!s_)
        c.fail(SQLITE_MISUSE, "an empty query");
}

Statement::Statement(Statement&& other) noexcept : c_(other.c_), s_(other.s_)
{
    // The source's destructor then finalizes null, which SQLite ignores, and not the statement
    // moved here.
    other.s_ = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(s_);
}

// Parameters count from 1, and a statement that has been stepped needs reset() before it is bound
// again. True is stored as -1, so a query comparing with 1 misses it. Empty Bytes go in as a
// zero-length blob, because a null data pointer would bind NULL. SQLITE_TRANSIENT makes SQLite
// copy text and blobs, so v may end before step().
void Statement::bind(int i, const Variant& v)
{
    int rc = SQLITE_OK;
    if (const auto* b = v.get<bool>())
        rc = sqlite3_bind_int(s_, i, *b ? -1 : 0);
    else if (const auto* s = v.get<std::int16_t>())
        rc = sqlite3_bind_int(s_, i, *s);
    else if (const auto* l = v.get<std::int32_t>())
        rc = sqlite3_bind_int(s_, i, *l);
    else if (const auto* d = v.get<double>())
        rc = sqlite3_bind_double(s_, i, *d);
    else if (const auto* t = v.get<std::string>())
        rc = sqlite3_bind_text64(s_, i, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (const auto* y = v.get<Bytes>())
        rc = y->empty() ? sqlite3_bind_zeroblob(s_, i, 0)
                        : sqlite3_bind_blob64(s_, i, y->data(), y->size(), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null(s_, i);
    if (rc != SQLITE_OK)
        c_.fail(rc, "binding a value");
}

void Statement::bind(int i, std::int64_t v)
{
    const int rc = sqlite3_bind_int64(s_, i, v);
    if (rc != SQLITE_OK)
        c_.fail(rc, "binding a value");
}

void Statement::bindText(int i, std::string_view v)
{
    // A view with a null data pointer, such as a default-made one, binds NULL and not an empty
    // text.
    const int rc = sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        c_.fail(rc, "binding a value");
}

// True means a row is ready for column(); false means the statement is finished, which is also how
// a successful write without result rows ends.
bool Statement::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(s_);
    c_.fail(rc, "reading or writing PRESET_DEFS");
}

void Statement::reset() noexcept
{
    sqlite3_reset(s_);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter left out next time
    // NULL instead of the previous value.
    sqlite3_clear_bindings(s_);
}

int Statement::columnCount() const noexcept
{
    return sqlite3_column_count(s_);
}

std::string Statement::columnName(int i) const
{
    const char* n = sqlite3_column_name(s_, i);
    return n ? n : "";
}

Variant Statement::column(int i) const
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: {
        const auto v = sqlite3_column_int64(s_, i);
        // 2147483647 stays an integer, 2147483648 becomes the double 2147483648.0. Doubles are
        // exact only up to 2^53, so a rowid is better read with columnInt64().
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<std::int32_t>(v));
        return Variant(static_cast<double>(v));
    }
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(s_, i));
    case SQLITE_TEXT: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return Variant(std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s_, i))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s_, i));
        // SQLite returns a null pointer for a zero-length blob; it becomes empty Bytes, distinct
        // from Null.
        return Variant(p ? Bytes(p, p + n) : Bytes{});
    }
    default:
        return Variant(Null{});
    }
}

std::int64_t Statement::columnInt64(int i) const noexcept
{
    // No range check or type test: NULL reads as 0.
    return sqlite3_column_int64(s_, i);
}

// Lowest byte first, whatever the machine's byte order: rowid 258 gives 2, 1 and six zeros. The
// unsigned copy lets negative rowids shift cleanly.
Bytes bookmarkOf(std::int64_t rowid)
{
    Bytes b(8);
    auto u = static_cast<std::uint64_t>(rowid);
    for (auto& byte : b) {
        byte = static_cast<std::uint8_t>(u & 0xff);
        u >>= 8;
    }
    return b;
}

std::int64_t rowidOf(const Bytes& b)
{
    // Only the length is checked; whether the row still exists shows when it is looked up.
    if (b.size() != 8)
        throw PlatformError(presetError::NoRow, "Not a valid bookmark of a PRESET_DEFS row", Source);
    std::uint64_t u = 0;
    // Runs from index 7 down to 0, the reverse of bookmarkOf(): for 2, 1 and six zeros u stays 0
    // until index 1 makes it 1, then 1 * 256 + 2 = 258.
    for (std::size_t i = 8; i-- > 0;)
        u = (u << 8) | b[i];
    return static_cast<std::int64_t>(u);
}

} // namespace dravon38::sqlite
