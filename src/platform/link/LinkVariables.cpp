/*
 * Makes the asynchronous machine link look like a plain read and write service. Reads are answered
 * from the link's cache without touching the network, while a write is sent and then held until
 * its PendingWrite is settled or the timeout ends, and its outcome becomes a return or an
 * exception.
 */
#include "platform/link/LinkVariables.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"

namespace dravon38 {

namespace {

std::string seconds(std::chrono::milliseconds d)
{
    // Cuts to tenths without rounding: 2000 ms gives "2 s", 2550 ms gives "2.5 s".
    const auto tenths = d.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

} // namespace

// cache_ is taken from link_, not from the moved-out parameter, so link_ must stay declared before
// cache_ in the class.
LinkVariables::LinkVariables(std::shared_ptr<MachineLink> link)
    : link_(std::move(link)), cache_(link_->cache()), waiter_(&blockingWriteWaiter())
{
}

void LinkVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    const std::shared_ptr<PendingWrite> write = link_->send(name, value);
    const auto timeout = link_->writeTimeout();
    // The deadline is on the steady clock, so setting the system time does not stretch or shorten
    // the wait.
    waiter_->waitUntil([&] { return write->settled(); }, std::chrono::steady_clock::now() + timeout);
    // Settled now if no answer came in time; an answer that won the race counts.
    write->settle(PendingWrite::Outcome::Abandoned);
    // After the settle above the outcome can no longer be Waiting, so the default branch stands
    // for Abandoned.
    switch (write->outcome()) {
    case PendingWrite::Outcome::Accepted:
        return;
    case PendingWrite::Outcome::Refused:
        throw WriteFailed(WriteFailed::Reason::Refused, write->reason());
    case PendingWrite::Outcome::Lost:
        throw WriteFailed(WriteFailed::Reason::LinkDown, write->reason());
    default:
        throw WriteFailed(WriteFailed::Reason::Timeout, "No answer from the machine within " + seconds(timeout) +
                                                            " to the write of '" + std::string(name) + "'");
    }
}

Variant LinkVariables::VariableLesen(std::string_view name)
{
    bool found = false;
    Variant v = cache_.value(name, found);
    if (!found)
        throw PlatformError(linkError::NotReceived,
                            "Process variable '" + std::string(name) + "' has not been received from the machine",
                            "MachineLink");
    return v;
}

ValueState LinkVariables::state(std::string_view name) const
{
    return cache_.state(name);
}

LinkStatus LinkVariables::link() const
{
    return cache_.link();
}

} // namespace dravon38
