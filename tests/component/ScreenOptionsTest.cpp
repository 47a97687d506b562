// The screen as a host gets it: the public face alone, out of the component
// library, on a copy of the demo file base's configuration (no pictures, no
// preset file) and the embedded machine. Only test helpers are linked besides.
#include <dravon38/Dravon38Widget.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dravon38 {
namespace {

struct HostSide {
    HostSide()
    {
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 5;
        machine = std::make_unique<MachineSimulator>(*store, line);
        options.variables = store;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        options.messageSink = [this](const std::string& text) { messages.push_back(text); };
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
    std::vector<std::string> messages;
    ScreenOptions options;
};

TEST(ScreenOptions, GiveAScreenThatCallsItselfByTheLibrarysName)
{
    HostSide host;
    Dravon38Widget screen(host.options);
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.componentName(), "Dravon38");
    EXPECT_EQ(screen.machineDesignation(), "WR1");
    EXPECT_EQ(screen.size(), QSize(1280, 1024));
    EXPECT_EQ(host.store->value("Ch-1.intern<.ocxname>"), Variant("Dravon38"));
}

TEST(ScreenOptions, UnattendedMessagesGoToTheSinkAndNeverWait)
{
    HostSide host;
    Dravon38Widget screen(host.options);
    screen.show();
    QCoreApplication::processEvents();
    // The copy has no pictures and no preset file: the screen says so, and the show still ran.
    const auto says = [&](const std::string& text) {
        return std::any_of(host.messages.begin(), host.messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(says("Dravon38/Dravon38.mdb' can not be loaded !"));
    EXPECT_TRUE(says("Dravon38/Dravon38_1280.bmp' can not be loaded !"));
}

TEST(ScreenOptions, AFailureInsideTheQtLayerReachesTheErrorLog)
{
    HostSide host;
    {
        Dravon38Widget screen(host.options);
        screen.show();
        QCoreApplication::processEvents();
    }
    // The footer bar loads its key pictures itself; the copy holds none.
    EXPECT_NE(host.log().find("\tQtFusszeile.TasteBild\t53\t"), std::string::npos) << host.log();
}

// A key picture that cannot be loaded is told and logged as every other
// picture is, and only once, however often the screen sets it again.
TEST(ScreenOptions, AFooterPictureThatCannotBeLoadedIsToldAndLoggedOnce)
{
    HostSide host;
    std::filesystem::create_directories(host.base.path() / "Standard");
    host.base.write("Standard\\F_Exit_1280.gif", "GIF89a cut short");
    {
        Dravon38Widget screen(host.options);
        screen.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            screen.discardEntries();
    }
    const auto count = [](const auto& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(host.messages, "Standard/F_Exit_1280.gif' can not be loaded !"), 1);
    std::vector<std::string> log;
    std::istringstream in(host.log());
    for (std::string line; std::getline(in, line);)
        log.push_back(line);
    EXPECT_EQ(count(log, "F_Exit_1280.gif"), 1) << host.log();
}

TEST(ScreenOptions, TheScreenKeepsWhatItUsesWhateverGoesFirst)
{
    HostSide host;
    auto window = std::make_unique<QWidget>();
    auto* screen = new Dravon38Widget(host.options, window.get());
    window->show();
    QCoreApplication::processEvents();
    // The host lets go of its variables and its options before the window goes.
    host.options = {};
    host.machine.reset();
    host.store.reset();
    screen->refresh();
    screen->discardEntries();
    window.reset();
    SUCCEED() << "no use of a destroyed object (the sanitizer build would stop here)";
}

} // namespace
} // namespace dravon38
