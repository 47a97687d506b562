// The error log of the default platform under a flood of failures: the
// first report of each kind is written, repeats are counted, and the log
// stays small however long the failure lasts.
#include "component/DefaultPlatform.h"

#include "control/Dravon38.h"
#include "platform/PlatformError.h"
#include "platform/memory/MemoryContainer.h"
#include "services/ProcessContext.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace dravon38 {
namespace {

using namespace std::chrono;

// A machine link that is down: every read and every write fails.
class DeadLink : public VariablenDienst {
public:
    void VariableSchreiben(std::string_view name, const Variant&) override { fail(name); }
    Variant VariableLesen(std::string_view name) override { fail(name); }
    std::uint64_t calls = 0;

private:
    [[noreturn]] void fail(std::string_view name)
    {
        ++calls;
        throw PlatformError(errorNumber::UnknownVariable, "No answer for '" + std::string(name) + "'", "Link");
    }
};

TEST(ReportFlood, DeadLinkForAnHourWritesAFewLinesPerMinute)
{
    test::DemoSourcesCopy base;
    auto link = std::make_shared<DeadLink>();
    system_clock::time_point now = sys_days{2026y / June / 1};
    DefaultSettings settings;
    settings.fileBase = base.path();
    settings.messages = nullptr;
    settings.variables = link;
    settings.clock = [&now] { return now; };
    Platform platform = defaultPlatform(settings);
    platform.ownFileName = [] { return std::string("Dravon38"); };
    ProcessContext ctx(std::move(platform));
    MemoryContainer screen;
    screen.recording = false;
    Dravon38 c(ctx, screen);
    c.UserControl_Initialize();
    c.UserControl_Show();
    const int ticks = 2 * 60 * 60;
    for (int t = 0; t < ticks; ++t, now += 500ms)
        c.TimerZyklus_Timer();
    c.UserControl_Terminate();

    // The log is named after the program that holds the default platform.
    std::vector<std::string> log;
    for (const auto& f : std::filesystem::directory_iterator(base.path()))
        if (f.path().extension() == ".log")
            log = test::lines(test::contents(f.path()));
    // Every read of every tick failed and was reported ...
    EXPECT_GT(link->calls, static_cast<std::uint64_t>(ticks) * 30);
    // ... yet the log holds the start-up reports and about two lines per kind and minute.
    EXPECT_LT(log.size(), 400u);
    EXPECT_GE(log.size(), 60u);
}

} // namespace
} // namespace dravon38
