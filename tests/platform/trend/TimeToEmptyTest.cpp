#include "platform/trend/TimeToEmpty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace dravon38;
using namespace dravon38::trend;
using Status = EmptyEstimate::Status;

namespace {

constexpr double FullTenths = 6000;     // a full bobbin: 600 mm
constexpr std::int16_t MinimumMm = 100; // empty at 100 mm
constexpr double UnwindSeconds = 600;   // full to empty at the first web speed
constexpr double Rate = (FullTenths * FullTenths - 1000.0 * 1000.0) / UnwindSeconds; // d² per second
constexpr std::int64_t StepMs = 500;                                                 // the screen's refresh

// A bobbin unwinding on a machine, sampled as the screen samples it: the
// diameter in tenths, with noise, and what is true at each moment.
class Bobbin {
public:
    explicit Bobbin(double noiseTenths = 0, int outlierEvery = 0)
        : noise_(0.0, noiseTenths > 0 ? noiseTenths : 1e-12), noisy_(noiseTenths > 0), outlierEvery_(outlierEvery)
    {
    }

    void run(double seconds, double speed = 1.0)
    {
        for (double s = 0; s < seconds; s += StepMs / 1000.0) {
            d2_ = std::max(d2_ - Rate * speed * StepMs / 1000.0, 1000.0 * 1000.0);
            speed_ = speed;
            sample(ValueState::Good);
        }
    }
    void stand(double seconds)
    {
        for (double s = 0; s < seconds; s += StepMs / 1000.0)
            sample(ValueState::Good, /*moving=*/false);
    }
    void splice(bool counted)
    {
        d2_ = FullTenths * FullTenths;
        if (counted)
            ++splices_;
        sample(ValueState::Good);
    }
    // The link down: the screen reads stale values (the last ones kept).
    void staleFor(double seconds)
    {
        for (double s = 0; s < seconds; s += StepMs / 1000.0) {
            d2_ = std::max(d2_ - Rate * speed_ * StepMs / 1000.0, 1000.0 * 1000.0);
            sample(ValueState::Stale, false);
        }
    }
    // No samples at all (the panel was not running): time passes, the bobbin unwinds.
    void silentFor(double seconds)
    {
        d2_ = std::max(d2_ - Rate * speed_ * seconds, 1000.0 * 1000.0);
        t_ += static_cast<std::int64_t>(seconds * 1000);
    }
    void once(ValueState state) { sample(state, false); }

    // Minutes until the minimum at the speed of now.
    double truth() const { return (d2_ - 1000.0 * 1000.0) / (Rate * speed_) / 60.0; }
    const TimeToEmpty& estimator() const { return estimator_; }

private:
    void sample(ValueState state, bool moving = true)
    {
        t_ += StepMs;
        double d = std::sqrt(d2_);
        if (moving && noisy_)
            d += noise_(random_);
        if (moving && outlierEvery_ > 0 && ++count_ % outlierEvery_ == 0)
            d -= 40;
        if (moving || !shownValid_) {
            shown_ = static_cast<std::int16_t>(std::lround(d));
            shownValid_ = true;
        }
        BobbinSample b;
        b.diameter = {shown_, state};
        b.minDiameter = {MinimumMm, ValueState::Good};
        b.maxDiameter = {600, ValueState::Good};
        estimator_.add(t_, b, {splices_, state});
    }

