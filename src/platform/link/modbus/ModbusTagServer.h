#pragma once

#include <dravon38/VariablenDienst.h>

#include "platform/link/modbus/ModbusTagMap.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dravon38::modbus {

// Serves process variables over Modbus TCP through a tag map, the way a
// machine control does: a register exists only where the map puts a
// variable, a read encodes the variable's current value, a write decodes the
// registers and writes the variable. Used from one thread: serve() does all
// the work, so the owner can let its machine run between two calls without
// a lock.
//
// Answers: a register or unit the map does not have is exception 2 (illegal
// data address) or 11 (no such unit); a variable that cannot be read or
// encoded is exception 4 (server device failure); a write the variable
// service refuses, or a value the screen could not take, is exception 4 or 3
// (illegal data value); functions other than 1 to 6, 15 and 16 are
// exception 1.
class ModbusTagServer {
public:
    // Listens on host (an IPv4 address) and port (0: any free one, see
    // port()). Throws PlatformError when it cannot. values must outlive it.
    ModbusTagServer(TagMap map, VariablenDienst& values, const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    ModbusTagServer(const ModbusTagServer&) = delete;
    ModbusTagServer& operator=(const ModbusTagServer&) = delete;
    ~ModbusTagServer();

    std::uint16_t port() const noexcept;

    // Accepts connections and answers requests for at most wait; returns
    // sooner once it has answered something.
    void serve(std::chrono::milliseconds wait);

    // Told once per variable about a value it cannot serve (English text).
    std::function<void(std::string_view)> onProblem;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dravon38::modbus
