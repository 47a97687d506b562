#pragma once

#include <dravon38/ValueState.h>

#include "platform/AuditTrail.h"

#include <functional>
#include <memory>
#include <string_view>

// What the screen's host hears of besides what it sees: each setpoint write
// as it ended and each change of the link's state, taken where the screen
// itself learns of them (its audit trail, its look at the link on every
// refresh), so that the host hears exactly what the screen recorded and showed.
namespace dravon38 {

// An audit trail that tells `written` of every setpoint write (OK: written,
// refused, failed, or not sent with the link down) and then keeps the entry
// in `trail`. The entry is kept even when `written` throws; record then
// throws that, for the screen's step that recorded to report.
class SetpointWriteTap final : public AuditTrail {
public:
    SetpointWriteTap(std::unique_ptr<AuditTrail> trail, std::function<void(const AuditEntry&)> written)
        : trail_(std::move(trail)), written_(std::move(written))
    {
    }
    void record(const AuditEntry& entry) override;
    std::unique_ptr<AuditReader> reader() const override { return trail_->reader(); }

private:
    std::unique_ptr<AuditTrail> trail_;
    std::function<void(const AuditEntry&)> written_;
};

// The host's value states, telling `changed` whenever the link the screen
// asks for is up where it was down, down where it was up, or down for
// another reason than before. The first look compares with a link that is
// up; a `changed` that throws is thrown by link() once. Called on the
// screen's thread only, as the screen calls its states.
class LinkStateTap final : public ValueStates {
public:
    LinkStateTap(std::shared_ptr<ValueStates> states, std::function<void(const LinkStatus&)> changed)
        : states_(std::move(states)), changed_(std::move(changed))
    {
    }
    ValueState state(std::string_view name) const override { return states_->state(name); }
    LinkStatus link() const override;

private:
    std::shared_ptr<ValueStates> states_;
    std::function<void(const LinkStatus&)> changed_;
    mutable bool up_ = true;
    mutable LinkProblem problem_ = LinkProblem::None;
};

} // namespace dravon38
