// dravon38-link as a commissioning engineer runs it, against the machine
// peer in Python: read, watch and write, and its exit status for each outcome.
#include <dravon38/VariableNames.h>

#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The same names go to the peer's commands and to the tool's arguments, so both sides mean the
// same variable.
const std::string Setpoint = variables::bobbinVariable("WR1", 1, variables::MaxDiameter);
const std::string Diameter = variables::bobbinVariable("WR1", 1, variables::ActualDiameter);

// Gives each test its own broker, machine peer and folder, so values and refusals set in one test
// do not reach the next. The broker is declared before the peer because the peer needs its port,
// and it is therefore also destroyed after it.
class TheLinkTool : public ::testing::Test {
protected:
    test::Broker broker;
    test::MachinePeer peer{broker.port()};
    test::TempFolder work;

    // Only these two variables get a value; a test that reads others finds them never received.
    void SetUp() override
    {
        peer.command("value " + Setpoint + " 600");
        peer.command("value " + Diameter + " 1234");
        // A link file below a file base: a short write timeout for the unanswered write.
        work.write("base/Parameter/Link.ini", "[Link]\nWriteTimeoutMilliseconds=300\n");
    }
    // Puts the common options in front of the test's own. A test with its own --wait therefore
    // gives the option twice, its value after the 3 set here.
    test::ProcessRun run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--link", broker.url(), "--base", (work.path() / "base").string(), "--wait", "3"});
        return test::runProgram(DRAVON38_LINK_TOOL, args, work.path());
    }
};

TEST_F(TheLinkTool, ReadsEveryVariableTheScreenReadsWithValueAndState)
{
    // Status 1 tells that some variables have no value, yet all 33 lines are printed, with "-" in
    // place of the missing values.
    const auto r = run({"--wait", "1", "read", "--machine", "1"});
    EXPECT_EQ(r.status, 1) << "most of the machine's variables were never sent: " << r.err;
    const auto lines = test::lines(r.out);
    ASSERT_EQ(lines.size(), 33u) << r.out;
    EXPECT_EQ(lines[0], Setpoint + "\t600\tgood");
    EXPECT_THAT(r.out, HasSubstr(Diameter + "\t1234\tgood\n"));
    EXPECT_THAT(r.out, HasSubstr(variables::stationVariable("WR1", variables::StatusLamps) + "\t-\tnever-received\n"));

    peer.command("quality " + Diameter + " 1240 uncertain");
    // Variables asked for by name come in the order given. An uncertain value still counts as
    // read, so the status is 0.
    const auto named = run({"read", Setpoint, Diameter});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, Setpoint + "\t600\tgood\n" + Diameter + "\t1240\tuncertain\n");
}

TEST_F(TheLinkTool, WatchesChangesUntilInterrupted)
{
    // A watch without --for does not end by itself, so it runs as a child beside the test instead
    // of through run(). The lines are read one after another, and each peer command is sent only
    // once the line before it has arrived.
    test::Child watch({DRAVON38_LINK_TOOL, "--link", broker.url(), "watch", Setpoint}, true);
    ASSERT_TRUE(watch.readUntil("link up"));
    EXPECT_EQ(watch.readLine(), Setpoint + "\t600\tgood");
    peer.command("value " + Setpoint + " 610");
    EXPECT_EQ(watch.readLine(), Setpoint + "\t610\tgood");
    peer.command("status offline");
    EXPECT_EQ(watch.readLine(), "link down: the machine is offline");
    // When the machine goes offline, the last value is printed again as stale: 610 is kept, not
    // cleared.
    EXPECT_EQ(watch.readLine(), Setpoint + "\t610\tstale");
    watch.signal(SIGINT);
    EXPECT_EQ(watch.wait(5s), 0) << watch.output();

    // The machine has to be back online, or the next watch would not print "link up" and a good
    // value. This one ends by itself after half a second.
    peer.command("status online");
    const auto timed = run({"watch", Diameter, "--for", "0.5"});
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_THAT(timed.out, HasSubstr("link up\n" + Diameter + "\t1234\tgood\n"));
}

TEST_F(TheLinkTool, WritesAndReportsTheMachinesAnswer)
{
    const auto ok = run({"write", Setpoint, "650"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "ok\n");
    EXPECT_EQ(peer.nextWrite(), Setpoint + " 650");

    // From here the peer turns down writes to this setpoint; the tool passes its reason on and
    // exits with 1.
    peer.command("refuse " + Setpoint + " above the upper limit 1000");
    const auto refused = run({"write", Setpoint, "5000"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("refused: above the upper limit 1000"));

    peer.command("silent " + Setpoint);
    const auto unanswered = run({"write", Setpoint, "660"});
    EXPECT_EQ(unanswered.status, 1);
    // The 0.3 s is the 300 ms write timeout from the Link.ini that SetUp wrote.
    EXPECT_THAT(unanswered.err, HasSubstr("no answer: No answer from the machine within 0.3 s"));

    // Makes the peer answer again; otherwise the last write would time out as well.
    peer.command("accept " + Setpoint);
    const auto text = run({"write", Setpoint, "not json"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The refused 5000 and the unanswered 660 did reach the peer and wait in its queue, so both
    // are taken out before the text value can be checked.
    EXPECT_EQ(peer.nextWrite(), Setpoint + " 5000");
    EXPECT_EQ(peer.nextWrite(), Setpoint + " 660");
    EXPECT_EQ(peer.nextWrite(), Setpoint + " \"not json\"") << "a value that is no JSON goes as text";
}

TEST_F(TheLinkTool, FailsAWriteOverALinkThatIsDown)
{
    peer.command("status offline");
    // The machine being offline is an outcome of the run, so the status is 1; 2 is kept for wrong
    // calls.
    const auto r = run({"--wait", "0.5", "write", Setpoint, "650"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("not written, link down: the machine is offline"));
}

TEST(TheLinkToolCalledWrongly, SaysHowAndExitsWithTwo)
{
    test::TempFolder work;
    const auto version = test::runProgram(DRAVON38_LINK_TOOL, {"--version"}, work.path());
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // version number open.
    EXPECT_EQ(version.out.rfind("dravon38-link ", 0), 0u);
    // The first list is spelled out as a vector so that the type of the whole braced list can be
    // deduced. The cases include a write without a value, a read with both --machine and a name,
    // and --for on a read.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"read"},
                                                  {"--link", "mqtt://127.0.0.1:1"},
                                                  {"--link", "mqtt://127.0.0.1:1", "sing"},
                                                  {"--link", "mqtt://127.0.0.1:1", "write", "x"},
                                                  {"--link", "mqtt://u:p@127.0.0.1:1", "read"},
                                                  {"--link", "mqtt://127.0.0.1:1", "read", "--machine", "1", "x"},
                                                  {"--link", "mqtt://127.0.0.1:1", "read", "--for", "1"},
                                                  {"--link"}}) {
        const auto r = test::runProgram(DRAVON38_LINK_TOOL, wrong, work.path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("usage:"));
    }
}

} // namespace
} // namespace dravon38
