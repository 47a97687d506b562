// What the refresh draws of values it cannot trust: the state of each value
// beside its read, the unknown look of lamps and changer, the report of a
// value never received, and the band while the link is down.
#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace dravon38;

namespace {

const std::string Bez = "M1";

std::string bobine(int n, std::string_view suffix)
{
    return variables::bobbinVariable(Bez, n, suffix);
}

std::string station(std::string_view suffix)
{
    return variables::stationVariable(Bez, suffix);
}

// A shown screen of machine M1 at 1280 on a link where every value the
// refresh reads is there and good; the first refresh has drawn everything:
// lamps 0b10101, first chain 5, the others 0. The changer images carry their
// coloured pictures, as creation leaves them.
class ShownStates : public ::testing::Test {
protected:
    ShownStates()
    {
        platform.useLink();
        platform.context().resolution.AufloesungText = "1280";
        c.OcxName = "Dravon38";
        c.MaschinenBez = Bez;
        c.Angezeigt = true;
        for (int n = 1; n <= 4; ++n) {
            for (int j : variables::SetpointSlots)
                vars().set(bobine(n, variables::setpointSuffix(j)), Variant(100.0 * n + j));
            vars().set(bobine(n, "_durchist>"), Variant(std::int16_t(1000 + n)));
            vars().set(bobine(n, "_pendist>"), Variant(std::int16_t(50 + n)));
        }
        vars().set(station("_bobine_wechlr>"), Variant(std::int16_t{5}));
        vars().set(station("_bobine_wechou>"), Variant(std::int16_t{0}));
        vars().set(station("_bobine_wechvz>"), Variant(std::int16_t{0}));
        vars().set(station("_bobine_wechbit>"), Variant(std::int16_t{0b10101}));
        vars().set(station("_bobine_wechist>"), Variant(std::int16_t{7}));
        for (const char* f :
             {"Standard\\F_Led_gruen_1280.gif", "Standard\\F_Led_rot_1280.gif", "Standard\\F_Led_grau_1280.gif",
              "Dravon38\\Dravon38_DoGrey_1280.gif", "Dravon38\\Dravon38_LeGrey_1280.gif"})
            platform.base.write(f, "GIF89a");
        for (int x = 1; x <= 25; ++x)
            if (c.WechslerIst.has(x))
                c.WechslerIst(x).Picture(picture("Dravon38_coloured_" + std::to_string(x)));
        refresh();
        platform.records.reports.clear();
    }

    static Picture picture(const std::string& name)
    {
        Picture p;
        p.format = Picture::Format::Gif;
        p.path = name;
        return p;
    }

    test::TestVariables& vars() { return platform.variables; }
    MemoryMachineLink& link() { return platform.link; }
    MemoryVarIn& feld(int k) { return container.child<MemoryVarIn>("Sollwert", k); }
    MemoryLabel& label(int k) { return container.child<MemoryLabel>("Istwert", k); }
    MemoryImage& kette(int x) { return container.child<MemoryImage>("WechslerIst", x); }
    MemoryImage& lampe(int b) { return container.child<MemoryImage>("Bitfeld", b); }
    MemoryHeader& header() { return container.child<MemoryHeader>("Header"); }
    std::string lampPicture(int b) { return lampe(b).Picture().path.substr(platform.base.path().string().size()); }

    void refresh()
    {
        container.clearRecords();
        platform.records.variableReads.clear();
        c.TimerZyklus_Timer();
    }

    // The elements this fixture puts in a state: field 22, the actual
    // diameter of bobbin 2, the first chain, the lamps and the counter.
    std::vector<std::string> watchedNames() const
    {
        return {bobine(2, "_durchmin>"), bobine(2, "_durchist>"), station("_bobine_wechlr>"),
                station("_bobine_wechbit>"), station("_bobine_wechist>")};
    }

