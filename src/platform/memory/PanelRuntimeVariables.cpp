/*
 * Turns panel settings into store entries. The machine count is bounded once, and that bounded
 * number is both stored and used as the limit for writing designations, so the two agree.
 */
#include "platform/memory/PanelRuntimeVariables.h"

#include <dravon38/VariableNames.h>

#include "platform/memory/MemoryVariableStore.h"

#include <algorithm>
#include <cstdint>

namespace dravon38 {

namespace {

// Values out of range stop at the nearest end instead of wrapping: 40000 becomes 32767, where a
// bare cast would give -25536.
std::int16_t to16(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

} // namespace

int machinesOnLine(const PanelSettings& settings) noexcept
{
    return std::clamp(settings.machineCount, 0, 99);
}

std::string designationOf(const PanelSettings& settings, int m)
{
    // For m = 0 this is -1 turned into a huge index; the m >= 1 test below rejects it before use.
    const auto i = static_cast<std::size_t>(m - 1);
    if (m >= 1 && i < settings.designations.size() && !settings.designations[i].empty())
        return settings.designations[i];
    return "WR" + std::to_string(m);
}

void seedPanelVariables(MemoryVariableStore& store, const PanelSettings& s)
{
    const int count = machinesOnLine(s);
    store.set(variables::ComponentName, Variant(std::string{}));
    store.set(variables::CurrentMachine, Variant(to16(s.machine)));
    store.set(variables::AccessLevel, Variant(to16(s.accessLevel)));
    store.set(variables::Resolution, Variant(to16(s.resolution)));
    store.set(variables::RightToLeft, Variant(s.rightToLeft));
    store.set(variables::MachineCount, Variant(to16(count)));
    for (int m = 1; m <= count; ++m)
        store.set(variables::machineDesignation(m), Variant(designationOf(s, m)));
}

} // namespace dravon38
