// The panel's side of the MQTT link against a broker of the test's own and a
// machine-side peer in Python that speaks the contract: values and their
// quality, malformed messages, the machine's last will, the broker going
// away, a broker that never answers, and writes answered, refused or not.
#include "platform/link/mqtt/MqttLink.h"
#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/LinkVariables.h"

#include <dravon38/VariableNames.h>

#include "support/CollectedReports.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

using Reports = test::CollectedReports;

// The host and the TLS settings keep their defaults; what is set here is the port and the times
// the tests measure against.
MqttLinkSettings settingsFor(int port)
{
    MqttLinkSettings s;
    s.session.endpoint.port = port;
    s.session.clientId = "panel-under-test";
    // Told as "0.5 s" in the reason that the silent listener test looks for.
    s.session.connectTimeout = 500ms;
    // Reconnects come quickly in a test; the doubling is the same.
    s.session.firstRetry = 50ms;
    // Doubling from 50 ms gives waits of 50, 100 and 200 ms, and then 400 ms for each further one.
    s.session.maxRetry = 400ms;
    // Shorter than the connect timeout, and told as "within 0.3 s" when a write gets no answer.
    s.writeTimeout = 300ms;
    return s;
}

// Two variables, so that one can be spoiled or left alone while the other shows how far the link
// has got.
const std::string Diameter = variables::bobbinVariable("WR1", 1, variables::ActualDiameter);
const std::string Setpoint = variables::bobbinVariable("WR1", 1, variables::MaxDiameter);

// Starts every test from the same state: broker running, machine online, both values received and
// the link up.
class ALinkOnABroker : public ::testing::Test {
protected:
    // Comes first because the peer and the link take its port when they are constructed, and is
    // destroyed last, after both of them.
    test::Broker broker;
    // Optional, so that a test can end the machine's process and start another one on the same
    // broker.
    std::optional<test::MachinePeer> peer{std::in_place, broker.port()};
    Reports reports;
    std::shared_ptr<MqttLink> link = std::make_shared<MqttLink>(settingsFor(broker.port()), &reports);
    LinkVariables variables{link};

    void SetUp() override
    {
        // Sent before the link starts, so the link may get them as values the broker retained. The
        // setpoint goes second and is the one waited for; the tests then take the diameter as
        // received too.
        peer->command("value " + Diameter + " 1234");
        peer->command("value " + Setpoint + " 600");
        link->start();
        ASSERT_TRUE(waitFor([&] { return state(Setpoint) == ValueState::Good; })) << reports.all();
    }
    ValueState state(const std::string& name) const { return link->cache().state(name); }
    Variant value(const std::string& name) { return variables.VariableLesen(name); }
};

TEST_F(ALinkOnABroker, FollowsTheMachinesValuesAndTheirQuality)
{
    // The type counts as well as the number: the comparison is with a 16-bit Variant.
    EXPECT_EQ(value(Diameter), Variant(std::int16_t{1234}));
    EXPECT_TRUE(link->cache().link().up);
    // A value of doubtful quality still replaces the old one, here 1234 by 1240; only its state
    // tells the difference.
    peer->command("quality " + Diameter + " 1240 uncertain");
    ASSERT_TRUE(waitFor([&] { return state(Diameter) == ValueState::Uncertain; }));
    EXPECT_EQ(value(Diameter), Variant(std::int16_t{1240}));
    // In an MQTT topic the slash separates levels, and + and # are wildcards that may not be
    // published to. A name holding them arrives whole only if both sides encode and decode it
    // alike.
    const std::string odd = "odd%name/with+all#four";
    peer->command("value " + odd + " \"text\"");
    ASSERT_TRUE(waitFor([&] { return state(odd) == ValueState::Good; }));
    EXPECT_EQ(value(odd), Variant("text"));
    // Neither the uncertain value nor the odd name is worth a report.
    EXPECT_EQ(reports.all(), "");
}

struct Malformed {
    const char* name;
    // Must contain NAME, or the replacement in the test throws.
    std::string command; // of the peer; NAME stands for the variable
    const char* reported;
};

