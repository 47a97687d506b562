#include "platform/trend/TimeToEmpty.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dravon38::trend {

namespace {

// The line is fitted through at most this many points of the window, evenly
// spread: the pairs grow with the square of the points, and more do not make
// a two-minute line better.
constexpr std::size_t FitPoints = 48;

double median(std::vector<double>& v)
{
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2 == 1)
        return *mid;
    const double upper = *mid;
    const double lower = *std::max_element(v.begin(), mid);
    return (lower + upper) / 2;
}

double seconds(std::chrono::milliseconds ms)
{
    return static_cast<double>(ms.count()) / 1000.0;
}

} // namespace

void TimeToEmpty::startOver()
{
    points_.clear();
    standing_ = false;
    running_ = 0;
    lastChangeX_ = 0;
}

void TimeToEmpty::reset()
{
    startOver();
    lastTime_.reset();
    lastSplices_.reset();
    haveDiameter_ = false;
    good_ = false;
}

void TimeToEmpty::add(std::int64_t timeMs, const BobbinSample& bobbin, const TrendValue& splices)
{
    const bool gapInTime = lastTime_ && (timeMs <= *lastTime_ || timeMs - *lastTime_ > settings_.longestStep.count());
    const double step = lastTime_ ? static_cast<double>(timeMs - *lastTime_) / 1000.0 : 0.0;
    lastTime_ = timeMs;
    if (bobbin.minDiameter.good()) {
        minDiameterMm_ = bobbin.minDiameter.value;
        haveMinimum_ = true;
    }
    good_ = bobbin.diameter.good() && splices.good();
    if (!good_ || gapInTime) {
        // A gap: nothing is known of what happened in it, so the line starts again after it.
        startOver();
        haveDiameter_ = false;
        lastSplices_.reset();
        if (!good_)
            return;
    }
    const std::int16_t d = bobbin.diameter.value;
    const bool spliced = (lastSplices_ && *lastSplices_ != splices.value) ||
                         (haveDiameter_ && d - lastDiameter_ >= settings_.spliceJumpTenths);
    lastSplices_ = splices.value;
    if (spliced)
        startOver();

    const bool first = !haveDiameter_ || spliced || points_.empty();
    if (first) {
        haveDiameter_ = true;
        lastDiameter_ = d;
        lastChangeMs_ = timeMs;
        running_ = 0;
        lastChangeX_ = 0;
        standing_ = false;
        points_.push_back({0.0, static_cast<double>(d) * d});
        return;
    }

    if (d != lastDiameter_) {
        if (standing_) {
            // Running again: the standstill does not count, the line goes on from where it stopped.
            running_ = lastChangeX_ + step;
            standing_ = false;
        } else {
            running_ += step;
        }
        lastDiameter_ = d;
        lastChangeMs_ = timeMs;
        lastChangeX_ = running_;
    } else if (standing_) {
        return;
    } else if (timeMs - lastChangeMs_ >= settings_.standstill.count()) {
        // Standing: the flat stretch since the last change is no part of the unwinding.
        standing_ = true;
        while (!points_.empty() && points_.back().x > lastChangeX_)
            points_.pop_back();
        running_ = lastChangeX_;
        return;
    } else {
        running_ += step;
    }
    points_.push_back({running_, static_cast<double>(d) * d});
    const double oldest = running_ - seconds(settings_.fitWindow);
    while (points_.size() > 2 && points_.front().x < oldest)
        points_.pop_front();
}

EmptyEstimate TimeToEmpty::estimate() const
{
    EmptyEstimate e;
    if (!good_ || !haveDiameter_)
        return e;
    e.diameterMm = lastDiameter_ / 10.0;
    if (standing_) {
        e.status = EmptyEstimate::Status::Standing;
        return e;
    }
    if (!haveMinimum_ || points_.size() < 8 || points_.back().x - points_.front().x < seconds(settings_.minimumSpan))
        return e;

    // Evenly spread points of the window, the newest always among them.
    std::vector<Point> p;
    const std::size_t n = points_.size();
    const std::size_t stride = (n + FitPoints - 1) / FitPoints;
    for (std::size_t i = (n - 1) % stride; i < n; i += stride)
        p.push_back(points_[i]);

    std::vector<double> slopes;
    slopes.reserve(p.size() * (p.size() - 1) / 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            if (p[j].x > p[i].x)
                slopes.push_back((p[j].y - p[i].y) / (p[j].x - p[i].x));
    if (slopes.empty())
        return e;
    const double b = median(slopes);
    std::vector<double> offsets;
    offsets.reserve(n);
    for (const Point& q : points_)
        offsets.push_back(q.y - b * q.x);
    const double a = median(offsets);
    if (!(b < 0)) {
        // Not unwinding, though the diameter moves: nothing to say yet.
        return e;
    }

    // The scatter of the points about the line, robustly (the median absolute
    // residual), at least what the diameter's last digit leaves.
    std::vector<double> residuals;
    residuals.reserve(n);
    double meanX = 0;
    for (const Point& q : points_) {
        residuals.push_back(std::abs(q.y - (a + b * q.x)));
        meanX += q.x;
    }
    meanX /= static_cast<double>(n);
    double sxx = 0;
    for (const Point& q : points_)
        sxx += (q.x - meanX) * (q.x - meanX);
    const double quantum = 2.0 * lastDiameter_ * 0.29;
    const double sigma = std::max(1.4826 * median(residuals), quantum);
    const double sigmaB = sigma / std::sqrt(std::max(sxx, 1e-9));
    const double sigmaY = sigma / std::sqrt(static_cast<double>(n));

    const double now = a + b * running_;
    const double target = 100.0 * static_cast<double>(minDiameterMm_) * minDiameterMm_;
    const double left = std::max(0.0, now - target);
    const double secondsLeft = left / -b;
    e.status = EmptyEstimate::Status::Running;
    e.minutes = secondsLeft / 60.0;
    const double relB = sigmaB / -b;
    e.uncertainty = std::sqrt(secondsLeft * relB * secondsLeft * relB + (sigmaY / -b) * (sigmaY / -b)) / 60.0;
    return e;
}

} // namespace dravon38::trend
