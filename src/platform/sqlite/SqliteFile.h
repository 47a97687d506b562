#pragma once

#include "platform/PlatformError.h"

#include <dravon38/Variant.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// The house's one SQLite wrapper: a connection to one file and its prepared
// statements, for the preset engine, its commissioning tool and the audit
// trail. Failures throw PlatformError with a one-line description that names
// the file; the room that opens a file says its failures in its own words and
// numbers (ErrorStyle), so the preset file keeps its presetError numbers and
// the audit trail its own. SQLite's own text is kept only where no clearer
// one exists.
namespace dravon38::sqlite {

// How a file is opened.
enum class OpenMode : std::uint8_t {
    Existing,          // an existing file, read-write; a missing one is an error, never a new empty file
    CreateOrOpen,      // read-write, made empty when missing (its folder must be there): for appending
    ReadOnly,          // an existing file, never written; a write-ahead log beside it is read too
    ReadOnlyImmutable, // an existing file on media nobody writes: no locks, no -shm; refused while a log lies beside it
    ReadOnlyImmutableWithoutLog, // as ReadOnlyImmutable beside a log that cannot be read: what the log holds is missed
};

// What the wrapper was doing when a failure came.
enum class Operation : std::uint8_t {
    Open,         // opening the file
    Prepare,      // preparing a statement
    Bind,         // binding a value
    Step,         // running a statement
    Execute,      // a command of Connection::execute
    Begin,        // starting a write transaction
    Commit,       // committing it
    Closed,       // the wrapper refused: the connection is closed
    OutOfOrder,   // the wrapper refused: a transaction begun twice, a commit without one
    ReadOnly,     // the wrapper refused: a transaction on a file that cannot be written
    RolledBack,   // the wrapper refused: SQLite rolled the transaction back by itself before the commit
    NotImmutable, // the wrapper refused: an immutable opening while a write-ahead log lies beside the file
};

// SQLite's result code in the classes that messages tell apart.
enum class Cause : std::uint8_t {
    None,         // the wrapper's own refusal, no SQLite failure
    Busy,         // another connection holds a lock longer than we wait
    ReadOnly,     // the file or the connection cannot be written
    CannotOpen,   // the file cannot be opened
    Full,         // the disk is full
    Io,           // the system could not read or write (systemError says why)
    Corrupt,      // the file is damaged
    NotADatabase, // the file is no SQLite database
    Constraint,   // the table refused the value
    Other,        // anything else (sqliteText says what)
};

// One failure on a file, for the room that opened it to say.
struct Failure {
    Operation operation = Operation::Open;
    std::string_view path;       // the file as the room named it
    Cause cause = Cause::None;   // the class of resultCode; None for the wrapper's own refusals
    int resultCode = 0;          // SQLite's extended result code; 0 for the wrapper's own refusals
    int systemError = 0;         // the system's errno behind it (an I/O error, a full disk); 0 when none
    std::string_view sqliteText; // SQLite's own words (the wrapper's, for its refusals)
    std::string_view action;     // the caller's words for what it did ("switching to WAL"); empty: none given
    std::int32_t number = 0;     // the error number the caller asked for; 0: the room's choice
};

// What went wrong, in words an operator's engineer acts on ("the disk is
// full", "another program holds it locked"); cannotOpen is the room's words
// for a file it could not open (the trail names its write-ahead log too).
std::string causeInWords(const Failure& f, std::string_view cannotOpen = "the file cannot be opened");

// Says a failure in a room's words: its error number, a description that names
// the file, its source. Called on the thread that met the failure; must not throw.
using ErrorStyle = std::function<PlatformError(const Failure&)>;

// The preset file's words: presetError numbers, "Preset database '<path>': ...", source "PresetEngine".
const ErrorStyle& presetErrorStyle();

struct OpenOptions {
    OpenMode mode = OpenMode::Existing;
    std::chrono::milliseconds busyTimeout{0}; // how long a statement waits for another program's lock
    ErrorStyle errors;                        // how failures are said; empty: the preset file's words
};

// Throws unless path names an existing regular file that starts with the
// SQLite header. A legacy Jet/ACE file and an empty file get their own
// messages. Reads only the header; never writes.
void checkFile(const std::string& path);

// Makes a new preset file with an empty table PRESET_DEFS. Its id column is
// INTEGER PRIMARY KEY AUTOINCREMENT: no rewrite renumbers a row and no new
// row takes the number of a deleted one, so a bookmark never moves to
// another row. Refuses when something exists at path.
void createPresetFile(const std::string& path);

class Connection {
public:
    // The preset file: checkFile, then opened Existing (read-write, never
    // created), in the preset file's words; waits up to busyTimeout for locks
    // of other programs.
    Connection(const std::string& path, std::chrono::milliseconds busyTimeout);
    // Any SQLite file, opened as options say; what the file holds is the caller's to check.
    Connection(const std::string& path, const OpenOptions& options);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const std::string& path() const noexcept { return path_; }
    sqlite3* handle() const;
    bool isOpen() const noexcept { return db_ != nullptr; }

