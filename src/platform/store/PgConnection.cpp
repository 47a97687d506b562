/*
 * Wraps libpq so that connecting and running statements wait on the socket with poll against a
 * deadline, and failures come out as PlatformError. The constructor drives the login step by step
 * and then makes the connection non-blocking; after that exec and execute both go through run,
 * which sends, flushes and collects results until libpq has no more. A lost or timed-out
 * connection is marked broken and refuses later statements, while a statement the server merely
 * refused leaves it usable. Result owns libpq's answer and turns its text into strings, numbers or
 * Variants.
 */
#include "platform/store/PgConnection.h"

#include <libpq-fe.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <poll.h>

namespace dravon38::pg {

namespace {

constexpr const char* Source = "PlantStore";

// Type oids of the columns we read (pg_type.h, stable across versions).
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700, Float8Oid = 701,
              NumericOid = 1700;

using Clock = std::chrono::steady_clock;

// A passed deadline gives 0, so poll only looks and returns. A negative number would make it wait
// without end.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

// Waits for the socket within the deadline; false when the time ran out.
bool waitSocket(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        // The time left is worked out again on each turn, so signals that interrupt poll cannot
        // stretch the wait beyond the deadline.
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// libpq's own words, one line, without its trailing line end.
std::string oneLine(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    // Line ends inside the text become blanks: "a\nb\n" comes out as "a b".
    for (char& ch : s)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return s;
}

// A login the server refused, told apart from a server that cannot be reached:
// the first needs a changed setting, the second only patience.
bool isRefusal(const std::string& message)
{
    // The words are searched because a failed connection offers a message but no SQLSTATE field. A
    // text that matches none of them counts as unreachable.
    for (const char* m : {"password authentication failed", "no pg_hba.conf entry", "does not exist",
                          "authentication failed", "password is required", "permission denied"})
        if (message.find(m) != std::string::npos)
            return true;
    return false;
}

// Without a processor of our own libpq prints the server's notices to stderr.
void noNotices(void*, const char*) {}

} // namespace

std::string ConnectOptions::describe() const
{
    return user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

Param param(const Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return std::nullopt;
    if (const auto* b = v.get<bool>())
        return std::string(*b ? "true" : "false");
    if (const auto* i = v.get<std::int16_t>())
        return std::to_string(*i);
    if (const auto* i = v.get<std::int32_t>())
        return std::to_string(*i);
    if (const auto* d = v.get<double>()) {
        // Spelled as PostgreSQL writes them and as Result::value reads them back; to_chars would
        // give "nan" and "inf".
        if (std::isnan(*d))
            return std::string("NaN");
        if (std::isinf(*d))
            return std::string(*d > 0 ? "Infinity" : "-Infinity");
        char buffer[64];
        // to_chars writes the shortest text that reads back as the same double, whatever the
        // locale: 0.1 goes as "0.1". Such a text has at most 24 characters, so the buffer cannot
        // run out.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, r.ptr);
    }
    if (const auto* t = v.get<std::string>())
        return *t;
    throw PlatformError(errorNumber::TypeMismatch, "A value of this kind cannot be sent to the plant store", Source);
}

Result::Result(pg_result* r) noexcept : r_(r) {}
Result::Result(Result&& o) noexcept : r_(o.r_)
{
    // The source gives up its pointer, or both destructors would clear the same result.
    o.r_ = nullptr;
}
Result& Result::operator=(Result&& o) noexcept
{
    if (this != &o) {
        // The result held so far is freed before the new one is taken over. The test against this
        // keeps a self-assignment from freeing what it is about to keep.
        if (r_)
            PQclear(r_);
        r_ = o.r_;
        o.r_ = nullptr;
    }
    return *this;
}
Result::~Result()
{
    if (r_)
        PQclear(r_);
}

int Result::rows() const noexcept
{
    return r_ ? PQntuples(r_) : 0;
}
int Result::columns() const noexcept
{
    return r_ ? PQnfields(r_) : 0;
}
std::string Result::columnName(int c) const
{
    const char* n = r_ ? PQfname(r_, c) : nullptr;
    return n ? n : "";
}
int Result::column(std::string_view name) const noexcept
{
    // Without a result columns() is 0, so PQfname is not reached with a null pointer. The
    // comparison is exact in case, and of two columns with the same name the first wins.
    for (int c = 0; c < columns(); ++c)
        if (name == PQfname(r_, c))
            return c;
    return -1;
}
bool Result::isNull(int r, int c) const noexcept
{
    // A missing result reads as NULL, so text gives an empty string and int64 throws.
    return !r_ || PQgetisnull(r_, r, c) != 0;
}
std::string Result::text(int r, int c) const
{
    if (isNull(r, c))
        return {};
    return std::string(PQgetvalue(r_, r, c), static_cast<std::size_t>(PQgetlength(r_, r, c)));
}
std::int64_t Result::int64(int r, int c) const
{
    const std::string t = text(r, c);
    std::int64_t v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be one number that fits: "12" passes, while "12.5" stops at the point
    // and 99999999999999999999 overflows, and both throw.
    if (isNull(r, c) || res.ec != std::errc{} || res.ptr != t.data() + t.size())
        throw PlatformError(errorNumber::TypeMismatch,
                            "The plant store answered no whole number in column '" + columnName(c) + "'", Source);
    return v;
}

Variant Result::value(int r, int c) const
{
    if (isNull(r, c))
        return Variant(Null{});
    const std::string t = text(r, c);
    switch (PQftype(r_, c)) {
    case BoolOid:
        // Results come in text format, where the server writes a boolean as "t" or "f".
        return Variant(t == "t");
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: {
        const std::int64_t v = int64(r, c);
        // 2147483647 stays a 32-bit integer, 2147483648 becomes a double. A caller that needs
        // large numbers exactly reads them with int64.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<std::int32_t>(v));
        return Variant(static_cast<double>(v));
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        if (t == "NaN")
            return Variant(std::numeric_limits<double>::quiet_NaN());
        if (t == "Infinity" || t == "-Infinity")
            return Variant(t[0] == '-' ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity());
        double d = 0;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), d);
        // A numeric column can hold numbers outside the range of a double; those are kept as their
        // text.
        if (res.ec != std::errc{})
            return Variant(t);
        return Variant(d);
    }
    case ByteaOid: {
        std::size_t n = 0;
        // libpq allocates the decoded bytes, so they are copied and then released with PQfreemem.
        // Should it return null, the value is an empty run of bytes.
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, r, c)), &n);
        Bytes b(raw, raw + (raw ? n : 0));
        PQfreemem(raw);
        return Variant(std::move(b));
    }
    default:
        return Variant(t);
    }
}

