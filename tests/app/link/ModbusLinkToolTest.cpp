// dravon38-link over Modbus TCP, against an independent server (pymodbus)
// holding the demo tag map's registers: read, write, and the exit status of
// a refusal, a server that is gone and a map that is malformed.
#include <dravon38/VariableNames.h>

#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace dravon38 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace v = variables;

const std::string DemoMap = DRAVON38_DEMO_MAP;
// Names come from the same functions for the server's values, the tool's arguments and the
// expected output, so the three cannot drift apart.
const std::string Setpoint = v::bobbinVariable("WR1", 1, v::MaxDiameter);
const std::string Diameter = v::bobbinVariable("WR1", 1, v::ActualDiameter);

// GoogleTest builds a new fixture object for each test, so each starts its own server with these
// values, and one test's writes or a killed server do not reach the next.
class TheLinkToolOnModbus : public ::testing::Test {
protected:
    test::ModbusServer server{{DemoMap, {Setpoint + "=600", Diameter + "=5123"}}};
    test::TempFolder work;

    test::ProcessRun run(std::vector<std::string> args, const std::string& map = DemoMap)
    {
        // The common options go in front, leaving the command and its operands last. args is a
        // copy, so the caller's list stays as it was.
        args.insert(args.begin(), {"--link", server.url(), "--map", map, "--wait", "3"});
        return test::runProgram(DRAVON38_LINK_TOOL, args, work.path());
    }
};

TEST_F(TheLinkToolOnModbus, ReadsEveryVariableOfTheMachineFromItsRegisters)
{
    const auto r = run({"read", "--machine", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = test::lines(r.out);
    // Later checks index into the lines, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 33u) << r.out;
    EXPECT_EQ(lines[0], Setpoint + "\t600\tgood");
    EXPECT_THAT(r.out, HasSubstr(Diameter + "\t5123\tgood\n"));
    // The server was given no value for this variable; its register reads as 0 and still counts as
    // good.
    EXPECT_THAT(r.out, HasSubstr(v::stationVariable("WR1", v::ChangerCount) + "\t0\tgood\n"));
}

// Against a server that holds machine 2 alone, the demo map names four: the
// tool reads machine 2 and asks the others nothing, so nothing is refused.
TEST(TheLinkToolOnModbusAlone, ReadsTheMachineItIsAskedForAndNoOther)
{
    test::TempFolder work;
    // The loop copies only rows of WR2, so the header line has to be supplied here.
    std::string machine2 = "name,unit,table,address,type,order,scale\n";
    std::ifstream demo(DemoMap);
    for (std::string row; std::getline(demo, row);)
        if (row.starts_with("Ch1.WR2_"))
            machine2 += row + "\n";
    // The server gets the reduced map, while the tool below is given the full one; that difference
    // is what the test is about.
    test::ModbusServer server{
        {work.write("Machine2.csv", machine2).string(), {v::bobbinVariable("WR2", 1, v::MaxDiameter) + "=550"}}};
    const auto r = test::runProgram(DRAVON38_LINK_TOOL,
                                    {"--link", server.url(), "--map", DemoMap, "--wait", "3", "read", "--machine", "2"},
                                    work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = test::lines(r.out);
    ASSERT_EQ(lines.size(), 33u) << r.out;
    EXPECT_EQ(lines[0], v::bobbinVariable("WR2", 1, v::MaxDiameter) + "\t550\tgood");
    EXPECT_THAT(r.out, Not(HasSubstr("\tbad"))) << r.out;
    EXPECT_EQ(r.err, "") << "no request went to units 1, 3 and 4";
}

TEST_F(TheLinkToolOnModbus, WritesAHoldingRegisterAndReportsARefusal)
{
    const auto ok = run({"write", Setpoint, "612"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "ok\n");
    // Asks the server itself, so the check does not rest on the tool's own "ok".
    EXPECT_EQ(server.raw(1, "holding", 0), 612);

    // From here on the server answers for this register with an error, which the tool has to pass
    // on with status 1.
    server.command("fail 1 holding 0");
    const auto refused = run({"write", Setpoint, "620"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("refused: '" + Setpoint + "' (unit 1 holding 0) refused: exception 2"));

    const auto readOnly = run({"write", Diameter, "1"});
    EXPECT_EQ(readOnly.status, 1) << "an actual value lies in the read-only input registers";
    EXPECT_THAT(readOnly.err, HasSubstr("refused: '" + Diameter + "' lies in the read-only input table"));

    const auto tooLarge = run({"write", Setpoint, "40000"});
    EXPECT_EQ(tooLarge.status, 1) << "the int16 register cannot hold it";
    EXPECT_THAT(tooLarge.err, HasSubstr("refused: "));
    // Still 612 after two failed writes: 620 was refused by the server, and 40000 exceeds the
    // int16 maximum of 32767.
    EXPECT_EQ(server.raw(1, "holding", 0), 612) << "nothing went on the wire";
}

TEST_F(TheLinkToolOnModbus, SaysWhenTheServerIsGone)
{
    // Taken while the server still runs, as it is needed after the process has ended.
    const std::string url = server.url();
    server.process().signal(SIGKILL);
    // Waits for the process to end, so that the tool cannot still find it answering.
    server.process().wait(std::chrono::seconds(5));
    const auto r = test::runProgram(DRAVON38_LINK_TOOL,
                                    {"--link", url, "--map", DemoMap, "--wait", "1", "read", Setpoint}, work.path());
    EXPECT_EQ(r.status, 1);
    // A variable without a value keeps its line, with a dash and its state, so the output has one
    // line for the name asked for.
    EXPECT_EQ(r.out, Setpoint + "\t-\tnever-received\n");
    EXPECT_THAT(r.err, HasSubstr("link down"));
}

TEST_F(TheLinkToolOnModbus, RefusesAMalformedMapNamingItsLine)
{
    const auto map = work.write("Modbus.csv", "name,unit,table,address,type,order,scale\n" + Setpoint +
                                                  ",1,holding,0,int16,,\n" + Setpoint + ",1,holding,1,int16,,\n");
    const auto r = run({"read", Setpoint}, map.string());
    // A malformed map gives status 2, apart from the 1 of a refused write or a lost server.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("line 3"));
    EXPECT_TRUE(r.out.empty()) << r.out;
}

} // namespace
} // namespace dravon38