    // One or more commands; a failure is said as Operation::Execute.
    void execute(const char* sql);
    // The same, said with the caller's words for what it did and, unless 0, its error number.
    void execute(const char* sql, std::string_view action, std::int32_t number = 0);
    // The first column of the first row of sql as an integer; 0 when there is
    // no row. For pragmas ("PRAGMA user_version") and counts.
    std::int64_t queryInteger(std::string_view sql);
    // BEGIN IMMEDIATE: takes the write lock now, so a locked file fails here
    // and not halfway through a save.
    void begin();
    void commit();
    // Rolls back when a transaction is open; never throws.
    void rollback() noexcept;
    // We began a transaction and it has not ended yet.
    bool inTransaction() const noexcept { return transaction_; }
    // We began a transaction but SQLite rolled it back by itself (a full
    // disk, an I/O error): further writes must not land on their own.
    bool transactionLost() const noexcept;
    std::int64_t changes() const noexcept;
    bool readOnly() const noexcept;
    // Rolls back an open transaction and closes; statements still alive
    // finalize later without harm.
    void close() noexcept;
    // Whether closing the last connection in WAL mode copies the log into the
    // file (SQLite's default); off for a file found damaged, which the copy
    // would cover up. Never throws.
    void checkpointOnClose(bool on) noexcept;

    // Throws the room's error for result code rc (0: the wrapper's own
    // refusal, whose words are action) of an operation on this file.
    [[noreturn]] void fail(Operation operation, int rc, std::string_view action = {}, std::int32_t number = 0) const;

private:
    void open(const OpenOptions& options);

    std::string path_;
    ErrorStyle errors_;
    sqlite3* db_ = nullptr;
    bool transaction_ = false;
};

// The type of a column's value in the current row.
enum class ColumnType : std::uint8_t { Integer, Float, Text, Blob, Null };

class Statement {
public:
    Statement(Connection& c, std::string_view sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Binds parameter i (from 1): Empty and Null as NULL, Booleans as -1/0.
    void bind(int i, const Variant& v);
    void bind(int i, std::int64_t v);
    void bindText(int i, std::string_view v);
    void bindNull(int i);
    // Next row: true when there is one.
    bool step();
    void reset() noexcept;

    int columnCount() const noexcept;
    std::string columnName(int i) const;
    // Integers that fit 32 bits as Long, larger ones as double.
    Variant column(int i) const;
    ColumnType columnType(int i) const noexcept;
    std::int64_t columnInt64(int i) const noexcept;
    // The column's bytes as text; empty for NULL.
    std::string columnText(int i) const;

private:
    Connection& c_;
    sqlite3_stmt* s_ = nullptr;
};

// Row identity as a bookmark: the rowid in 8 bytes, least significant first.
Bytes bookmarkOf(std::int64_t rowid);
// Throws presetError::NoRow for anything but an 8-byte bookmark.
std::int64_t rowidOf(const Bytes& b);

} // namespace dravon38::sqlite
