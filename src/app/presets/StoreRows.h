#pragma once

#include "app/presets/PresetRows.h"
#include "platform/store/PgConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of preset_defs on the plant store, as the tool reads and writes
// them: the same rows, columns and meanings as in the preset file.
namespace dravon38::presets {

// Every row, or those of one machine (exact comparison), in the order of their ids.
std::vector<PresetRow> readRows(pg::Connection& c, const std::optional<std::string>& machine);

// Ids of the rows with this machine, name and offset.
std::vector<std::int64_t> findRows(pg::Connection& c, std::string_view machine, std::string_view name,
                                   std::int16_t offset);

// tool: who made the change, stamped on the row as the panel stamps its own ("dravon38-presets").
void insertRow(pg::Connection& c, const CheckedRow& r, const std::string& tool);
// Sets offset, limits and access level of row id; the table moves its version on.
void updateRow(pg::Connection& c, std::int64_t id, const CheckedRow& r, const std::string& tool);

} // namespace dravon38::presets
