#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>
#include <dravon38/WriteOutcome.h>

#include "platform/link/MachineLink.h"

#include <memory>

namespace dravon38 {

// The variable service over a machine link. A read answers at once from the
// link's cache: the last value received, whatever its state (ask the state
// beside it); a name nothing was received for fails with PlatformError 30010.
// A write is sent and returned on its way (startWrite), for its writer to
// wait for the machine's answer its own way, at most the link's write
// timeout; refused, unanswered in that time, or not sent because the link is
// down, its result() throws WriteFailed with the reason. VariableSchreiben
// sends and waits by blocking, as a tool does.
class LinkVariables final : public VariablenDienst, public ValueStates {
public:
    explicit LinkVariables(std::shared_ptr<MachineLink> link);

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override;

    ValueState state(std::string_view name) const override;
    LinkStatus link() const override;

    MachineLink& machineLink() noexcept { return *link_; }

private:
    std::shared_ptr<MachineLink> link_;
    const ValueCache& cache_; // the link's, held here to spare a call on every read
};

} // namespace dravon38
