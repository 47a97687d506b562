#pragma once

#include <dravon38/Variant.h>

#include "platform/sqlite/SqliteFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of PRESET_DEFS as the tool reads and writes them.
namespace dravon38::presets {

// The columns the tool shows, exports and imports, in this order.
inline constexpr std::array<std::string_view, 8> Columns = {
    "machine_type", "var_name", "offset_or_bitno", "abs_min", "abs_max", "Min", "Max", "Pass"};

struct PresetRow {
    std::int64_t id = 0; // rowid; 0 for a row not yet in the file
    // Values as stored, one per entry of Columns (Null, number or text).
    std::array<Variant, Columns.size()> values;
};

// A row as the tool writes it.
struct CheckedRow {
    std::string machine_type;
    std::string var_name;
    std::int16_t offset_or_bitno = 0;
    double abs_min = 0, abs_max = 0, Min = 0, Max = 0;
    std::int16_t Pass = 0;
};

// Every row, or those of one machine (exact comparison), in storage order.
std::vector<PresetRow> readRows(sqlite::Connection& c, const std::optional<std::string>& machine);

// Ids of the rows with this machine, name and offset.
std::vector<std::int64_t> findRows(sqlite::Connection& c, std::string_view machine, std::string_view name,
                                   std::int16_t offset);

void insertRow(sqlite::Connection& c, const CheckedRow& r);
// Sets offset, limits and access level of row id.
void updateRow(sqlite::Connection& c, std::int64_t id, const CheckedRow& r);

// A stored value as text: numbers with a point, Null as the empty text.
std::string valueText(const Variant& v);

} // namespace dravon38::presets
