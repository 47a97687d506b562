#include "Screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace dravon38;
using test::Screen;

namespace {

TEST(Lifecycle, TicksRunOnlyBetweenTheEndOfTheShowAndTermination)
{
    Screen s;
    s.programIni("[Machine1]\nBobbin1=TRUE\n");
    s.c().UserControl_Initialize();
    EXPECT_FALSE(s.timer().Enabled());
    EXPECT_EQ(s.timer().Interval(), 500);

    s.c().UserControl_Show();
    // Enabling the timer is the last thing the show does.
    ASSERT_FALSE(s.container->writes.empty());
    EXPECT_EQ(s.container->writes.back(), "TimerZyklus.Enabled=True");

    s.records().variableReads.clear();
    s.timer().fire();
    EXPECT_EQ(s.records().variableReads.size(), 20u + 13u);

    s.c().UserControl_Terminate();
    EXPECT_FALSE(s.timer().Enabled());
    s.records().variableReads.clear();
    s.timer().fire();
    s.c().TimerZyklus_Timer(); // a tick already queued when the instance went
    EXPECT_TRUE(s.records().variableReads.empty());
}

TEST(Lifecycle, TimerThatCannotBeStoppedStillRefreshesNothingAfterTermination)
{
    Screen s;
    s.c().Angezeigt = true;
    s.timer().Enabled(true);
    s.container->failing = {"TimerZyklus.Enabled"};

    s.c().UserControl_Terminate();
    s.records().variableReads.clear();
    s.timer().fire();

    EXPECT_TRUE(s.records().variableReads.empty());
    ASSERT_EQ(s.records().reports.size(), 1u);
    EXPECT_EQ(s.records().reports[0].prozedur, "UserControl_Terminate");
    EXPECT_EQ(s.records().closeMeCalls, 1); // the report of the failed stop is closed as well
}

TEST(Lifecycle, TerminationClosesTheReporterOnlyWhenOneWasMade)
{
    Screen s;
    s.platform.variables.failingReads = {std::string(variables::MachineCount)};
    s.c().UserControl_Terminate();
    EXPECT_EQ(s.records().reportersCreated, 0);
    EXPECT_EQ(s.records().closeMeCalls, 0);

    MemoryContainer zweiter;
    Dravon38 andere{s.platform.context(), zweiter};
    andere.FußzeileFreigabe(true); // the machine count cannot be read: one report
    ASSERT_EQ(s.records().reports.size(), 1u);

    andere.UserControl_Terminate();
    EXPECT_EQ(s.records().closeMeCalls, 1);
    EXPECT_EQ(s.platform.context().errors().MeldungsZaehler(), 0);

    // The next report of any instance opens a new reporter.
    s.c().FußzeileFreigabe(true);
    ASSERT_EQ(s.records().reports.size(), 2u);
    EXPECT_EQ(s.records().reports[1].reporter, 2);
    EXPECT_TRUE(s.records().reports[1].erste);
}

// A container that resizes the component whenever its size is set, as a
// window system does, and may not take the size exactly as given.
class ResizingContainer : public MemoryContainer {
public:
    std::function<void()> resized;
    Twips rundung = 0; // added to every size set
    int sets = 0;

    void Width(Twips w) override
    {
        ++sets;
        MemoryContainer::Width(w + rundung);
        if (resized)
            resized();
    }
    void Height(Twips h) override
    {
        ++sets;
        MemoryContainer::Height(h + rundung);
        if (resized)
            resized();
    }
    using MemoryContainer::Height;
    using MemoryContainer::Width;
};

struct GroesseFall {
    const char* name;
    std::int16_t resolution;
    Twips breite, hoehe;
};

void PrintTo(const GroesseFall& f, std::ostream* os)
{
    *os << f.name;
}

class Resize : public ::testing::TestWithParam<GroesseFall> {};

TEST_P(Resize, KeepsTheScaledDesignSizeWithoutRepeatingItself)
{
    const GroesseFall& f = GetParam();
    auto owned = std::make_unique<ResizingContainer>();
    ResizingContainer& container = *owned;
    Screen s{f.resolution, std::move(owned)};
    s.c().UserControl_Initialize();
    container.resized = [&] { s.c().UserControl_Resize(); };

    container.MemoryContainer::Width(5000);
    container.MemoryContainer::Height(3000);
    container.sets = 0;
    s.c().UserControl_Resize();
    EXPECT_EQ(container.Width(), f.breite);
    EXPECT_EQ(container.Height(), f.hoehe);
    EXPECT_EQ(container.sets, 2);

    container.sets = 0;
    s.c().UserControl_Resize();
    EXPECT_EQ(container.sets, 0);

    // A container that never takes the exact size gets it set once per pass;
    // the resize that setting causes does not start over.
    container.rundung = 1;
    container.MemoryContainer::Height(3000);
    s.c().UserControl_Resize();
    EXPECT_EQ(container.sets, 1);
    EXPECT_EQ(container.Height(), f.hoehe + 1);
    EXPECT_TRUE(s.records().reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Resize,
                         ::testing::Values(GroesseFall{"At800", 800, 12000, 9000},
                                           GroesseFall{"At1024", 1024, 15360, 11520},
                                           GroesseFall{"At1280", 1280, 19200, 15360}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
