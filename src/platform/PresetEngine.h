#pragma once

#include "platform/Variant.h"

#include <memory>
#include <string>
#include <string_view>

// The database engine behind the preset file, shaped like the operations the
// preset routines use: open a file, walk the rows of PRESET_DEFS, read and
// write columns by name, find a row again by its bookmark. Every operation
// throws PlatformError when it fails.
namespace dravon38 {

class PresetRecordset {
public:
    PresetRecordset() = default;
    PresetRecordset(const PresetRecordset&) = delete;
    PresetRecordset& operator=(const PresetRecordset&) = delete;
    virtual ~PresetRecordset() = default;

    virtual bool atEnd() const = 0;
    virtual void moveNext() = 0;
    // Column value of the current row: Null for SQL NULL, numbers and texts as stored.
    virtual Variant field(std::string_view column) const = 0;
    // Identity of the current row, stable across later openings of the file.
    virtual Bytes bookmark() const = 0;
    // Makes the row of a bookmark current; throws when it no longer exists.
    virtual void moveToBookmark(const Bytes& bookmark) = 0;
    virtual void edit() = 0;
    virtual void setField(std::string_view column, const Variant& value) = 0;
    // Commits the edit of the current row.
    virtual void update() = 0;
};

class PresetDatabase {
public:
    PresetDatabase() = default;
    PresetDatabase(const PresetDatabase&) = delete;
    PresetDatabase& operator=(const PresetDatabase&) = delete;
    virtual ~PresetDatabase() = default;

    // The rows of "SELECT PRESET_DEFS.* FROM PRESET_DEFS".
    virtual std::unique_ptr<PresetRecordset> openRecordset() = 0;
    // A write-back runs in one transaction: all of it lands or none.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void close() = 0;
};

class PresetEngine {
public:
    PresetEngine() = default;
    PresetEngine(const PresetEngine&) = delete;
    PresetEngine& operator=(const PresetEngine&) = delete;
    virtual ~PresetEngine() = default;

    // Opens the preset file at fullPath, shared and writable.
    virtual std::unique_ptr<PresetDatabase> open(const std::string& fullPath) = 0;
};

} // namespace dravon38
