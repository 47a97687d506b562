/*
 * Keeps operator accounts in one SQLite table and turns every outcome into a StoreResult, a value
 * or a PlatformError. The constructor first runs the file checks of openOptions, which may create
 * the file, then opens the connection, and accepts the file by its application id, table count and
 * format version. Lookups find a row by nameKey of the name or by badge, and rebuild the account,
 * the PIN verifier or the lockout state from separate column lists. Changes run inside change(),
 * which commits on StoreResult::Done alone, so checks made in the work see the same state the
 * write acts on.
 */
#include "platform/accounts/SqliteAccountStore.h"

#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace dravon38::accounts {

namespace {

using sqlite::Cause;
using sqlite::ColumnType;
using sqlite::Operation;
using sqlite::Statement;

constexpr const char* Source = "Accounts";
// "D38U" in the file header: the file holds operator accounts of ours.
constexpr std::int64_t ApplicationId = 0x44333855;
// Raise this together with the user_version in the schema text; no assertion ties these two, as
// one does for the application id.
constexpr std::int64_t FormatVersion = 1;

[[noreturn]] void raise(std::int32_t number, const std::string& path, std::string_view text)
{
    throw PlatformError(number, "Account file '" + path + "' " + std::string(text), Source);
}

// Gives the cause alone; accountFailure puts the step that failed and the file's path in front of
// it.
std::string why(const sqlite::Failure& f)
{
    return sqlite::causeInWords(f);
}

// The account file's words for a failure of the wrapper.
PlatformError accountFailure(const sqlite::Failure& f)
{
    // Reading is the fallback: queries, bindings and steps fall into the default branch below and
    // keep this number unless the failure carries its own.
    std::int32_t number = accountError::ReadFailed;
    std::string text;
    switch (f.operation) {
    case Operation::Open:
    case Operation::NotImmutable:
        number = accountError::CannotOpen;
        text = "cannot be opened: " + why(f);
        break;
    case Operation::Begin:
    case Operation::Commit:
    case Operation::ReadOnly:
    case Operation::RolledBack:
        number = accountError::WriteFailed;
        text = "could not be changed: " + why(f);
        break;
    default:
        text = (f.action.empty() ? std::string("a query") : std::string(f.action)) + " failed: " + why(f);
        break;
    }
    // A number carried by the failure wins over the one chosen above. So the schema statement,
    // executed with WriteFailed, is not reported as ReadFailed by the default branch.
    return PlatformError(f.number != 0 ? f.number : number, "Account file '" + std::string(f.path) + "' " + text,
                         Source);
}

// A missing file is made readable and writable by its owner alone before
// SQLite opens it; SQLite gives its journals the same mode.
void createPrivately(const std::string& path)
{
    std::error_code ec;
    // Made absolute first, as a bare file name has an empty parent path and the folder check would
    // have nothing to look at.
    const auto folder = std::filesystem::absolute(path, ec).parent_path();
    // The component's folder is normally there; a missing one is made, one level only.
    if (!ec && !std::filesystem::exists(folder, ec) && std::filesystem::is_directory(folder.parent_path(), ec))
        std::filesystem::create_directory(folder, ec);
    // O_EXCL lets this call only create: a file or link already at the path gives EEXIST and is
    // neither opened nor given a new mode. EEXIST is no failure here, since another process may
    // have made the file after the caller's check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask may have taken bits away, never added any; the mode is set all the same.
        ::fchmod(fd, 0600);
        ::close(fd);
    } else if (errno != EEXIST) {
        raise(accountError::CannotOpen, path, std::string("cannot be made: ") + std::strerror(errno));
    }
}