    test::TestPlatform platform;
    MemoryContainer container;
    Dravon38 c{platform.context(), container};
};

class StateNotGood : public ShownStates, public ::testing::WithParamInterface<ValueState> {};

TEST_P(StateNotGood, IsDrawnNotLiveAndTheNextGoodReadDrawsEverythingAgain)
{
    for (const std::string& name : watchedNames())
        link().setState(name, GetParam());

    refresh();

    // The last value stays in view, drawn as not live.
    EXPECT_EQ(feld(22).Value(), Variant(202.0));
    EXPECT_EQ(feld(22).State(), GetParam());
    EXPECT_EQ(label(21).State(), GetParam());
    EXPECT_EQ(label(91).State(), GetParam());
    EXPECT_EQ(feld(21).State(), ValueState::Good) << "a good neighbour stays good";
    for (int b = 1; b <= 5; ++b)
        EXPECT_EQ(lampPicture(b), "/Standard/F_Led_grau_1280.gif") << b;
    for (int x = 1; x <= 6; ++x) {
        EXPECT_EQ(kette(x).Picture().path.substr(platform.base.path().string().size()),
                  "/Dravon38/Dravon38_DoGrey_1280.gif")
            << x;
        EXPECT_TRUE(kette(x).Visible()) << x;
    }
    EXPECT_EQ(kette(11).Picture().path, "Dravon38_coloured_11") << "a good chain keeps its look";
    EXPECT_EQ(c.AlterZustand(21), 5);
    EXPECT_TRUE(platform.records.reports.empty());

    // Nothing changes while the states stay: the unknown look is not drawn again.
    refresh();
    EXPECT_EQ(container.writes, std::vector<std::string>{});

    // The same words come back good: equal to what was drawn before, they
    // must still replace the unknown look.
    for (const std::string& name : watchedNames())
        link().setState(name, ValueState::Good);
    refresh();

    EXPECT_EQ(feld(22).State(), ValueState::Good);
    EXPECT_EQ(label(21).State(), ValueState::Good);
    EXPECT_EQ(label(91).State(), ValueState::Good);
    for (int b = 1; b <= 5; ++b)
        EXPECT_EQ(lampPicture(b), b % 2 == 1 ? "/Standard/F_Led_gruen_1280.gif" : "/Standard/F_Led_rot_1280.gif") << b;
    for (int x = 1; x <= 6; ++x) {
        EXPECT_EQ(kette(x).Picture().path, "Dravon38_coloured_" + std::to_string(x)) << x;
        EXPECT_EQ(kette(x).Visible(), x == 1 || x == 3) << x;
    }
    EXPECT_EQ(c.AlterZustand(21), 5);
    EXPECT_EQ(c.AlterZustand(24), 0b10101);
}

INSTANTIATE_TEST_SUITE_P(States, StateNotGood,
                         ::testing::Values(ValueState::Uncertain, ValueState::Bad, ValueState::Stale),
                         [](const auto& info) {
                             switch (info.param) {
                             case ValueState::Uncertain:
                                 return std::string("Uncertain");
                             case ValueState::Bad:
                                 return std::string("Bad");
                             default:
                                 return std::string("Stale");
                             }
                         });

TEST_F(ShownStates, ValueNeverReceivedIsReportedOncePerNameAndShownUnknown)
{
    for (const std::string& name : watchedNames())
        link().setState(name, ValueState::NeverReceived);

    for (int tick = 0; tick < 20; ++tick)
        refresh();

    ASSERT_EQ(platform.records.reports.size(), watchedNames().size());
    for (std::size_t i = 0; i < watchedNames().size(); ++i) {
        const test::Report& r = platform.records.reports[i];
        EXPECT_EQ(r.nummer, errorNumber::NeverReceived);
        EXPECT_NE(r.beschreibung.find(watchedNames()[i]), std::string::npos) << r.beschreibung;
    }
    // Nothing is read that is not there; the rest of the tick reads as before.
    for (const std::string& name : watchedNames())
        EXPECT_EQ(std::count(platform.records.variableReads.begin(), platform.records.variableReads.end(), name), 0)
            << name;
    EXPECT_EQ(platform.records.variableReads.size(), 33u - watchedNames().size());
    EXPECT_EQ(feld(22).State(), ValueState::NeverReceived);
    EXPECT_EQ(label(91).State(), ValueState::NeverReceived);
    EXPECT_EQ(lampPicture(1), "/Standard/F_Led_grau_1280.gif");
}

// A link holds a value in state Bad with nothing to read when what came was
// malformed: reported once, like a value never received.
TEST_F(ShownStates, UnreadableValueThatIsNotGoodIsReportedOnce)
{
    for (const std::string& name : {bobine(2, "_durchmin>"), bobine(2, "_durchist>")}) {
        link().setState(name, ValueState::Bad);
        vars().failingReads.insert(name);
    }

    for (int tick = 0; tick < 10; ++tick)
        refresh();

    EXPECT_EQ(platform.records.reports.size(), 2u);
    EXPECT_EQ(feld(22).State(), ValueState::Bad);
    EXPECT_EQ(label(21).State(), ValueState::Bad);

    // A good value that cannot be read is a failure of its own each time.
    platform.records.reports.clear();
    vars().failingReads.insert(bobine(3, "_durchmin>"));
    refresh();
    refresh();
    EXPECT_EQ(platform.records.reports.size(), 2u);
    EXPECT_EQ(feld(42).State(), ValueState::Stale);
}

TEST_F(ShownStates, LinkDownShowsTheBandWithItsTimeAndDrawsEveryValueStale)
{
    const auto lost = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'766'550'000'000));
    link().status.up = false;
    link().status.downSince = lost;
    link().status.problem = LinkProblem::Unreachable;
    link().status.reason = "the broker can not be reached: Connection refused";

    refresh();

    ASSERT_TRUE(header().linkLost());
    EXPECT_EQ(*header().linkLost(), (LinkDown{lost, LinkProblem::Unreachable, ""}))
        << "the English reason is for the log, not for the band";
    for (int k : {1, 22, 72})
        EXPECT_EQ(feld(k).State(), ValueState::Stale) << k;
    for (int k : {1, 11, 61, 91})
        EXPECT_EQ(label(k).State(), ValueState::Stale) << k;
    EXPECT_EQ(lampPicture(3), "/Standard/F_Led_grau_1280.gif");
    refresh();
    EXPECT_EQ(container.writes, std::vector<std::string>{}) << "the band is not drawn again each tick";

    // Back up: the band goes, and what is read on this tick is drawn good.
    link().status = LinkStatus{};
    vars().set(bobine(1, "_durchmax>"), Variant(999.0));
    refresh();

    EXPECT_FALSE(header().linkLost());
    EXPECT_EQ(feld(1).Value(), Variant(999.0));
    EXPECT_EQ(feld(1).State(), ValueState::Good);
    EXPECT_EQ(label(91).State(), ValueState::Good);
    EXPECT_EQ(lampPicture(1), "/Standard/F_Led_gruen_1280.gif");
}

