/*
 * Drives a simulated line of machines without real waiting: advance moves its clock, setpoints go
 * into a MemoryVariableStore by variable name, and diameters, arms, chains and lamps are read back
 * the same way. The tests cover unwinding, standstills, the splice sequence and the handing over
 * of setpoints. A new setpoint has no effect until the station's change signal is written and time
 * advances. Diameters read ten times the scale of their setpoints, so a maximum of 600 shows as
 * 6000.
 */
#include "simulator/MachineSimulator.h"

#include "platform/Conversions.h"
#include "platform/memory/MemoryVariableStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;

std::string station(const std::string& bez, const std::string& suffix)
{
    return "Ch1." + bez + "_T_dravon38<.m" + bez + suffix;
}

// The designation appears twice in a name and the suffix brings the closing bracket: WR1, 1 and
// _durchist> give Ch1.WR1_T_dravon38<.mWR1_bobine1_durchist>.
std::string bobine(const std::string& bez, int n, const std::string& suffix)
{
    return station(bez, "_bobine" + std::to_string(n) + suffix);
}

class MachineSimulatorTest : public ::testing::Test {
protected:
    int read(const std::string& name) { return convert::toInteger(store.VariableLesen(name)); }
    int diameter(int n) { return read(bobine("WR1", n, "_durchist>")); }
    int arm(int n) { return read(bobine("WR1", n, "_pendist>")); }
    int lamps() { return read(station("WR1", "_bobine_wechbit>")); }
    void write(const std::string& name, Variant v) { store.VariableSchreiben(name, v); }

    // Lowest and highest arm position of bobbin n over one full swing.
    std::pair<int, int> armRange(int n)
    {
        // Starting from the 16-bit extremes makes the first reading replace both. The 200 readings
        // are 50 ms apart, so each call also moves the simulation on by 10 s.
        int lo = 32767;
        int hi = -32768;
        for (int i = 0; i < 200; ++i) {
            sim.advance(50ms);
            lo = std::min(lo, arm(n));
            hi = std::max(hi, arm(n));
        }
        return {lo, hi};
    }

    // The simulator works on this store, so the store has to be declared first: it is then built
    // before the simulator and destroyed after it.
    MemoryVariableStore store;
    MachineSimulator sim{store, SimulatorSettings{}};
};

TEST(MachineSimulatorSeedTest, PublishesWhatTheRuntimeTellsTheComponent)
{
    MemoryVariableStore store;
    SimulatorSettings settings;
    settings.machineNr = 3;
    settings.machineCount = 3;
    // The second designation is empty and the third is absent; both have to fall back to WR and
    // the machine number.
    settings.designations = {"VP7", ""};
    settings.accessLevel = 5;
    settings.resolution = 800;
    settings.rightToLeft = true;
    MachineSimulator sim{store, settings};

    EXPECT_EQ(convert::toInteger(store.VariableLesen("Ch-1.intern<.aktuelle_maschine>")), 3);
    EXPECT_EQ(convert::toInteger(store.VariableLesen("Ch-1.intern<.passwort>")), 5);
    EXPECT_EQ(convert::toInteger(store.VariableLesen("parameter<.aufloesung>")), 800);
    EXPECT_TRUE(convert::toBoolean(store.VariableLesen("Ch-1.param_client<.arabisch>")));
    EXPECT_EQ(convert::toInteger(store.VariableLesen("parameter<.maschinenanzahl>")), 3);
    EXPECT_EQ(convert::toText(store.VariableLesen("parameter<.maschinenbez_1>")), "VP7");
    EXPECT_EQ(convert::toText(store.VariableLesen("parameter<.maschinenbez_2>")), "WR2");
    EXPECT_EQ(convert::toText(store.VariableLesen("parameter<.maschinenbez_3>")), "WR3");
    EXPECT_EQ(sim.designation(3), "WR3");
    EXPECT_FALSE(store.has("parameter<.maschinenbez_4>")) << "no fourth machine on this line";
    EXPECT_EQ(sim.designation(4), "");
    EXPECT_NO_THROW(store.VariableSchreiben("Ch-1.intern<.ocxname>", Variant("Dravon38")));

    // The component reads all four bobbins of its station every tick, whatever the configuration.
    for (const std::string bez : {"VP7", "WR2", "WR3"}) {
        for (int n = 1; n <= 4; ++n)
            for (const char* s :
                 {"_durchmax>", "_durchmin>", "_zuschnitt>", "_pendmax>", "_pendmin>", "_durchist>", "_pendist>"})
                EXPECT_NO_THROW(convert::toInteger(store.VariableLesen(bobine(bez, n, s)))) << bez << n << s;
        for (const char* s : {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>",
                              "_bobine_wechist>", "_bobine_aender>"})
            EXPECT_NO_THROW(convert::toInteger(store.VariableLesen(station(bez, s)))) << bez << s;
    }
}

