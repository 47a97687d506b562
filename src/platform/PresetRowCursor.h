#pragma once

#include "platform/PlatformError.h"
#include "platform/PresetEngine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravon38 {

// The columns a write-back may set, as the preset routines name them (in any
// letter case); machine_type, var_name and the row's identity are never written.
inline constexpr std::array<std::string_view, 6> PresetWritableColumns = {"abs_max", "abs_min", "offset_or_bitno",
                                                                          "Max",     "Min",     "Pass"};

// A row of PRESET_DEFS as an engine read it.
struct PresetCursorRow {
    std::int64_t id = 0;         // the row's identity in its store; a walk reads rows in ascending order of it
    std::vector<Variant> values; // one value a column, in the order of the cursor's columns
};

// The walk over the rows of PRESET_DEFS that an engine has read into memory:
// the current row, moving on, columns by name, the values an edit collects.
// Each engine derives from it with its own Row (a PresetCursorRow, or one with
// the same id and values and more of its own) and keeps its own reading,
// writing, bookmarks and messages; the walk's own messages begin with the
// engine's `where`, so that they name the file or the server as its own do.
template <typename Row = PresetCursorRow> class PresetRowCursor : public PresetRecordset {
public:
    bool atEnd() const final { return !current_; }

    void moveNext() final
    {
        if (!current_)
            noCurrentRow();
        editing_ = false;
        current_.reset();
        if (next_ < rows_.size())
            current_ = rows_[next_];
        ++next_;
    }

    Variant field(std::string_view column) const final { return currentRow().values[columnIndex(column)]; }

    void edit() final
    {
        currentRow();
        pending_.fill(std::nullopt);
        editing_ = true;
    }

    // Collects the value of a writable column for update(); an engine that
    // must check more first overrides it and calls writableColumn itself.
    void setField(std::string_view column, const Variant& value) override { collect(writableColumn(column), value); }

protected:
    // where begins the messages that name the store ("Preset server"); table
    // is PRESET_DEFS as the store spells it in them.
    PresetRowCursor(std::string where, std::string table) : where_(std::move(where)), table_(std::move(table)) {}

    // The rows of a walk, in ascending order of id, and the names of their
    // columns; the first row becomes current.
    void load(std::vector<std::string> columns, std::vector<Row> rows)
    {
        for (const Row& row : rows)
            checkWidth(row, columns.size());
        columns_ = std::move(columns);
        rows_ = std::move(rows);
        current_.reset();
        if (!rows_.empty())
            current_ = rows_.front();
        next_ = 1;
    }

    // No row current and no edit open: a bookmark's row is being looked for,
    // and if it is gone no following edit may hit the row that was current.
    void leaveRow()
    {
        current_.reset();
        editing_ = false;
    }

    // The row of a bookmark, read again from the store, becomes current; the
    // walk goes on with the first row read after it.
    void enterRow(Row row)
    {
        checkWidth(row, columns_.size());
        const std::int64_t id = row.id;
        current_ = std::move(row);
        next_ = static_cast<std::size_t>(std::ranges::upper_bound(rows_, id, {}, &Row::id) - rows_.begin());
    }

    // Throws NoRow when no row is current.
    const Row& currentRow() const
    {
        if (!current_)
            noCurrentRow();
        return *current_;
    }
    Row& currentRow()
    {
        if (!current_)
            noCurrentRow();
        return *current_;
    }

    // Index of a column (name in any letter case) in the row's values; nothing when the table has none.
    std::optional<std::size_t> findColumn(std::string_view name) const
    {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (sameName(columns_[i], name))
                return i;
        return std::nullopt;
    }

    // The same, throwing ColumnMissing when the table has no such column.
    std::size_t columnIndex(std::string_view name) const
    {
        if (const auto i = findColumn(name))
            return *i;
        throw PlatformError(presetError::ColumnMissing,
                            where_ + ": " + table_ + " has no column '" + std::string(name) + "'", ErrorSource);
    }

    // Index of a column in PresetWritableColumns; throws OutOfOrder without
    // an edit open and ColumnMissing for a column that is never written.
    std::size_t writableColumn(std::string_view column) const
    {
        if (!editing_)
            outOfOrder("a column is set without editing the row");
        const auto it =
            std::ranges::find_if(PresetWritableColumns, [&](std::string_view s) { return sameName(s, column); });
        if (it == PresetWritableColumns.end())
            throw PlatformError(presetError::ColumnMissing,
                                "Column '" + std::string(column) + "' of PRESET_DEFS is never written", ErrorSource);
        return static_cast<std::size_t>(it - PresetWritableColumns.begin());
    }

    // Closes the edit that update() writes and gives its row; throws
    // OutOfOrder without an edit open and NoRow without a current row.
    Row& endEdit()
    {
        if (!editing_)
            outOfOrder("a row is updated without editing it");
        editing_ = false;
        return currentRow();
    }

    // Keeps the value of the writable column of that index for update().
    void collect(std::size_t writable, const Variant& value) { pending_[writable] = value; }

    // The values the edit collected, by their index in PresetWritableColumns;
    // empty for a column it did not set.
    const std::array<std::optional<Variant>, PresetWritableColumns.size()>& pending() const { return pending_; }
    bool nothingPending() const
    {
        return std::ranges::none_of(pending_, [](const auto& v) { return v.has_value(); });
    }

    // After the store took them, the collected values become the current row's.
    void keepWritten()
    {
        for (std::size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i])
                current_->values[columnIndex(PresetWritableColumns[i])] = *pending_[i];
    }

    // A row read after another program changed the table's columns (a
    // column dropped or added while the panel reads it) has values that do
    // not match the names read before: it is refused, never read past its end.
    void checkWidth(const Row& row, std::size_t columns) const
    {
        if (row.values.size() != columns)
            throw PlatformError(presetError::TableMissing,
                                where_ + ": the columns of " + table_ +
                                    " changed while it was read; it is read again when next opened",
                                ErrorSource);
    }

    // Throws OutOfOrder for a call out of order, saying what it was.
    [[noreturn]] void outOfOrder(const std::string& what) const
    {
        throw PlatformError(presetError::OutOfOrder, where_ + ": " + what, ErrorSource);
    }

private:
    static constexpr const char* ErrorSource = "PresetEngine";

    static bool sameName(std::string_view a, std::string_view b)
    {
        return std::ranges::equal(a, b, [](char x, char y) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return lower(x) == lower(y);
        });
    }

    [[noreturn]] static void noCurrentRow()
    {
        throw PlatformError(presetError::NoRow, "No current row in PRESET_DEFS", ErrorSource);
    }

    std::string where_;
    std::string table_;
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::optional<Row> current_;
    std::size_t next_ = 0;
    bool editing_ = false;
    std::array<std::optional<Variant>, PresetWritableColumns.size()> pending_;
};

} // namespace dravon38
