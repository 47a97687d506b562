/*
 * Wraps the SQLite C API in a connection and its prepared statements, and checks or creates the
 * preset file. A Connection takes its ErrorStyle when it opens. From then on its failures, and
 * those of its Statements, are put into a Failure and thrown as whatever that style makes of it.
 * The flag transaction_ follows begin(), commit() and rollback() and is compared with SQLite's
 * autocommit state, which shows when SQLite ended the transaction itself. A Statement is bound,
 * stepped, read column by column, and reset before it is bound again; it refers to its Connection,
 * which must outlive its use.
 */
#include "platform/sqlite/SqliteFile.h"

#include "platform/PresetEngine.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace dravon38::sqlite {

namespace {

constexpr const char* Source = "PresetEngine";

// The text follows the quoted path without a colon, so it has to read on from it: "Preset database
// 'a.db' not found". Being noreturn, it lets the checks below call it as a bare statement and go
// on knowing that their condition holds.
[[noreturn]] void raiseError(std::int32_t number, const std::string& path, std::string_view text)
{
    throw PlatformError(number, "Preset database '" + path + "' " + std::string(text), Source);
}

// Debian's SQLite reads names that begin with "file:" as URIs with options;
// an absolute path never does.
std::string absolut(const std::string& path)
{
    // Joins the current directory to a relative path; links are not resolved and the file need not
    // exist. When the current directory cannot be had, the path goes on as given.
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// The URI of an absolute path, for the options only a URI can carry: every
// byte that a URI reads otherwise ('%', '?', '#', controls, non-ASCII) is
// escaped.
std::string uriOf(const std::string& absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, because a plain char may be negative from 0x80 up and would then index before the
    // start of hex.
    for (unsigned char c : absolutePath) {
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '?' || c == '#') {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// Needs an open handle. The timeout is brought into the range of int, which SQLite takes: -5 ms
// becomes 0 (no waiting), and 30 days, 2592000000 ms, becomes 2147483647.
void configure(sqlite3* db, std::chrono::milliseconds busyTimeout)
{
    const auto ms = busyTimeout.count();
    sqlite3_busy_timeout(db, ms < 0                                 ? 0
                             : ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                    : static_cast<int>(ms));
    // Makes later calls return extended codes, which tell apart the kinds of one error. causeOf()
    // therefore has to mask them.
    sqlite3_extended_result_codes(db, 1);
    // The file comes from outside: no schema-defined functions, no writes to
    // SQLite's own tables through a crafted schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

Cause causeOf(int rc)
{
    // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is
    // 5, SQLITE_BUSY. Compared unmasked, such a code would end up as Other.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Cause::ReadOnly;
    case SQLITE_CANTOPEN:
        return Cause::CannotOpen;
    case SQLITE_FULL:
        return Cause::Full;
    case SQLITE_IOERR:
        return Cause::Io;
    case SQLITE_CORRUPT:
        return Cause::Corrupt;
    case SQLITE_NOTADB:
        return Cause::NotADatabase;
    case SQLITE_CONSTRAINT:
        return Cause::Constraint;
    default:
        return Cause::Other;
    }
}

// The preset file's words, as the preset engine and its tool have always said them.
PlatformError presetFailure(const Failure& f)
{
    const std::string file = "Preset database '" + std::string(f.path) + "'";
    // The wrapper's own refusals are complete sentences and return here, so neither the cause nor
    // a number asked for by the caller plays a part in them. Failures met by SQLite go on below.
    switch (f.operation) {
    case Operation::Closed:
        return PlatformError(presetError::OutOfOrder, file + " is closed", Source);
    case Operation::OutOfOrder:
        return PlatformError(presetError::OutOfOrder, file + " " + std::string(f.action), Source);
    case Operation::NotImmutable:
        return PlatformError(presetError::FileMissing, file + " " + std::string(f.action), Source);
    case Operation::ReadOnly:
        return PlatformError(presetError::ReadOnly, file + " is read-only; nothing is saved", Source);
    case Operation::RolledBack:
        return PlatformError(presetError::WriteFailed,
                             file + " was not saved: the database rolled the save back; the file keeps its previous"
                                    " content",
                             Source);
    default:
        break;
    }
    // The caller's words win; without them the operation supplies a phrase that fits before "
    // failed: ". A locked file met by execute() without an action reads "Preset database 'a.db': a
    // command failed: the file stays locked by another program".
    std::string_view action = f.action;
    if (action.empty()) {
        switch (f.operation) {
        case Operation::Open:
            action = "opening";
            break;
        case Operation::Prepare:
            action = "a query on PRESET_DEFS";
            break;
        case Operation::Bind:
            action = "binding a value";
            break;
        case Operation::Step:
            action = "reading or writing PRESET_DEFS";
            break;
        case Operation::Begin:
            action = "starting the save";
            break;
        case Operation::Commit:
            action = "saving (nothing was saved)";
            break;
        default:
            action = "a command";
            break;
        }
    }
    std::string what = std::string(action) + " failed: ";
    // An opening that failed has no connection to ask; SQLite's word for the code is said.
    const std::string text = f.operation == Operation::Open ? sqlite3_errstr(f.resultCode) : std::string(f.sqliteText);
    // Stays in force for a failure that none of the cases below gives a number of its own.
    std::int32_t number = errorNumber::Database;
    switch (f.cause) {
    case Cause::Busy:
        number = presetError::Locked;
        what += "the file stays locked by another program";
        break;
    case Cause::NotADatabase:
        number = presetError::NotADatabase;
        what += "the file is not an SQLite database";
        break;
    case Cause::Corrupt:
        number = presetError::NotADatabase;
        what += "the file is damaged";
        break;
    case Cause::ReadOnly:
        number = presetError::ReadOnly;
        what += "the file cannot be written";
        break;
    case Cause::CannotOpen:
        number = presetError::FileMissing;
        what += "the file cannot be opened";
        break;
    case Cause::Full:
        number = presetError::WriteFailed;
        what += "the disk is full";
        break;
    case Cause::Io:
        number = presetError::WriteFailed;
        what += "the file could not be read or written";
        break;
    case Cause::Constraint:
        number = presetError::WriteFailed;
        what += "the table refused the value (" + text + ")";
        break;
    default:
        // SQLite reports a missing table or column with its general error code, so only the
        // beginning of its message tells them apart. These comparisons depend on SQLite's wording.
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
    // A number given by the caller replaces the one chosen from the cause; the description stays
    // the same.
    return PlatformError(f.number != 0 ? f.number : number, file + ": " + what, Source);
}

// One transaction, so that table and index come into being together or not at all. The index is
// not unique: rows with the same machine_type, var_name and offset_or_bitno are allowed. It leads
// with machine_type, so it also serves a search by machine_type alone.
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

const ErrorStyle& presetErrorStyle()
{
    // Built at the first call and kept until the program ends, so the reference stays valid;
    // open() takes a copy of it.
    static const ErrorStyle style = presetFailure;
    return style;
}

void checkFile(const std::string& path)
{
    if (path.empty())
        throw PlatformError(presetError::FileMissing, "The preset database has no file name (the file was not found)",
                            Source);
    std::error_code ec;
    // Follows links, so a link to a regular file passes as that file.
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
    // A file shorter than the buffer is no failure here: n says how many bytes came, and the
    // comparisons below look only at those.
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0)
        raiseError(presetError::NotADatabase, path, "is an empty file, not an SQLite database");
    const std::string_view k(header.data(), n);
    // The name stands after 4 leading bytes and is 15 long, hence at least 19 bytes. Asked before
    // the SQLite test, which would refuse such a file too, but with the general message.
    if (n >= 19 && (k.substr(4, 15) == "Standard Jet DB" || k.substr(4, 15) == "Standard ACE DB"))
        raiseError(presetError::NotADatabase, path,
                   "is a legacy Jet/Access database, not an SQLite database; it is left untouched");
    // The length 16 is given because the signature ends in a NUL byte that belongs to it; a view
    // made from the literal alone would stop after 15 characters and never equal the 16 bytes
    // read.
    if (n < 16 || k.substr(0, 16) != std::string_view("SQLite format 3\0", 16))
        raiseError(presetError::NotADatabase, path, "is not an SQLite database");
}

void createPresetFile(const std::string& path)
{
    if (path.empty())
        throw PlatformError(presetError::FileMissing, "No file name given for the new preset database", Source);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing counts as existing
    // too. Otherwise SQLite would create the database at the link's target.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        raiseError(presetError::OutOfOrder, path, "already exists; it is not overwritten");
    // Made absolute first, because a bare name such as "new.db" has an empty parent path, which is
    // no directory.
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
    // Copied before the handle is closed, since the message belongs to the handle. Without a
    // handle, SQLite's general text for the code has to do.
    const std::string reason = rc == SQLITE_OK ? "" : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // Takes away the half-made file once it is closed; left in place, it would make the next
        // attempt fail with "already exists".
        std::filesystem::remove(path, ec);
        raiseError(presetError::WriteFailed, path, "cannot be made: " + reason);
    }
}

Connection::Connection(const std::string& path, std::chrono::milliseconds busyTimeout) : path_(path)
{
    // Comes before the opening because SQLite does not read the file when it opens it: a foreign
    // file would show only at the first statement, and an empty one would pass as an empty
    // database.
    checkFile(path);
    open({OpenMode::Existing, busyTimeout, presetErrorStyle()});
}

Connection::Connection(const std::string& path, const OpenOptions& options) : path_(path)
{
    open(options);
}

void Connection::open(const OpenOptions& options)
{
    // Set before anything can fail, as both fail() and the throw below call errors_, and calling
    // an empty std::function throws an error of its own.
    errors_ = options.errors ? options.errors : presetErrorStyle();
    std::string name = absolut(path_);
    int flags = SQLITE_OPEN_EXRESCODE;
    switch (options.mode) {
    case OpenMode::Existing:
        // Without SQLITE_OPEN_CREATE a file that vanished since a check is an
        // error, never a new empty database.
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::CreateOrOpen:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::ReadOnlyImmutable: {
        // An immutable file is read without its write-ahead log: entries still
        // in a log would be missed, so a file with one is refused.
        std::error_code ec;
        const auto log = std::filesystem::status(name + "-wal", ec);
        // An empty log holds no entries and is accepted. Something that is not a regular file is
        // refused without asking its size, and a size that cannot be read comes back as the
        // largest value, not 0, so it is refused as well.
        if (std::filesystem::exists(log) &&
            (!std::filesystem::is_regular_file(log) || std::filesystem::file_size(name + "-wal", ec) != 0))
            fail(Operation::NotImmutable, 0, "has a write-ahead log beside it; it is not read as immutable");
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // Only now does name become a URI; the look for the log above needs the plain path.
        name = uriOf(name) + "?immutable=1";
        break;
    }
    case OpenMode::ReadOnlyImmutableWithoutLog:
        // The caller knows the log cannot be read (its folder cannot be
        // written and the index beside it is missing) and says what is missed.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = uriOf(name) + "?immutable=1";
        break;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // What the failed handle knows is taken before it goes.
        const int systemError = db_ ? sqlite3_system_errno(db_) : 0;
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // Has to be done here: SQLite usually hands out a handle even when opening fails, and the
        // destructor does not run for a constructor that throws. Closing a null handle does
        // nothing.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        Failure f;
        f.operation = Operation::Open;
        f.path = path_;
        f.cause = causeOf(rc);
        f.resultCode = rc;
        f.systemError = systemError;
        f.sqliteText = text;
        throw errors_(f);
    }
    configure(db_, options.busyTimeout);
}

Connection::~Connection()
{
    close();
}

sqlite3* Connection::handle() const
{
    // Turns use after close() into the room's error instead of a null handle given to SQLite.
    if (!db_)
        fail(Operation::Closed, 0, "is closed");
    return db_;
}

void Connection::execute(const char* sql)
{
    execute(sql, {}, 0);
}

void Connection::execute(const char* sql, std::string_view action, std::int32_t number)
{
    // SQLite stops at the first command that fails. Those before it keep their effect unless sql
    // or the caller put them in a transaction.
    const int rc = sqlite3_exec(handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(Operation::Execute, rc, action, number);
}

std::int64_t Connection::queryInteger(std::string_view sql)
{
    Statement s(*this, sql);
    // Reads one row at most; the statement is finalized on return, so it leaves no read lock
    // behind.
    return s.step() ? s.columnInt64(0) : 0;
}

// Only a transaction begun here is known to transaction_. One started through execute("BEGIN")
// leaves the flag false, and commit() would refuse it as out of order.
void Connection::begin()
{
    if (transaction_)
        fail(Operation::OutOfOrder, 0, "has a transaction open already");
    if (readOnly())
        fail(Operation::ReadOnly, 0, "is read-only");
    const int rc = sqlite3_exec(handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(Operation::Begin, rc);
    // Set only after BEGIN succeeded, so a locked file leaves nothing to roll back and begin() may
    // be tried again.
    transaction_ = true;
}

void Connection::commit()
{
    if (!transaction_)
        fail(Operation::OutOfOrder, 0, "has no transaction to commit");
    // After begin() autocommit is off. If a write then fills the disk and SQLite rolls back,
    // autocommit is on again while transaction_ is still true. Asking here gives the caller
    // RolledBack instead of SQLite's complaint that no transaction is active.
    if (transactionLost()) {
        transaction_ = false;
        fail(Operation::RolledBack, 0, "rolled the transaction back by itself");
    }
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite's words are taken before the rollback replaces them.
        const std::string text = sqlite3_errmsg(db_);
        const int systemError = sqlite3_system_errno(db_);
        // A COMMIT that fails, for example on a lock, can leave the transaction open. Ending it
        // here frees the write lock, so the caller has to start over with begin() and repeat its
        // writes.
        rollback();
        Failure f;
        f.operation = Operation::Commit;
        f.path = path_;
        f.cause = causeOf(rc);
        f.resultCode = rc;
        f.systemError = systemError;
        f.sqliteText = text;
        throw errors_(f);
    }
    transaction_ = false;
}

void Connection::rollback() noexcept
{
    // ROLLBACK is sent only while SQLite still has the transaction; after a rollback of its own
    // the command would be an error. The flag is cleared either way, so a second call does
    // nothing.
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
    // Can be true for a file opened read-write: SQLite falls back to reading only when the system
    // forbids writing. False when closed, so begin() then goes on to handle(), which reports
    // Closed.
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::close() noexcept
{
    if (!db_)
        return;
    // Needed before closing: with statements still alive, sqlite3_close_v2 only defers the
    // closing, and an open transaction would keep its lock until the last of them is finalized.
    rollback();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Connection::checkpointOnClose(bool on) noexcept
{
    // The option says NO checkpoint, hence the inverted value. It acts on an open connection only,
    // so it has to be set before close().
    if (db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

// Reads SQLite's message and system error from the connection, so call it right after the failure,
// before another SQLite call replaces them.
void Connection::fail(Operation operation, int rc, std::string_view action, std::int32_t number) const
{
    Failure f;
    f.operation = operation;
    f.path = path_;
    f.resultCode = rc;
    f.action = action;
    f.number = number;
    std::string text;
    if (rc != 0) {
        f.cause = causeOf(rc);
        f.systemError = db_ ? sqlite3_system_errno(db_) : 0;
        text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    } else {
        text = std::string(action);
    }
    f.sqliteText = text;
    // The Failure holds views of path_ and of the local text, both possibly gone once the
    // exception travels; the style must copy what it puts into its error.
    throw errors_(f);
}

Statement::Statement(Connection& c, std::string_view sql) : c_(c)
{
    // Compiles one SQL statement; several commands belong in Connection::execute.
    const int rc = sqlite3_prepare_v3(c.handle(), sql.data(), static_cast<int>(sql.size()), 0, &s_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s_);
        s_ = nullptr;
        c.fail(Operation::Prepare, rc);
    }
    // Blank or comment-only SQL compiles without an error but yields no statement. Refusing it
    // here means the other methods can count on s_, except in an object that was moved from.
    if (!s_)
        c.fail(Operation::Prepare, SQLITE_MISUSE, "an empty query");
}

Statement::Statement(Statement&& other) noexcept : c_(other.c_), s_(other.s_)
{
    // Leaves a single owner, so the statement is finalized once; the emptied object is fit only
    // for destruction.
    other.s_ = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(s_);
}

// Tries the types the Variant may hold, and whatever matches none is bound as NULL. After a step()
// the statement needs reset() first, or SQLite refuses the binding. Text and bytes are bound
// SQLITE_TRANSIENT: SQLite copies them, so v may be gone before step(). Empty Bytes go in as a
// zero-length blob, since a null data pointer would be stored as NULL.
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
        c_.fail(Operation::Bind, rc);
}

void Statement::bind(int i, std::int64_t v)
{
    const int rc = sqlite3_bind_int64(s_, i, v);
    if (rc != SQLITE_OK)
        c_.fail(Operation::Bind, rc);
}

void Statement::bindText(int i, std::string_view v)
{
    // The view's length counts, so it need not end in a NUL. A view without data (null pointer) is
    // bound as NULL, not as empty text.
    const int rc = sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        c_.fail(Operation::Bind, rc);
}

void Statement::bindNull(int i)
{
    const int rc = sqlite3_bind_null(s_, i);
    if (rc != SQLITE_OK)
        c_.fail(Operation::Bind, rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Makes the statement usable again before the throw. SQLite carries the error of the failed
    // step through the reset, so fail() still finds its text.
    sqlite3_reset(s_);
    c_.fail(Operation::Step, rc);
}

void Statement::reset() noexcept
{
    // Resetting alone keeps the bound values. Clearing them makes every parameter NULL, so a value
    // from the last run cannot slip into the next; bind all of them again.
    sqlite3_reset(s_);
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
    // The type is asked before the value is read, because reading a value as another type may
    // convert it and make the type meaningless.
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: {
        const auto v = sqlite3_column_int64(s_, i);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<std::int32_t>(v));
        // 2147483648 no longer fits and becomes 2147483648.0. Beyond 2^53 a double loses digits:
        // 9007199254740993 comes back as 9007199254740992. Use columnInt64() where the exact
        // number matters.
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
        // SQLite gives a null pointer for a blob of length zero, which becomes empty Bytes rather
        // than Null.
        return Variant(p ? Bytes(p, p + n) : Bytes{});
    }
    default:
        return Variant(Null{});
    }
}

std::int64_t Statement::columnInt64(int i) const noexcept
{
    return sqlite3_column_int64(s_, i);
}

// Ask before columnText() or another reading that converts the value; afterwards SQLite leaves the
// type undefined.
ColumnType Statement::columnType(int i) const noexcept
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

std::string Statement::columnText(int i) const
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    // The length is asked after the text, so it is that of the UTF-8 form; with it, NUL bytes
    // inside the text survive.
    return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
}

Bytes bookmarkOf(std::int64_t rowid)
{
    // Rowid 258 (0x102) gives the bytes 2, 1 and six zeros. The detour through an unsigned type
    // keeps the bits of a negative rowid, and rowidOf() restores them.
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
    if (b.size() != 8)
        throw PlatformError(presetError::NoRow, "Not a valid bookmark of a PRESET_DEFS row", Source);
    std::uint64_t u = 0;
    // Runs from byte 7 down to 0: the test comes before the decrement, so the unsigned i is never
    // used below 0. For the bytes 2, 1, 0... u stays 0 until i is 1, becomes 1, and then (1 << 8)
    // | 2 = 258.
    for (std::size_t i = 8; i-- > 0;)
        u = (u << 8) | b[i];
    return static_cast<std::int64_t>(u);
}

std::string causeInWords(const Failure& f, std::string_view cannotOpen)
{
    // An I/O error says more through the system's own error.
    if (f.cause == Cause::Io) {
        // A system error not listed here falls through to the default of the switch below, as Io
        // has no case there: a failed write may then read "disk I/O error (778)". The wrapper's
        // refusals end there too, with code 0.
        switch (f.systemError) {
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
    switch (f.cause) {
    case Cause::Full:
        return "the disk is full";
    case Cause::ReadOnly:
        return "the file cannot be written";
    case Cause::CannotOpen:
        return std::string(cannotOpen);
    case Cause::Busy:
        return "another program holds it locked";
    case Cause::Corrupt:
    case Cause::NotADatabase:
        return "the file is damaged";
    default:
        return std::string(f.sqliteText) + " (" + std::to_string(f.resultCode) + ")";
    }
}

} // namespace dravon38::sqlite
