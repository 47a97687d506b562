#pragma once

#include <string>
#include <vector>

namespace dravon38 {

class MemoryVariableStore;

// What the panel runtime itself knows about its line and its operator: its
// own variables (the machine shown, the access level, the resolution, ...),
// which never come from a machine.
struct PanelSettings {
    int machine = 1;                       // the machine the screen shows
    int machineCount = 4;                  // machines on the line (0 to 99)
    std::vector<std::string> designations; // machine 1 first; a missing one is "WR" + number
    int accessLevel = 0;
    int resolution = 1024;
    bool rightToLeft = false;
};

// The machines a line of settings has: machineCount held to 0 to 99.
int machinesOnLine(const PanelSettings& settings) noexcept;
// Designation of machine m (1-based) of the line: the configured one, else "WR" + m.
std::string designationOf(const PanelSettings& settings, int m);

// Seeds store with the panel's own variables: the component's name (empty
// until the screen publishes it), the machine shown, access level,
// resolution, right-to-left flag, machine count and every designation. The
// one place that writes them, for a host and for the embedded machine alike.
void seedPanelVariables(MemoryVariableStore& store, const PanelSettings& settings);

} // namespace dravon38
