#pragma once

#include "platform/trend/TrendSample.h"

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravon38::trend {

// A variable service in front of the host's that keeps what the screen reads
// of each watched station, with each value's state, and hands the sample on
// when the station's refresh is over: the refresh reads the changer's counter
// last (variables::refreshVariables), so its read completes the sample. The
// screen's reads are the only reads: recording costs no value of its own,
// only a lookup by name per read. Writes go straight through. Called on the
// screen's thread, like the service behind it.
class ReadSampler : public VariablenDienst {
public:
    // Milliseconds since 1970 UTC, now.
    using Clock = std::function<std::int64_t()>;
    // A station's sample, on the screen's thread, at the end of its refresh; must not throw.
    using Sink = std::function<void(const std::string& machine, const TrendSample& sample)>;

    // states null: every value Good. A station whose designation the screen
    // reads ("parameter<.maschinenbez_N>") is watched from then on.
    ReadSampler(std::shared_ptr<VariablenDienst> inner, std::shared_ptr<ValueStates> states, Clock clock, Sink sink);

    // Watches the station of designation, machine machineNr on the line (0:
    // not known); watched again, only a known number is taken.
    void watch(const std::string& designation, std::int16_t machineNr = 0);

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override;

private:
    enum class Field : std::uint8_t { None, Diameter, Arm, MinDiameter, MaxDiameter, Lamps, Splices, Designation };
    struct Slot {
        std::size_t station;
        std::uint8_t bobbin; // 0 to 3; for a designation, its machine number
        Field field;
    };
    struct Station {
        std::string designation;
        TrendSample sample;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    void note(const Slot& slot, std::string_view name, const Variant* value);

    std::shared_ptr<VariablenDienst> inner_;
    std::shared_ptr<ValueStates> states_;
    Clock clock_;
    Sink sink_;
    // The names of a refresh in the order the screen reads them, with what
    // each is: a read that is the next of them costs one comparison, never a
    // lookup (the refresh must not get slower by more than a little).
    struct Expected {
        std::string name;
        Slot slot;
    };
    const Slot* expected(std::string_view name);

    std::unordered_map<std::string, Slot, Hash, std::equal_to<>> slots_;
    std::vector<Expected> order_;
    std::size_t next_ = 0;
    std::vector<Station> stations_;
};

} // namespace dravon38::trend
