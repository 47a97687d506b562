/*
 * Keeps the accounts as rows of a PostgreSQL table, found by a key made from the name. Calls take
 * their connection from connection(), which opens it at first use and, after a failure, refuses
 * new attempts for a while. Most statements run through exec(), which turns a database error into
 * a PlatformError with the caller's code; countWrongPin drives the connection itself because it
 * needs a transaction. Small helpers translate between rows or parameters and the account types,
 * and rely on the column order of the SQL.
 */
#include "platform/store/PgAccountStore.h"

#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"

#include <algorithm>

namespace dravon38::store {

using namespace accounts;

namespace {

constexpr const char* Source = "Accounts";
// Only what an account shows, never its verifier.
constexpr const char* AccountColumns = "name, display_name, level, coalesce(badge, ''), enabled, must_change_pin";

// Fractions of a millisecond are dropped, so a stored time can come back slightly earlier. A
// default TimePoint becomes 0, and timeOf(0) gives the default again.
std::int64_t millis(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

TimePoint timeOf(std::int64_t ms)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// The indexes follow the order of AccountColumns; change both together.
Account accountOf(const pg::Result& r, int i)
{
    Account a;
    a.name = r.text(i, 0);
    a.displayName = r.text(i, 1);
    // Clamped before the narrowing cast: a stored 40000 would otherwise wrap to -25536 as an
    // int16. A negative level becomes 0.
    a.level = static_cast<std::int16_t>(std::clamp<std::int64_t>(r.int64(i, 2), 0, LevelHighest));
    a.badge = r.text(i, 3);
    // PostgreSQL writes a boolean as t or f in text form. Anything but t counts as false, so an
    // unexpected value leaves the account disabled.
    a.enabled = r.text(i, 4) == "t";
    a.mustChangePin = r.text(i, 5) == "t";
    return a;
}

// No badge is sent as a parameter without a value, and coalesce turns it back into an empty text
// on reading. A unique column accepts many NULLs, but would refuse a second empty text.
pg::Param badgeParam(const std::string& badge)
{
    return badge.empty() ? pg::Param{} : pg::Param{badge};
}

// bytea as the server reads it in text form: "\x" and hex digits.
std::string hexBytes(const std::vector<std::uint8_t>& b)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string s = "\\x";
    // The high half of the byte goes first: 175 gives 175 >> 4 = 10, an a, and 175 & 15 = 15, an
    // f, so the bytes 1 and 175 become \x01af.
    for (std::uint8_t x : b) {
        s.push_back(Digits[x >> 4]);
        s.push_back(Digits[x & 15]);
    }
    return s;
}

// The seven values stand in the order in which the SQL numbers them: $8 to $14 in add, $2 to $8 in
// setPin.
std::vector<pg::Param> verifierParams(const PinVerifier& v)
{
    return {v.algorithm,
            std::to_string(v.version),
            std::to_string(v.parameters.timeCost),
            std::to_string(v.parameters.memoryKiB),
            std::to_string(v.parameters.lanes),
            hexBytes(v.salt),
            hexBytes(v.hash)};
}

// Expects failures, first_failure_ms, locks and locked_until_ms in this order, as both lockout()
// and countWrongPin() select them. The counts are clamped to 0..1000 before they are narrowed to
// int.
LockoutState lockoutOf(const pg::Result& r, int i)
{
    LockoutState l;
    l.failures = static_cast<int>(std::clamp<std::int64_t>(r.int64(i, 0), 0, 1000));
    l.firstFailure = timeOf(r.int64(i, 1));
    l.locks = static_cast<int>(std::clamp<std::int64_t>(r.int64(i, 2), 0, 1000));
    l.lockedUntil = timeOf(r.int64(i, 3));
    return l;
}

} // namespace

PgAccountStore::PgAccountStore(pg::ConnectOptions options) : options_(std::move(options)) {}
PgAccountStore::~PgAccountStore() = default;

pg::Connection& PgAccountStore::connection()
{
    if (!c_ || !c_->usable()) {
        // A connection lost since the last call starts the pause here, so this call fails with the
        // remembered reason and a later one reconnects.
        if (c_)
            lastFailure_ = std::chrono::steady_clock::now();
        c_.reset();
        const auto now = std::chrono::steady_clock::now();
        // During the pause a call fails at once and does not wait for another connect attempt to
        // time out. The steady clock keeps the pause right when the wall clock is changed.
        if (lastFailure_ && now - *lastFailure_ < RetryAfter)
            throw PlatformError(accountError::CannotOpen, "Accounts on " + lastReason_, Source);
        try {
            c_ = std::make_unique<pg::Connection>(options_);
            lastFailure_.reset();
        } catch (const PlatformError& e) {
            lastFailure_ = now;
            lastReason_ = e.description();
            throw PlatformError(accountError::CannotOpen, "Accounts on " + e.description(), Source);
        }
    }
    return *c_;
}

pg::Result PgAccountStore::exec(std::string_view sql, const std::vector<pg::Param>& params, std::int32_t failure)
{
    // Taken outside the try, so that a failure to connect keeps its CannotOpen code and is not
    // wrapped a second time.
    pg::Connection& c = connection();
    try {
        return c.exec(sql, params);
    } catch (const PlatformError& e) {
        // A statement can fail on a connection that still works, for instance when the table
        // refuses a value. That starts no pause.
        if (!c.usable()) {
            lastFailure_ = std::chrono::steady_clock::now();
            lastReason_ = e.description();
        }
        throw PlatformError(failure, "Accounts on " + e.description(), Source);
    }
}

std::vector<Account> PgAccountStore::accounts()
{
    const pg::Result r = exec(std::string("SELECT ") + AccountColumns + " FROM accounts ORDER BY name_key", {},
                              accountError::ReadFailed);
    std::vector<Account> all;
    for (int i = 0; i < r.rows(); ++i)
        all.push_back(accountOf(r, i));
    return all;
}

std::optional<Account> PgAccountStore::one(const char* column, std::string_view value)
{
    // column is one of our two constants, never a value.
    const pg::Result r = exec(std::string("SELECT ") + AccountColumns + " FROM accounts WHERE " + column + " = $1",
                              {std::string(value)}, accountError::ReadFailed);
    if (r.rows() == 0)
        return std::nullopt;
    return accountOf(r, 0);
}

// Names are compared by their key, here and in the other methods, so two spellings with the same
// key mean one account.
std::optional<Account> PgAccountStore::account(std::string_view name)
{
    return one("name_key", nameKey(name));
}

std::optional<Account> PgAccountStore::accountWithBadge(std::string_view badge)
{
    // An empty badge means that the account has none, so it matches nobody. update() relies on
    // this: accounts without a badge do not clash with each other.
    if (badge.empty())
        return std::nullopt;
    return one("badge", badge);
}

std::optional<PinVerifier> PgAccountStore::verifier(std::string_view name)
{
    const pg::Result r = exec("SELECT pin_algorithm, pin_version, pin_time_cost, pin_memory_kib, pin_lanes, pin_salt,"
                              " pin_hash FROM accounts WHERE name_key = $1",
                              {nameKey(name)}, accountError::ReadFailed);
    if (r.rows() == 0)
        return std::nullopt;
    PinVerifier v;
    v.algorithm = r.text(0, 0);
    v.version = static_cast<std::uint32_t>(r.int64(0, 1));
    v.parameters.timeCost = static_cast<std::uint32_t>(r.int64(0, 2));
    v.parameters.memoryKiB = static_cast<std::uint32_t>(r.int64(0, 3));
    v.parameters.lanes = static_cast<std::uint32_t>(r.int64(0, 4));
    // The salt and hash are bytea, so they are taken as typed values and not as text. One that
    // does not arrive as Bytes leaves its vector empty.
    const Variant salt = r.value(0, 5);
    const Variant hash = r.value(0, 6);
    if (const auto* b = salt.get<Bytes>())
        v.salt.assign(b->begin(), b->end());
    if (const auto* b = hash.get<Bytes>())
        v.hash.assign(b->begin(), b->end());
    return v;
}

LockoutState PgAccountStore::lockout(std::string_view name)
{
    const pg::Result r = exec("SELECT failures, first_failure_ms, locks, locked_until_ms FROM accounts"
                              " WHERE name_key = $1",
                              {nameKey(name)}, accountError::ReadFailed);
    // An unknown name looks like an account without failures; callers cannot tell the two apart
    // here.
    if (r.rows() == 0)
        return {};
    return lockoutOf(r, 0);
}

StoreResult PgAccountStore::add(const Account& a, const PinVerifier& pin)
{
    // The two lookups exist to tell which of name and badge is taken. They hold no lock, so the
    // insert below has the last word.
    if (account(a.name))
        return StoreResult::NameTaken;
    if (!a.badge.empty() && accountWithBadge(a.badge))
        return StoreResult::BadgeTaken;
    std::vector<pg::Param> p = {nameKey(a.name),
                                a.name,
                                a.displayName,
                                std::to_string(a.level),
                                badgeParam(a.badge),
                                std::string(a.enabled ? "true" : "false"),
                                std::string(a.mustChangePin ? "true" : "false")};
    for (auto& v : verifierParams(pin))
        p.push_back(std::move(v));
    // A name or badge taken by another tool at the same moment is refused by the table.
    const pg::Result r =
        exec("INSERT INTO accounts (name_key, name, display_name, level, badge, enabled, must_change_pin,"
             " pin_algorithm, pin_version, pin_time_cost, pin_memory_kib, pin_lanes, pin_salt, pin_hash)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13::bytea, $14::bytea)"
             " ON CONFLICT DO NOTHING RETURNING 1",
             p, accountError::WriteFailed);
    // RETURNING gives one row when the insert took place and none when a conflict stopped it. The
    // conflict is not told apart, so a badge taken since the lookup is also reported as NameTaken.
    return r.rows() == 1 ? StoreResult::Done : StoreResult::NameTaken;
}

// Writes neither the PIN, the lockout nor the name: a name given in another spelling with the same
// key finds the row, and the stored spelling stays.
StoreResult PgAccountStore::update(const Account& a)
{
    if (!account(a.name))
        return StoreResult::NoSuchAccount;
    // The account's own badge is found here too when it is unchanged, so only a holder with
    // another key is a clash.
    if (const auto other = accountWithBadge(a.badge); other && nameKey(other->name) != nameKey(a.name))
        return StoreResult::BadgeTaken;
    const pg::Result r =
        exec("UPDATE accounts SET display_name = $2, level = $3, badge = $4, enabled = $5,"
             " must_change_pin = $6 WHERE name_key = $1",
             {nameKey(a.name), a.displayName, std::to_string(a.level), badgeParam(a.badge),
              std::string(a.enabled ? "true" : "false"), std::string(a.mustChangePin ? "true" : "false")},
             accountError::WriteFailed);
    // No row is affected if the account was removed after the lookup above.
    return r.affected() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
}

StoreResult PgAccountStore::setPin(std::string_view name, const PinVerifier& pin, bool mustChangePin)
{
    std::vector<pg::Param> p = {nameKey(name)};
    for (auto& v : verifierParams(pin))
        p.push_back(std::move(v));
    // Must follow the verifier's seven values, as the SQL expects it at $9.
    p.push_back(std::string(mustChangePin ? "true" : "false"));
    const pg::Result r = exec("UPDATE accounts SET pin_algorithm = $2, pin_version = $3, pin_time_cost = $4,"
                              " pin_memory_kib = $5, pin_lanes = $6, pin_salt = $7::bytea, pin_hash = $8::bytea,"
                              " must_change_pin = $9 WHERE name_key = $1",
                              p, accountError::WriteFailed);
    return r.affected() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
}

// Replaces the stored state without reading it first. A count that depends on the old state
// belongs in countWrongPin, which locks the row.
StoreResult PgAccountStore::setLockout(std::string_view name, const LockoutState& l)
{
    const pg::Result r = exec("UPDATE accounts SET failures = $2, first_failure_ms = $3, locks = $4,"
                              " locked_until_ms = $5 WHERE name_key = $1",
                              {nameKey(name), std::to_string(l.failures), std::to_string(millis(l.firstFailure)),
                               std::to_string(l.locks), std::to_string(millis(l.lockedUntil))},
                              accountError::WriteFailed);
    return r.affected() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
}

StoreResult PgAccountStore::remove(std::string_view name)
{
    const pg::Result r = exec("DELETE FROM accounts WHERE name_key = $1", {nameKey(name)}, accountError::WriteFailed);
    return r.affected() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
}

LockoutState PgAccountStore::countWrongPin(std::string_view name, TimePoint now, const LockoutRules& rules)
{
    // One reference serves the whole transaction, which belongs to this connection; asking again
    // midway could give a new one. A failure to connect leaves here unwrapped, before there is
    // anything to roll back.
    pg::Connection& c = connection();
    // The row stays locked from the read to the write: a try on another panel waits for this count.
    try {
        c.begin();
        // Without FOR UPDATE two panels could both read failures = 2, and the later write would
        // replace the earlier one, losing a wrong try.
        const pg::Result r = c.exec("SELECT failures, first_failure_ms, locks, locked_until_ms FROM accounts"
                                    " WHERE name_key = $1 FOR UPDATE",
                                    {nameKey(name)});
        // There is no row to count in, so the answer is worked out from an empty state and nothing
        // is stored. A further try with the same unknown name starts from empty again.
        if (r.rows() == 0) {
            c.rollback();
            return afterWrongPin({}, now, rules);
        }
        const LockoutState after = afterWrongPin(lockoutOf(r, 0), now, rules);
        c.exec("UPDATE accounts SET failures = $2, first_failure_ms = $3, locks = $4, locked_until_ms = $5"
               " WHERE name_key = $1",
               {nameKey(name), std::to_string(after.failures), std::to_string(millis(after.firstFailure)),
                std::to_string(after.locks), std::to_string(millis(after.lockedUntil))});
        c.commit();
        return after;
    } catch (const PlatformError& e) {
        // After an error PostgreSQL refuses further statements until the transaction ends, so the
        // connection could not serve the next call without this. It also gives up the row lock.
        c.rollback();
        // The code is WriteFailed even when the read failed, since the count as a whole was not
        // stored.
        throw PlatformError(accountError::WriteFailed, "Accounts on " + e.description(), Source);
    }
}

} // namespace dravon38::store
