#pragma once

#include "app/presets/PresetRows.h"

#include <string_view>
#include <vector>

namespace dravon38::presets {

// The 20 rows of machine designation `machine`: bobbins 1 to 4, setpoints
// max and min diameter, cut length, upper and lower tension-arm position,
// named as the component names their process variables, offset 0, access
// level 0 and starting limits per kind of setpoint.
std::vector<CheckedRow> standardRows(std::string_view machine);

} // namespace dravon38::presets
