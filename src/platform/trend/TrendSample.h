#pragma once

#include <dravon38/ValueState.h>

#include <array>
#include <chrono>
#include <cstdint>

namespace dravon38::trend {

// One value as the screen read it: the 16-bit number and how far it could be
// trusted. A read that failed is Bad with the number 0.
struct TrendValue {
    std::int16_t value = 0;
    ValueState state = ValueState::NeverReceived;

    bool good() const noexcept { return state == ValueState::Good; }
    friend bool operator==(const TrendValue&, const TrendValue&) = default;
};

// What one refresh showed of a bobbin. Units as the machine gives them: the
// actual diameter in tenths of a millimetre, the setpoints in millimetres, the
// tension arm in percent of its travel.
struct BobbinSample {
    TrendValue diameter;    // actual diameter, tenths of a millimetre
    TrendValue arm;         // actual tension-arm position
    TrendValue minDiameter; // minimum-diameter setpoint, millimetres: empty here
    TrendValue maxDiameter; // maximum-diameter setpoint, millimetres: a full bobbin

    friend bool operator==(const BobbinSample&, const BobbinSample&) = default;
};

// What one refresh of the screen showed of one machine's station, at the time it was read.
struct TrendSample {
    std::int64_t timeMs = 0;    // milliseconds since 1970-01-01 UTC
    std::int16_t machineNr = 0; // the machine's number on the line; 0 when not known
    std::array<BobbinSample, 4> bobbin{};
    TrendValue lamps;   // the five status lamps' word
    TrendValue splices; // the changer's counter: it counts splices

    friend bool operator==(const TrendSample&, const TrendSample&) = default;
};

// How long the history reaches back, in memory and in its file.
inline constexpr std::chrono::hours HistorySpan{8};
inline constexpr std::int64_t HistorySpanMs = std::chrono::milliseconds(HistorySpan).count();

} // namespace dravon38::trend