TEST_F(MachineSimulatorTest, RunningBobbinLosesAreaAtTheWebSpeed)
{
    EXPECT_EQ(diameter(1), 6000);
    // The area wound, hence the square of the diameter, falls by the same amount every 10 s.
    const double perSecond = (6000.0 * 6000.0 - 1000.0 * 1000.0) / 480.0;
    // At speed 1 a bobbin goes from 6000 to 1000 in 480 s, so the square loses 35,000,000 / 480,
    // about 72,917, each second. The first 10 s bring 6000 down to about 5939.
    int previous = diameter(1);
    int firstDrop = -1;
    bool fasterWhenSmaller = true;
    // The 250 s have to end before the first stop, since a standstill would break the even fall.
    for (int tens = 1; tens <= 25; ++tens) {
        sim.advance(10s);
        const int d = diameter(1);
        // A reading that is off by one shifts its square by about twice the diameter. Near full
        // the tolerance is 2 * (6000 + 5939) = 23,878 against an expected 729,167.
        const double fallen = static_cast<double>(previous) * previous - static_cast<double>(d) * d;
        // One tenth of rounding on either reading.
        ASSERT_NEAR(fallen, 10 * perSecond, 2.0 * (previous + d)) << "after " << tens * 10 << " s";
        const int drop = previous - d;
        if (firstDrop < 0)
            firstDrop = drop;
        // Compared with the first drop and not the previous one, because rounding can make a drop
        // one smaller than its neighbour.
        fasterWhenSmaller = fasterWhenSmaller && drop >= firstDrop;
        previous = d;
    }
    EXPECT_TRUE(fasterWhenSmaller) << "constant web speed unwinds a small bobbin faster";
    EXPECT_DOUBLE_EQ(sim.webSpeed(1), 1.0);
}

TEST_F(MachineSimulatorTest, MachineStandsNowAndThenAndRunsOnAtAnotherSpeed)
{
    // Lands one second into the standstill. The next advance stops one second before its end, and
    // the 2 s after that reach one second into the new run.
    sim.advance(MachineSimulator::RunBetweenStops + 1s);
    ASSERT_EQ(sim.webSpeed(1), 0.0);
    const int d = diameter(1);
    const int a = arm(2);
    sim.advance(MachineSimulator::StandstillTime - 2s);
    EXPECT_EQ(diameter(1), d) << "a standing machine unwinds nothing";
    EXPECT_EQ(arm(2), a) << "nor moves its arms";
    sim.advance(2s);
    ASSERT_GT(sim.webSpeed(1), 1.0) << "it starts again at the next speed of its cycle";
    // Measured from here so that the standstill and the first second of the new run stay out of
    // the 10 s.
    const int before = diameter(1);
    sim.advance(10s);
    const int after = diameter(1);
    const double fallen = static_cast<double>(before) * before - static_cast<double>(after) * after;
    const double atFirstSpeed = 10 * (6000.0 * 6000.0 - 1000.0 * 1000.0) / 480.0;
    EXPECT_NEAR(fallen, atFirstSpeed * sim.webSpeed(1), 2.0 * (before + after));
}

TEST_F(MachineSimulatorTest, EachMachineHasItsOwnWebSpeed)
{
    // Machine numbers count from 1; a number outside the line gives speed 0 and no error.
    EXPECT_DOUBLE_EQ(sim.webSpeed(1), 1.0);
    EXPECT_DOUBLE_EQ(sim.webSpeed(2), 0.9);
    EXPECT_DOUBLE_EQ(sim.webSpeed(3), 1.1);
    EXPECT_DOUBLE_EQ(sim.webSpeed(4), 0.8);
    EXPECT_EQ(sim.webSpeed(0), 0.0);
    EXPECT_EQ(sim.webSpeed(5), 0.0);
}

