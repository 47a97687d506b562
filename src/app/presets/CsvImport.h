#pragma once

#include "app/presets/PresetRows.h"
#include "platform/files/Csv.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace dravon38::presets {

struct ImportRow {
    int line = 0;
    CheckedRow row;
};

struct ImportCheck {
    std::vector<ImportRow> rows;
    // One text per bad line: "line 4: Min 900 is above Max 800".
    std::vector<std::string> problems;
};

// The largest CSV file an import reads: far above the few hundred rows a
// machine has, and small enough that a wrong file is refused at once.
inline constexpr std::size_t MaxImportBytes = 16u << 20;

// Checks an import record by record as it is read, so that a file is never
// held whole: the first record is the header, every later one a row.
class ImportChecker {
public:
    void add(const CsvRecord& record);
    // The file is malformed at this point; nothing after it is read.
    void malformed(const CsvProblem& problem);
    // What was found; "the file is empty" when no record came.
    ImportCheck finish();

private:
    ImportCheck result_;
    bool header_ = false;
    bool headerBad_ = false;
    std::array<std::size_t, Columns.size()> at_{};
    std::map<std::tuple<std::string, std::string, std::int16_t>, int> seen_;
    std::optional<CsvProblem> malformed_;
};

// Reads and checks the CSV file of an import as it is read, line by line: only
// a regular file is read (a FIFO would block, a device never end), and none
// larger than maxBytes, which is refused before a byte is read when its size
// says so. Throws PlatformError (errorNumber::InvalidCall) naming the file
// when it cannot be read so.
ImportCheck readImportFile(const std::string& path, std::size_t maxBytes = MaxImportBytes);

// Reads the CSV text of an import: a header row naming the eight columns in
// any order, then one row per record. Every row is checked: numbers parse,
// abs_min <= Min <= Max <= abs_max, offset a 16-bit whole number, Pass a
// whole number from 0 to the highest access level a panel gives (9), names
// not empty, no key twice.
ImportCheck checkImport(std::string_view csv);

} // namespace dravon38::presets
