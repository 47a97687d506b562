#pragma once

#include "platform/link/ServedMachine.h"
#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace dravon38::machine {

// The embedded simulator as machines a link serves: the stations of the
// machines asked for run in the simulator's store; what changed is handed
// out after every step; writes are checked as a machine control checks them
// (only setpoints and the change signal may be written, a setpoint only
// inside the machine's limits). Nothing here knows how the link is carried.
class SimulatedLine : public ServedMachine {
public:
    // machines: the numbers (1 to 99) of the machines served, designations "WR" + number.
    explicit SimulatedLine(const std::vector<int>& machines);

    // Lets dt of machine time pass and serves every value that changed.
    void advance(std::chrono::milliseconds dt, const Serve& serve);

    void everything(const Serve& serve) override;
    std::optional<std::string> write(std::string_view name, const Variant& value, const Serve& serve) override;

    // The names served, station by station.
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    void serveChanges(const Serve& serve);

    std::mutex mutex_;
    MemoryVariableStore store_;
    MachineSimulator simulator_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, Variant> served_;  // what was served last, by name
    std::map<std::string, int, std::less<>> writable_; // setpoint names with their slot; the change signals with 0
};

} // namespace dravon38::machine
