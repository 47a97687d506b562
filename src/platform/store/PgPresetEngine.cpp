/*
 * Serves preset rows from a PostgreSQL table through the recordset and database interfaces used
 * for preset files. open() connects and hands out a database, whose recordsets read the whole
 * table at once and write back one row per update(). All of them share one State, which holds the
 * connection, the outage record, the transaction flags and the row versions last seen. Each UPDATE
 * names the version it expects, so a row changed elsewhere matches nothing and the save is
 * refused. Versions written inside a transaction count as known only after its commit.
 */
#include "platform/store/PgPresetEngine.h"

#include "platform/PlatformError.h"
#include "platform/PresetRowCursor.h"

#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

namespace dravon38::store {

namespace {

constexpr const char* Source = "PresetEngine";
constexpr const char* SelectAll = "SELECT * FROM preset_defs ORDER BY id";
// Must give the same columns in the same order as SelectAll, because readRow() applies the column
// positions found there to this result too.
constexpr const char* SelectOne = "SELECT * FROM preset_defs WHERE id = $1";
// changedOrGone() reads these columns by position. The two texts come back empty instead of null,
// but changed_at may still be null and is tested there.
constexpr const char* SelectChange = "SELECT row_version, coalesce(changed_panel, ''), coalesce(changed_by, ''), "
                                     "extract(epoch FROM changed_at)::bigint FROM preset_defs WHERE id = $1";

// PresetWritableColumns as the server's table spells them, in the same
// order; only these names ever reach the SQL text.
constexpr std::array<std::string_view, PresetWritableColumns.size()> ServerColumns = {
    "abs_max", "abs_min", "offset_or_bitno", "max", "min", "pass"};

// Writes the id as 8 bytes, lowest byte first, whatever the machine's byte order: id 258 (0x0102)
// becomes 02 01 00 00 00 00 00 00. idOf() reverses it, so the two must change together.
Bytes bookmarkOf(std::int64_t id)
{
    Bytes b(8);
    auto u = static_cast<std::uint64_t>(id);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(u & 0xFF);
        u >>= 8;
    }
    return b;
}

std::int64_t idOf(const Bytes& b)
{
    if (b.size() != 8)
        throw PlatformError(presetError::NoRow, "A bookmark of the preset server holds 8 bytes", Source);
    // Starts at the highest byte, index 7, and shifts each one up: for 02 01 00 ... the last two
    // rounds give 1, then 1 * 256 + 2 = 258. The work is done unsigned so that the shifts never
    // touch a sign bit.
    std::uint64_t u = 0;
    for (std::size_t i = 8; i-- > 0;)
        u = (u << 8) | b[i];
    return static_cast<std::int64_t>(u);
}

std::string localHhMm(std::int64_t epoch)
{
    const std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    // "14:05" and its terminator need 6 bytes, so 8 are enough.
    char buffer[8];
    std::strftime(buffer, sizeof buffer, "%H:%M", &tm);
    return buffer;
}

// A row with the version the server's trigger moves on at every change.
struct Row {
    std::int64_t id = 0;
    std::int64_t version = 0;
    // The remaining columns in table order, without id and row_version, so an index here matches
    // the column names given to load().
    std::vector<Variant> values;
};

} // namespace

// Held by shared_ptr in the engine, its databases and their recordsets, so the connection outlives
// the engine while one of them is still in use. It has no lock of its own.
struct PgPresetEngine::State {
    StoreSettings settings;
    std::string panel;
    std::function<std::string()> who;
    std::shared_ptr<StoreHealth> health;
    std::unique_ptr<pg::Connection> connection;
    // The retry wait runs on the steady clock, so setting the system time neither shortens nor
    // extends it; downSince is a time to show and uses the system clock.
    std::optional<std::chrono::steady_clock::time_point> lastFailure;
    std::optional<std::chrono::system_clock::time_point> downSince;
    std::string lastReason;
    // The version of each row as this panel last read or wrote it: a save
    // of a row whose version moved on since is another panel's change.
    std::map<std::int64_t, std::int64_t> known;
    bool inTransaction = false;
    // Set when a statement fails or a conflict is found during a save. From then on update()
    // refuses to write and commitTransaction() rolls back and throws.
    bool transactionLost = false;
    // New versions wait here until COMMIT succeeds; after a rollback they would name versions the
    // server never kept.
    std::map<std::int64_t, std::int64_t> writtenInTransaction;