long Result::affected() const noexcept
{
    // PQcmdTuples answers an empty string for commands without a row count, such as BEGIN; that
    // reads as 0.
    const char* n = r_ ? PQcmdTuples(r_) : nullptr;
    return n && *n ? std::strtol(n, nullptr, 10) : 0;
}

Connection::Connection(ConnectOptions options) : options_(std::move(options))
{
    // port and timeout are named strings because the value list holds only pointers into them,
    // which must stay valid until PQconnectStartParams has been called.
    const std::string port = std::to_string(options_.port);
    // libpq's own connect_timeout counts whole seconds; our deadline below is the real one.
    const auto seconds = std::max<long long>(2, (options_.connectTimeout.count() + 999) / 1000);
    // Rounded up and at least 2: 500 ms and 2000 ms both give 2, 2001 ms gives 3.
    const std::string timeout = std::to_string(seconds);
    // Keys and values are paired by position, so an entry added to one list needs its partner at
    // the same place in the other.
    std::vector<const char*> keys = {
        "host", "port", "dbname", "user", "sslmode", "connect_timeout", "application_name", "client_encoding"};
    std::vector<const char*> values = {
        options_.host.c_str(),    port.c_str(),    options_.database.c_str(),        options_.user.c_str(),
        options_.sslMode.c_str(), timeout.c_str(), options_.applicationName.c_str(), "UTF8"};
    if (!options_.password.empty()) {
        keys.push_back("password");
        values.push_back(options_.password.c_str());
    }
    // libpq reads the lists up to a null key, so nothing may be added after this.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    const auto deadline = Clock::now() + options_.connectTimeout;
    // The last argument 0 makes libpq take the database as a plain name; otherwise it could be
    // read as a whole connection string.
    c_ = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!c_)
        throw PlatformError(storeError::Unreachable,
                            "Plant store " + options_.describe() + ": no memory for a connection", Source);
    PQsetNoticeProcessor(c_, noNotices, nullptr);
    // libpq asks for this start: wait until the socket is writable before the first PQconnectPoll.
    // A start that failed at once shows in PQstatus and skips the loop.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(c_) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        // The socket is asked for anew on each turn, since libpq may open another one while it
        // tries further addresses or login methods.
        if (!waitSocket(PQsocket(c_), events, deadline)) {
            // The destructor does not run when a constructor throws, so each failing path here
            // closes the connection itself.
            PQfinish(c_);
            c_ = nullptr;
            throw PlatformError(storeError::Unreachable,
                                "Plant store " + options_.describe() + ": no answer within " +
                                    std::to_string(options_.connectTimeout.count()) + " ms",
                                Source);
        }
        state = PQconnectPoll(c_);
    }
    if (PQstatus(c_) != CONNECTION_OK) {
        // The text is copied first because PQfinish frees the memory it lies in.
        const std::string why = oneLine(PQerrorMessage(c_));
        PQfinish(c_);
        c_ = nullptr;
        throw PlatformError(isRefusal(why) ? storeError::Refused : storeError::Unreachable,
                            "Plant store " + options_.describe() + ": " + why, Source);
    }
    if (PQsetnonblocking(c_, 1) != 0) {
        PQfinish(c_);
        c_ = nullptr;
        throw PlatformError(storeError::Unreachable,
                            "Plant store " + options_.describe() + ": the connection cannot be made non-blocking",
                            Source);
    }
}