TEST_F(MachineSimulatorTest, FullBobbinUnwindsDownToItsMinimumAndStaysThere)
{
    int previous = diameter(1);
    int second = 0;
    // The count only keeps a bobbin that never empties from looping for ever. At speed 1 the way
    // down takes 480 s, so 1000 steps leave room for standstills.
    while (diameter(1) > 1000 && second++ < 1000) {
        sim.advance(1s);
        ASSERT_LE(diameter(1), previous) << "after " << second << " s";
        previous = diameter(1);
    }
    ASSERT_EQ(diameter(1), 1000) << "empty within the test";
    EXPECT_FALSE(lamps() & 0x10) << "the diameter lamp goes out near the minimum";
}

TEST_F(MachineSimulatorTest, SpliceRunsThroughAllThreeChainsAndStartsANewFullBobbin)
{
    using Words = std::tuple<int, int, int>;
    const auto chains = [&] {
        return Words{read(station("WR1", "_bobine_wechlr>")), read(station("WR1", "_bobine_wechou>")),
                     read(station("WR1", "_bobine_wechvz>"))};
    };
    ASSERT_EQ(chains(), (Words{1, 1, 1})) << "the changer waits at home";
    // Bit 0x01 is lit while the changer is ready at home, so its going out marks the start of a
    // splice.
    ASSERT_TRUE(lamps() & 0x01);

    // Slices of 50 ms catch the start closely, which the step-by-step comparison below relies on.
    // The cap of 10,000 slices is 500 s of simulated time.
    int slices = 0;
    while ((lamps() & 0x01) && slices++ < 10'000)
        sim.advance(50ms);
    ASSERT_FALSE(lamps() & 0x01) << "some bobbin of the station runs empty within the test";
    // The bobbin being replaced is the one whose diameter has reached its minimum; 0 means none
    // was found.
    int empty = 0;
    for (int n = 1; n <= 4; ++n)
        if (diameter(n) == 10 * read(bobine("WR1", n, "_durchmin>")))
            empty = n;
    ASSERT_NE(empty, 0);
    EXPECT_EQ(read(station("WR1", "_bobine_wechist>")), 0);

    // Out along the first chain, down the second, forward on the third, and back.
    std::vector<Words> expected;
    // Each position along a chain adds one more low bit and keeps the earlier ones, so trail[2] =
    // 7 shows positions 0, 1 and 2.
    constexpr std::array<int, 6> trail = {1, 3, 7, 15, 31, 63};
    for (int lr = 1; lr <= 5; ++lr)
        expected.emplace_back(trail[lr], 1, 1);
    for (int ou = 1; ou <= 4; ++ou)
        expected.emplace_back(63, trail[ou], 1);
    for (int vz = 1; vz <= 4; ++vz)
        expected.emplace_back(63, 31, trail[vz]);
    // The way out has 5 + 4 + 4 = 13 steps. The way back starts at index 11, since the far end is
    // not shown twice, and adds 12 more.
    for (int i = static_cast<int>(expected.size()) - 2; i >= 0; --i)
        expected.push_back(expected[static_cast<std::size_t>(i)]);
    // Home is not among the steps out, so it is added here as the 26th and last step.
    expected.emplace_back(1, 1, 1);

    std::vector<Words> seen;
    std::vector<int> lampWords;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        sim.advance(MachineSimulator::StepTime);
        seen.push_back(chains());
        // Only the four changer lamps are compared; the mask leaves out the diameter lamp 0x10,
        // which follows the bobbin and not the step.
        lampWords.push_back(lamps() & 0x0F);
        // The 13th step is the last one outward. There the empty bobbin jumps to its full
        // diameter, before the changer travels back.
        if (i + 1 == 13) {
            EXPECT_EQ(read(station("WR1", "_bobine_wechist>")), 1) << "spliced at the far end of the path";
            EXPECT_EQ(diameter(empty), 10 * read(bobine("WR1", empty, "_durchmax>")));
        }
    }
    EXPECT_EQ(seen, expected);
    // Reserve until the splice, glue just before it, knife around it; ready only at home.
    std::vector<int> expectedLamps(expected.size(), 0x0E);
    // Bit 0x02 is set until the splice, but 0x04 and 0x08 are cleared while glue and knife work.
    // The words are eleven times 0x0E, then 0x02, 0x04, 0x04, and 0x0C until the changer is home.
    for (std::size_t i = 12; i < expected.size(); ++i)
        expectedLamps[i] &= ~0x02;
    expectedLamps[11] &= ~0x04;
    for (std::size_t i : {11u, 12u, 13u})
        expectedLamps[i] &= ~0x08;
    // Assigned whole, because the first loop also cleared 0x02 in this last entry and at home it
    // is lit again.
    expectedLamps.back() = 0x0F;
    EXPECT_EQ(lampWords, expectedLamps);
    EXPECT_EQ(read(station("WR1", "_bobine_wechist>")), 1);
}