    // Returns the live connection or makes a new one. After a failure at second 0, a call at 2.9 s
    // throws the stored reason without touching the network, and a call at 3.0 s tries again.
    pg::Connection& connect()
    {
        if (connection && connection->usable())
            return *connection;
        connection.reset();
        const auto now = std::chrono::steady_clock::now();
        if (lastFailure && now - *lastFailure < RetryAfter)
            throw PlatformError(presetError::Unreachable, "Preset server: " + lastReason, Source);
        try {
            auto c = std::make_unique<pg::Connection>(connectOptions(settings));
            lastFailure.reset();
            downSince.reset();
            connection = std::move(c);
            if (health)
                health->up();
        } catch (const PlatformError& e) {
            lastFailure = now;
            // Only the first failure sets the start of the outage; later ones renew just the wait
            // and the reason.
            if (!downSince)
                downSince = std::chrono::system_clock::now();
            lastReason = e.description();
            if (health)
                health->down(e.description(),
                             e.number() == pg::storeError::Refused ? refusalWords(e.description()) : std::string());
            throw PlatformError(presetError::Unreachable, "Preset server: " + e.description(), Source);
        }
        return *connection;
    }

    // Runs a statement; a lost connection counts as the server gone.
    pg::Result exec(std::string_view sql, const std::vector<pg::Param>& params = {})
    {
        // Outside the try, because connect() has already recorded its own failure and reported it
        // to health.
        pg::Connection& c = connect();
        try {
            return c.exec(sql, params);
        } catch (const PlatformError& e) {
            // PostgreSQL aborts the whole transaction when one statement in it fails, so nothing
            // written earlier in this save can still be committed.
            if (inTransaction)
                transactionLost = true;
            // A broken connection starts the retry wait and becomes Unreachable; an error on a
            // connection that still works, such as a violated constraint, goes on to the caller
            // unchanged.
            if (!c.usable()) {
                lastFailure = std::chrono::steady_clock::now();
                if (!downSince)
                    downSince = std::chrono::system_clock::now();
                lastReason = e.description();
                if (health)
                    health->down(e.description());
                throw PlatformError(presetError::Unreachable, "Preset server: " + e.description(), Source);
            }
            throw;
        }
    }
};

namespace {

// A cursor over a copy of the table taken when it is constructed. Later changes by others show
// only through moveToBookmark() or a new recordset.
class PgRecordset final : public PresetRowCursor<Row> {
public:
    explicit PgRecordset(std::shared_ptr<PgPresetEngine::State> s)
        : PresetRowCursor("Preset server", "preset_defs"), s_(std::move(s))
    {
        const pg::Result r = s_->exec(SelectAll);
        idColumn_ = r.column("id");
        versionColumn_ = r.column("row_version");
        if (idColumn_ < 0 || versionColumn_ < 0)
            throw PlatformError(presetError::TableMissing, "Preset server: preset_defs has no id or row_version",
                                Source);
        std::vector<std::string> columns;
        for (int c = 0; c < r.columns(); ++c)
            if (c != idColumn_ && c != versionColumn_)
                columns.push_back(r.columnName(c));
        std::vector<Row> rows;
        rows.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back(readRow(r, i));
        // What a save compares with is what this panel read outside a save;
        // the walk of a save itself must not take another panel's change as read.
        for (const Row& z : rows)
            if (!s_->inTransaction || !s_->known.contains(z.id))
                s_->known[z.id] = z.version;
        load(std::move(columns), std::move(rows));
    }

    Bytes bookmark() const override { return bookmarkOf(currentRow().id); }