Connection::~Connection()
{
    if (c_)
        PQfinish(c_);
}

bool Connection::usable() const noexcept
{
    // After a time-out libpq may still report the connection as OK although an old answer is
    // outstanding; broken_ keeps it from being used again.
    return c_ && !broken_ && PQstatus(c_) == CONNECTION_OK;
}

void Connection::fail(std::int32_t number, const std::string& what)
{
    throw PlatformError(number, "Plant store " + options_.describe() + ": " + what, Source);
}

// With params the statement goes by PQsendQueryParams, which takes one statement; a null params
// picks PQsendQuery, which may carry several. Either way the results are then drained completely.
Result Connection::run(std::string_view sql, const std::vector<Param>* params)
{
    if (!usable())
        fail(storeError::Unreachable, "the connection is lost");
    const std::string text(sql);
    int sent = 0;
    if (params) {
        std::vector<const char*> values;
        values.reserve(params->size());
        // A null pointer is how libpq takes an SQL NULL, so an empty text and no value stay
        // different.
        for (const Param& p : *params)
            values.push_back(p ? p->c_str() : nullptr);
        // No types are given, so the server infers them from the statement, which is why some
        // queries cast their parameters. The final 0 asks for text results, which Result relies
        // on.
        sent = PQsendQueryParams(c_, text.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0);
    } else {
        sent = PQsendQuery(c_, text.c_str());
    }
    if (!sent) {
        broken_ = true;
        fail(storeError::Unreachable, oneLine(PQerrorMessage(c_)));
    }
    // One deadline covers sending and answering together: with 2000 ms, a flush of 500 ms leaves
    // 1500 ms for the results.
    const auto deadline = Clock::now() + options_.statementTimeout;
    auto timedOut = [&] {
        // A server that stopped answering keeps this connection busy for
        // ever: it is dropped, and the next use makes a new one.
        broken_ = true;
        fail(storeError::Timeout, "no answer within " + std::to_string(options_.statementTimeout.count()) +
                                      " ms; the connection is dropped");
    };
    for (;;) {
        // PQflush gives 0 when all is sent, 1 when some is left and -1 on failure.
        const int f = PQflush(c_);
        if (f == 0)
            break;
        if (f < 0) {
            broken_ = true;
            fail(storeError::Unreachable, oneLine(PQerrorMessage(c_)));
        }
        // Waiting for input as well matters with large statements: a server that is itself blocked
        // on sending would read no more until we take in what it sent.
        if (!waitSocket(PQsocket(c_), POLLOUT | POLLIN, deadline))
            timedOut();
        if (!PQconsumeInput(c_)) {
            broken_ = true;
            fail(storeError::Unreachable, oneLine(PQerrorMessage(c_)));
        }
    }
    Result last;
    std::string refusal;
    std::int32_t refusalNumber = storeError::Statement;
    // PQgetResult must be called until it gives null, even after an error, or libpq would refuse
    // the next statement. Of several statements the last good result is returned.
    for (;;) {
        while (PQisBusy(c_)) {
            if (!waitSocket(PQsocket(c_), POLLIN, deadline))
                timedOut();
            if (!PQconsumeInput(c_)) {
                broken_ = true;
                fail(storeError::Unreachable, oneLine(PQerrorMessage(c_)));
            }
        }
        pg_result* r = PQgetResult(c_);
        if (!r)
            break;
        Result res(r);
        const ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE || s == PGRES_NONFATAL_ERROR) {
            // Only the first refusal is kept, since later ones tend to follow from it.
            if (refusal.empty()) {
                refusal = oneLine(PQresultErrorMessage(r));
                const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                // The SQLSTATE decides the number: 42501 is a missing privilege, class 08 (such as
                // 08006) a connection failure, and anything else stays Statement.
                if (state && std::string_view(state) == "42501")
                    refusalNumber = storeError::Denied;
                else if (state && std::string_view(state).starts_with("08"))
                    refusalNumber = storeError::Unreachable;
            }
            continue;
        }
        last = std::move(res);
    }
    // Tested before the refusal, because a server that shuts down may send an error and then
    // close. That counts as Unreachable, with the server's words if there are any.
    if (PQstatus(c_) != CONNECTION_OK) {
        broken_ = true;
        fail(storeError::Unreachable, refusal.empty() ? oneLine(PQerrorMessage(c_)) : refusal);
    }
    if (!refusal.empty())
        fail(refusalNumber, refusal);
    return last;
}

