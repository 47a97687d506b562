/*
 * Stores batches of machine samples as rows of an SQLite table and reads them back by machine and
 * time. The constructor refuses a foreign or newer file and makes the table in an empty one, so
 * the other methods can rely on the layout. An append inserts its batch and deletes old rows in
 * one transaction, so a failure undoes both. The column list, the bound values, the packed states
 * and the reading loop share one order of values, so a new value has to enter all of them
 * together.
 */
#include "platform/trend/TrendFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dravon38::trend {

namespace {

using sqlite::Cause;
using sqlite::Operation;

constexpr const char* Source = "Trend";
// "D38T": tells our file from any other SQLite file.
constexpr std::int64_t ApplicationId = 0x44333854;
constexpr std::int64_t FormatVersion = 1;

// Run inside makeSchema's transaction, so the table, its index and both marks appear together or
// not at all. The index serves the range query of samples() and the deletion by age in prune().
constexpr const char* Schema = "CREATE TABLE samples ("
                               " machine TEXT NOT NULL, machine_nr INTEGER NOT NULL, t INTEGER NOT NULL,"
                               " d1 INTEGER NOT NULL, a1 INTEGER NOT NULL, n1 INTEGER NOT NULL, x1 INTEGER NOT NULL,"
                               " d2 INTEGER NOT NULL, a2 INTEGER NOT NULL, n2 INTEGER NOT NULL, x2 INTEGER NOT NULL,"
                               " d3 INTEGER NOT NULL, a3 INTEGER NOT NULL, n3 INTEGER NOT NULL, x3 INTEGER NOT NULL,"
                               " d4 INTEGER NOT NULL, a4 INTEGER NOT NULL, n4 INTEGER NOT NULL, x4 INTEGER NOT NULL,"
                               " lamps INTEGER NOT NULL, splices INTEGER NOT NULL, states INTEGER NOT NULL"
                               ") STRICT;"
                               "CREATE INDEX samples_by_machine ON samples(machine, t);"
                               "PRAGMA application_id = 1144207444;"
                               "PRAGMA user_version = 1;";
static_assert(ApplicationId == 1144207444, "the schema writes the same application id");

// Without machine, which the insert puts in front and a reader already knows. In a result,
// machine_nr is column 0, t is 1, the 18 values are 2 to 19 and states is 20.
constexpr const char* Columns =
    "machine_nr, t, d1, a1, n1, x1, d2, a2, n2, x2, d3, a3, n3, x3, d4, a4, n4, x4, lamps, splices, states";

[[noreturn]] void raise(std::int32_t number, const std::string& path, const std::string& what)
{
    throw PlatformError(number, "Trend file '" + path + "' " + what, Source);
}

// Turns a failure of the SQLite layer into the exception callers see. Opening and transaction
// steps get fixed numbers; other operations keep the number that came with the failure, unless the
// file is no database.
PlatformError trendFailure(const sqlite::Failure& f)
{
    std::int32_t number = trendError::ReadFailed;
    std::string text;
    const std::string sqliteText(f.sqliteText);
    switch (f.operation) {
    case Operation::Open:
        number = trendError::CannotOpen;
        text = "cannot be opened: " + sqliteText;
        break;
    case Operation::Begin:
    case Operation::Commit:
    case Operation::RolledBack:
    case Operation::ReadOnly:
        number = trendError::WriteFailed;
        text = "cannot be written: " + sqliteText;
        break;
    default:
        if (f.cause == Cause::NotADatabase) {
            number = trendError::NotATrend;
            text = "is not an SQLite file of a trend";
            break;
        }
        // 0 means that the failure brought no number. With no action text either, the result is
        // ReadFailed and "a query failed: ...".
        number = f.number != 0 ? f.number : trendError::ReadFailed;
        text = (f.action.empty() ? std::string("a query") : std::string(f.action)) + " failed: " + sqliteText;
        break;
    }
    return PlatformError(number, "Trend file '" + std::string(f.path) + "' " + text, Source);
}

sqlite::OpenOptions openOptions(const std::string& path, TrendFile::Mode mode)
{
    if (path.empty())
        throw PlatformError(trendError::CannotOpen, "The trend has no file name", Source);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (mode == TrendFile::Mode::Read && !std::filesystem::exists(status))
        raise(trendError::CannotOpen, path, "not found");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        raise(trendError::CannotOpen, path, "is not a file");
    if (mode == TrendFile::Mode::Record) {
        // A bare name such as "Trend.db" has an empty parent path, so the path is made absolute
        // first to give a real folder. A folder that is already there is no error.
        const auto folder = std::filesystem::absolute(path, ec).parent_path();
        std::filesystem::create_directories(folder, ec);
        if (ec)
            raise(trendError::CannotOpen, path, "cannot be made: its folder cannot be made (" + ec.message() + ")");
    }
    sqlite::OpenOptions o;
    o.mode = mode == TrendFile::Mode::Record ? sqlite::OpenMode::CreateOrOpen : sqlite::OpenMode::ReadOnly;
    // The panel's batches are short: a reader or writer waits for them, not fails.
    o.busyTimeout = std::chrono::milliseconds(2000);
    o.errors = trendFailure;
    return o;
}

// A number above NeverReceived reads as Bad, so an unknown state never passes as good. A state
// added after NeverReceived needs this bound moved, or it reads as Bad too.
ValueState stateOf(std::int64_t bits)
{
    return bits <= static_cast<std::int64_t>(ValueState::NeverReceived) ? static_cast<ValueState>(bits)
                                                                        : ValueState::Bad;
}

// The 18 values of a sample in the order of their columns.
template <class Sample, class F> void eachValue(Sample& s, F f)
{
    // Four bobbins with four values each, then two more, make 18. This order is part of the file
    // format: it must match Columns, and it fixes which three bits belong to which value, so
    // changing it would misread existing files.
    for (auto& b : s.bobbin) {
        f(b.diameter);
        f(b.arm);
        f(b.minDiameter);
        f(b.maxDiameter);
    }
    f(s.lamps);
    f(s.splices);
}

} // namespace