TEST_F(MachineSimulatorTest, TensionArmRangeChangesOnlyWithTheChangeSignal)
{
    EXPECT_EQ(armRange(1), (std::pair{20, 80}));

    write(bobine("WR1", 1, "_pendmax>"), Variant(std::int16_t{40}));
    write(bobine("WR1", 1, "_pendmin>"), Variant(std::int16_t{30}));
    EXPECT_EQ(armRange(1), (std::pair{20, 80})) << "written, but not yet handed over";

    // One signal serves the whole station. The writer sets it to 1 and the simulator puts it back
    // to 0 once it has taken the setpoints over.
    write(station("WR1", "_bobine_aender>"), Variant(std::int16_t{1}));
    sim.advance(50ms);
    EXPECT_EQ(read(station("WR1", "_bobine_aender>")), 0) << "the machine acknowledges the change";
    EXPECT_EQ(armRange(1), (std::pair{30, 40}));
    EXPECT_EQ(armRange(2), (std::pair{25, 75})) << "other bobbins keep their setpoints";
}

TEST_F(MachineSimulatorTest, LowerMaximumCutsTheBobbinBackOnlyWhenHandedOver)
{
    // 400 corresponds to a reading of 4000. Without the signal the bobbin just unwinds, from 6000
    // to about 5994 in one second.
    write(bobine("WR1", 1, "_durchmax>"), Variant(std::int16_t{400}));
    sim.advance(1s);
    EXPECT_GT(diameter(1), 5900);

    write(station("WR1", "_bobine_aender>"), Variant(std::int16_t{1}));
    sim.advance(50ms);
    EXPECT_LE(diameter(1), 4000);
    // The cut goes to the new maximum and no further; 50 ms of unwinding at 4000 takes off less
    // than one tenth.
    EXPECT_GT(diameter(1), 3990);
}

TEST_F(MachineSimulatorTest, SetpointThatIsNoNumberKeepsTheOneInEffect)
{
    // The two bad inputs end differently: the text is replaced by the 600 in effect, while -50 is
    // raised to 0. Both corrections are written back to the store.
    write(bobine("WR1", 1, "_durchmax>"), Variant("six hundred"));
    write(bobine("WR1", 1, "_durchmin>"), Variant(std::int16_t{-50}));
    write(station("WR1", "_bobine_aender>"), Variant(std::int16_t{1}));
    sim.advance(50ms);
    EXPECT_EQ(store.VariableLesen(bobine("WR1", 1, "_durchmax>")), Variant(std::int16_t{600}));
    EXPECT_EQ(store.VariableLesen(bobine("WR1", 1, "_durchmin>")), Variant(std::int16_t{0}))
        << "a diameter is never negative";
}

TEST(MachineSimulatorTimeTest, OneLongAdvanceEqualsManyShortOnes)
{
    MemoryVariableStore a;
    MemoryVariableStore b;
    MachineSimulator simA{a, SimulatorSettings{}};
    MachineSimulator simB{b, SimulatorSettings{}};
    simA.advance(95'000ms);
    // 5000 calls of 19 ms make exactly the 95,000 ms of the single call, so the result must not
    // depend on how time is cut up.
    for (int i = 0; i < 95'000 / 19; ++i)
        simB.advance(19ms);
    // These 5 ms put simB slightly ahead, yet both must read the same, so so small a remainder may
    // not show. Zero and negative times must change nothing either.
    simB.advance(5ms);
    simB.advance(0ms);
    simB.advance(-3ms);
    // By default WR3 runs at 1.1, so the comparison covers a machine whose speed is not the plain
    // 1.0.
    for (int n = 1; n <= 4; ++n)
        for (const char* s : {"_durchist>", "_pendist>"})
            EXPECT_EQ(a.VariableLesen(bobine("WR3", n, s)), b.VariableLesen(bobine("WR3", n, s))) << n << s;
    for (const char* s :
         {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>", "_bobine_wechist>"})
        EXPECT_EQ(a.VariableLesen(station("WR3", s)), b.VariableLesen(station("WR3", s))) << s;
}

} // namespace
} // namespace dravon38
