/*
 * Ties the simulated line to a Modbus server over one store: a step serves requests first, then
 * advances the machines by the time measured since the step before.
 */
#include "simulator/ModbusMachine.h"

namespace dravon38 {

ModbusMachine::ModbusMachine(modbus::TagMap map, SimulatorSettings settings, const std::string& host,
                             std::uint16_t port)
    : simulator_(store_, std::move(settings)), server_(std::move(map), store_, host, port),
      last_(std::chrono::steady_clock::now())
{
}

void ModbusMachine::step(std::chrono::milliseconds wait)
{
    server_.serve(wait);
    const auto now = std::chrono::steady_clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
    last_ += passed; // what is under a millisecond is kept for the next step
    simulator_.advance(passed);
}

void ModbusMachine::run(const std::atomic<bool>& stop)
{
    // The flag is read between steps only, so a step under way is finished first.
    while (!stop.load(std::memory_order_acquire))
        step(std::chrono::milliseconds(20));
}

} // namespace dravon38