void PrintTo(const Malformed& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the parameter through WithParamInterface, as TestWithParam would bring in a second
// ::testing::Test beside the one of the fixture.
class AMalformedValue : public ALinkOnABroker, public ::testing::WithParamInterface<Malformed> {};

TEST_P(AMalformedValue, IsReportedOnceAndLeavesTheValueBad)
{
    std::string command = GetParam().command;
    // The 4 is the length of NAME.
    command.replace(command.find("NAME"), 4, Diameter);
    peer->command(command);
    ASSERT_TRUE(waitFor([&] { return state(Diameter) == ValueState::Bad; })) << reports.all();
    EXPECT_EQ(value(Diameter), Variant(std::int16_t{1234})) << "the last good value is kept";
    // The same bad message again, while the variable is still bad: this one must not add a report.
    peer->command(command);
    // There is nothing to wait for when a report is meant to stay away. The setpoint's 610 serves
    // as the sign that the repeated message has been dealt with, so the count below is not taken
    // too early.
    peer->command("value " + Setpoint + " 610"); // a message after the second one: it has been handled
    ASSERT_TRUE(waitFor([&] { return value(Setpoint) == Variant(std::int16_t{610}); }));
    EXPECT_EQ(reports.count(linkError::BadMessage, GetParam().reported), 1) << reports.all();
    EXPECT_EQ(state(Diameter), ValueState::Bad);

    // A good value ends the bad spell, and the next bad message counts as new.
    peer->command("value " + Diameter + " 1300");
    ASSERT_TRUE(waitFor([&] { return state(Diameter) == ValueState::Good; }));
    peer->command(command);
    // Counts without a text, so any further BadMessage report would show here: one for each of the
    // two spells makes 2.
    ASSERT_TRUE(waitFor([&] { return reports.count(linkError::BadMessage) == 2; }))
        << "reported again once it came right";
}

// The first two rows fail on form and type, the third on range: 40000 is a proper number but above
// 32767. The expected type goes with the variable, since the message itself does not carry it.
// OneMegabyte is 1024 * 1024 = 1048576 bytes. The last two are valid JSON with a part missing or
// unknown.
INSTANTIATE_TEST_SUITE_P(Payloads, AMalformedValue,
                         ::testing::Values(Malformed{"NotJson", "payload NAME garbage{", "not a JSON object"},
                                           Malformed{"WrongType", "value NAME \"twelve\"", "16-bit integer"},
                                           Malformed{"OutOfRange", "value NAME 40000", "-32768..32767"},
                                           Malformed{"OneMegabyte", "payload NAME @big1048576", "larger than"},
                                           Malformed{"NoValue", "payload NAME {\"quality\": \"good\"}",
                                                     "\"value\" missing"},
                                           Malformed{"UnknownQuality", "quality NAME 5 fine", "\"quality\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ALinkOnABroker, TurnsEveryValueStaleOnTheMachinesLastWill)
{
    // A process killed this way can not say goodbye. After an orderly disconnect the broker would
    // drop the will instead of sending it.
    peer->process().signal(SIGKILL); // the machine's controller dies: the broker sends its will
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return !link->cache().up(); }, 2s)) << "stale within 2 s";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(state(Diameter), ValueState::Stale);
    EXPECT_EQ(state(Setpoint), ValueState::Stale);
    EXPECT_EQ(value(Setpoint), Variant(std::int16_t{600})) << "the last value is kept";
    EXPECT_EQ(link->cache().link().reason, "the machine is offline");
    EXPECT_EQ(link->cache().link().problem, LinkProblem::MachineOffline);
    // The broker still runs and could take the message, but a write is refused as long as the
    // machine is offline.
    EXPECT_THROW(variables.VariableSchreiben(Setpoint, Variant(std::int16_t{650})), WriteFailed);

    peer.reset();
    peer.emplace(broker.port()); // the machine restarts and says online; its values are the retained ones
    ASSERT_TRUE(waitFor([&] { return state(Setpoint) == ValueState::Good && state(Diameter) == ValueState::Good; }))
        << "fetched again after the machine came back";
    // One loss and one return, however many values went stale in between.
    EXPECT_EQ(reports.count(linkError::LinkLost, "offline"), 1) << reports.all();
    EXPECT_EQ(reports.count(linkError::LinkRestored), 1) << reports.all();
}

TEST_F(ALinkOnABroker, CountsAValueGoodAgainOnlyOnceItIsReceivedAgain)
{
    // The machine's process keeps running and publishing here, unlike in the last-will test, so
    // values can arrive while it counts as offline.
    peer->command("status offline");
    ASSERT_TRUE(waitFor([&] { return state(Setpoint) == ValueState::Stale; }));
    // The new number is taken over, but receiving it is not enough: Good needs both a value
    // received and a machine that is online.
    peer->command("value " + Setpoint + " 620");
    ASSERT_TRUE(waitFor([&] { return value(Setpoint) == Variant(std::int16_t{620}); }));
    EXPECT_EQ(state(Setpoint), ValueState::Stale) << "received, but the machine is not online";
    peer->command("status online");
    // The diameter was not published again by the test. It turns good because the link fetches the
    // retained values once the machine is back.
    ASSERT_TRUE(waitFor([&] { return state(Setpoint) == ValueState::Good && state(Diameter) == ValueState::Good; }));
    EXPECT_EQ(value(Diameter), Variant(std::int16_t{1234})) << "the retained value, fetched again";
}

TEST_F(ALinkOnABroker, SurvivesTheBrokerGoingAwayAndComingBack)
{
    // This time the broker goes and the machine stays, so no last will can arrive and the link has
    // to notice the loss by itself.
    broker.kill();
    ASSERT_TRUE(waitFor([&] { return !link->cache().up(); }, 5s));
    EXPECT_EQ(state(Setpoint), ValueState::Stale);
    EXPECT_NE(link->cache().link().reason.find("broker"), std::string::npos) << link->cache().link().reason;
    // Lost first, then every attempt to come back finds the port closed.
    ASSERT_TRUE(waitFor([&] { return link->cache().link().problem == LinkProblem::Unreachable; }, 5s))
        << link->cache().link().reason;
    broker.restart(); // without what it retained; the machine's client reconnects by itself
    // Needs two reconnects, the link's and the machine's, since the link is up only when the
    // machine has said online again. Hence the long wait.
    ASSERT_TRUE(waitFor([&] { return link->cache().up(); }, 15s)) << reports.all();
    // The link's state and a value's state are separate: up does not make an old value good.
    EXPECT_EQ(state(Setpoint), ValueState::Stale) << "nothing retained came back, so nothing was received again";
    peer->command("value " + Setpoint + " 630");
    ASSERT_TRUE(waitFor([&] { return state(Setpoint) == ValueState::Good; }));
    EXPECT_EQ(value(Setpoint), Variant(std::int16_t{630}));
    // The problem changed to Unreachable on the way, and that does not count as a second loss.
    EXPECT_EQ(reports.count(linkError::LinkLost), 1) << "reported once, not on every attempt: " << reports.all();
}

TEST_F(ALinkOnABroker, WritesAndTellsTheMachinesAnswer)
{
    // Returns once the machine has accepted the write, and throws WriteFailed otherwise.
    variables.VariableSchreiben(Setpoint, Variant(std::int16_t{650}));
    // Takes this write off the peer's list, so the checks at the end begin with 2000.
    EXPECT_EQ(peer->nextWrite(), Setpoint + " 650");
    ASSERT_TRUE(waitFor([&] { return value(Setpoint) == Variant(std::int16_t{650}); })) << "the machine publishes it";

    // The text after the name is the machine's own reason and must reach the caller word for word.
    peer->command("refuse " + Setpoint + " above the upper limit 1000");
    try {
        variables.VariableSchreiben(Setpoint, Variant(std::int16_t{2000}));
        // FAIL leaves the test by returning, so the catch below sees only what the write threw.
        FAIL() << "a refused write counted as done";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_STREQ(e.what(), "above the upper limit 1000");
    }

    // The peer takes the write but does not answer, so only the link's own 300 ms limit can end
    // the call.
    peer->command("silent " + Setpoint);
    const auto sent = std::chrono::steady_clock::now();
    try {
        variables.VariableSchreiben(Setpoint, Variant(std::int16_t{700}));
        FAIL() << "an unanswered write counted as done";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Timeout);
        EXPECT_NE(std::string(e.what()).find("within 0.3 s"), std::string::npos) << e.what();
    }
    // Not before the timeout, which would mean giving up without waiting, and not long after it.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);

    peer->command("status offline");
    ASSERT_TRUE(waitFor([&] { return !link->cache().up(); }));
    try {
        variables.VariableSchreiben(Setpoint, Variant(std::int16_t{710}));
        FAIL() << "a write over a link that is down counted as done";
    } catch (const WriteFailed& e) {
        // A reason of its own, different from Timeout: the caller can tell that this write was not
        // sent.
        EXPECT_EQ(e.reason(), WriteFailed::Reason::LinkDown);
    }
    // Undoes the silence before the machine comes online, so that the last write finds a peer that
    // answers.
    peer->command("accept " + Setpoint);
    peer->command("status online");
    ASSERT_TRUE(waitFor([&] { return link->cache().up(); }));
    variables.VariableSchreiben(Setpoint, Variant(std::int16_t{720}));
    // The machine saw every write that was sent, in order, and nothing held
    // back while the link was down.
    EXPECT_EQ(peer->nextWrite(), Setpoint + " 2000");
    EXPECT_EQ(peer->nextWrite(), Setpoint + " 700");
    // 710 was tried between 700 and 720. Had it been held back and sent later, it would turn up
    // here in place of 720.
    EXPECT_EQ(peer->nextWrite(), Setpoint + " 720");
}

