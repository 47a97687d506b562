/*
 * Presents two variable services as one: reads, writes and states each put the name through the
 * same test, so a variable's value and its state come from the same side. Seeding fills the
 * in-memory side.
 */
#include "platform/link/PanelVariables.h"

#include <dravon38/VariableNames.h>

#include <algorithm>

namespace dravon38 {

namespace {

std::int16_t to16(int v)
{
    // Saturates instead of wrapping: 40000 is stored as 32767, where a bare cast would give
    // -25536.
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

} // namespace

void seedPanelVariables(MemoryVariableStore& store, const PanelSettings& s)
{
    // Bounds the loop and the stored count alike; -3 gives 0 and no designations.
    const int count = std::clamp(s.machineCount, 0, 99);
    store.set(variables::ComponentName, Variant(std::string{}));
    store.set(variables::CurrentMachine, Variant(to16(s.machine)));
    store.set(variables::AccessLevel, Variant(to16(s.accessLevel)));
    store.set(variables::Resolution, Variant(to16(s.resolution)));
    store.set(variables::RightToLeft, Variant(s.rightToLeft));
    store.set(variables::MachineCount, Variant(to16(count)));
    for (int m = 1; m <= count; ++m) {
        const auto i = static_cast<std::size_t>(m - 1);
        // With two designations and a count of 4, machines 3 and 4 become WR3 and WR4; surplus
        // entries are ignored.
        std::string d =
            i < s.designations.size() && !s.designations[i].empty() ? s.designations[i] : "WR" + std::to_string(m);
        store.set(variables::machineDesignation(m), Variant(std::move(d)));
    }
}

void PanelVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    if (variables::isPanelVariable(name))
        panel_->VariableSchreiben(name, value);
    else
        machine_->VariableSchreiben(name, value);
}

Variant PanelVariables::VariableLesen(std::string_view name)
{
    return variables::isPanelVariable(name) ? panel_->VariableLesen(name) : machine_->VariableLesen(name);
}

ValueState PanelVariables::state(std::string_view name) const
{
    return variables::isPanelVariable(name) ? ValueState::Good : machine_->state(name);
}

LinkStatus PanelVariables::link() const
{
    return machine_->link();
}

} // namespace dravon38
