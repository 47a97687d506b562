#pragma once

#include "platform/link/modbus/ModbusTagMap.h"
#include "platform/link/modbus/ModbusTagServer.h"
#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace dravon38 {

// The simulated line as a Modbus TCP server: every variable of a tag map is
// served from the simulator's store, and the machines run on the wall clock
// between two requests, on the one thread that calls step() or run().
class ModbusMachine {
public:
    // Listens on host and port (0: any free one); throws PlatformError when it cannot.
    ModbusMachine(modbus::TagMap map, SimulatorSettings settings, const std::string& host = "127.0.0.1",
                  std::uint16_t port = 0);

    std::uint16_t port() const noexcept { return server_.port(); }
    MemoryVariableStore& store() noexcept { return store_; }
    const MachineSimulator& simulator() const noexcept { return simulator_; }

    // Answers what arrives within wait, then lets the machines run for the time that passed.
    void step(std::chrono::milliseconds wait);
    // Steps until stop is set.
    void run(const std::atomic<bool>& stop);

    // Told once per variable the server cannot serve (English text).
    void onProblem(std::function<void(std::string_view)> report) { server_.onProblem = std::move(report); }

private:
    MemoryVariableStore store_;
    MachineSimulator simulator_;
    modbus::ModbusTagServer server_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace dravon38
