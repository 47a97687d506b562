#include "platform/trend/ReadSampler.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

namespace dravon38::trend {

ReadSampler::ReadSampler(std::shared_ptr<VariablenDienst> inner, std::shared_ptr<ValueStates> states, Clock clock,
                         Sink sink)
    : inner_(std::move(inner)), states_(std::move(states)), clock_(std::move(clock)), sink_(std::move(sink))
{
    // The designations of a line's machines: reading one names a station to watch.
    for (std::uint8_t m = 1; m <= 99; ++m)
        slots_.emplace(variables::machineDesignation(m), Slot{0, m, Field::Designation});
}

void ReadSampler::watch(const std::string& designation, std::int16_t machineNr)
{
    if (designation.empty())
        return;
    for (Station& s : stations_)
        if (s.designation == designation) {
            if (machineNr != 0)
                s.sample.machineNr = machineNr;
            return;
        }
    const std::size_t station = stations_.size();
    stations_.push_back({designation, {}});
    stations_.back().sample.machineNr = machineNr;
    for (std::uint8_t b = 0; b < 4; ++b) {
        const int n = b + 1;
        slots_[variables::bobbinVariable(designation, n, variables::ActualDiameter)] = {station, b, Field::Diameter};
        slots_[variables::bobbinVariable(designation, n, variables::ActualArmPosition)] = {station, b, Field::Arm};
        slots_[variables::bobbinVariable(designation, n, variables::MinDiameter)] = {station, b, Field::MinDiameter};
        slots_[variables::bobbinVariable(designation, n, variables::MaxDiameter)] = {station, b, Field::MaxDiameter};
    }
    slots_[variables::stationVariable(designation, variables::StatusLamps)] = {station, 0, Field::Lamps};
    slots_[variables::stationVariable(designation, variables::ChangerCount)] = {station, 0, Field::Splices};
}

void ReadSampler::VariableSchreiben(std::string_view name, const Variant& value)
{
    inner_->VariableSchreiben(name, value);
}

std::shared_ptr<PendingWrite> ReadSampler::startWrite(std::string_view name, const Variant& value)
{
    return inner_->startWrite(name, value);
}

Variant ReadSampler::VariableLesen(std::string_view name)
{
    const auto it = slots_.find(name);
    if (it == slots_.end())
        return inner_->VariableLesen(name);
    // Copied: watching a designation read below may grow the table.
    const Slot slot = it->second;
    Variant v;
    try {
        v = inner_->VariableLesen(name);
    } catch (...) {
        // The screen reports the failed read; the history keeps it as a gap.
        note(slot, name, nullptr);
        throw;
    }
    note(slot, name, &v);
    return v;
}

void ReadSampler::note(const Slot& slot, std::string_view name, const Variant* value)
{
    if (slot.field == Field::Designation) {
        if (value)
            if (const std::string* designation = value->get<std::string>())
                watch(*designation, slot.bobbin);
        return;
    }
    TrendValue t;
    t.state = ValueState::Bad;
    if (value) {
        try {
            t.value = convert::toInteger(*value);
            t.state = states_ ? states_->state(name) : ValueState::Good;
        } catch (const PlatformError&) {
            // Not a 16-bit number: what the screen shows of it is no value.
            t.value = 0;
        }
    }
    Station& station = stations_[slot.station];
    TrendSample& s = station.sample;
    BobbinSample& b = s.bobbin[slot.bobbin];
    switch (slot.field) {
    case Field::Diameter:
        b.diameter = t;
        break;
    case Field::Arm:
        b.arm = t;
        break;
    case Field::MinDiameter:
        b.minDiameter = t;
        break;
    case Field::MaxDiameter:
        b.maxDiameter = t;
        break;
    case Field::Lamps:
        s.lamps = t;
        break;
    case Field::Splices:
        s.splices = t;
        s.timeMs = clock_();
        if (sink_)
            sink_(station.designation, s);
        break;
    case Field::Designation:
        break;
    }
}

} // namespace dravon38::trend