// The first value takes the lowest three bits: states numbered 1 and 2 in the first two values
// give 1 | (2 << 3) = 17. The last value is shifted by 51, so 54 bits are used and the sign bit
// stays clear. A state must stay below 8, or it would spill into its neighbour.
std::int64_t packStates(const TrendSample& s)
{
    std::int64_t packed = 0;
    int shift = 0;
    eachValue(s, [&](const TrendValue& v) {
        packed |= static_cast<std::int64_t>(v.state) << shift;
        shift += 3;
    });
    return packed;
}

// Sets the states only and leaves the numbers as they are. 17 gives 17 & 7 = 1 for the first value
// and (17 >> 3) & 7 = 2 for the second.
void unpackStates(std::int64_t packed, TrendSample& s)
{
    int shift = 0;
    eachValue(s, [&](TrendValue& v) {
        v.state = stateOf((packed >> shift) & 7);
        shift += 3;
    });
}

TrendFile::TrendFile(const std::string& path, Options options)
    : options_(options), db_(path, openOptions(path, options.mode))
{
    std::int64_t id = 0;
    std::int64_t tables = 0;
    try {
        // SQLite can open a file without looking at its content, so these first queries are where
        // a file that is no database shows itself.
        id = db_.queryInteger("PRAGMA application_id");
        tables = db_.queryInteger("SELECT count(*) FROM sqlite_schema");
    } catch (const PlatformError& e) {
        if (e.number() == trendError::NotATrend)
            raise(trendError::NotATrend, path, "is not an SQLite file of a trend; it is left untouched");
        throw PlatformError(trendError::CannotOpen, e.description(), Source);
    }
    // A new file has id 0 and no tables, and recording goes on to fill it. Reading has no use for
    // an empty file, so there the id must match.
    if (id != ApplicationId && (tables > 0 || options_.mode == Mode::Read))
        raise(trendError::NotATrend, path, "is an SQLite file of something else; it is left untouched");
    if (options_.mode == Mode::Record) {
        if (id != ApplicationId)
            makeSchema();
        // WAL: the tool reads while the panel writes, and neither waits for the other.
        db_.execute("PRAGMA journal_mode = WAL", "switching to WAL", trendError::CannotOpen);
        // A lost last batch after a power cut costs seconds of history, never the file.
        db_.execute("PRAGMA synchronous = NORMAL", "setting synchronous writes", trendError::CannotOpen);
        // After a checkpoint the log file is cut back to at most 4 MiB instead of keeping its
        // largest size.
        db_.execute("PRAGMA journal_size_limit = 4194304", "limiting the log", trendError::CannotOpen);
    }
    // Comes after makeSchema, which has set the version to 1 in a new file.
    if (db_.queryInteger("PRAGMA user_version") > FormatVersion)
        raise(trendError::NotATrend, path, "was made by a newer program; it is left untouched");
}

TrendFile::~TrendFile() = default;

void TrendFile::makeSchema()
{
    db_.begin();
    try {
        // Asked again inside the transaction, since another program may have put its tables into
        // the file after the constructor looked.
        if (db_.queryInteger("PRAGMA application_id") != ApplicationId &&
            db_.queryInteger("SELECT count(*) FROM sqlite_schema") > 0)
            raise(trendError::NotATrend, db_.path(), "is an SQLite file of something else; it is left untouched");
        db_.execute(Schema, "making the table", trendError::WriteFailed);
        db_.commit();
    } catch (...) {
        db_.rollback();
        throw;
    }
}

