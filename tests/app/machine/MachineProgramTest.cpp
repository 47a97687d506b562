// dravon38-machine as it runs on a line: one broker, the machine program and
// two panels' links. A setpoint written on one panel reaches the other, the
// machine dying turns every value stale on both, its return brings them back.
#include "platform/link/LinkVariables.h"
#include "platform/link/mqtt/MqttLink.h"

#include <dravon38/VariableNames.h>

#include "support/ProcessRun.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <mutex>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

// A panel's link: what the panel application builds for --link.
struct Panel {
    std::shared_ptr<MqttLink> link;
    LinkVariables variables;
    // Every value the change signal took, in order, as this panel received them.
    std::mutex mutex;
    std::vector<Variant> changeSignals;

    Panel(int port, const std::string& id)
        : link(std::make_shared<MqttLink>(settings(port, id), nullptr)), variables(link)
    {
        const std::string signal = variables::stationVariable("WR1", variables::ChangeSignal);
        link->observe([this, signal](std::string_view name) {
            Variant v;
            if (name == signal && link->cache().read(name, v)) {
                const std::lock_guard<std::mutex> l(mutex);
                changeSignals.push_back(v);
            }
        });
        link->start();
    }
    // The change signal was 1 and went back to 0: the machine has taken the setpoints over.
    bool tookOver()
    {
        const std::lock_guard<std::mutex> l(mutex);
        bool one = false;
        for (const Variant& v : changeSignals) {
            const std::int16_t* word = v.get<std::int16_t>();
            if (word && *word == 1)
                one = true;
            else if (word && *word == 0 && one)
                return true;
        }
        return false;
    }
    static MqttLinkSettings settings(int port, const std::string& id)
    {
        MqttLinkSettings s;
        s.session.endpoint.port = port;
        s.session.clientId = id;
        s.session.firstRetry = 50ms;
        s.session.maxRetry = 200ms;
        return s;
    }
    bool all(const std::vector<std::string>& names, ValueState state) const
    {
        for (const auto& n : names)
            if (link->cache().state(n) != state)
                return false;
        return true;
    }
};

class ALine : public ::testing::Test {
protected:
    test::Broker broker;
    std::unique_ptr<test::Child> machine;
    void startMachine()
    {
        machine = std::make_unique<test::Child>(
            std::vector<std::string>{DRAVON38_MACHINE, "--link", broker.url(), "--machines", "1,2"}, false);
    }
};

TEST_F(ALine, ServesTwoPanelsThatSeeEachOthersSetpointsAndTheMachineComingAndGoing)
{
    startMachine();
    Panel first(broker.port(), "panel-1"), second(broker.port(), "panel-2");
    const auto names = variables::refreshVariables("WR1");
    const auto other = variables::refreshVariables("WR2");
    ASSERT_TRUE(waitFor([&] { return first.all(names, ValueState::Good) && second.all(other, ValueState::Good); }))
        << machine->output();

    const std::string setpoint = variables::bobbinVariable("WR1", 2, variables::CutLength);
    first.variables.VariableSchreiben(setpoint, Variant(std::int16_t{777}));
    first.variables.VariableSchreiben(variables::stationVariable("WR1", variables::ChangeSignal),
                                      Variant(std::int16_t{1}));
    ASSERT_TRUE(waitFor([&] { return second.variables.VariableLesen(setpoint) == Variant(std::int16_t{777}); }, 3s))
        << "the other panel sees the setpoint";
    // The machine takes it over with the change signal and keeps showing it.
    ASSERT_TRUE(waitFor([&] { return second.tookOver(); }, 3s));
    EXPECT_EQ(second.variables.VariableLesen(setpoint), Variant(std::int16_t{777}));

    try {
        first.variables.VariableSchreiben(setpoint, Variant(std::int16_t{5000}));
        ADD_FAILURE() << "a setpoint above the machine's limit was taken";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_STREQ(e.what(), "above the upper limit 2000");
    }
    EXPECT_THROW(first.variables.VariableSchreiben(variables::bobbinVariable("WR1", 1, variables::ActualDiameter),
                                                   Variant(std::int16_t{1})),
                 WriteFailed)
        << "read-only";

    machine->signal(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        waitFor([&] { return first.all(names, ValueState::Stale) && second.all(names, ValueState::Stale); }, 2s))
        << "every value stale on both panels within 2 s";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(second.variables.VariableLesen(setpoint), Variant(std::int16_t{777})) << "the last value is kept";

    startMachine(); // a fresh machine: its setpoints are its starting ones again
    ASSERT_TRUE(waitFor([&] { return first.all(names, ValueState::Good) && second.all(names, ValueState::Good); }, 5s))
        << machine->output();
    EXPECT_EQ(second.variables.VariableLesen(setpoint), Variant(std::int16_t{350}));
}

