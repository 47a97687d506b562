/*
 * Routes variable access by name: names that isPanelVariable accepts go to the panel's store in
 * memory, others to the machines' service. Reads and writes must use the same test, or a value
 * would be written to one place and read from the other.
 */
#include "component/PanelVariables.h"

#include <dravon38/VariableNames.h>

namespace dravon38 {

void PanelVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    if (variables::isPanelVariable(name))
        panel_->VariableSchreiben(name, value);
    else
        machine_->VariableSchreiben(name, value);
}

std::shared_ptr<PendingWrite> PanelVariables::startWrite(std::string_view name, const Variant& value)
{
    return variables::isPanelVariable(name) ? panel_->startWrite(name, value) : machine_->startWrite(name, value);
}

Variant PanelVariables::VariableLesen(std::string_view name)
{
    return variables::isPanelVariable(name) ? panel_->VariableLesen(name) : machine_->VariableLesen(name);
}

ValueState PanelVariables::state(std::string_view name) const
{
    // The store is not asked, so a panel name is Good even if nothing was stored under it.
    return variables::isPanelVariable(name) ? ValueState::Good : states_->state(name);
}

LinkStatus PanelVariables::link() const
{
    return states_->link();
}

} // namespace dravon38
