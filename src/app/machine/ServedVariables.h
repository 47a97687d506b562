#pragma once

#include <dravon38/VariablenDienst.h>

#include "platform/link/ServedMachine.h"

#include <map>
#include <string>

namespace dravon38::machine {

// A served machine as process variables, for a server that asks for values
// by name (the Modbus tag server): a read gives what the machine served last,
// a write is the machine's write, refused as the machine refuses it. Used
// from one thread; serve() is what the machine hands its changes to.
class ServedVariables final : public VariablenDienst {
public:
    // Takes everything the machine serves now; machine must outlive this.
    explicit ServedVariables(ServedMachine& machine);

    // Throws PlatformError (1001) for a name the machine does not serve.
    Variant VariableLesen(std::string_view name) override;
    // Throws PlatformError (5) with the machine's reason when it refuses the value.
    void VariableSchreiben(std::string_view name, const Variant& value) override;

    const ServedMachine::Serve& serve() const noexcept { return serve_; }

private:
    ServedMachine& machine_;
    std::map<std::string, Variant, std::less<>> values_;
    ServedMachine::Serve serve_;
};

} // namespace dravon38::machine
