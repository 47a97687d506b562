// The screen placed in a host's window by Qt Designer: a plain widget
// promoted to dravon38::Dravon38Widget (PromotedHostWindow.ui, through uic),
// which gets its options from the host afterwards. On the public face alone.
#include "ui_PromotedHostWindow.h"

#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dravon38 {
namespace {

namespace names = variables;

// One machine of the embedded line on a copy of the demo configuration.
struct Line {
    explicit Line(int machineNr = 1)
    {
        qt::test::app();
        SimulatorSettings line;
        line.machineNr = machineNr;
        line.accessLevel = 5;
        machine = std::make_unique<MachineSimulator>(*store, line);
        options.variables = store;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        options.messageSink = [](const std::string&) {};
    }
    std::string log() const
    {
        std::ifstream f(base.path() / "Dravon38.log");
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    test::DemoSourcesCopy base;
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::unique_ptr<MachineSimulator> machine;
    ScreenOptions options;
};

TEST(PromotedScreen, ShowsNothingAndDoesNoHarmUntilItHasItsOptions)
{
    qt::test::app();
    QWidget window;
    Ui::PromotedHostWindow ui;
    ui.setupUi(&window);
    window.show();
    QCoreApplication::processEvents();
    Dravon38Widget& screen = *ui.screen;

    EXPECT_FALSE(screen.hasScreen());
    EXPECT_TRUE(screen.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(screen.componentName(), "");
    EXPECT_EQ(screen.machineDesignation(), "");
    EXPECT_EQ(screen.keyCaption(10), "");
    EXPECT_EQ(screen.text("Panel.ExitQuestion"), "Panel.ExitQuestion");
    // Every call a host may make, on a screen that is not there yet.
    screen.refresh();
    screen.discardEntries();
    screen.writeSetpoints();
    screen.loadLimits();
    screen.saveLimits();
    screen.releaseFields(true);
    screen.releaseFooter(false);
    screen.showActualValues();
    screen.showRecentChanges();
    screen.showHostNotice("Bobbin 2 runs empty");
    screen.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen.hasScreen());
    EXPECT_TRUE(screen.findChildren<QWidget*>().isEmpty());
}

TEST(PromotedScreen, BuildsAndShowsTheScreenWhenTheHostGivesItsOptions)
{
    Line line;
    QWidget window;
    Ui::PromotedHostWindow ui;
    ui.setupUi(&window);
    std::vector<int> keys;
    ui.screen->setHostKeyHandler([&](int key) { keys.push_back(key); });
    QSignalSpy operators(ui.screen, &Dravon38Widget::operatorChanged);
    ui.screen->setOperator("anna", 5); // before the screen, as a host's start-up may
    window.show();
    QCoreApplication::processEvents();

    ui.screen->setOptions(line.options);
    QCoreApplication::processEvents();
    Dravon38Widget& screen = *ui.screen;
    ASSERT_TRUE(screen.hasScreen());
    EXPECT_EQ(screen.componentName(), "Dravon38");
    EXPECT_EQ(screen.machineDesignation(), "WR1");
    EXPECT_EQ(screen.size(), QSize(1280, 1024));
    EXPECT_EQ(line.store->value(names::ComponentName), Variant("Dravon38"));
    // Shown already, so the screen showed itself: its fields and keys are there.
    auto* field = screen.findChild<QWidget*>(QStringLiteral("Sollwert_1"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(screen.keyCaption(11), "Exit");
    // What the host set before the screen was there still holds.
    EXPECT_EQ(operators.size(), 1);
    qt::test::click(screen.findChild<QWidget*>(QStringLiteral("Fusszeile_Taste_1")));
    EXPECT_EQ(keys, std::vector<int>{1});
}

TEST(PromotedScreen, TakesItsOptionsOnce)
{
    Line first;
    Line second(2);
    for (const bool promoted : {true, false}) {
        SCOPED_TRACE(promoted ? "promoted" : "made with its options");
        std::unique_ptr<Dravon38Widget> screen =
            promoted ? std::make_unique<Dravon38Widget>() : std::make_unique<Dravon38Widget>(first.options);
        if (promoted)
            screen->setOptions(first.options);
        screen->setOptions(second.options);
        screen->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->machineDesignation(), "WR1") << "the second options were taken";
        EXPECT_EQ(second.store->value(names::ComponentName), Variant("")) << "the second store was used";
        EXPECT_NE(first.log().find("takes its options once"), std::string::npos) << first.log();
        EXPECT_FALSE(std::filesystem::exists(second.base.path() / "Dravon38.log"));
    }
}

} // namespace
} // namespace dravon38