TEST_F(ALine, StopsCleanlyOnSigtermAndSaysItIsOffline)
{
    startMachine();
    Panel panel(broker.port(), "panel");
    ASSERT_TRUE(waitFor([&] { return panel.link->cache().up(); })) << machine->output();
    machine->signal(SIGTERM);
    EXPECT_EQ(machine->wait(5s), 0) << machine->output();
    ASSERT_TRUE(waitFor([&] { return !panel.link->cache().up(); }, 2s));
    EXPECT_EQ(panel.link->cache().link().reason, "the machine is offline");
}

TEST(MachineProgram, AnswersItsVersionAndRefusesAWrongCall)
{
    test::TempFolder work;
    const auto version = test::runProgram(DRAVON38_MACHINE, {"--version"}, work.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("dravon38-machine ", 0), 0u);
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{},
                                                  {"--link", "http://x"},
                                                  {"--link", "mqtt://127.0.0.1:1", "--machine", "0"},
                                                  {"--link", "mqtt://127.0.0.1:1", "--machines", "1,x"},
                                                  {"--link", "mqtt://127.0.0.1:1", "extra"}}) {
        const auto r = test::runProgram(DRAVON38_MACHINE, wrong, work.path());
        EXPECT_EQ(r.status, 2) << r.err;
    }
}

} // namespace
} // namespace dravon38

namespace dravon38 {
namespace {

// dravon38-machine as a Modbus TCP server through the demo tag map, with
// mbpoll as a second, independent client: protocol addresses from 0, writes
// checked as the machine checks them, and a map it will not serve.
class AMachineOnModbus : public ::testing::Test {
protected:
    const int port = test::freeLoopbackPort();
    test::Child machine{
        {DRAVON38_MACHINE, "--serve", "modbus://127.0.0.1:" + std::to_string(port), "--map", DRAVON38_DEMO_MAP}, true};
    test::TempFolder work;

    void SetUp() override { ASSERT_TRUE(machine.readUntil("dravon38-machine: 136 variables")) << machine.output(); }
    // mbpoll once on unit 1's holding registers from first (0-based): count of them, or a write of value.
    test::ProcessRun mbpoll(int first, const std::string& countOrValue, bool write = false)
    {
        std::vector<std::string> args{"-m", "tcp", "-p", std::to_string(port), "-a", "1", "-t", "4",
                                      "-0", "-1",  "-r", std::to_string(first)};
        if (!write)
            args.insert(args.end(), {std::string("-c"), countOrValue});
        args.push_back("127.0.0.1");
        if (write)
            args.push_back(countOrValue);
        return test::runProgram("/usr/bin/mbpoll", args, work.path(), 20);
    }
};

TEST_F(AMachineOnModbus, ServesTheSimulatedLineToMbpoll)
{
    const auto read = mbpoll(0, "5");
    ASSERT_EQ(read.status, 0) << read.out << read.err;
    // The simulator's starting setpoints of bobbin 1 at holding 0 to 4.
    for (const char* held : {"[0]: \t600", "[1]: \t100", "[2]: \t400", "[3]: \t80", "[4]: \t20"})
        EXPECT_NE(read.out.find(held), std::string::npos) << read.out;

    const auto write = mbpoll(5, "612", true);
    EXPECT_EQ(write.status, 0) << write.out << write.err;
    const auto back = mbpoll(5, "1");
    EXPECT_NE(back.out.find("[5]: \t612"), std::string::npos) << back.out;

    // Outside the machine's limits for a maximum diameter: the machine refuses it.
    const auto refused = mbpoll(5, "30000", true);
    EXPECT_NE(refused.status, 0) << refused.out;
    EXPECT_NE(mbpoll(5, "1").out.find("[5]: \t612"), std::string::npos);

    machine.signal(SIGTERM);
    EXPECT_EQ(machine.wait(5s), 0) << machine.output();
}

TEST(AMachineOnModbusWithABadMap, ExitsWithTwoNamingTheLine)
{
    test::TempFolder work;
    const auto map = work.write("Modbus.csv", "name,unit,table,address,type,order,scale\nx,1,holding,70000,int16,,\n");
    const auto r = test::runProgram(DRAVON38_MACHINE, {"--serve", "modbus://127.0.0.1:1502", "--map", map.string()},
                                    work.path(), 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

} // namespace
} // namespace dravon38
