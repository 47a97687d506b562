// Key 8 of the panel, the trend: what the screen reads recorded, the view it
// opens, and the header's warning of a bobbin soon empty.
#include "PanelTrend.h"
#include "PanelHost.h"

#include <dravon38/Dravon38Widget.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"
#include "platform/trend/TrendFile.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace dravon38::panel {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t Start = 1'767'225'600'000;

// A panel window with the screen on the demo configuration, its host and its trend, on a clock of the test's.
struct Panel {
    explicit Panel(const std::string& trendIni = {})
    {
        qt::test::app();
        if (!trendIni.empty())
            base.write("Parameter/Trend.ini", trendIni);
        SimulatorSettings line;
        line.accessLevel = 5;
        line.resolution = 1024;
        machine = std::make_unique<MachineSimulator>(*store, line);
        trend = std::make_unique<PanelTrend>(FileBaseFolders::single(base.path()), 1, false, store, nullptr,
                                             [this] { return now; });
        ScreenOptions options;
        options.variables = trend->variables();
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        screen = new Dravon38Widget(options, &window);
        window.setFixedSize(screen->size());
        host = std::make_unique<PanelHost>(window, *screen, [] {});
        trend->attach(
            window, [this]() -> Dravon38Widget& { return *screen; }, host->keys());
        window.show();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget> T* child(const QString& name) const { return window.findChild<T*>(name); }
    void press(int footerKey) const
    {
        auto* key = child<QAbstractButton>(QStringLiteral("Fusszeile_Taste_%1").arg(footerKey));
        ASSERT_NE(key, nullptr);
        QTest::mouseClick(key, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Refreshes of the screen, the machine running between them.
    void run(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            now += 500;
            machine->advance(500ms);
            screen->refresh();
        }
    }
    QStringList notices() const { return child<qt::HeaderBand>(QStringLiteral("Header"))->shownNotices(); }

    // Bobbin 3 of WR1 unwinding steadily, empty in `minutes` at the test's now, over the last three minutes.
    void unwinding(double minutes)
    {
        const double rate = 50'000; // d² per second, tenths
        for (std::int64_t t = now - 180'000; t <= now; t += 500) {
            trend::TrendSample s;
            s.timeMs = t;
            s.machineNr = 1;
            const double left = minutes * 60 + static_cast<double>(now - t) / 1000;
            for (auto& b : s.bobbin) {
                b.diameter = {6000, ValueState::Good};
                b.minDiameter = {100, ValueState::Good};
            }
            s.bobbin[2].diameter = {static_cast<std::int16_t>(std::lround(std::sqrt(1e6 + rate * left))),
                                    ValueState::Good};
            s.splices = {0, ValueState::Good};
            trend->history()->add("WR1", s);
        }
    }

    test::DemoSourcesCopy base;
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::unique_ptr<MachineSimulator> machine;
    std::int64_t now = Start;
    std::unique_ptr<PanelTrend> trend;
    QWidget window;
    Dravon38Widget* screen = nullptr;
    std::unique_ptr<PanelHost> host;
};

TEST(PanelTrend, RecordsWhatTheScreenReadsIntoTheHistoryAndItsFile)
{
    Panel p;
    p.run(6);
    const auto samples = p.trend->history()->between("WR1", Start, p.now);
    ASSERT_GE(samples.size(), 6u);
    const trend::TrendSample& last = samples.back();
    EXPECT_EQ(last.timeMs, p.now);
    EXPECT_EQ(last.machineNr, 1);
    const std::int16_t* shown = p.store->value("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchist>").get<std::int16_t>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(last.bobbin[0].diameter.value, *shown);
    EXPECT_TRUE(last.bobbin[0].diameter.good());
    EXPECT_EQ(last.bobbin[0].minDiameter, (trend::TrendValue{100, ValueState::Good}));
    p.trend->awaitHistory();
    trend::TrendFile file((p.base.path() / "Dravon38" / "Trend.db").string(), {trend::TrendFile::Mode::Read});
    EXPECT_EQ(file.samples("WR1", Start, p.now).size(), samples.size());
}

TEST(PanelTrend, KeyEightOpensTheTrendAndEscapeClosesIt)
{
    Panel p;
    p.run(2);
    p.press(8);
    auto* view = p.child(QStringLiteral("Trend"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), p.window.rect()) << "over the whole screen";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    p.press(8);
    EXPECT_TRUE(view->isVisible());
    QTest::mouseClick(p.child<QAbstractButton>(QStringLiteral("Trend_Close")), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
}

TEST(PanelTrend, HeaderWarnsOfTheBobbinSoonEmptyAndStopsWhenItIsNot)
{
    Panel p;
    p.unwinding(3.2);
    p.trend->checkWarning();
    EXPECT_TRUE(p.notices().contains(QStringLiteral("Bobbin 3 empty in about 3 min")))
        << p.notices().join('|').toStdString();
    p.now += 60'000; // a minute without samples: nothing is known any more
    p.trend->checkWarning();
    EXPECT_FALSE(p.notices().join('|').contains(QStringLiteral("empty in about")))
        << p.notices().join('|').toStdString();
}

// A login makes a new screen: the warning goes to the header of the one in the window now.
TEST(PanelTrend, TheWarningFollowsANewScreen)
{
    Panel p;
    p.unwinding(3.2);
    p.trend->checkWarning();
    ScreenOptions options;
    options.variables = p.trend->variables();
    options.fileBase = p.base.path();
    options.messageBoxes = MessageBoxes::Unattended;
    Dravon38Widget* old = p.screen;
    p.screen = new Dravon38Widget(options, &p.window);
    // The host takes the new screen, as a login's does, before the old one goes.
    p.host->attach(*p.screen);
    old->hide();
    p.screen->show();
    QCoreApplication::processEvents();
    p.trend->checkWarning();
    const auto* header = p.screen->findChild<qt::HeaderBand*>(QStringLiteral("Header"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->shownNotices().contains(QStringLiteral("Bobbin 3 empty in about 3 min")))
        << header->shownNotices().join('|').toStdString();
    // The old screen stays with the window, as the host that was made on it does.
}

TEST(PanelTrend, NoWarningBeyondWarnMinutes)
{
    Panel p;
    p.unwinding(7);
    p.trend->checkWarning();
    EXPECT_FALSE(p.notices().join('|').contains(QStringLiteral("empty in about")));
}

TEST(PanelTrend, WarnMinutesZeroNeverWarns)
{
    Panel p("[Trend]\nWarnMinutes=0\n");
    EXPECT_EQ(p.trend->warnMinutes(), 0);
    p.unwinding(1);
    p.trend->checkWarning();
    EXPECT_FALSE(p.notices().join('|').contains(QStringLiteral("empty in about")));
}

struct Setting {
    std::string name;
    std::string ini; // empty: no file
    int minutes;
};

class WarnMinutesTest : public testing::TestWithParam<Setting> {};

TEST_P(WarnMinutesTest, IsReadOrFallsBackToFive)
{
    test::TempFolder folder;
    const auto path = folder.path() / "Trend.ini";
    if (!GetParam().ini.empty())
        std::ofstream(path) << GetParam().ini;
    EXPECT_EQ(warnMinutesFrom(path.string()), GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(Files, WarnMinutesTest,
                         testing::Values(Setting{"Missing", "", 5}, Setting{"Ten", "[Trend]\nWarnMinutes=10\n", 10},
                                         Setting{"Zero", "[Trend]\nWarnMinutes=0\n", 0},
                                         Setting{"NoNumber", "[Trend]\nWarnMinutes=soon\n", 5},
                                         Setting{"Negative", "[Trend]\nWarnMinutes=-3\n", 5},
                                         Setting{"Huge", "[Trend]\nWarnMinutes=999999\n", 600},
                                         Setting{"OtherSection", "[Audit]\nWarnMinutes=9\n", 5}),
                         [](const testing::TestParamInfo<Setting>& info) { return info.param.name; });

} // namespace
} // namespace dravon38::panel
