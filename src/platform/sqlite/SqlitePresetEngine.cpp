/*
 * Serves the rows of PRESET_DEFS as a recordset that reads from memory and writes back single
 * rows. Opening a recordset copies the whole table in rowid order; moving forward walks that copy,
 * while moving to a bookmark reads the row afresh from the file. A write runs as edit, then
 * setField per column, then update, which sends just the columns that were set. Database and
 * recordsets share one connection, so a transaction begun on the database covers the recordset's
 * updates.
 */
#include "platform/sqlite/SqlitePresetEngine.h"

#include "platform/PlatformError.h"
#include "platform/sqlite/SqliteFile.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace dravon38 {

namespace {

constexpr const char* Source = "PresetEngine";
// The rowid comes first so that readRow finds it at column 0, whatever columns the table has. The
// order by rowid is needed by the binary search in moveToBookmark.
constexpr const char* SelectAll = "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS ORDER BY PRESET_DEFS.rowid";
constexpr const char* SelectOne =
    "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS WHERE PRESET_DEFS.rowid = ?1";

// The columns a write-back may set; machine_type, var_name and the row's
// identity are never written. Only these names ever reach the SQL text.
constexpr std::array<std::string_view, 6> Writable = {"abs_max", "abs_min", "offset_or_bitno", "Max", "Min", "Pass"};

// Compares ASCII letters without case and other bytes exactly, independent of the locale; names of
// different length never match.
bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The values leave out the leading rowid, so values[k] belongs to columns_[k] of the recordset.
struct Row {
    std::int64_t id = 0;
    std::vector<Variant> values;
};

Row readRow(const sqlite::Statement& s)
{
    Row z;
    z.id = s.columnInt64(0);
    const int n = s.columnCount();
    z.values.reserve(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    for (int i = 1; i < n; ++i)
        z.values.push_back(s.column(i));
    return z;
}

class SqliteRecordset final : public PresetRecordset {
public:
    explicit SqliteRecordset(std::shared_ptr<sqlite::Connection> c) : c_(std::move(c))
    {
        // The statement ends with the constructor, so no read stays open on the file while the
        // caller walks the rows.
        sqlite::Statement s(connection(), SelectAll);
        for (int i = 1; i < s.columnCount(); ++i)
            columns_.push_back(s.columnName(i));
        while (s.step())
            rows_.push_back(readRow(s));
        if (!rows_.empty())
            current_ = rows_.front();
        // Index in rows_ of the row moveNext takes next. With an empty table current_ stays empty,
        // and moveNext throws before it uses the index.
        next_ = 1;
    }

    bool atEnd() const override { return !current_; }

    void moveNext() override
    {
        if (!current_)
            noCurrentRow();
        editing_ = false;
        current_.reset();
        if (next_ < rows_.size())
            current_ = rows_[next_];
        ++next_;
    }

    Variant field(std::string_view column) const override { return currentRow().values[columnIndex(column)]; }

    Bytes bookmark() const override { return sqlite::bookmarkOf(currentRow().id); }

    void moveToBookmark(const Bytes& bookmark) override
    {
        // Cleared before the lookup: when the bookmark is malformed or its row is gone, no row is
        // current and an edit in progress is dropped, so nothing can be written to the previous
        // row.
        current_.reset();
        editing_ = false;
        const std::int64_t id = sqlite::rowidOf(bookmark);
        if (!single_)
            single_.emplace(connection(), SelectOne);
        // SQLite refuses to bind to a statement that was stepped and not reset, which is how a
        // failed earlier lookup can leave it.
        single_->reset();
        single_->bind(1, id);
        if (!single_->step())
            throw PlatformError(presetError::NoRow,
                                "Preset database '" + c_->path() + "': row " + std::to_string(id) +
                                    " of PRESET_DEFS no longer exists (deleted since it was read)",
                                Source);
        current_ = readRow(*single_);
        // Ends the read at once; a SELECT left standing on its row would keep its read lock.
        single_->reset();
        // Continues behind the bookmarked row, even if that row was added after the recordset was
        // opened. With ids 3, 5, 9 in rows_, both bookmark 5 and a later row 6 give index 2, so
        // moveNext goes on to 9.
        next_ = static_cast<std::size_t>(std::ranges::upper_bound(rows_, id, {}, &Row::id) - rows_.begin());
    }

    void edit() override
    {
        // Called for its exception alone: without a current row there is nothing to edit.
        currentRow();
        new_.fill(std::nullopt);
        editing_ = true;
    }

    void setField(std::string_view column, const Variant& value) override
    {
        if (!editing_)
            outOfOrder("a column is set without editing the row");
        const auto it = std::ranges::find_if(Writable, [&](std::string_view s) { return sameName(s, column); });
        if (it == Writable.end())
            throw PlatformError(presetError::ColumnMissing,
                                "Column '" + std::string(column) + "' of PRESET_DEFS is never written", Source);
        // The index is not needed; the call throws when this file's table lacks the column, before
        // a value is stored. Setting a column twice keeps the last value.
        columnIndex(column);
        new_[static_cast<std::size_t>(it - Writable.begin())] = value;
    }

    void update() override
    {
        if (!editing_)
            outOfOrder("a row is updated without editing it");
        // Ended before anything can fail, so after a failed update the caller has to start again
        // with edit().
        editing_ = false;
        const Row& z = currentRow();
        if (c_->transactionLost())
            throw PlatformError(presetError::WriteFailed,
                                "Preset database '" + c_->path() +
                                    "': the save was rolled back by the database; no row is written",
                                Source);
        // One bit per column of Writable that was set: abs_min and Max are entries 1 and 3, which
        // gives 2 + 8 = 10. A column set to Null counts as set and is written as NULL.
        unsigned mask = 0;
        for (std::size_t i = 0; i < new_.size(); ++i)
            if (new_[i])
                mask |= 1u << i;
        if (mask == 0)
            return;
        sqlite::Statement& s = updateStatement(mask);
        s.reset();
        int n = 0;
        // Binds in the order of Writable, the same order in which updateStatement numbers its
        // parameters; the rowid takes the last number.
        for (const auto& v : new_)
            if (v)
                s.bind(++n, *v);
        s.bind(++n, z.id);
        s.step();
        s.reset();
        // An UPDATE that matches no row is no error for SQLite, so a row deleted meanwhile shows
        // only in the change count.
        if (c_->changes() != 1)
            throw PlatformError(presetError::NoRow,
                                "Preset database '" + c_->path() + "': row " + std::to_string(z.id) +
                                    " of PRESET_DEFS no longer exists; it is not written",
                                Source);
        // Only the current row takes over the new values, and only after the write succeeded;
        // rows_ keeps what was read at opening.
        for (std::size_t i = 0; i < new_.size(); ++i)
            if (new_[i])
                current_->values[columnIndex(Writable[i])] = *new_[i];
    }

private:
    sqlite::Connection& connection() const
    {
        if (!c_->isOpen())
            outOfOrder("the file is closed");
        return *c_;
    }

    const Row& currentRow() const
    {
        if (!current_)
            noCurrentRow();
        return *current_;
    }

    std::size_t columnIndex(std::string_view name) const
    {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (sameName(columns_[i], name))
                return i;
        throw PlatformError(
            presetError::ColumnMissing,
            "Preset database '" + c_->path() + "': PRESET_DEFS has no column '" + std::string(name) + "'", Source);
    }

    // Prepares one statement per combination of columns and keeps it for later rows. Mask 10 gives
    // SET "abs_min" = ?1, "Max" = ?2 WHERE rowid = ?3. The returned reference stays valid because
    // a std::map does not move its elements.
    sqlite::Statement& updateStatement(unsigned mask)
    {
        auto it = updates_.find(mask);
        if (it == updates_.end()) {
            std::string sql = "UPDATE PRESET_DEFS SET ";
            int n = 0;
            for (std::size_t i = 0; i < Writable.size(); ++i)
                if (mask & (1u << i)) {
                    if (n > 0)
                        sql += ", ";
                    sql.append("\"").append(Writable[i]).append("\" = ?").append(std::to_string(++n));
                }
            sql += " WHERE rowid = ?" + std::to_string(n + 1);
            it = updates_.emplace(mask, sqlite::Statement(connection(), sql)).first;
        }
        return it->second;
    }

    [[noreturn]] void noCurrentRow() const
    {
        throw PlatformError(presetError::NoRow, "No current row in PRESET_DEFS", Source);
    }

    [[noreturn]] void outOfOrder(const std::string& what) const
    {
        throw PlatformError(presetError::OutOfOrder, "Preset database '" + c_->path() + "': " + what, Source);
    }

    // Declared before the statements, hence destroyed after them: they hold a reference to this
    // connection.
    std::shared_ptr<sqlite::Connection> c_;
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::optional<Row> current_;
    std::size_t next_ = 0;
    bool editing_ = false;
    // An empty entry means "not set since edit()", which differs from a value that is itself Null.
    std::array<std::optional<Variant>, Writable.size()> new_;
    std::optional<sqlite::Statement> single_;
    std::map<unsigned, sqlite::Statement> updates_;
};

class SqliteDatabase final : public PresetDatabase {
public:
    explicit SqliteDatabase(std::shared_ptr<sqlite::Connection> c) : c_(std::move(c)) {}
    // Closes the file even while recordsets still share the connection; they keep the object
    // alive, and connection() then refuses new statements.
    ~SqliteDatabase() override { c_->close(); }

    std::unique_ptr<PresetRecordset> openRecordset() override { return std::make_unique<SqliteRecordset>(c_); }
    void beginTransaction() override { c_->begin(); }
    void commitTransaction() override { c_->commit(); }
    void close() override { c_->close(); }

private:
    std::shared_ptr<sqlite::Connection> c_;
};

} // namespace

std::unique_ptr<PresetDatabase> SqlitePresetEngine::open(const std::string& fullPath)
{
    // The connection is opened first, so a file that cannot be opened throws here and no database
    // object is made.
    return std::make_unique<SqliteDatabase>(std::make_shared<sqlite::Connection>(fullPath, busyTimeout_));
}

std::unique_ptr<PresetEngine> makeSqlitePresetEngine()
{
    return std::make_unique<SqlitePresetEngine>();
}

} // namespace dravon38
