/*
 * Plays the machine's side of a write against an in-memory store. For a carried name the write is
 * noted in sent, waits through the waiter, and then either reaches machine_ or throws WriteFailed,
 * so the store keeps its old value during the wait and after a failure. Reads check the name's
 * state first and then go to the same store.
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
    // Tested before states_, so a state set for a name that is not carried has no effect.
    if (carries && !carries(name))
        return ValueState::Good;
    const auto it = states_.find(name);
    return it != states_.end() ? it->second : defaultState;
}

Variant MemoryMachineLink::VariableLesen(std::string_view name)
{
    if (state(name) == ValueState::NeverReceived)
        throw PlatformError(errorNumber::UnknownVariable,
                            "Process variable '" + std::string(name) + "' has not been received", "VariablenDienst");
    return machine_.VariableLesen(name);
}

void MemoryMachineLink::VariableSchreiben(std::string_view name, const Variant& value)
{
    if (carries && !carries(name)) {
        machine_.VariableSchreiben(name, value);
        return;
    }
    if (!status.up)
        throw WriteFailed(WriteFailed::Reason::LinkDown, "not sent: " + status.reason);
    // Noted before the outcome is known, so refused and unanswered writes are listed too.
    sent.emplace_back(std::string(name), value);
    const auto it = answers.find(name);
    // A copy, so whileWaiting may change answers during the wait without altering this write's
    // outcome.
    const Answer answer = it != answers.end() ? it->second : defaultAnswer;

    bool over = false;
    const auto done = [&] {
        over = !whileWaiting || whileWaiting();
        return over;
    };
    // Without a waiter the condition is asked once; a whileWaiting that returns false then ends in
    // Timeout at once.
    if (waiter)
        waiter->waitUntil(done, std::chrono::steady_clock::now() + timeout);
    else
        done();
    if (!over || answer.kind == Answer::Kind::NoAnswer)
        throw WriteFailed(WriteFailed::Reason::Timeout, "no answer within " + std::to_string(timeout.count()) + " ms");
    if (answer.kind == Answer::Kind::Refuse)
        throw WriteFailed(WriteFailed::Reason::Refused, answer.reason);
    machine_.VariableSchreiben(name, value);
}

} // namespace dravon38
