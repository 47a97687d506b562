// The example host on its machines' broker (examples/broker-host), run as an
// integrator runs it: dravon38-machine puts the simulated line on a broker of
// the test's own, and the host shows the machine's values through the public
// face's link, or its screen with the link down and why.
#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace dravon38::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class TheBrokerHost : public ::testing::Test {
protected:
    TempFolder work;
    fs::path base = work.path() / "base";
    fs::path shot = work.path() / "host.png";
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
        fs::remove(base / "Dravon38.log"); // of an earlier run on the demo base
    }
    ProcessRun host(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--base", base.string(), "--screenshot", shot.string()});
        return runProgram(DRAVON38_BROKER_HOST, args, work.path(), 60);
    }
    std::uintmax_t shotSize() const { return fs::exists(shot) ? fs::file_size(shot) : 0; }
};

TEST_F(TheBrokerHost, ShowsTheMachinesValuesFromTheBrokerItsLinkFileNames)
{
    Broker broker;
    Child machine({DRAVON38_MACHINE, "--link", broker.url()}, false);
    // A setpoint the machine holds, set with the commissioning tool once the machine is online.
    const std::string setpoint = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";
    ASSERT_TRUE(waitFor(
        [&] {
            return runProgram(DRAVON38_LINK_TOOL, {"--link", broker.url(), "write", setpoint, "612"}, work.path(), 20)
                       .status == 0;
        },
        30s))
        << machine.output();
    std::ofstream(base / "Parameter/Link.ini") << "[Link]\nUrl=" << broker.url() << "\n";

    const ProcessRun r = host({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("link: " + broker.url()));
    EXPECT_THAT(r.out, HasSubstr("link state: up\n"));
    EXPECT_THAT(r.out, HasSubstr("WR1 bobbin 1 maximum diameter: 612\n"));
    EXPECT_THAT(r.out, HasSubstr("screen: Dravon38 of WR1\n"));
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("screen: link down")));
    EXPECT_GT(shotSize(), 1000u);
}

TEST_F(TheBrokerHost, DrawsItsScreenWithTheLinkDownAndSaysWhy)
{
    const std::string nowhere = "mqtt://127.0.0.1:" + std::to_string(freeLoopbackPort());
    const auto started = std::chrono::steady_clock::now();
    const ProcessRun r = host({"--link", nowhere, "--wait", "300"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("link report 30011: "));
    EXPECT_THAT(r.out, HasSubstr("link state: down: the broker can not be reached"));
    // The screen found the link down as it showed itself, and told its host.
    EXPECT_THAT(r.out, HasSubstr("screen: link down: the broker can not be reached"));
    EXPECT_GT(shotSize(), 1000u);
}

} // namespace
} // namespace dravon38::test
