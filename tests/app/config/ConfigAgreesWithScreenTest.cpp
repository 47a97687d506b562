// The commissioning tool and the screen an operator sees read the same
// configuration: for every machine of the demo line, what dravon38-config
// prints is what the shown Qt screen holds.
#include "support/ProcessRun.h"

#include "app/config/ConfigReport.h"
#include "component/ScreenOnWindow.h"
#include "control/Dravon38.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dravon38::test {
namespace {

class ConfigAgreesWithScreen : public ::testing::TestWithParam<int> {};

TEST_P(ConfigAgreesWithScreen, ForTheDemoMachine)
{
    const int machine = GetParam();
    ScreenSettings settings;
    settings.machine = machine;
    settings.accessLevel = 5;
    settings.resolution = 1024;
    Screen screen(settings);
    std::ostringstream shown;
    config::writeConfiguration(screen.component(), shown);

    const ProcessRun r = runProgram(DRAVON38_CONFIG_TOOL,
                                    {"--base", screen.base.path().string(), "--machine", std::to_string(machine),
                                     "--access-level", "5", "--resolution", "1024"},
                                    screen.base.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown.str());
}

INSTANTIATE_TEST_SUITE_P(DemoLine, ConfigAgreesWithScreen, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Machine" + std::to_string(info.param); });

} // namespace
} // namespace dravon38::test
