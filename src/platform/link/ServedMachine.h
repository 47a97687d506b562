#pragma once

#include <dravon38/Variant.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dravon38 {

// The machine behind a link it serves to panels (a real control's gateway,
// or the simulator): what it holds and what it lets be written. Whatever
// carries the link (MQTT, a field bus) calls it; it knows nothing of the wire.
// Calls may come from the link's thread while the machine runs on another.
class ServedMachine {
public:
    // Takes one variable's value to be served. A machine calls it while it
    // holds its state still, so that what it serves goes out in the order it
    // changed, whichever thread hands it over.
    using Serve = std::function<void(const std::string& name, const Variant& value)>;

    ServedMachine() = default;
    ServedMachine(const ServedMachine&) = delete;
    ServedMachine& operator=(const ServedMachine&) = delete;
    virtual ~ServedMachine() = default;

    // Every variable it serves with its current value, for a new connection.
    virtual void everything(const Serve& serve) = 0;
    // A write from a panel: nullopt when taken, else why not (shown to the
    // operator). What changed by it goes to serve first.
    virtual std::optional<std::string> write(std::string_view name, const Variant& value, const Serve& serve) = 0;
};

} // namespace dravon38
