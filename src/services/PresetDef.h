#pragma once

#include <dravon38/Variant.h>

#include <cstdint>
#include <string>

namespace dravon38 {

// One row of the preset table in memory: limits and access level of a setpoint.
struct PresetDef {
    Variant Lesezeichen; // bookmark of the row, taken when it was read
    std::string var_name;
    std::int16_t offset_or_bitno = 0;
    double abs_min = 0;
    double abs_max = 0;
    double Min = 0;
    double Max = 0;
    std::int16_t Pass = 0;

    friend bool operator==(const PresetDef&, const PresetDef&) = default;
};

} // namespace dravon38
