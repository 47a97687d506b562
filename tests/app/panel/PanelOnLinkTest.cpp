// dravon38-panel against machines on a broker, started as an operator starts
// it: with --link or a link file, with the machine there or not, it draws its
// screen and exits cleanly, never waiting on the network for long.
#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace dravon38::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

class APanelOnALink : public ::testing::Test {
protected:
    TempFolder work;
    fs::path base = work.path() / "base";
    fs::path shot = work.path() / "screen.png";
    void SetUp() override
    {
        fs::copy(DRAVON38_DEMO_BASE, base, fs::copy_options::recursive);
        fs::remove(base / "Dravon38.log"); // of an earlier run on the demo base
    }
    ProcessRun panel(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--base", base.string(), "--screenshot", shot.string(), "--ticks", "2"});
        return runProgram(DRAVON38_PANEL, args, work.path());
    }
    std::string log() const { return contents(base / "Dravon38.log"); }
};

TEST_F(APanelOnALink, DrawsTheMachinesValuesFromTheBroker)
{
    Broker broker;
    Child machine({DRAVON38_MACHINE, "--link", broker.url()}, false);
    const auto r = panel({"--link", broker.url(), "--machine", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    EXPECT_EQ(log().find("30010"), std::string::npos) << "every value was there before the screen read it";
}

// Every bit of the signals a process blocks, from /proc.
std::uint64_t blockedSignals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// A service manager stops the panel PC's panel with SIGTERM: it ends as by its
// Exit key, link and all, whether the signal comes while it waits for the
// machine's first values or once it runs.
TEST_F(APanelOnALink, EndsCleanlyOnSigterm)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Broker broker;
    Child machine({DRAVON38_MACHINE, "--link", broker.url()}, false);
    for (const auto settle : {0ms, 1500ms}) {
        SCOPED_TRACE(settle.count());
        Child panel({DRAVON38_PANEL, "--base", base.string(), "--link", broker.url()}, false);
        const std::uint64_t term = std::uint64_t{1} << (SIGTERM - 1);
        ASSERT_TRUE(waitFor([&] { return (blockedSignals(panel.pid()) & term) != 0; })) << panel.output();
        std::this_thread::sleep_for(settle);
        panel.signal(SIGTERM);
        EXPECT_EQ(panel.wait(10s), std::optional<int>(0)) << panel.output();
    }
}

TEST_F(APanelOnALink, TakesTheLinkFromTheLinkFileAndRunsWhileTheBrokerIsAway)
{
    write(base / "Parameter/Link.ini", "[Link]\nUrl=mqtt://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "\n");
    const auto started = std::chrono::steady_clock::now();
    const auto r = panel({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    EXPECT_THAT(log(), HasSubstr("30011")) << "the link down, reported: the link, not the simulator";
    EXPECT_THAT(log(), HasSubstr("'Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>'")) << "a value that never came";
}

TEST_F(APanelOnALink, ShowsALinkItCannotMakeAsDownAndSaysWhy)
{
    const fs::path secret = base / "Parameter/Link.pw";
    write(secret, "s3cret\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::others_read);
    write(base / "Parameter/Link.ini", "[Link]\nUrl=mqtt://127.0.0.1:1\nUser=panel\nPasswordFile=Parameter\\Link.pw\n");
    const auto r = panel({"--language", "ar"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(log(), HasSubstr("can be read or written by every user"));
    EXPECT_THAT(log() + r.err + r.out, Not(HasSubstr("s3cret")));
    // The band names the file as the file base does, in the screen's language around it.
    EXPECT_THAT(r.err, HasSubstr("link band: لا يوجد اتصال بالآلة منذ "));
    EXPECT_THAT(r.err, HasSubstr(" | Parameter\\Link.pw can be read or written by every user\n"));
}

TEST_F(APanelOnALink, RefusesALinkUrlItCannotUse)
{
    for (const char* url : {"http://broker", "mqtt://user:pw@broker"}) {
        const auto r = panel({"--link", url});
        EXPECT_EQ(r.status, 2) << url;
        EXPECT_THAT(r.err, HasSubstr("--link"));
    }
}

// Over Modbus TCP, against an independent server holding the demo tag map's
// registers (pymodbus); the map is the file base's Parameter\Modbus.csv.
const std::string Setpoint = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";
const std::string Diameter = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchist>";

TEST_F(APanelOnALink, DrawsTheValuesOfAModbusServer)
{
    ModbusServer server({(base / "Parameter/Modbus.csv").string(), {Setpoint + "=612", Diameter + "=5123"}});
    const fs::path dump = work.path() / "variables.txt";
    const auto r = panel({"--link", server.url(), "--dump-variables", dump.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    EXPECT_THAT(contents(dump), HasSubstr(Setpoint + "=612"));
    EXPECT_THAT(contents(dump), HasSubstr(Diameter + "=5123"));
    EXPECT_THAT(contents(dump), Not(HasSubstr("Ch1.WR2_"))) << "the panel polls the machine it shows alone";
    EXPECT_EQ(log().find("30004"), std::string::npos) << "every value was there before the screen read it: " << log();
}

TEST_F(APanelOnALink, ReportsAMalformedTagMapAndRunsWithoutValues)
{
    ModbusServer server({(base / "Parameter/Modbus.csv").string(), {Setpoint + "=612"}});
    std::string map = contents(base / "Parameter/Modbus.csv");
    map.replace(map.find(",holding,1,"), 11, ",holdings,1,"); // line 3
    write(base / "Parameter/Modbus.csv", map);
    const fs::path dump = work.path() / "variables.txt";
    const auto r = panel({"--link", server.url(), "--dump-variables", dump.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    EXPECT_THAT(log(), HasSubstr("line 3: unknown table 'holdings'"));
    EXPECT_THAT(log(), HasSubstr("'" + Setpoint + "' has never been received")) << "no value guessed";
    EXPECT_THAT(r.err, HasSubstr("link band: No connection to the machine since "));
    EXPECT_THAT(r.err, HasSubstr(" | Parameter\\Modbus.csv line 3: unknown table 'holdings'"));
    EXPECT_THAT(contents(dump), Not(HasSubstr(Setpoint)));
}

// OK writes the entered setpoint to its holding register, then 1 to the
// change signal; a register the server refuses is told to the operator.
TEST_F(APanelOnALink, WritesAnEntryToAModbusServerAndShowsARefusal)
{
    ModbusServer server({(base / "Parameter/Modbus.csv").string(), {Setpoint + "=612"}});
    const std::vector<std::string> entry{"--link", server.url(),       "--press-field",  "1",
                                         "--type", "4 5 0 Return F10", "--show-messages"};
    const auto written = panel(entry);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(server.raw(1, "holding", 0), 450);
    EXPECT_EQ(server.raw(1, "holding", 20), 1) << "the change signal after the setpoint";

    server.command("fail 1 holding 0");
    const auto refused = panel(entry);
    EXPECT_EQ(refused.status, 0) << refused.err;
    // One line for the field, the machine's words cut short to keep it one.
    EXPECT_THAT(refused.err, HasSubstr("message: Not written to the machine:\nBobbin 1, Max. diameter [mm] 450: "
                                       "refused by the machine: '" +
                                       Setpoint.substr(0, 20)));
    EXPECT_THAT(refused.err, HasSubstr("...\n"));
}

// A server that answers later than the link waits: the screen is drawn and
// the panel ends in its own time, the values shown as never received.
TEST_F(APanelOnALink, RunsOnAModbusServerTooSlowToAnswer)
{
    ModbusServer server({(base / "Parameter/Modbus.csv").string(), {Setpoint + "=612"}, 0, 3.0});
    const auto started = std::chrono::steady_clock::now();
    const auto r = panel({"--link", server.url()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    EXPECT_THAT(log(), HasSubstr("30011")) << "the link down: timed out";
}

} // namespace
} // namespace dravon38::test