Result Connection::exec(std::string_view sql, const std::vector<Param>& params)
{
    return run(sql, &params);
}

void Connection::execute(std::string_view sql)
{
    run(sql, nullptr);
}

void Connection::rollback() noexcept
{
    // This is called from catch blocks, where a second exception must not replace the first; so a
    // broken connection is skipped and a failure here is swallowed.
    try {
        if (usable())
            execute("ROLLBACK");
    } catch (const PlatformError&) {
        // A connection that cannot roll back has lost the transaction anyway.
    }
}

int Connection::socket() const noexcept
{
    return usable() ? PQsocket(c_) : -1;
}

void Connection::listen(std::string_view channel)
{
    // LISTEN takes no parameters, so the name becomes part of the statement. Unquoted, it is
    // folded to lower case by the server.
    execute("LISTEN " + std::string(channel));
}

void Connection::takeNotifications(const std::function<void(const std::string&, const std::string&)>& seen)
{
    // PQconsumeInput takes in what has arrived without waiting; PQnotifies by itself reads nothing
    // from the socket.
    if (!usable() || !PQconsumeInput(c_)) {
        broken_ = true;
        fail(storeError::Unreachable, "the connection is lost");
    }
    while (PGnotify* n = PQnotifies(c_)) {
        const std::string channel = n->relname ? n->relname : "";
        const std::string payload = n->extra ? n->extra : "";
        // Both texts are copied and the notification freed before seen is called, so an exception
        // from seen leaks nothing.
        PQfreemem(n);
        seen(channel, payload);
    }
}

bool Connection::waitReadable(std::chrono::milliseconds within)
{
    // poll ignores a negative descriptor and would simply sit out the whole time, so a broken
    // connection returns at once.
    const int fd = socket();
    if (fd < 0)
        return false;
    // Only new data on the socket ends the wait. Notifications that came in along with a
    // statement's answer are already inside libpq, so takeNotifications should be called before
    // waiting.
    return waitSocket(fd, POLLIN, Clock::now() + within);
}

} // namespace dravon38::pg