// Runs in the constructor's initializer list, before the connection exists, so a refused path
// never reaches SQLite. On return a file was found or made at the path, possibly still empty.
sqlite::OpenOptions openOptions(const std::string& path, SqliteAccountStore::Mode mode,
                                std::chrono::milliseconds busyTimeout)
{
    if (path.empty())
        throw PlatformError(accountError::CannotOpen, "The account file has no file name", Source);
    std::error_code ec;
    // symlink_status looks at the link itself, so a symbolic link is refused as no file even when
    // it leads to a regular one, and a dangling link does not count as missing.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        raise(accountError::CannotOpen, path, "is not a file");
    if (!std::filesystem::exists(status)) {
        if (mode == SqliteAccountStore::Mode::Existing)
            raise(accountError::CannotOpen, path, "not found");
        createPrivately(path);
    }
    sqlite::OpenOptions o;
    // Existing in both modes: a missing file was made above with its private mode, and SQLite must
    // not make one with a mode of its own.
    o.mode = sqlite::OpenMode::Existing;
    o.busyTimeout = busyTimeout;
    o.errors = accountFailure;
    return o;
}

constexpr const char* Schema = "CREATE TABLE IF NOT EXISTS accounts ("
                               " name_key TEXT NOT NULL PRIMARY KEY,"
                               " name TEXT NOT NULL,"
                               " display_name TEXT NOT NULL,"
                               " level INTEGER NOT NULL CHECK (level BETWEEN 0 AND 9),"
                               " badge TEXT UNIQUE,"
                               " enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),"
                               " must_change_pin INTEGER NOT NULL CHECK (must_change_pin IN (0, 1)),"
                               " pin_algorithm TEXT NOT NULL,"
                               " pin_version INTEGER NOT NULL,"
                               " pin_time_cost INTEGER NOT NULL,"
                               " pin_memory_kib INTEGER NOT NULL,"
                               " pin_lanes INTEGER NOT NULL,"
                               " pin_salt BLOB NOT NULL,"
                               " pin_hash BLOB NOT NULL,"
                               " failures INTEGER NOT NULL DEFAULT 0,"
                               " first_failure_ms INTEGER NOT NULL DEFAULT 0,"
                               " locks INTEGER NOT NULL DEFAULT 0,"
                               " locked_until_ms INTEGER NOT NULL DEFAULT 0"
                               ") STRICT, WITHOUT ROWID;"
                               "PRAGMA application_id = 1144207445;"
                               "PRAGMA user_version = 1;";
static_assert(ApplicationId == 1144207445, "the schema writes the same application id");

// Only what an account shows, never its verifier.
constexpr const char* AccountColumns = "name, display_name, level, badge, enabled, must_change_pin";

// Whole milliseconds since the clock's epoch; anything finer is cut off, so a time read back
// through timeOf can differ from the one stored by less than a millisecond.
std::int64_t millis(TimePoint t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

TimePoint timeOf(std::int64_t ms)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// Reads by position: the indexes 0 to 5 follow the order of AccountColumns, and both must change
// together. Column 3, the badge, is left out of the type check because NULL is a valid value
// there.
Account accountOf(const Statement& s, const std::string& path)
{
    Account a;
    if (s.columnType(0) != ColumnType::Text || s.columnType(1) != ColumnType::Text ||
        s.columnType(2) != ColumnType::Integer || s.columnType(4) != ColumnType::Integer ||
        s.columnType(5) != ColumnType::Integer)
        raise(accountError::ReadFailed, path, "holds a row that is no account");
    a.name = s.columnText(0);
    a.displayName = s.columnText(1);
    const std::int64_t level = s.columnInt64(2);
    // Checked before the narrowing below, which would otherwise turn a stored 65541 into level 5.
    if (level < 0 || level > LevelHighest)
        raise(accountError::ReadFailed, path, "holds an account whose level is not 0 to 9");
    a.level = static_cast<std::int16_t>(level);
    a.badge = s.columnType(3) == ColumnType::Text ? s.columnText(3) : std::string();
    a.enabled = s.columnInt64(4) != 0;
    a.mustChangePin = s.columnInt64(5) != 0;
    return a;
}

// An empty badge is stored as NULL. As empty text, the UNIQUE column would take only one account
// without a badge and refuse the second.
void bindBadge(Statement& s, int i, const std::string& badge)
{
    if (badge.empty())
        s.bindNull(i);
    else
        s.bindText(i, badge);
}

// Fills seven consecutive parameters beginning at first, in the order algorithm, version, time
// cost, memory, lanes, salt, hash. add() passes 8 and fills 8 to 14; setPin() passes 2 and fills 2
// to 8. A statement using it must list its columns in this order.
void bindVerifier(Statement& s, int first, const PinVerifier& v)
{
    s.bindText(first, v.algorithm);
    s.bind(first + 1, static_cast<std::int64_t>(v.version));
    s.bind(first + 2, static_cast<std::int64_t>(v.parameters.timeCost));
    s.bind(first + 3, static_cast<std::int64_t>(v.parameters.memoryKiB));
    s.bind(first + 4, static_cast<std::int64_t>(v.parameters.lanes));
    s.bind(first + 5, Variant(Bytes(v.salt.begin(), v.salt.end())));
    s.bind(first + 6, Variant(Bytes(v.hash.begin(), v.hash.end())));
}

} // namespace

