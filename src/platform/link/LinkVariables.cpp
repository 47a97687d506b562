/*
 * Forwards the variable service to a machine link: writes go out through send(), while reads,
 * states and the link's status come from the link's cache without waiting for the network.
 */
#include "platform/link/LinkVariables.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"

namespace dravon38 {

// cache_ is taken through link_, so link_ must stay declared before it, and link must not be null.
LinkVariables::LinkVariables(std::shared_ptr<MachineLink> link) : link_(std::move(link)), cache_(link_->cache()) {}

void LinkVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    writeAndWait(*this, name, value, blockingWriteWaiter());
}

std::shared_ptr<PendingWrite> LinkVariables::startWrite(std::string_view name, const Variant& value)
{
    return link_->send(name, value);
}

Variant LinkVariables::VariableLesen(std::string_view name)
{
    bool found = false;
    Variant v = cache_.value(name, found);
    // A name only refused messages came for fails here too, though state() calls it Bad.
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