    // Fetches the row afresh instead of searching the loaded copy, so a row deleted meanwhile is
    // noticed. The known version is left alone: a save still compares with what was recorded
    // before.
    void moveToBookmark(const Bytes& bookmark) override
    {
        leaveRow();
        const std::int64_t id = idOf(bookmark);
        const pg::Result r = s_->exec(SelectOne, {std::to_string(id)});
        if (r.rows() != 1)
            throw PlatformError(presetError::NoRow,
                                "Preset server: row " + std::to_string(id) +
                                    " of preset_defs no longer exists (deleted since it was read)",
                                Source);
        enterRow(readRow(r, 0));
    }

    // Writes only the pending columns, and only if the row still has the expected version. With 4
    // known and the row now at 5, the WHERE matches nothing and changedOrGone() throws.
    void update() override
    {
        const Row z = endEdit();
        if (s_->inTransaction && s_->transactionLost)
            throw PlatformError(presetError::WriteFailed, "Preset server: the save was rolled back; no row is written",
                                Source);
        if (nothingPending())
            return;
        const auto known = s_->known.find(z.id);
        // The row's own version serves only when none is recorded for its id, as for a row first
        // reached by bookmark.
        const std::int64_t expected = known != s_->known.end() ? known->second : z.version;

        std::string sql = "UPDATE preset_defs SET ";
        std::vector<pg::Param> params;
        // Each value is pushed before its number is taken, so params.size() is its placeholder.
        // With max and min pending the text becomes SET max = $1, min = $2, changed_panel = $3,
        // changed_by = $4, and id and version follow as $5 and $6.
        for (std::size_t i = 0; i < pending().size(); ++i)
            if (pending()[i]) {
                params.push_back(pg::param(*pending()[i]));
                sql.append(ServerColumns[i]).append(" = $").append(std::to_string(params.size())).append(", ");
            }
        params.push_back(s_->panel);
        sql += "changed_panel = $" + std::to_string(params.size());
        params.push_back(s_->who ? s_->who() : std::string());
        sql += ", changed_by = $" + std::to_string(params.size());
        // The table's trigger moves row_version on.
        sql += ", changed_at = now()";
        params.push_back(std::to_string(z.id));
        sql += " WHERE id = $" + std::to_string(params.size());
        params.push_back(std::to_string(expected));
        sql += " AND row_version = $" + std::to_string(params.size()) + " RETURNING row_version";

        pg::Result r;
        try {
            r = s_->exec(sql, params);
        } catch (const PlatformError& e) {
            // Passed on as it is, so that the caller can tell an outage from a row the server
            // rejected.
            if (e.number() == presetError::Unreachable)
                throw;
            throw PlatformError(presetError::WriteFailed,
                                "Preset server: row " + std::to_string(z.id) +
                                    " of preset_defs is not written: " + e.description(),
                                Source);
        }
        if (r.rows() != 1)
            changedOrGone(z);
        const std::int64_t version = r.int64(0, 0);
        if (s_->inTransaction)
            s_->writtenInTransaction[z.id] = version;
        else
            s_->known[z.id] = version;
        keepWritten();
        currentRow().version = version;
    }

private:
    // Finds out why an UPDATE matched no row: deleted gives NoRow, otherwise PresetChanged names
    // the panel, time and operator last stamped on it.
    [[noreturn]] void changedOrGone(const Row& z)
    {
        const pg::Result c = s_->exec(SelectChange, {std::to_string(z.id)});
        if (c.rows() != 1)
            throw PlatformError(presetError::NoRow,
                                "Preset server: row " + std::to_string(z.id) +
                                    " of preset_defs no longer exists; it is not written",
                                Source);
        // Nothing of this save may land beside another panel's change.
        if (s_->inTransaction) {
            // inTransaction stays set after this rollback, so the rest of the save runs into
            // transactionLost until commitTransaction() or close() ends it.
            s_->transactionLost = true;
            s_->connection->rollback();
        }
        const std::string panel = c.text(0, 1);
        const std::string by = c.text(0, 2);
        const std::string time = c.isNull(0, 3) ? std::string() : localHhMm(c.int64(0, 3));
        std::string name = "row " + std::to_string(z.id);
        if (const auto var = findColumn("var_name"))
            if (const auto* t = z.values[*var].get<std::string>())
                name = "'" + *t + "'";
        throw PresetChanged("Preset server: preset row " + name + " was changed on panel " +
                                (panel.empty() ? std::string("(a tool)") : panel) + " at " + time +
                                (by.empty() ? std::string() : " by " + by) +
                                " since this panel read it; nothing of the save is stored",
                            panel, time, by);
    }

