/*
 * Keeps the last value served under each name, so that reads are answered from a map without
 * asking the machine. The constructor fills the map, and serve_ updates it afterwards.
 */
#include "app/machine/ServedVariables.h"

#include "platform/PlatformError.h"

namespace dravon38::machine {

ServedVariables::ServedVariables(ServedMachine& machine)
    : machine_(machine), serve_([this](const std::string& name, const Variant& value) { values_[name] = value; })
{
    machine_.everything(serve_);
}

Variant ServedVariables::VariableLesen(std::string_view name)
{
    const auto v = values_.find(name);
    if (v == values_.end())
        throw PlatformError(errorNumber::UnknownVariable, "the machine has no variable '" + std::string(name) + "'",
                            "Machine");
    return v->second;
}

void ServedVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    // Passing serve_ along lets the machine report what the write changed, so a following read can
    // find the new value.
    if (auto refused = machine_.write(name, value, serve_))
        throw PlatformError(errorNumber::InvalidCall, *refused, "Machine");
}

} // namespace dravon38::machine
