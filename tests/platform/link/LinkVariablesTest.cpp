// The variable service over a link and the panel's composite of it, on a
// link stand-in whose answers the test decides: no network, no real time.
#include "platform/link/LinkVariables.h"
#include "component/PanelVariables.h"
#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"

#include <dravon38/VariableNames.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace dravon38 {
namespace {

class FakeLink : public MachineLink {
public:
    ValueCache values;
    std::vector<std::string> sent;
    std::shared_ptr<PendingWrite> last;
    // Settles (or leaves waiting) each write as it is sent.
    std::function<void(PendingWrite&)> answer;
    std::chrono::milliseconds timeout{2000};

    void start() override {}
    void stop() noexcept override {}
    const ValueCache& cache() const noexcept override { return values; }
    void observe(std::function<void(std::string_view)> o) override { values.observe(std::move(o)); }
    std::shared_ptr<PendingWrite> send(std::string_view name, const Variant&) override
    {
        if (!values.up())
            throw WriteFailed(WriteFailed::Reason::LinkDown, "Not sent to the machine: " + values.link().reason);
        sent.emplace_back(name);
        auto w = last = std::make_shared<PendingWrite>(name, timeout);
        if (answer)
            answer(*w);
        return w;
    }
    std::chrono::milliseconds writeTimeout() const noexcept override { return timeout; }
    std::string describe() const override { return "fake"; }
};

// Waits no real time: lets `during` run (an answer that comes while the
// screen waits), then counts the deadline as passed.
class InstantWaiter : public WriteWaiter {
public:
    std::function<void(PendingWrite&)> during;
    std::chrono::steady_clock::time_point deadline{};
    int calls = 0;
    void wait(PendingWrite& w) override
    {
        ++calls;
        deadline = w.deadline();
        if (!w.settled() && during)
            during(w);
    }
};

class ALinkService : public ::testing::Test {
protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    LinkVariables service{link};
    InstantWaiter waiter;
    void SetUp() override
    {
        link->values.take("sp", Variant(std::int16_t{600}), ValueState::Good);
        link->values.linkUp();
    }
};

TEST_F(ALinkService, ReadsFromTheCacheWhateverTheValuesState)
{
    EXPECT_EQ(service.VariableLesen("sp"), Variant(std::int16_t{600}));
    EXPECT_EQ(service.state("sp"), ValueState::Good);
    link->values.linkDown("the machine is offline");
    EXPECT_EQ(service.VariableLesen("sp"), Variant(std::int16_t{600})) << "the last value, stale";
    EXPECT_EQ(service.state("sp"), ValueState::Stale);
    EXPECT_FALSE(service.link().up);
    EXPECT_EQ(service.link().reason, "the machine is offline");
}

TEST_F(ALinkService, FailsTheReadOfANameNeverReceived)
{
    try {
        service.VariableLesen("missing");
        FAIL() << "read a variable that never came";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), linkError::NotReceived);
        EXPECT_NE(e.description().find("'missing'"), std::string::npos);
    }
    EXPECT_EQ(service.state("missing"), ValueState::NeverReceived);
}