TEST_F(ALinkOnABroker, AnswersReadsAtOnceWhileTheBrokerHangs)
{
    // The broker stops answering without closing the connection, so there is no disconnect to tell
    // the link that anything is wrong.
    broker.stall();
    const auto asked = std::chrono::steady_clock::now();
    // The kind of failure is left open; what matters is that the caller gets one, and in time.
    EXPECT_THROW(variables.VariableSchreiben(Setpoint, Variant(std::int16_t{640})), WriteFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << "the write waits its timeout, no longer";
    const auto read = std::chrono::steady_clock::now();
    // 1000 reads in under 100 ms is less than 0.1 ms each, which leaves no room for asking the
    // broker. They are answered from what was last received.
    for (int i = 0; i < 1000; ++i)
        (void)value(Setpoint);
    EXPECT_LT(std::chrono::steady_clock::now() - read, 100ms);
    broker.resume();
}

// Stands outside the fixture, whose SetUp needs a broker that answers.
TEST(ALinkToAListenerThatNeverAnswers, GivesUpInTimeAndNeverBlocks)
{
    test::SilentListener listener;
    Reports reports;
    auto link = std::make_shared<MqttLink>(settingsFor(listener.port()), &reports);
    // Atomic, since the observer may count on the link's thread while the test reads it.
    std::atomic<int> attempts{0}; // every failed attempt tells the cache the link is down
    // Set before start, so that no attempt is missed. An empty name stands for the link itself, a
    // variable's name for a value; the comparison adds 1 or 0.
    link->observe([&](std::string_view name) { attempts += name.empty(); });
    LinkVariables variables{link};
    const auto started = std::chrono::steady_clock::now();
    link->start();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms) << "start returns at once";
    // A stale value is still handed out, but a variable that was never received has nothing to
    // give and throws.
    EXPECT_THROW(variables.VariableLesen(Setpoint), PlatformError) << "nothing arrived";
    ASSERT_TRUE(waitFor(
        [&] { return reports.count(linkError::LinkLost, "accepted the connection but did not answer within 0.5 s"); },
        5s))
        << reports.all();
    // Further attempts fail the same way and are not reported again.
    ASSERT_TRUE(waitFor([&] { return attempts >= 3; }, 10s));
    EXPECT_EQ(reports.count(linkError::LinkLost), 1) << reports.all();
    EXPECT_NE(link->cache().link().reason.find("0.5 s"), std::string::npos) << link->cache().link().reason;
    EXPECT_EQ(link->cache().link().problem, LinkProblem::NoAnswer);
    EXPECT_THROW(variables.VariableSchreiben(Setpoint, Variant(std::int16_t{1})), WriteFailed);
    const auto stopping = std::chrono::steady_clock::now();
    // Has to end a link that may be in the middle of an attempt or waiting for the next, and may
    // not sit through a series of them.
    link->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
}

} // namespace
} // namespace dravon38