std::string accountFileName(std::string_view ownName)
{
    return std::string(ownName) + "\\Users.db";
}

SqliteAccountStore::SqliteAccountStore(const std::string& path, Mode mode, std::chrono::milliseconds busyTimeout)
    : path_(path), db_(path, openOptions(path, mode, busyTimeout))
{
    std::int64_t id = 0;
    std::int64_t tables = 0;
    try {
        // SQLite reads little at opening, so these two queries are the first real look at the
        // header and the table list. An empty file, as createPrivately leaves it, answers 0 to
        // both.
        id = db_.queryInteger("PRAGMA application_id");
        tables = db_.queryInteger("SELECT count(*) FROM sqlite_schema");
    } catch (const PlatformError&) {
        raise(accountError::NotAnAccountFile, path_, "is not an SQLite file of operator accounts");
    }
    if (id != ApplicationId && tables > 0)
        raise(accountError::NotAnAccountFile, path_, "is an SQLite file of something else; it is left untouched");
    // No id and no tables means an empty database. CreateOrOpen gives it the schema; Existing
    // refuses it, so that mode never writes a table.
    if (id != ApplicationId) {
        if (mode == Mode::Existing && tables == 0)
            raise(accountError::NotAnAccountFile, path_, "holds no accounts table");
        makeSchema();
    }
    // Also runs after makeSchema, which sets version 1. A higher version is refused before any
    // account is read or changed.
    if (db_.queryInteger("PRAGMA user_version") > FormatVersion)
        raise(accountError::NotAnAccountFile, path_, "was made by a newer program; it is left untouched");
}

// The id and table count are asked again inside the transaction, since another process may have
// filled the file after the constructor looked. If that process made the same schema, the id
// matches and CREATE TABLE IF NOT EXISTS leaves its table alone.
void SqliteAccountStore::makeSchema()
{
    db_.begin();
    try {
        if (db_.queryInteger("PRAGMA application_id") != ApplicationId &&
            db_.queryInteger("SELECT count(*) FROM sqlite_schema") > 0)
            raise(accountError::NotAnAccountFile, path_, "is an SQLite file of something else; it is left untouched");
        db_.execute(Schema, "making the table", accountError::WriteFailed);
        db_.commit();
    } catch (...) {
        db_.rollback();
        throw;
    }
}

// work returns a StoreResult and must reach the database through db_, so that its reads and writes
// belong to this transaction. Any result but Done is rolled back, which also ends the transaction
// before the caller gets the answer.
template <class Work> StoreResult SqliteAccountStore::change(Work&& work)
{
    db_.begin();
    try {
        const StoreResult r = work();
        if (r == StoreResult::Done)
            db_.commit();
        else
            db_.rollback();
        return r;
    } catch (const PlatformError& e) {
        db_.rollback();
        // The description is kept but the number becomes WriteFailed. A malformed row met by add()
        // therefore reports WriteFailed, while accounts() reports ReadFailed for the same row.
        throw PlatformError(accountError::WriteFailed, e.description(), Source);
    } catch (...) {
        db_.rollback();
        throw;
    }
}