// A link that stays down for another reason keeps its time; what was refused
// reaches the band as it stands, since it names a file and its line.
TEST_F(ShownStates, BandFollowsTheReasonWhileTheLinkStaysDown)
{
    const auto lost = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'766'550'000'000));
    link().status.up = false;
    link().status.downSince = lost;
    link().status.problem = LinkProblem::MachineOffline;
    link().status.reason = "the machine is offline";
    refresh();

    link().status.problem = LinkProblem::Refused;
    link().status.reason = "Parameter\\Modbus.csv line 3: unknown table 'holdings'";
    refresh();

    EXPECT_EQ(container.writesOf("Header"),
              std::vector<std::string>{"Header.LinkLost=1766550000000 Refused Parameter\\Modbus.csv line 3: unknown "
                                       "table 'holdings'"});
    refresh();
    EXPECT_EQ(container.writesOf("Header"), std::vector<std::string>{}) << "nothing new, nothing drawn";
}

TEST_F(ShownStates, WithoutChangerTheChangerImagesStayButTheLampsGoUnknown)
{
    c.NoBobbinChanger = true;
    link().defaultState = ValueState::Stale;

    refresh();

    EXPECT_TRUE(container.writesOf("WechslerIst(").empty());
    EXPECT_EQ(lampPicture(2), "/Standard/F_Led_grau_1280.gif");
}

} // namespace
