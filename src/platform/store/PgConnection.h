#pragma once

#include "platform/PlatformError.h"

#include <dravon38/Variant.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

// The house's one libpq wrapper: a connection to the plant store and the
// results of its statements. Every wait on the server is bounded on our side
// (the connection is made with PQconnectPoll, a statement is sent and its
// answer awaited with poll), so a server that stopped answering costs the
// caller at most the timeout, never a hang. Values travel as parameters;
// no SQL is ever built from a value. Failures throw PlatformError (source
// "PlantStore") naming the server, never the password.
namespace dravon38::pg {

// Error numbers of the plant store (the database range of errorNumber).
namespace storeError {
inline constexpr std::int32_t Unreachable = 3020; // no connection could be made in time (or the server went away)
inline constexpr std::int32_t Refused = 3021;     // the server refused the login (role, password, database)
inline constexpr std::int32_t Timeout = 3022;     // a statement got no answer in time; the connection is dropped
inline constexpr std::int32_t Statement = 3023;   // the server refused a statement (the text says why)
inline constexpr std::int32_t Denied = 3024;      // the role may not do this (SQLSTATE 42501)
inline constexpr std::int32_t Schema = 3025;      // the store has no schema of ours, or one of another version
} // namespace storeError

// Where and how to connect. The password is held here only; it never enters
// a text that is logged or shown.
struct ConnectOptions {
    std::string host = "127.0.0.1"; // a name, an address, or a folder for a unix socket
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;                             // empty: none sent (trust, peer, or a .pgpass of the user)
    std::string sslMode = "prefer";                   // libpq's sslmode
    std::chrono::milliseconds connectTimeout{2000};   // the whole connection, TLS and login included
    std::chrono::milliseconds statementTimeout{2000}; // each statement, sent to answered
    std::string applicationName = "dravon38";

    // "USER@HOST:PORT/DB" for messages: no password, ever.
    std::string describe() const;
};

// One parameter of a statement: its text, or nothing for NULL.
using Param = std::optional<std::string>;
// A value as a parameter: numbers as text in the C locale, texts as they are,
// Empty and Null as NULL. Booleans as "true"/"false"; bytes are refused.
Param param(const Variant& v);

class Result {
public:
    Result() = default;
    explicit Result(pg_result* r) noexcept;
    Result(Result&& o) noexcept;
    Result& operator=(Result&& o) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result();

    int rows() const noexcept;
    int columns() const noexcept;
    std::string columnName(int c) const;
    // Column of a name (as the server spells it); -1 when none.
    int column(std::string_view name) const noexcept;
    bool isNull(int r, int c) const noexcept;
    std::string text(int r, int c) const;
    std::int64_t int64(int r, int c) const; // throws on a NULL or a non-number
    // The value as the house's variant: NULL as Null, integers as 32-bit
    // integers (wider ones as doubles), floating and numeric columns as
    // doubles, booleans as Booleans, bytea as bytes, anything else as text.
    Variant value(int r, int c) const;
    // Rows the statement touched (UPDATE, INSERT, DELETE).
    long affected() const noexcept;

private:
    pg_result* r_ = nullptr;
};

class Connection {
public:
    // Connects within options.connectTimeout; throws Unreachable or Refused.
    explicit Connection(ConnectOptions options);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const ConnectOptions& options() const noexcept { return options_; }
    // False once the connection broke or a statement timed out; such a
    // connection refuses every further statement.
    bool usable() const noexcept;

    // Runs one statement with its parameters ($1, $2, ...) within the
    // statement timeout and returns its rows. A refusal of the server throws
    // Statement (Denied for a missing privilege) with the server's words.
    Result exec(std::string_view sql, const std::vector<Param>& params = {});
    // Runs statements without parameters (the schema's DDL).
    void execute(std::string_view sql);
    void begin() { execute("BEGIN"); }
    void commit() { execute("COMMIT"); }
    // Rolls back; a broken connection has nothing to roll back and says nothing.
    void rollback() noexcept;

    // The socket, to wait on for notifications; -1 when broken.
    int socket() const noexcept;
    // Subscribes to a channel (a plain identifier of ours, never a value).
    void listen(std::string_view channel);
    // Reads what arrived and hands each notification (channel, payload) to
    // seen, without waiting. Throws Unreachable when the connection broke.
    void takeNotifications(const std::function<void(const std::string&, const std::string&)>& seen);
    // Waits up to within for data on the socket; true when some came.
    bool waitReadable(std::chrono::milliseconds within);

private:
    Result run(std::string_view sql, const std::vector<Param>* params);
    [[noreturn]] void fail(std::int32_t number, const std::string& what);
    ConnectOptions options_;
    pg_conn* c_ = nullptr;
    bool broken_ = false;
};

} // namespace dravon38::pg
