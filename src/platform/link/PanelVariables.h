#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include "platform/link/LinkVariables.h"
#include "platform/memory/MemoryVariableStore.h"

#include <memory>
#include <string>
#include <vector>

namespace dravon38 {

// What the panel itself knows about its line and its operator: the panel
// runtime's own variables, which never go over a link.
struct PanelSettings {
    int machine = 1;                       // the machine the screen shows
    int machineCount = 4;                  // machines on the line (0 to 99)
    std::vector<std::string> designations; // machine 1 first; a missing one is "WR" + number
    int accessLevel = 0;
    int resolution = 1024;
    bool rightToLeft = false;
};

// Seeds store with the panel's own variables: the machine shown, access
// level, resolution, right-to-left flag, machine count and every designation.
void seedPanelVariables(MemoryVariableStore& store, const PanelSettings& settings);

// The panel's variable service when its machines are reached over a link:
// the panel's own variables (variables::isPanelVariable) are kept here, in
// memory, and are always Good; every other name goes to the link's service.
class PanelVariables final : public VariablenDienst, public ValueStates {
public:
    PanelVariables(std::shared_ptr<MemoryVariableStore> panel, std::shared_ptr<LinkVariables> machine)
        : panel_(std::move(panel)), machine_(std::move(machine))
    {
    }

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;
    ValueState state(std::string_view name) const override;
    LinkStatus link() const override;

    MemoryVariableStore& panel() noexcept { return *panel_; }

private:
    std::shared_ptr<MemoryVariableStore> panel_;
    std::shared_ptr<LinkVariables> machine_;
};

} // namespace dravon38
