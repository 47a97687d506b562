#pragma once

#include "app/presets/PresetRows.h"

#include <string>
#include <string_view>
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

// Reads the CSV text of an import: a header row naming the eight columns in
// any order, then one row per record. Every row is checked: numbers parse,
// abs_min <= Min <= Max <= abs_max, offset a 16-bit whole number, Pass a
// whole number from 0 to the highest access level a panel gives (9), names
// not empty, no key twice.
ImportCheck checkImport(std::string_view csv);

} // namespace dravon38::presets
