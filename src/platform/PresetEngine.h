#pragma once

#include "platform/PlatformError.h"

#include <dravon38/Variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The database engine behind the preset file, shaped like the operations the
// preset routines use: open a file, walk the rows of PRESET_DEFS, read and
// write columns by name, find a row again by its bookmark. Every operation
// throws PlatformError when it fails; the description names the file.
namespace dravon38 {

// Error numbers of the preset engine (the database range of errorNumber).
namespace presetError {
inline constexpr std::int32_t FileMissing = 3001;   // no file name, or no file at that path
inline constexpr std::int32_t NotADatabase = 3002;  // the file is not a preset database (or damaged)
inline constexpr std::int32_t Locked = 3003;        // another program holds a lock longer than we wait
inline constexpr std::int32_t TableMissing = 3004;  // no usable table PRESET_DEFS
inline constexpr std::int32_t ColumnMissing = 3005; // the table has no such column, or it cannot be written
inline constexpr std::int32_t NoRow = 3006;         // no current row, or the bookmark's row is gone
inline constexpr std::int32_t WriteFailed = 3007;   // an update or the commit failed
inline constexpr std::int32_t ReadOnly = 3008;      // the file cannot be written
inline constexpr std::int32_t OutOfOrder = 3009;    // a call out of order (update without edit, ...)
inline constexpr std::int32_t Changed = 3010;       // the row was changed by another panel since it was read
inline constexpr std::int32_t Unreachable = 3011;   // the preset server cannot be reached now
} // namespace presetError

// An update refused because another panel (or a tool) changed the row since
// this panel read it: nothing of the save is stored. Says who and when, for
// the operator.
class PresetChanged : public PlatformError {
public:
    PresetChanged(std::string description, std::string panel, std::string time, std::string by)
        : PlatformError(presetError::Changed, std::move(description), "PresetEngine"), panel_(std::move(panel)),
          time_(std::move(time)), by_(std::move(by))
    {
    }
    const std::string& panel() const noexcept { return panel_; } // the panel that saved last; may be empty (a tool)
    const std::string& time() const noexcept { return time_; }   // local "HH:MM" of that save
    const std::string& by() const noexcept { return by_; }       // the operator who saved it; may be empty

private:
    std::string panel_, time_, by_;
};

class PresetRecordset {
public:
    PresetRecordset() = default;
    PresetRecordset(const PresetRecordset&) = delete;
    PresetRecordset& operator=(const PresetRecordset&) = delete;
    virtual ~PresetRecordset() = default;

    // True when there is no current row (past the last row, or an empty table).
    virtual bool atEnd() const = 0;
    virtual void moveNext() = 0;
    // Column value of the current row (name in any letter case): Null for
    // SQL NULL, numbers and texts as stored.
    virtual Variant field(std::string_view column) const = 0;
    // Identity of the current row, stable across later openings of the file.
    virtual Bytes bookmark() const = 0;
    // Makes the row of a bookmark current; throws when it no longer exists,
    // and then no row is current, so a following edit cannot hit another row.
    virtual void moveToBookmark(const Bytes& bookmark) = 0;
    // Starts editing the current row; setField collects values, update writes them.
    virtual void edit() = 0;
    virtual void setField(std::string_view column, const Variant& value) = 0;
    // Commits the edit of the current row; throws when the row is gone, and
    // PresetChanged (then nothing of an open transaction lands) when an engine
    // that keeps row versions finds the row changed since this process read it.
    virtual void update() = 0;
};

class PresetDatabase {
public:
    PresetDatabase() = default;
    PresetDatabase(const PresetDatabase&) = delete;
    PresetDatabase& operator=(const PresetDatabase&) = delete;
    virtual ~PresetDatabase() = default;

    // The rows of "SELECT PRESET_DEFS.* FROM PRESET_DEFS" in storage order.
    virtual std::unique_ptr<PresetRecordset> openRecordset() = 0;
    // A write-back runs in one transaction: all of it lands or none. Updates
    // made after the transaction was lost fail instead of landing one by one.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    // Rolls back a transaction still open and closes the file. Destroying
    // the object closes it too.
    virtual void close() = 0;
};

class PresetEngine {
public:
    PresetEngine() = default;
    PresetEngine(const PresetEngine&) = delete;
    PresetEngine& operator=(const PresetEngine&) = delete;
    virtual ~PresetEngine() = default;

    // Opens the existing preset file at fullPath, shared and writable; never
    // creates a file. An empty path fails.
    virtual std::unique_ptr<PresetDatabase> open(const std::string& fullPath) = 0;
    // False for an engine on a server, whose open() names the file a file
    // base would hold but never reads it: then the file need not be there.
    virtual bool readsFile() const noexcept { return true; }
};

} // namespace dravon38
