#pragma once

#include "platform/trend/TrendSample.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace dravon38::trend {

// How long a running bobbin has until it is empty, as the estimator sees it now.
struct EmptyEstimate {
    enum class Status : std::uint8_t {
        Running,  // unwinding: minutes and uncertainty hold
        Standing, // the diameter has not moved for a while (a standstill, or an empty bobbin waiting)
        Unknown,  // too little good data since the last splice or gap, or the values are not good
    };
    Status status = Status::Unknown;
    double minutes = 0;     // until the minimum-diameter setpoint is reached; 0 when below it
    double uncertainty = 0; // one standard deviation of minutes
    double diameterMm = 0;  // the last good actual diameter; 0 when there is none

    bool running() const noexcept { return status == Status::Running; }
};

// The time to empty of one bobbin from its actual diameter over time. At a
// constant web speed the wound area falls linearly, so the square of the
// diameter is a straight line in running time: the estimator fits that line
// robustly (Theil-Sen: the median of the slopes between point pairs, so a
// few wild readings do not tilt it) over the last two minutes of running, and
// extends it to the square of the minimum diameter. It starts afresh at a
// splice (the splice counter changes, or the diameter jumps up) and after a
// gap (a value not good, or no sample for a while); the time of a standstill
// does not count as running. Pure: time comes with each sample.
class TimeToEmpty {
public:
    struct Settings {
        std::chrono::milliseconds fitWindow{120'000};  // running time the line is fitted over
        std::chrono::milliseconds minimumSpan{30'000}; // running time of data before there is an estimate
        std::chrono::milliseconds standstill{15'000};  // no change for this long is a standstill
        std::chrono::milliseconds longestStep{5'000};  // samples further apart leave a gap
        int spliceJumpTenths = 200;                    // a rise of the diameter by this much (20 mm) is a splice
    };

    TimeToEmpty() : TimeToEmpty(Settings{}) {}
    explicit TimeToEmpty(Settings settings) : settings_(settings) {}

    // The bobbin's values at timeMs and the station's splice counter; samples
    // must come in time order (an older one counts as a gap).
    void add(std::int64_t timeMs, const BobbinSample& bobbin, const TrendValue& splices);
    // Starts afresh, as after a gap.
    void reset();
    // The estimate as of the last sample.
    EmptyEstimate estimate() const;

private:
    struct Point {
        double x; // running seconds
        double y; // diameter squared, tenths squared
    };
    void startOver();

    Settings settings_;
    std::deque<Point> points_;
    std::optional<std::int64_t> lastTime_; // of the last sample taken, good or not
    std::optional<std::int16_t> lastSplices_;
    std::int16_t lastDiameter_ = 0;
    bool haveDiameter_ = false;
    bool good_ = false;      // the last sample's values were good
    double running_ = 0;     // running seconds of the last point
    double lastChangeX_ = 0; // running seconds when the diameter last changed
    std::int64_t lastChangeMs_ = 0;
    bool standing_ = false;
    std::int16_t minDiameterMm_ = 0;
    bool haveMinimum_ = false;
};

} // namespace dravon38::trend
