/*
 * Reads the whole of PRESET_DEFS into memory when a recordset opens and writes edits back one row
 * at a time, found by rowid. The database object and its recordsets share one connection, so
 * closing the database also ends file access for recordsets still held. An edit is collected
 * column by column in setField and reaches the file in update, which names just the collected
 * columns in its UPDATE. Bookmarks carry the rowid, and moving to one reads that row anew from the
 * file.
 */
#include "platform/sqlite/SqlitePresetEngine.h"

#include "platform/PlatformError.h"
#include "platform/PresetRowCursor.h"
#include "platform/sqlite/SqliteFile.h"

#include <map>
#include <optional>
#include <vector>

namespace dravon38 {

namespace {

constexpr const char* Source = "PresetEngine";
// The rowid is asked for by name because * leaves it out unless the table declares it as a column.
// It comes first, so readRow finds the id at column 0 and the table's own columns from 1 on.
constexpr const char* SelectAll = "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS ORDER BY PRESET_DEFS.rowid";
constexpr const char* SelectOne =
    "SELECT PRESET_DEFS.rowid, PRESET_DEFS.* FROM PRESET_DEFS WHERE PRESET_DEFS.rowid = ?1";

PresetCursorRow readRow(const sqlite::Statement& s)
{
    PresetCursorRow z;
    z.id = s.columnInt64(0);
    const int n = s.columnCount();
    // With no columns, n - 1 would be -1 and the cast would make it a huge size, hence the test.
    z.values.reserve(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    for (int i = 1; i < n; ++i)
        z.values.push_back(s.column(i));
    return z;
}

class SqliteRecordset final : public PresetRowCursor<> {
public:
    explicit SqliteRecordset(std::shared_ptr<sqlite::Connection> c)
        : PresetRowCursor("Preset database '" + c->path() + "'", "PRESET_DEFS"), c_(std::move(c))
    {
        sqlite::Statement s(connection(), SelectAll);
        // The names once the first step has run: a statement made before
        // another program changed the table is made anew there, with the
        // table's columns as they are now.
        std::vector<PresetCursorRow> rows;
        bool more = s.step();
        std::vector<std::string> columns;
        for (int i = 1; i < s.columnCount(); ++i)
            columns.push_back(s.columnName(i));
        // The first row was already fetched by the step above, so the loop reads before it steps
        // again. An empty table still gives its column names, with no rows.
        for (; more; more = s.step())
            rows.push_back(readRow(s));
        load(std::move(columns), std::move(rows));
    }

    Bytes bookmark() const override { return sqlite::bookmarkOf(currentRow().id); }

    void moveToBookmark(const Bytes& bookmark) override
    {
        leaveRow();
        const std::int64_t id = sqlite::rowidOf(bookmark);
        // Prepared at the first move to a bookmark and kept for later ones.
        if (!single_)
            single_.emplace(connection(), SelectOne);
        // SQLite refuses to bind to a statement that is still mid-run. The throw below leaves
        // without a reset, so this one also readies the statement after a row was not found.
        single_->reset();
        single_->bind(1, id);
        if (!single_->step())
            throw PlatformError(presetError::NoRow,
                                "Preset database '" + c_->path() + "': row " + std::to_string(id) +
                                    " of PRESET_DEFS no longer exists (deleted since it was read)",
                                Source);
        enterRow(readRow(*single_));
        // A SELECT left standing on a row would keep its read lock on the file and hold up other
        // programs' writes.
        single_->reset();
    }

    // A file made by another tool may lack a writable column: the edit is
    // refused here, before anything of it is written.
    void setField(std::string_view column, const Variant& value) override
    {
        const std::size_t i = writableColumn(column);
        // Called for its refusal of a column the file lacks; the index it gives is not needed.
        columnIndex(column);
        collect(i, value);
    }

    void update() override
    {
        const PresetCursorRow& z = endEdit();
        // SQLite can roll back a whole transaction by itself, for example on a full disk. Updates
        // sent after that would be committed one by one, leaving a half-made save, so they are
        // refused.
        if (c_->transactionLost())
            throw PlatformError(presetError::WriteFailed,
                                "Preset database '" + c_->path() +
                                    "': the save was rolled back by the database; no row is written",
                                Source);
        // Bit i stands for writable column i. With columns 0 and 2 pending the mask is 1 + 4 = 5,
        // and the statement sets those two as ?1 and ?2 with the rowid as ?3.
        unsigned mask = 0;
        for (std::size_t i = 0; i < pending().size(); ++i)
            if (pending()[i])
                mask |= 1u << i;
        if (mask == 0)
            return;
        sqlite::Statement& s = updateStatement(mask);
        s.reset();
        int n = 0;
        // Goes through the columns in the same rising order in which updateStatement numbered
        // them; a change of order in one place needs the same in the other.
        for (const auto& v : pending())
            if (v)
                s.bind(++n, *v);
        s.bind(++n, z.id);
        s.step();
        s.reset();
        // SQLite counts a matched row even if its values stay the same, so 0 means that the row is
        // gone.
        if (c_->changes() != 1)
            throw PlatformError(presetError::NoRow,
                                "Preset database '" + c_->path() + "': row " + std::to_string(z.id) +
                                    " of PRESET_DEFS no longer exists; it is not written",
                                Source);
        keepWritten();
    }

private:
    sqlite::Connection& connection() const
    {
        // A recordset shares ownership of the connection and can outlive the database's close(),
        // so the state is checked at each use.
        if (!c_->isOpen())
            outOfOrder("the file is closed");
        return *c_;
    }

    // Only the names of PresetWritableColumns ever reach the SQL text.
    sqlite::Statement& updateStatement(unsigned mask)
    {
        // One statement is kept for each set of columns written so far. References into a std::map
        // stay valid when others are added, so the returned one can be used while the recordset
        // lives.
        auto it = updates_.find(mask);
        if (it == updates_.end()) {
            std::string sql = "UPDATE PRESET_DEFS SET ";
            int n = 0;
            for (std::size_t i = 0; i < PresetWritableColumns.size(); ++i)
                if (mask & (1u << i)) {
                    if (n > 0)
                        sql += ", ";
                    sql.append("\"").append(PresetWritableColumns[i]).append("\" = ?").append(std::to_string(++n));
                }
            sql += " WHERE rowid = ?" + std::to_string(n + 1);
            it = updates_.emplace(mask, sqlite::Statement(connection(), sql)).first;
        }
        return it->second;
    }

    // Declared before the statements: members are destroyed in reverse order, so the connection
    // object still exists when they go.
    std::shared_ptr<sqlite::Connection> c_;
    std::optional<sqlite::Statement> single_;
    std::map<unsigned, sqlite::Statement> updates_;
};

class SqliteDatabase final : public PresetDatabase {
public:
    explicit SqliteDatabase(std::shared_ptr<sqlite::Connection> c) : c_(std::move(c)) {}
    // Closes the file even while a recordset still holds the shared connection.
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
    return std::make_unique<SqliteDatabase>(std::make_shared<sqlite::Connection>(fullPath, busyTimeout_));
}

std::unique_ptr<PresetEngine> makeSqlitePresetEngine()
{
    return std::make_unique<SqlitePresetEngine>();
}

} // namespace dravon38