std::vector<Account> SqliteAccountStore::accounts()
{
    std::vector<Account> all;
    Statement s(db_, std::string("SELECT ") + AccountColumns + " FROM accounts ORDER BY name_key");
    while (s.step())
        all.push_back(accountOf(s, path_));
    return all;
}

// where is pasted into the SQL and must be a fixed column name, never input; value is bound. Both
// columns used, name_key and badge, are unique, so the first row is the only one.
std::optional<Account> SqliteAccountStore::one(const char* where, std::string_view value)
{
    Statement s(db_, std::string("SELECT ") + AccountColumns + " FROM accounts WHERE " + where + " = ?1");
    s.bindText(1, value);
    if (!s.step())
        return std::nullopt;
    return accountOf(s, path_);
}

std::optional<Account> SqliteAccountStore::account(std::string_view name)
{
    return one("name_key", nameKey(name));
}

std::optional<Account> SqliteAccountStore::accountWithBadge(std::string_view badge)
{
    // Nobody is found by an empty badge. update() relies on this and passes the account's badge
    // without testing it first.
    if (badge.empty())
        return std::nullopt;
    return one("badge", badge);
}

std::optional<PinVerifier> SqliteAccountStore::verifier(std::string_view name)
{
    Statement s(db_, "SELECT pin_algorithm, pin_version, pin_time_cost, pin_memory_kib, pin_lanes, pin_salt, pin_hash"
                     " FROM accounts WHERE name_key = ?1");
    s.bindText(1, nameKey(name));
    if (!s.step())
        return std::nullopt;
    PinVerifier v;
    // Columns 1 to 4 are the numbers that go into 32-bit fields. Without the upper bound a stored
    // 4294967296 would become 0 in the casts below.
    for (int i = 1; i <= 4; ++i)
        if (s.columnType(i) != ColumnType::Integer || s.columnInt64(i) < 0 || s.columnInt64(i) > 0xFFFFFFFFll)
            raise(accountError::ReadFailed, path_, "holds a PIN verifier with wrong parameters");
    v.algorithm = s.columnText(0);
    v.version = static_cast<std::uint32_t>(s.columnInt64(1));
    v.parameters.timeCost = static_cast<std::uint32_t>(s.columnInt64(2));
    v.parameters.memoryKiB = static_cast<std::uint32_t>(s.columnInt64(3));
    v.parameters.lanes = static_cast<std::uint32_t>(s.columnInt64(4));
    const std::string salt = s.columnText(5);
    const std::string hash = s.columnText(6);
    v.salt.assign(salt.begin(), salt.end());
    v.hash.assign(hash.begin(), hash.end());
    return v;
}

LockoutState SqliteAccountStore::lockout(std::string_view name)
{
    Statement s(db_, "SELECT failures, first_failure_ms, locks, locked_until_ms FROM accounts WHERE name_key = ?1");
    s.bindText(1, nameKey(name));
    LockoutState l;
    // A name without a row gives a default LockoutState, not an error; setLockout() is the one
    // that answers NoSuchAccount.
    if (!s.step())
        return l;
    // Clamped before the cast to int: a stored -3 counts as 0 and 5000 as 1000, so no stored
    // number can overflow the counter.
    l.failures = static_cast<int>(std::clamp<std::int64_t>(s.columnInt64(0), 0, 1000));
    l.firstFailure = timeOf(s.columnInt64(1));
    l.locks = static_cast<int>(std::clamp<std::int64_t>(s.columnInt64(2), 0, 1000));
    l.lockedUntil = timeOf(s.columnInt64(3));
    return l;
}