    Row readRow(const pg::Result& r, int i) const
    {
        Row z;
        z.id = r.int64(i, idColumn_);
        z.version = r.int64(i, versionColumn_);
        z.values.reserve(static_cast<std::size_t>(r.columns()));
        for (int c = 0; c < r.columns(); ++c)
            if (c != idColumn_ && c != versionColumn_)
                z.values.push_back(r.value(i, c));
        return z;
    }

    std::shared_ptr<PgPresetEngine::State> s_;
    int idColumn_ = -1;
    int versionColumn_ = -1;
};

class PgDatabase final : public PresetDatabase {
public:
    explicit PgDatabase(std::shared_ptr<PgPresetEngine::State> s) : s_(std::move(s)) {}
    // A save begun but never committed is rolled back here.
    ~PgDatabase() override { close(); }

    std::unique_ptr<PresetRecordset> openRecordset() override
    {
        if (closed_)
            throw PlatformError(presetError::OutOfOrder, "Preset server: the database is closed", Source);
        return std::make_unique<PgRecordset>(s_);
    }

    void beginTransaction() override
    {
        if (s_->inTransaction)
            throw PlatformError(presetError::OutOfOrder, "Preset server: a save is begun twice", Source);
        // Sent before the flag is set, so a failed BEGIN leaves no save open.
        s_->exec("BEGIN");
        s_->inTransaction = true;
        s_->transactionLost = false;
        s_->writtenInTransaction.clear();
    }

    void commitTransaction() override
    {
        if (!s_->inTransaction)
            throw PlatformError(presetError::OutOfOrder, "Preset server: a commit without a save begun", Source);
        const bool lost = s_->transactionLost;
        // Cleared before COMMIT is sent: the save is over whether it lands or not, and a new one
        // can begin.
        s_->inTransaction = false;
        if (lost) {
            if (s_->connection)
                s_->connection->rollback();
            s_->writtenInTransaction.clear();
            throw PlatformError(presetError::WriteFailed, "Preset server: the save was rolled back; no row is written",
                                Source);
        }
        try {
            s_->exec("COMMIT");
        } catch (const PlatformError& e) {
            s_->writtenInTransaction.clear();
            throw PlatformError(presetError::WriteFailed, "Preset server: the save did not land: " + e.description(),
                                Source);
        }
        // Only now are the new versions certain, and the next save of these rows compares with
        // them.
        for (const auto& [id, version] : s_->writtenInTransaction)
            s_->known[id] = version;
        s_->writtenInTransaction.clear();
    }

    void close() override
    {
        if (closed_)
            return;
        closed_ = true;
        if (s_->inTransaction) {
            s_->inTransaction = false;
            s_->writtenInTransaction.clear();
            if (s_->connection)
                s_->connection->rollback();
        }
    }

private:
    std::shared_ptr<PgPresetEngine::State> s_;
    bool closed_ = false;
};

} // namespace

// Only stores its arguments; the first open() connects.
PgPresetEngine::PgPresetEngine(StoreSettings settings, std::string panel, std::function<std::string()> who,
                               std::shared_ptr<StoreHealth> health)
    : s_(std::make_shared<State>())
{
    s_->health = std::move(health);
    s_->settings = std::move(settings);
    s_->panel = std::move(panel);
    s_->who = std::move(who);
}

PgPresetEngine::~PgPresetEngine() = default;

std::unique_ptr<PresetDatabase> PgPresetEngine::open(const std::string& fullPath)
{
    if (fullPath.empty())
        throw PlatformError(presetError::FileMissing, "No preset file name given", Source);
    // Connects now, so an unreachable server is reported by open() and not by the first recordset.
    s_->connect();
    return std::make_unique<PgDatabase>(s_);
}

std::optional<std::chrono::system_clock::time_point> PgPresetEngine::unreachableSince() const
{
    return s_->downSince;
}

} // namespace dravon38::store