void TrendFile::append(const std::vector<MachineSample>& samples)
{
    if (options_.mode != Mode::Record)
        raise(trendError::WriteFailed, db_.path(), "is open for reading only");
    if (samples.empty())
        return;
    // Outside the try: if begin fails, there is no transaction to roll back.
    db_.begin();
    try {
        // Prepared once and reused for each row. The 22 placeholders are machine and the 21 names
        // in Columns.
        sqlite::Statement insert(db_,
                                 std::string("INSERT INTO samples (machine, ") + Columns +
                                     ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto& [machine, s] : samples) {
            insert.reset();
            int i = 1;
            insert.bindText(i++, machine);
            insert.bind(i++, std::int64_t{s.machineNr});
            insert.bind(i++, s.timeMs);
            // Fills parameters 4 to 21, after machine, number and time; the states follow as 22.
            eachValue(s, [&](const TrendValue& v) { insert.bind(i++, std::int64_t{v.value}); });
            insert.bind(i++, packStates(s));
            insert.step();
        }
        // Before the commit, so readers never see the file with the new rows but without the
        // pruning.
        prune(samples);
        db_.commit();
    } catch (...) {
        db_.rollback();
        throw;
    }
}

void TrendFile::prune(const std::vector<MachineSample>& samples)
{
    // Older than the span before each machine's newest sample.
    std::vector<std::pair<std::string, std::int64_t>> newest;
    // One batch can hold several samples of a machine, in any order, so the largest time counts.
    // Machines absent from the batch are not pruned by age this time.
    for (const auto& [machine, s] : samples) {
        bool found = false;
        for (auto& [m, t] : newest)
            if (m == machine) {
                t = std::max(t, s.timeMs);
                found = true;
            }
        if (!found)
            newest.emplace_back(machine, s.timeMs);
    }
    {
        sqlite::Statement old(db_, "DELETE FROM samples WHERE machine = ? AND t < ?");
        for (const auto& [machine, t] : newest) {
            old.reset();
            old.bindText(1, machine);
            // The span counts back from the machine's own newest sample, not from the clock, so a
            // machine that stood still for days keeps its last hours. A row exactly spanMs old
            // stays.
            old.bind(2, t - options_.spanMs);
            old.step();
        }
    }
    // Over the limit: the oldest rows (the lowest rowids: rows are only ever
    // appended) go, a tenth at a time, so that the freed pages hold the next
    // batches and the file stops growing.
    while (usedBytes() > options_.limitBytes * 9 / 10) {
        // An empty table still has pages in use, so with a tiny limit the loop would never end
        // without this stop.
        const std::int64_t rows = db_.queryInteger("SELECT count(*) FROM samples");
        if (rows == 0)
            break;
        sqlite::Statement cut(db_, "DELETE FROM samples WHERE rowid <= (SELECT min(rowid) FROM samples) + ?");
        // With 1000 rows from rowid 501 on, the offset is 99 and rows 501 to 600 go. Below ten
        // rows the offset is 0 and just the oldest goes. Gaps left by the deletion by age make a
        // cut smaller, but the lowest row is always in it, so each round gets on.
        cut.bind(1, std::max<std::int64_t>(1, rows / 10) - 1);
        cut.step();
    }
}

// Deleted rows leave free pages in the file, so its size alone would not fall while prune cuts.
// With 1000 pages of 4096 bytes, 200 of them free, the result is 800 * 4096 = 3276800.
std::uint64_t TrendFile::usedBytes()
{
    const std::int64_t pages = db_.queryInteger("PRAGMA page_count") - db_.queryInteger("PRAGMA freelist_count");
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, pages)) *
           static_cast<std::uint64_t>(db_.queryInteger("PRAGMA page_size"));
}

std::vector<TrendSample> TrendFile::samples(const std::string& machine, std::int64_t fromMs, std::int64_t toMs)
{
    sqlite::Statement q(db_, std::string("SELECT ") + Columns +
                                 " FROM samples WHERE machine = ? AND t >= ? AND t <= ? ORDER BY t");
    q.bindText(1, machine);
    q.bind(2, fromMs);
    q.bind(3, toMs);
    std::vector<TrendSample> out;
    while (q.step()) {
        TrendSample s;
        int i = 0;
        s.machineNr = static_cast<std::int16_t>(std::clamp<std::int64_t>(q.columnInt64(i++), 0, 32767));
        s.timeMs = q.columnInt64(i++);
        // States come first, because the range check below may overrule one with Bad.
        unpackStates(q.columnInt64(2 + 18), s);
        eachValue(s, [&](TrendValue& v) {
            const std::int64_t raw = q.columnInt64(i++);
            v.value = static_cast<std::int16_t>(std::clamp<std::int64_t>(raw, -32768, 32767));
            // A stored number outside 16 bits is none the machine gave: it is not taken for one.
            if (raw != v.value)
                v.state = ValueState::Bad;
        });
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> TrendFile::machines()
{
    sqlite::Statement q(db_, "SELECT DISTINCT machine FROM samples ORDER BY machine");
    std::vector<std::string> out;
    while (q.step())
        out.push_back(q.columnText(0));
    return out;
}

std::vector<std::string> TrendFile::machinesNumbered(std::int16_t machineNr)
{
    // One number can give several designations if the line was renumbered or a machine renamed,
    // and number 0 gathers those recorded without one.
    sqlite::Statement q(db_, "SELECT DISTINCT machine FROM samples WHERE machine_nr = ? ORDER BY machine");
    q.bind(1, std::int64_t{machineNr});
    std::vector<std::string> out;
    while (q.step())
        out.push_back(q.columnText(0));
    return out;
}

} // namespace dravon38::trend
