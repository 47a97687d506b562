// dravon38-machine as it runs on a line: one broker, the machine program and
// two panels' links. A setpoint written on one panel reaches the other, the
// machine dying turns every value stale on both, its return brings them back.
#include "platform/link/LinkVariables.h"
#include "platform/link/MqttLink.h"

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
