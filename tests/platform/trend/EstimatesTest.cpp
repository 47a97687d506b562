#include "platform/trend/Estimates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dravon38;
using namespace dravon38::trend;

namespace {

// Three minutes of every bobbin unwinding from 600 mm at the same rate, sampled at 2 Hz.
std::vector<TrendSample> unwinding(std::int64_t end)
{
    std::vector<TrendSample> out;
    for (std::int64_t t = end - 180'000; t <= end; t += 500) {
        TrendSample s;
        s.timeMs = t;
        const double seconds = static_cast<double>(t - (end - 180'000)) / 1000.0;
        for (auto& b : s.bobbin) {
            b.diameter = {static_cast<std::int16_t>(std::lround(std::sqrt(36e6 - 58'000.0 * seconds))),
                          ValueState::Good};
            b.minDiameter = {100, ValueState::Good};
        }
        s.splices = {3, ValueState::Good};
        out.push_back(s);
    }
    return out;
}

TEST(EstimatesTest, TimeSinceTheNewestSampleIsTakenOff)
{
    const auto samples = unwinding(1'000'000);
    const auto atOnce = estimatesOf(samples, 1'000'000);
    const auto later = estimatesOf(samples, 1'012'000);
    ASSERT_TRUE(atOnce[3].running());
    ASSERT_TRUE(later[3].running());
    EXPECT_NEAR(atOnce[3].minutes - later[3].minutes, 0.2, 1e-9);
    // (36e6 - 58000 * 180 - 1e6) / 58000 s
    EXPECT_NEAR(atOnce[0].minutes, (36e6 - 58'000.0 * 180 - 1e6) / 58'000 / 60, 0.05);
}

TEST(EstimatesTest, AnOldHistorySaysNothingAboutNow)
{
    const auto samples = unwinding(1'000'000);
    EXPECT_EQ(estimatesOf(samples, 1'000'000 + EstimateFreshMs + 1)[0].status, EmptyEstimate::Status::Unknown);
    EXPECT_EQ(estimatesOf(samples, 1'000'000 - EstimateFreshMs - 1)[0].status, EmptyEstimate::Status::Unknown);
    EXPECT_EQ(estimatesOf({}, 0)[0].status, EmptyEstimate::Status::Unknown);
}

} // namespace
