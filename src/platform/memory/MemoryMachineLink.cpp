/*
 * Plays the link to a machine: reads and writes end at machine_, while per-name states and
 * prepared answers decide what the caller gets. Names that carries turns down bypass the link, its
 * states and its answers; with no carries set, each name uses the link.
 */
#include "platform/memory/MemoryMachineLink.h"

#include "platform/PlatformError.h"

namespace dravon38 {

void MemoryMachineLink::setState(std::string_view name, ValueState s)
{
    const auto it = states_.find(name);
    if (it != states_.end())
        it->second = s;
    else
        states_.emplace(std::string(name), s);
}

ValueState MemoryMachineLink::state(std::string_view name) const
{
    // Comes before the look-up, so a state set for a name the link does not carry has no effect.
    if (carries && !carries(name))
        return ValueState::Good;
    const auto it = states_.find(name);
    return it != states_.end() ? it->second : defaultState;
}

Variant MemoryMachineLink::VariableLesen(std::string_view name)
{
    // Only NeverReceived stops a read; Bad or Stale values are still returned.
    if (state(name) == ValueState::NeverReceived)
        throw PlatformError(errorNumber::UnknownVariable,
                            "Process variable '" + std::string(name) + "' has not been received", "VariablenDienst");
    return machine_.VariableLesen(name);
}

void MemoryMachineLink::VariableSchreiben(std::string_view name, const Variant& value)
{
    writeAndWait(*this, name, value, blockingWriteWaiter());
}

std::shared_ptr<PendingWrite> MemoryMachineLink::startWrite(std::string_view name, const Variant& value)
{
    if (carries && !carries(name)) {
        machine_.VariableSchreiben(name, value);
        return PendingWrite::accepted(name);
    }
    // Checked before sent is filled, so sent lists only writes that got past this point.
    if (!status.up)
        throw WriteFailed(WriteFailed::Reason::LinkDown, "not sent: " + status.reason);
    sent.emplace_back(std::string(name), value);
    const auto it = answers.find(name);
    const Answer answer = it != answers.end() ? it->second : defaultAnswer;

    auto write = std::make_shared<PendingWrite>(name, timeout);
    switch (answer.kind) {
    case Answer::Kind::Take:
        // What the machine's store refuses is a plain failed write, as before any answer.
        machine_.VariableSchreiben(name, value);
        write->settle(PendingWrite::Outcome::Accepted);
        break;
    case Answer::Kind::Refuse:
        write->settle(PendingWrite::Outcome::Refused, answer.reason);
        break;
    case Answer::Kind::NoAnswer:
        // Kept so that the pending write can still be settled after this call returns.
        unanswered.push_back(write);
        break;
    }
    return write;
}

} // namespace dravon38
