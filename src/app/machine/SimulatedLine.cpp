/*
 * Runs simulated machines in a memory store and hands out the values of the stations asked for.
 * The constructor fixes which names are served and which may be written; advance and write then
 * change the store and pass on what differs from the values served last. The public calls that
 * touch values hold one mutex, also while serve runs, so a serve callback must not call back into
 * the line or it would deadlock.
 */
#include "app/machine/SimulatedLine.h"

#include <dravon38/VariableNames.h>

#include <algorithm>
#include <cmath>

namespace dravon38::machine {

namespace {

// The simulator takes a count, not a list, so the highest number decides: machines 2 and 5 give a
// count of 5, though only the names of 2 and 5 are served. An empty list gives 0.
SimulatorSettings settingsFor(const std::vector<int>& machines)
{
    SimulatorSettings s;
    s.machineCount = machines.empty() ? 0 : *std::max_element(machines.begin(), machines.end());
    return s;
}

// Finite numbers of the three types below are accepted; text, booleans, NaN and infinity give an
// empty result, which write reports as "not a number".
std::optional<double> number(const Variant& v)
{
    if (const auto* i = v.get<std::int16_t>())
        return *i;
    if (const auto* l = v.get<std::int32_t>())
        return *l;
    if (const auto* d = v.get<double>(); d && std::isfinite(*d))
        return *d;
    return std::nullopt;
}

std::string text(int v)
{
    return std::to_string(v);
}

} // namespace

SimulatedLine::SimulatedLine(const std::vector<int>& machines) : simulator_(store_, settingsFor(machines))
{
    namespace n = variables;
    for (const int m : machines) {
        const std::string& d = simulator_.designation(m);
        // A machine listed twice is served once: its change signal, added last for each station,
        // is already among the names.
        if (d.empty() ||
            std::find(names_.begin(), names_.end(), n::stationVariable(d, n::ChangeSignal)) != names_.end())
            continue;
        for (std::string& name : n::refreshVariables(d)) {
            for (const int j : n::SetpointSlots)
                if (name.ends_with(n::setpointSuffix(j)))
                    writable_.emplace(name, j);
            names_.push_back(std::move(name));
        }
        names_.push_back(n::stationVariable(d, n::ChangeSignal));
        // Slot 0 marks the change signal, which write checks against the 16-bit range instead of
        // setpoint limits.
        writable_.emplace(names_.back(), 0);
    }
}

// The caller must hold mutex_. A name not served before goes out at once; after that, only a value
// that differs from the remembered one does.
void SimulatedLine::serveChanges(const Serve& serve)
{
    for (const std::string& name : names_) {
        const Variant& now = store_.value(name);
        auto [it, added] = served_.try_emplace(name, now);
        if (!added && it->second == now)
            continue;
        it->second = now;
        serve(name, now);
    }
}

void SimulatedLine::advance(std::chrono::milliseconds dt, const Serve& serve)
{
    const std::lock_guard<std::mutex> l(mutex_);
    simulator_.advance(dt);
    serveChanges(serve);
}

void SimulatedLine::everything(const Serve& serve)
{
    const std::lock_guard<std::mutex> l(mutex_);
    for (const std::string& name : names_) {
        const Variant& now = store_.value(name);
        // Remembered as served, so the next step does not send the same values again.
        served_.insert_or_assign(name, now);
        serve(name, now);
    }
}

std::optional<std::string> SimulatedLine::write(std::string_view name, const Variant& value, const Serve& serve)
{
    const std::lock_guard<std::mutex> l(mutex_);
    const auto w = writable_.find(name);
    if (w == writable_.end())
        return std::find(names_.begin(), names_.end(), name) != names_.end()
                   ? "'" + std::string(name) + "' is read-only"
                   : "the machine has no variable '" + std::string(name) + "'";
    const auto v = number(value);
    if (!v)
        return std::string("not a number");
    if (w->second != 0) {
        const MachineSimulator::Limits limits = MachineSimulator::setpointLimits(w->second);
        // Both limits belong to the allowed range: a value equal to either is accepted.
        if (*v < limits.low)
            return "below the lower limit " + text(limits.low);
        if (*v > limits.high)
            return "above the upper limit " + text(limits.high);
    } else if (*v < -32768 || *v > 32767) {
        return std::string("outside -32768..32767");
    }
    // As the control does it: the setpoint is held as written and taken over with the change signal.
    store_.VariableSchreiben(name, value);
    // Serves the accepted value right away instead of leaving it to the next advance.
    serveChanges(serve);
    return std::nullopt;
}

} // namespace dravon38::machine