    double d2_ = FullTenths * FullTenths;
    double speed_ = 1.0;
    std::int64_t t_ = 1'700'000'000'000;
    std::int16_t splices_ = 0;
    std::int16_t shown_ = 0;
    bool shownValid_ = false;
    std::mt19937 random_{38};
    std::normal_distribution<double> noise_;
    bool noisy_;
    int outlierEvery_;
    int count_ = 0;
    TimeToEmpty estimator_;
};

struct AccuracyCase {
    std::string name;
    std::function<void(Bobbin&)> history;
    Status expected;
    bool accurate; // within 5 % of the truth
    double noise = 5;
    int outlierEvery = 0;
};

class TimeToEmptyAccuracyTest : public testing::TestWithParam<AccuracyCase> {};

TEST_P(TimeToEmptyAccuracyTest, EstimatesAsTheHistoryAllows)
{
    const AccuracyCase& c = GetParam();
    Bobbin bobbin(c.noise, c.outlierEvery);
    c.history(bobbin);
    const EmptyEstimate e = bobbin.estimator().estimate();
    // The figures, for the report of the estimator's accuracy.
    std::cout << c.name << ": truth " << bobbin.truth() << " min, estimate " << e.minutes << " ± " << e.uncertainty
              << " min, status " << static_cast<int>(e.status) << '\n';
    ASSERT_EQ(e.status, c.expected);
    if (c.accurate) {
        EXPECT_NEAR(e.minutes, bobbin.truth(), 0.05 * bobbin.truth());
        EXPECT_GT(e.uncertainty, 0);
        EXPECT_LT(e.uncertainty, 0.05 * bobbin.truth());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, TimeToEmptyAccuracyTest,
    testing::Values(AccuracyCase{"ConstantSpeedTwoMinutes", [](Bobbin& b) { b.run(120); }, Status::Running, true},
                    AccuracyCase{"ConstantSpeedWithoutNoise", [](Bobbin& b) { b.run(120); }, Status::Running, true, 0},
                    AccuracyCase{"ConstantSpeedWithOutliers", [](Bobbin& b) { b.run(120); }, Status::Running, true, 5,
                                 9},
                    AccuracyCase{"NearlyEmpty", [](Bobbin& b) { b.run(520); }, Status::Running, true},
                    AccuracyCase{"TooLittleDataYet", [](Bobbin& b) { b.run(20); }, Status::Unknown, false},
                    AccuracyCase{"SpeedChangeFollowed",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.run(150, 1.6);
                                 },
                                 Status::Running, true},
                    AccuracyCase{"SlowerSpeedFollowed",
                                 [](Bobbin& b) {
                                     b.run(100);
                                     b.run(150, 0.6);
                                 },
                                 Status::Running, true},
                    AccuracyCase{"JustAfterACountedSplice",
                                 [](Bobbin& b) {
                                     b.run(240);
                                     b.splice(true);
                                     b.run(10);
                                 },
                                 Status::Unknown, false},
                    AccuracyCase{"JustAfterASpliceSeenOnlyInTheDiameter",
                                 [](Bobbin& b) {
                                     b.run(240);
                                     b.splice(false);
                                     b.run(10);
                                 },
                                 Status::Unknown, false},
                    AccuracyCase{"TwoMinutesAfterASplice",
                                 [](Bobbin& b) {
                                     b.run(240);
                                     b.splice(true);
                                     b.run(120);
                                 },
                                 Status::Running, true},
                    AccuracyCase{"DuringAStandstill",
                                 [](Bobbin& b) {
                                     b.run(120);
                                     b.stand(60);
                                 },
                                 Status::Standing, false},
                    AccuracyCase{"EmptyBobbinWaitingForTheChanger",
                                 [](Bobbin& b) {
                                     b.run(640);
                                     b.stand(20);
                                 },
                                 Status::Standing, false},
                    AccuracyCase{"RunningAgainAfterAStandstill",
                                 [](Bobbin& b) {
                                     b.run(120);
                                     b.stand(180);
                                     b.run(10);
                                 },
                                 Status::Running, true},
                    AccuracyCase{"JustAfterALinkGap",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.staleFor(60);
                                     b.run(10);
                                 },
                                 Status::Unknown, false},
                    AccuracyCase{"TwoMinutesAfterALinkGap",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.staleFor(60);
                                     b.run(120);
                                 },
                                 Status::Running, true},
                    AccuracyCase{"JustAfterSamplesStopped",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.silentFor(30);
                                     b.run(10);
                                 },
                                 Status::Unknown, false},
                    AccuracyCase{"ValueNowUncertain",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.once(ValueState::Uncertain);
                                 },
                                 Status::Unknown, false},
                    AccuracyCase{"ValueNowBad",
                                 [](Bobbin& b) {
                                     b.run(180);
                                     b.once(ValueState::Bad);
                                 },
                                 Status::Unknown, false}),
    [](const testing::TestParamInfo<AccuracyCase>& info) { return info.param.name; });

TEST(TimeToEmptyTest, NoEstimateWithoutAMinimumDiameterSetpoint)
{
    TimeToEmpty estimator;
    for (std::int64_t t = 0; t < 120'000; t += StepMs) {
        BobbinSample b;
        b.diameter = {static_cast<std::int16_t>(6000 - t / 100), ValueState::Good};
        b.minDiameter = {0, ValueState::Bad};
        estimator.add(t, b, {0, ValueState::Good});
    }
    EXPECT_EQ(estimator.estimate().status, Status::Unknown);
    EXPECT_DOUBLE_EQ(estimator.estimate().diameterMm, 480.5);
}

TEST(TimeToEmptyTest, BelowTheMinimumIsEmptyNow)
{
    TimeToEmpty estimator;
    for (std::int64_t t = 0; t < 60'000; t += StepMs) {
        BobbinSample b;
        b.diameter = {static_cast<std::int16_t>(900 - t / 1000), ValueState::Good};
        b.minDiameter = {100, ValueState::Good};
        estimator.add(t, b, {0, ValueState::Good});
    }
    const EmptyEstimate e = estimator.estimate();
    ASSERT_EQ(e.status, Status::Running);
    EXPECT_EQ(e.minutes, 0);
}

TEST(TimeToEmptyTest, ASampleOlderThanTheLastStartsAfresh)
{
    TimeToEmpty estimator;
    BobbinSample b;
    b.minDiameter = {100, ValueState::Good};
    for (std::int64_t t = 0; t < 60'000; t += StepMs) {
        b.diameter = {static_cast<std::int16_t>(6000 - t / 100), ValueState::Good};
        estimator.add(t, b, {0, ValueState::Good});
    }
    ASSERT_EQ(estimator.estimate().status, Status::Running);
    estimator.add(1000, b, {0, ValueState::Good});
    EXPECT_EQ(estimator.estimate().status, Status::Unknown);
}

} // namespace
