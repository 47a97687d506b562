#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include "platform/link/MachineLink.h"

#include <memory>

namespace dravon38 {

// The variable service over a machine link. A read answers at once from the
// link's cache: the last value received, whatever its state (ask the state
// beside it); a name nothing was received for fails with PlatformError 30010.
// A write is sent and waits, through the write waiter, for the machine's
// answer: refused, unanswered within the link's write timeout, or not sent
// because the link is down, it throws WriteFailed with the reason.
class LinkVariables final : public VariablenDienst, public ValueStates {
public:
    explicit LinkVariables(std::shared_ptr<MachineLink> link);

    // How a write waits; the waiter must outlive this. Set it on the thread
    // that writes, before it writes. Default: blockingWriteWaiter().
    void setWriteWaiter(WriteWaiter& waiter) noexcept { waiter_ = &waiter; }

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;

    ValueState state(std::string_view name) const override;
    LinkStatus link() const override;

    MachineLink& machineLink() noexcept { return *link_; }

private:
    std::shared_ptr<MachineLink> link_;
    const ValueCache& cache_; // the link's, held here to spare a call on every read
    WriteWaiter* waiter_;
};

} // namespace dravon38