StoreResult SqliteAccountStore::add(const Account& a, const PinVerifier& pin)
{
    return change([&] {
        // Both lookups run in the transaction of the INSERT, so a taken name or badge comes back
        // as a result instead of a constraint failure thrown as WriteFailed.
        if (account(a.name))
            return StoreResult::NameTaken;
        if (!a.badge.empty() && accountWithBadge(a.badge))
            return StoreResult::BadgeTaken;
        Statement s(db_, "INSERT INTO accounts (name_key, name, display_name, level, badge, enabled, must_change_pin,"
                         " pin_algorithm, pin_version, pin_time_cost, pin_memory_kib, pin_lanes, pin_salt, pin_hash)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        s.bindText(1, nameKey(a.name));
        s.bindText(2, a.name);
        s.bindText(3, a.displayName);
        s.bind(4, static_cast<std::int64_t>(a.level));
        bindBadge(s, 5, a.badge);
        s.bind(6, std::int64_t{a.enabled ? 1 : 0});
        s.bind(7, std::int64_t{a.mustChangePin ? 1 : 0});
        bindVerifier(s, 8, pin);
        s.step();
        return StoreResult::Done;
    });
}

// Changes the display name, level, badge and two flags only. The name, the PIN verifier and the
// lockout state stay as stored; the last two have their own methods.
StoreResult SqliteAccountStore::update(const Account& a)
{
    return change([&] {
        if (!account(a.name))
            return StoreResult::NoSuchAccount;
        // Finding the badge on the same account is no conflict, so an account can be saved with
        // its badge unchanged. The keys are compared, not the names as typed.
        if (const auto other = accountWithBadge(a.badge); other && nameKey(other->name) != nameKey(a.name))
            return StoreResult::BadgeTaken;
        Statement s(db_, "UPDATE accounts SET display_name = ?2, level = ?3, badge = ?4, enabled = ?5,"
                         " must_change_pin = ?6 WHERE name_key = ?1");
        s.bindText(1, nameKey(a.name));
        s.bindText(2, a.displayName);
        s.bind(3, static_cast<std::int64_t>(a.level));
        bindBadge(s, 4, a.badge);
        s.bind(5, std::int64_t{a.enabled ? 1 : 0});
        s.bind(6, std::int64_t{a.mustChangePin ? 1 : 0});
        s.step();
        return StoreResult::Done;
    });
}

StoreResult SqliteAccountStore::setPin(std::string_view name, const PinVerifier& pin, bool mustChangePin)
{
    return change([&] {
        Statement s(db_, "UPDATE accounts SET pin_algorithm = ?2, pin_version = ?3, pin_time_cost = ?4,"
                         " pin_memory_kib = ?5, pin_lanes = ?6, pin_salt = ?7, pin_hash = ?8, must_change_pin = ?9"
                         " WHERE name_key = ?1");
        s.bindText(1, nameKey(name));
        bindVerifier(s, 2, pin);
        s.bind(9, std::int64_t{mustChangePin ? 1 : 0});
        s.step();
        // SQLite counts a matched row even when its values stay the same, so 0 changes means that
        // no row has this key.
        return db_.changes() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
    });
}

// Replaces all four values, so the caller passes the complete state, not just the part that
// changed.
StoreResult SqliteAccountStore::setLockout(std::string_view name, const LockoutState& l)
{
    return change([&] {
        Statement s(db_, "UPDATE accounts SET failures = ?2, first_failure_ms = ?3, locks = ?4, locked_until_ms = ?5"
                         " WHERE name_key = ?1");
        s.bindText(1, nameKey(name));
        s.bind(2, std::int64_t{l.failures});
        s.bind(3, millis(l.firstFailure));
        s.bind(4, std::int64_t{l.locks});
        s.bind(5, millis(l.lockedUntil));
        s.step();
        return db_.changes() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
    });
}

StoreResult SqliteAccountStore::remove(std::string_view name)
{
    return change([&] {
        Statement s(db_, "DELETE FROM accounts WHERE name_key = ?1");
        s.bindText(1, nameKey(name));
        s.step();
        return db_.changes() > 0 ? StoreResult::Done : StoreResult::NoSuchAccount;
    });
}

} // namespace dravon38::accounts
