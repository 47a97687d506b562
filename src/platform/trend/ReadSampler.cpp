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
    for (std::string& name : variables::refreshVariables(designation)) {
        const auto it = slots_.find(name);
        const Slot slot = it != slots_.end() ? it->second : Slot{station, 0, Field::None};
        order_.push_back({std::move(name), slot});
    }
}

const ReadSampler::Slot* ReadSampler::expected(std::string_view name)
{
    // The next name of the refresh, as the screen reads them.
    if (next_ < order_.size() && order_[next_].name == name) {
        const Slot* slot = &order_[next_].slot;
        next_ = next_ + 1 == order_.size() ? 0 : next_ + 1;
        return slot;
    }
    // Out of order (a reload, a host's own read): found by name, and the order taken up from there.
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i].name == name) {
            next_ = i + 1 == order_.size() ? 0 : i + 1;
            return &order_[i].slot;
        }
    return nullptr;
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
    const Slot* found = expected(name);
    if (!found) {
        // Not of a watched station's refresh: maybe a designation, which names one to watch.
        const auto it = name.starts_with(variables::DesignationPrefix) ? slots_.find(name) : slots_.end();
        if (it == slots_.end())
            return inner_->VariableLesen(name);
        found = &it->second;
    }
    if (found->field == Field::None)
        return inner_->VariableLesen(name);
    // Copied: watching a designation read below may grow the tables.
    const Slot slot = *found;
    Variant v = [&] {
        try {
            return inner_->VariableLesen(name);
        } catch (...) {
            // The screen reports the failed read; the history keeps it as a gap.
            note(slot, name, nullptr);
            throw;
        }
    }();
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
            // A machine's 16-bit word as it is; anything else as the screen converts it.
            const std::int16_t* word = value->get<std::int16_t>();
            t.value = word ? *word : convert::toInteger(*value);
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
    case Field::None:
    case Field::Designation:
        break;
    }
}

} // namespace dravon38::trend
