#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/memory/PanelRuntimeVariables.h"

#include <memory>

namespace dravon38 {

// A host's variable service when its machines are reached over a link: the
// panel's own variables (variables::isPanelVariable) are kept by the host, in
// memory, and are always Good; every other name goes to the machines'
// service and its states, a write on its way (startWrite) too.
class PanelVariables final : public VariablenDienst, public ValueStates {
public:
    PanelVariables(std::shared_ptr<MemoryVariableStore> panel, std::shared_ptr<VariablenDienst> machine,
                   std::shared_ptr<ValueStates> machineStates)
        : panel_(std::move(panel)), machine_(std::move(machine)), states_(std::move(machineStates))
    {
    }

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override;
    ValueState state(std::string_view name) const override;
    LinkStatus link() const override;

    MemoryVariableStore& panel() noexcept { return *panel_; }

private:
    std::shared_ptr<MemoryVariableStore> panel_;
    std::shared_ptr<VariablenDienst> machine_;
    std::shared_ptr<ValueStates> states_;
};

} // namespace dravon38