struct WriteCase {
    const char* name;
    std::function<void(PendingWrite&)> answerAtOnce;
    std::function<void(PendingWrite&)> answerWhileWaiting;
    std::optional<WriteFailed::Reason> failure; // nullopt: the write succeeds
    const char* reason = "";
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class AWrite : public ALinkService, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(AWrite, EndsAsTheMachineAnswered)
{
    const WriteCase& c = GetParam();
    link->answer = c.answerAtOnce;
    waiter.during = c.answerWhileWaiting;
    const auto before = std::chrono::steady_clock::now();
    try {
        writeAndWait(service, "sp", Variant(std::int16_t{650}), waiter);
        EXPECT_FALSE(c.failure) << "the write counted as done";
    } catch (const WriteFailed& e) {
        ASSERT_TRUE(c.failure) << e.what();
        EXPECT_EQ(e.reason(), *c.failure);
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(link->sent, std::vector<std::string>{"sp"});
    EXPECT_EQ(waiter.calls, 1);
    EXPECT_GE(waiter.deadline - before, link->timeout) << "waits the link's write timeout";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AWrite,
    ::testing::Values(
        WriteCase{"Accepted", [](PendingWrite& w) { w.settle(PendingWrite::Outcome::Accepted); }, {}, std::nullopt},
        WriteCase{"AcceptedWhileTheScreenWaits",
                  {},
                  [](PendingWrite& w) { w.settle(PendingWrite::Outcome::Accepted); },
                  std::nullopt},
        WriteCase{"Refused",
                  [](PendingWrite& w) { w.settle(PendingWrite::Outcome::Refused, "above the upper limit 1000"); },
                  {},
                  WriteFailed::Reason::Refused,
                  "above the upper limit 1000"},
        WriteCase{"LostWithTheLink",
                  [](PendingWrite& w) { w.settle(PendingWrite::Outcome::Lost, "the machine is offline"); },
                  {},
                  WriteFailed::Reason::LinkDown,
                  "offline"},
        WriteCase{"Unanswered",
                  {},
                  {},
                  WriteFailed::Reason::Timeout,
                  "No answer from the machine within 2 s to the write of 'sp'"},
        WriteCase{"AnsweredAfterTheWriterGaveUp",
                  {},
                  [](PendingWrite& w) {
                      w.settle(PendingWrite::Outcome::Abandoned);
                      w.settle(PendingWrite::Outcome::Accepted);
                  },
                  WriteFailed::Reason::Timeout,
                  "No answer from the machine within 2 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ALinkService, SendsNothingWhileTheLinkIsDown)
{
    link->values.linkDown("broker connection lost");
    try {
        writeAndWait(service, "sp", Variant(std::int16_t{650}), waiter);
        FAIL() << "wrote over a link that is down";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::LinkDown);
        EXPECT_NE(std::string(e.what()).find("broker connection lost"), std::string::npos);
    }
    EXPECT_TRUE(link->sent.empty());
    EXPECT_EQ(waiter.calls, 0);
}

// A tool writes without a screen: VariableSchreiben blocks until the answer
// comes from the link's thread, and no longer.
TEST_F(ALinkService, PlainWriteBlocksUntilTheLinksThreadAnswers)
{
    std::atomic<bool> sent{false};
    link->answer = [&](PendingWrite&) { sent = true; };
    std::thread machine([&] {
        while (!sent)
            std::this_thread::yield();
        link->last->settle(PendingWrite::Outcome::Refused, "recipe active");
    });
    const auto before = std::chrono::steady_clock::now();
    try {
        service.VariableSchreiben("sp", Variant(std::int16_t{650}));
        ADD_FAILURE() << "a refused write counted as done";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_STREQ(e.what(), "recipe active");
    }
    machine.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, link->timeout) << "waited out the deadline";
}

TEST(PanelVariableNames, AreThePanelsOwnAndNoStationVariable)
{
    namespace n = variables;
    for (const std::string& name :
         {std::string(n::ComponentName), std::string(n::CurrentMachine), std::string(n::AccessLevel),
          std::string(n::Resolution), std::string(n::RightToLeft), std::string(n::MachineCount),
          n::machineDesignation(1), n::machineDesignation(42), n::fieldBinding(4, 12)})
        EXPECT_TRUE(n::isPanelVariable(name)) << name;
    for (const std::string& name :
         {n::bobbinVariable("WR1", 1, n::MaxDiameter), n::stationVariable("WR1", n::ChangeSignal),
          std::string("parameter<.maschinenbez_>"), std::string("parameter<.maschinenbez_1x>"),
          std::string("parameter<.maschinenbez_1")})
        EXPECT_FALSE(n::isPanelVariable(name)) << name;
}

class APanelService : public ::testing::Test {
protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::shared_ptr<LinkVariables> machine = std::make_shared<LinkVariables>(link);
    std::shared_ptr<MemoryVariableStore> own = std::make_shared<MemoryVariableStore>();
    PanelVariables panel{own, machine, machine};
    const std::string setpoint = variables::bobbinVariable("L7", 1, variables::MaxDiameter);
    void SetUp() override
    {
        PanelSettings s;
        s.machine = 2;
        s.machineCount = 3;
        s.designations = {"L7", ""};
        s.accessLevel = 5;
        s.resolution = 800;
        s.rightToLeft = true;
        seedPanelVariables(*own, s);
        link->answer = [](PendingWrite& w) { w.settle(PendingWrite::Outcome::Accepted); };
    }
};

TEST_F(APanelService, KeepsThePanelsOwnVariablesOnThePanel)
{
    EXPECT_EQ(panel.VariableLesen(variables::CurrentMachine), Variant(std::int16_t{2}));
    EXPECT_EQ(panel.VariableLesen(variables::AccessLevel), Variant(std::int16_t{5}));
    EXPECT_EQ(panel.VariableLesen(variables::Resolution), Variant(std::int16_t{800}));
    EXPECT_EQ(panel.VariableLesen(variables::RightToLeft), Variant(true));
    EXPECT_EQ(panel.VariableLesen(variables::MachineCount), Variant(std::int16_t{3}));
    EXPECT_EQ(panel.VariableLesen(variables::machineDesignation(1)), Variant("L7"));
    EXPECT_EQ(panel.VariableLesen(variables::machineDesignation(2)), Variant("WR2")) << "unnamed machines";
    EXPECT_EQ(panel.VariableLesen(variables::machineDesignation(3)), Variant("WR3"));
    panel.VariableSchreiben(variables::ComponentName, Variant("Dravon38"));
    EXPECT_EQ(own->value(variables::ComponentName), Variant("Dravon38"));
    EXPECT_EQ(panel.state(variables::AccessLevel), ValueState::Good) << "even while the link is down";
    EXPECT_TRUE(link->sent.empty()) << "nothing of the panel goes over the link";
}

TEST_F(APanelService, SendsEveryOtherVariableOverTheLink)
{
    EXPECT_THROW(panel.VariableLesen(setpoint), PlatformError);
    EXPECT_EQ(panel.state(setpoint), ValueState::NeverReceived);
    link->values.take(setpoint, Variant(std::int16_t{600}), ValueState::Uncertain);
    link->values.linkUp();
    EXPECT_EQ(panel.VariableLesen(setpoint), Variant(std::int16_t{600}));
    EXPECT_EQ(panel.state(setpoint), ValueState::Uncertain);
    EXPECT_TRUE(panel.link().up);
    panel.VariableSchreiben(setpoint, Variant(std::int16_t{650}));
    EXPECT_EQ(link->sent, std::vector<std::string>{setpoint});
    EXPECT_FALSE(own->has(setpoint));
}

// The screen's writes through the panel's service: a machine's write comes
// back on its way, for the screen to wait for; the panel's own is done at once.
TEST_F(APanelService, GivesTheLinksWriteOnItsWay)
{
    link->values.linkUp();
    link->answer = nullptr;
    const std::shared_ptr<PendingWrite> machineWrite = panel.startWrite(setpoint, Variant(std::int16_t{650}));
    EXPECT_EQ(machineWrite, link->last);
    EXPECT_FALSE(machineWrite->settled());
    const std::shared_ptr<PendingWrite> own = panel.startWrite(variables::ComponentName, Variant("Dravon38"));
    EXPECT_EQ(own->outcome(), PendingWrite::Outcome::Accepted);
    EXPECT_EQ(link->sent, std::vector<std::string>{setpoint});
}

} // namespace
} // namespace dravon38
