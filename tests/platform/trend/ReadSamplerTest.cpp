#include "platform/trend/ReadSampler.h"

#include <dravon38/VariableNames.h>

#include "platform/PlatformError.h"
#include "platform/memory/MemoryVariableStore.h"

#include <gtest/gtest.h>

#include <map>

using namespace dravon38;
using namespace dravon38::trend;

namespace {

// States by name; Good for the rest.
struct States : ValueStates {
    std::map<std::string, ValueState, std::less<>> of;
    ValueState state(std::string_view name) const override
    {
        const auto it = of.find(name);
        return it == of.end() ? ValueState::Good : it->second;
    }
    LinkStatus link() const override { return {}; }
};

// The store, but a read of a name in failing fails.
struct FailingReads : VariablenDienst {
    MemoryVariableStore store;
    std::vector<std::string> failing;
    void VariableSchreiben(std::string_view name, const Variant& value) override
    {
        store.VariableSchreiben(name, value);
    }
    Variant VariableLesen(std::string_view name) override
    {
        for (const std::string& f : failing)
            if (f == name)
                throw PlatformError(errorNumber::UnknownVariable, "no such variable");
        return store.VariableLesen(name);
    }
};

class ReadSamplerTest : public testing::Test {
protected:
    ReadSamplerTest()
    {
        inner->store.set(variables::machineDesignation(2), Variant(std::string("WR2")));
        for (int n = 1; n <= 4; ++n) {
            inner->store.set(variables::bobbinVariable("WR2", n, variables::ActualDiameter),
                             Variant(static_cast<std::int16_t>(1000 * n)));
            inner->store.set(variables::bobbinVariable("WR2", n, variables::ActualArmPosition),
                             Variant(static_cast<std::int16_t>(10 * n)));
            inner->store.set(variables::bobbinVariable("WR2", n, variables::MinDiameter), Variant(std::int16_t{100}));
            inner->store.set(variables::bobbinVariable("WR2", n, variables::MaxDiameter), Variant(600.0));
        }
        inner->store.set(variables::stationVariable("WR2", variables::StatusLamps), Variant(std::int16_t{31}));
        inner->store.set(variables::stationVariable("WR2", variables::ChangerCount), Variant(std::int16_t{4}));
    }

    // One refresh as the screen reads it.
    void refresh()
    {
        for (const std::string& name : variables::refreshVariables("WR2"))
            try {
                sampler.VariableLesen(name);
            } catch (const std::exception&) {
            }
    }

    std::shared_ptr<FailingReads> inner = std::make_shared<FailingReads>();
    std::shared_ptr<States> states = std::make_shared<States>();
    std::int64_t now = 5000;
    std::vector<std::pair<std::string, TrendSample>> samples;
    ReadSampler sampler{inner, states, [this] { return now; },
                        [this](const std::string& m, const TrendSample& s) { samples.emplace_back(m, s); }};
};

TEST_F(ReadSamplerTest, ReadingTheDesignationWatchesTheStation)
{
    refresh();
    EXPECT_TRUE(samples.empty()) << "not watched yet";
    EXPECT_EQ(sampler.VariableLesen(variables::machineDesignation(2)), Variant(std::string("WR2")));
    refresh();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].first, "WR2");
    const TrendSample& s = samples[0].second;
    EXPECT_EQ(s.timeMs, 5000);
    EXPECT_EQ(s.machineNr, 2) << "the number whose designation was read";
    EXPECT_EQ(s.bobbin[2].diameter, (TrendValue{3000, ValueState::Good}));
    EXPECT_EQ(s.bobbin[2].arm, (TrendValue{30, ValueState::Good}));
    EXPECT_EQ(s.bobbin[3].minDiameter, (TrendValue{100, ValueState::Good}));
    EXPECT_EQ(s.bobbin[3].maxDiameter, (TrendValue{600, ValueState::Good}));
    EXPECT_EQ(s.lamps, (TrendValue{31, ValueState::Good}));
    EXPECT_EQ(s.splices, (TrendValue{4, ValueState::Good}));
}

TEST_F(ReadSamplerTest, KeepsEachValuesStateAndAFailedReadAsBad)
{
    sampler.watch("WR2");
    states->of[variables::bobbinVariable("WR2", 1, variables::ActualDiameter)] = ValueState::Stale;
    inner->store.set(variables::bobbinVariable("WR2", 2, variables::ActualDiameter), Variant(std::string("x")));
    const std::string missing = variables::bobbinVariable("WR2", 3, variables::ActualArmPosition);
    inner->failing.push_back(missing);
    refresh();
    ASSERT_EQ(samples.size(), 1u);
    const TrendSample& s = samples[0].second;
    EXPECT_EQ(s.bobbin[0].diameter, (TrendValue{1000, ValueState::Stale}));
    EXPECT_EQ(s.bobbin[1].diameter.state, ValueState::Bad);
    EXPECT_EQ(s.bobbin[2].arm.state, ValueState::Bad);
    EXPECT_THROW(sampler.VariableLesen(missing), std::exception) << "the screen still sees the failure";
}

TEST_F(ReadSamplerTest, PassesOtherReadsAndWritesThrough)
{
    sampler.watch("WR2");
    const std::string setpoint = variables::bobbinVariable("WR2", 1, variables::CutLength);
    sampler.VariableSchreiben(setpoint, Variant(std::int16_t{77}));
    EXPECT_EQ(inner->store.VariableLesen(setpoint), Variant(std::int16_t{77}));
    EXPECT_EQ(sampler.VariableLesen(setpoint), Variant(std::int16_t{77}));
    EXPECT_TRUE(samples.empty());
}

} // namespace
