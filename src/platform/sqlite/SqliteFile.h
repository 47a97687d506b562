#pragma once

#include <dravon38/Variant.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A connection to one preset file and its prepared statements, for the
// engine and the commissioning tool. Failures throw PlatformError with a
// one-line description that names the file; SQLite's own text is kept only
// where no clearer one exists.
namespace dravon38::sqlite {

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
    // Opens the existing file after checkFile, read-write, never creating
    // it; waits up to busyTimeout for locks of other programs.
    Connection(const std::string& path, std::chrono::milliseconds busyTimeout);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const std::string& path() const noexcept { return path_; }
    sqlite3* handle() const;
    bool isOpen() const noexcept { return db_ != nullptr; }

    void execute(const char* sql);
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

    // Throws the PlatformError for result code rc of an action on this file.
    [[noreturn]] void fail(int rc, std::string_view action) const;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    bool transaction_ = false;
};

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
    // Next row: true when there is one.
    bool step();
    void reset() noexcept;

    int columnCount() const noexcept;
    std::string columnName(int i) const;
    // Integers that fit 32 bits as Long, larger ones as double.
    Variant column(int i) const;
    std::int64_t columnInt64(int i) const noexcept;

private:
    Connection& c_;
    sqlite3_stmt* s_ = nullptr;
};

// Row identity as a bookmark: the rowid in 8 bytes, least significant first.
Bytes bookmarkOf(std::int64_t rowid);
// Throws presetError::NoRow for anything but an 8-byte bookmark.
std::int64_t rowidOf(const Bytes& b);

} // namespace dravon38::sqlite
