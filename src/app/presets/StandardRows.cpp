#include "app/presets/StandardRows.h"

#include <dravon38/VariableNames.h>

namespace dravon38::presets {

namespace {

struct Limits {
    double abs_min, abs_max, Min, Max;
};

// Diameters and the cut length in the unit the fields show (mm), tension-arm
// positions in percent of the arm's travel.
constexpr Limits limitsOf(int j)
{
    switch (j) {
    case 1:
        return {0, 1000, 200, 800}; // maximum diameter
    case 2:
        return {0, 1000, 50, 300}; // minimum diameter
    case 3:
        return {0, 2000, 100, 1500}; // cut length
    case 11:
        return {0, 100, 50, 95}; // upper tension-arm position
    default:
        return {0, 100, 5, 50}; // lower tension-arm position
    }
}

} // namespace

std::vector<CheckedRow> standardRows(std::string_view machine)
{
    std::vector<CheckedRow> rows;
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots) {
            const Limits l = limitsOf(j);
            rows.push_back(CheckedRow{std::string(machine),
                                      variables::bobbinVariable(machine, n, variables::setpointSuffix(j)), 0, l.abs_min,
                                      l.abs_max, l.Min, l.Max, 0});
        }
    return rows;
}

} // namespace dravon38::presets
