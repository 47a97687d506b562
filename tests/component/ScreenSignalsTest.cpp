// What the screen tells its host, heard as a host hears it: the widget's
// signals on the public face alone, out of the component library, on a copy
// of the demo configuration and the embedded machine.
#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>
#include <dravon38/WriteOutcome.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dravon38 {
namespace {

namespace names = variables;

// The host's variables: the embedded machine's store, with writes of the
// host's choosing that fail as its machine would fail them.
class HostService : public VariablenDienst {
public:
    explicit HostService(std::shared_ptr<MemoryVariableStore> store) : store_(std::move(store)) {}
    void VariableSchreiben(std::string_view name, const Variant& value) override
    {
        // The map compares plain std::string keys, so the string_view is copied for the lookup. An
        // entry is expected to throw, which skips the store below and leaves the old value there;
        // an entry that returned would let the write through.
        if (auto f = failing.find(std::string(name)); f != failing.end())
            f->second();
        store_->VariableSchreiben(name, value);
    }
    Variant VariableLesen(std::string_view name) override { return store_->VariableLesen(name); }

    // Keyed by the full variable name and looked up at every write, so a test may add an entry
    // after the screen is shown. Reads are not affected by it.
    std::map<std::string, std::function<void()>> failing;

private:
    std::shared_ptr<MemoryVariableStore> store_;
};

// The host's link as the screen asks for it: up until the test says otherwise.
class HostStates : public ValueStates {
public:
    // Stays Good even after down(), so a test with the link down sees the effect of link() alone
    // and not of single values gone bad.
    ValueState state(std::string_view) const override { return ValueState::Good; }
    LinkStatus link() const override { return status; }
    // Only stores the new status. Nobody is notified, so the screen learns of it when it next asks
    // for link().
    void down(LinkProblem problem, std::string reason)
    {
        status.up = false;
        status.problem = problem;
        status.reason = std::move(reason);
    }
    // Replaces the whole status, so the problem and reason of the last down() go too.
    void up() { status = LinkStatus{}; }

    LinkStatus status;
};

struct Host {
    Host()
    {
        // Qt needs its application object before any widget is made, and show() makes one. The
        // members below are already built when this body runs, which is why *store can be used
        // here.
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 5;
        machine = std::make_unique<MachineSimulator>(*store, line);
        options.variables = service;
        options.valueStates = states;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        // Captures this, so a Host has to stay where it was built for as long as its screen can
        // report.
        options.messageSink = [this](const std::string& text) { messages.push_back(text); };
    }
    Dravon38Widget& show()
    {
        // Until this has run, screen is null, and child(), enter() and pressKey() must not be
        // called.
        screen = std::make_unique<Dravon38Widget>(options);
        screen->show();
        QCoreApplication::processEvents();
        return *screen;
    }
    // Gives null when no widget has that name.
    QWidget* child(const std::string& name) const { return screen->findChild<QWidget*>(QString::fromStdString(name)); }
    // The operator enters digits into field k on the keypad and confirms the dialog.
    void enter(int k, const std::string& digits)
    {
        // For "450" this clicks the field, then the keys 4, 5 and 0, then the keypad's OK. That
        // only leaves a change waiting: the write comes with footer key 10, so a test can still
        // alter the service or the link in between.
        qt::test::click(child("Sollwert_" + std::to_string(k)));
        for (const char d : digits)
            qt::test::click(child(std::string("Eingabemaske_Taste_") + d));
        qt::test::click(child("Eingabemaske_OK"));
    }
    void pressKey(int key) { qt::test::click(child("Fusszeile_Taste_" + std::to_string(key))); }

    test::DemoSourcesCopy base;
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::shared_ptr<HostService> service = std::make_shared<HostService>(store);
    std::shared_ptr<HostStates> states = std::make_shared<HostStates>();
    // Works on *store, so it is declared after it and destroyed before it.
    std::unique_ptr<MachineSimulator> machine;
    std::vector<std::string> messages;
    ScreenOptions options;
    // Declared last and so destroyed first, while the message list its sink fills and the file
    // base copy still exist.
    std::unique_ptr<Dravon38Widget> screen;
};

// One setpoint signal as the spy took it.
struct Written {
    int bobbin = 0;
    int setpoint = 0;
    std::string value;
    bool written = false;
    std::string reason;
};

// Reads the arguments by position, in the order the signal has them: bobbin, setpoint, value as
// text, written, reason.
std::vector<Written> taken(const QSignalSpy& spy)
{
    std::vector<Written> all;
    for (const QList<QVariant>& s : spy)
        all.push_back(
            {s[0].toInt(), s[1].toInt(), s[2].toString().toStdString(), s[3].toBool(), s[4].toString().toStdString()});
    return all;
}

struct WriteCase {
    const char* name;
    std::function<void(Host&)> beforeOk; // what goes wrong between the entry and OK
    bool written;
    // A part of the reason to look for, not the whole text. Not used when written is true, as the
    // reason must then be empty.
    const char* reason;
};

class ASetpointWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ASetpointWrite, IsToldWithItsFieldValueAndOutcome)
{
    Host host;
    Dravon38Widget& screen = host.show();
    // Attached after show(), so signals sent while the screen started are not counted.
    QSignalSpy spy(&screen, &Dravon38Widget::setpointWritten);
    host.enter(1, "450");
    GetParam().beforeOk(host);
    host.pressKey(10);
    QCoreApplication::processEvents();

    const std::vector<Written> all = taken(spy);
    ASSERT_EQ(all.size(), 1u) << "one signal per field written, none for the change signal";
    EXPECT_EQ(all[0].bobbin, 1);
    EXPECT_EQ(all[0].setpoint, 1);
    EXPECT_EQ(all[0].value, "450");
    EXPECT_EQ(all[0].written, GetParam().written);
    if (GetParam().written)
        EXPECT_EQ(all[0].reason, "");
    else
        EXPECT_NE(all[0].reason.find(GetParam().reason), std::string::npos) << all[0].reason;
}

// The variable that field 1 writes, so a failure set on it hits the write under test. The lambdas
// below can use it without a capture because it is at namespace scope.
const std::string durchmax = names::bobbinVariable("WR1", 1, names::MaxDiameter);

// Three cases make the service throw. In the last one the service would take the write and only
// the link status is down, so the expected reason is the screen's own "no link to the machine" and
// not the text given to down(). The function at the end turns each case's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ASetpointWrite,
    ::testing::Values(
        WriteCase{"Written", [](Host&) {}, true, ""},
        WriteCase{"RefusedByTheMachine",
                  [](Host& h) {
                      h.service->failing[durchmax] = [] {
                          throw WriteFailed(WriteFailed::Reason::Refused, "the bobbin is being changed");
                      };
                  },
                  false, "the bobbin is being changed"},
        WriteCase{"Unanswered",
                  [](Host& h) {
                      h.service->failing[durchmax] = [] {
                          throw WriteFailed(WriteFailed::Reason::Timeout, "no answer within 2000 ms");
                      };
                  },
                  false, "no answer"},
        WriteCase{"FailedOtherwise",
                  [](Host& h) { h.service->failing[durchmax] = [] { throw std::runtime_error("disk full"); }; }, false,
                  "disk full"},
        WriteCase{"NotSentWithTheLinkDown", [](Host& h) { h.states->down(LinkProblem::Lost, "the broker went away"); },
                  false, "no link to the machine"}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST(ScreenSignals, TellEachFieldItsBobbinAndSetpoint)
{
    Host host;
    Dravon38Widget& screen = host.show();
    QSignalSpy spy(&screen, &Dravon38Widget::setpointWritten);
    host.enter(1, "450");
    // Field 72 is setpoint 12 of bobbin 4, which fits a step of 20 fields per bobbin: 3 * 20 + 12.
    // The signals are expected in the order of entry.
    host.enter(72, "35");
    host.pressKey(10);
    QCoreApplication::processEvents();

    const std::vector<Written> all = taken(spy);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(std::make_tuple(all[0].bobbin, all[0].setpoint, all[0].value), std::make_tuple(1, 1, std::string("450")));
    EXPECT_EQ(std::make_tuple(all[1].bobbin, all[1].setpoint, all[1].value), std::make_tuple(4, 12, std::string("35")));
    // The digits typed as text reach the store as a 16 bit integer.
    EXPECT_EQ(host.store->value(names::bobbinVariable("WR1", 4, names::ArmLower)), Variant(std::int16_t{35}));
}

TEST(ScreenSignals, AHostKeyComesAsASignalBesideTheHandler)
{
    Host host;
    Dravon38Widget& screen = host.show();
    std::vector<int> handled;
    screen.setHostKeyHandler([&](int key) { handled.push_back(key); });
    QSignalSpy spy(&screen, &Dravon38Widget::hostKeyPressed);

    host.pressKey(1);
    host.pressKey(11); // the exit key, while no change waits
    host.pressKey(4);  // limit editing on and off: the screen's own
    // The second press leaves limit editing again, so that the entry further down opens the
    // keypad.
    host.pressKey(4);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[1][0].toInt(), 11);
    EXPECT_EQ(handled, (std::vector<int>{1, 11}));

    // Keys 10 and 11 are OK and ESC of a waiting change: the screen's own then.
    host.enter(1, "450");
    // Makes sure that a change is waiting; without one, key 11 would go to the host as it did
    // above.
    ASSERT_EQ(screen.keyCaption(11), "ESC");
    host.pressKey(11);
    EXPECT_EQ(spy.size(), 2);
    EXPECT_NE(screen.keyCaption(11), "ESC") << "ESC ended the entry";
}

TEST(ScreenSignals, TheLinkIsToldWhenTheScreenFindsItChanged)
{
    Host host;
    Dravon38Widget& screen = host.show();
    QSignalSpy spy(&screen, &Dravon38Widget::linkStateChanged);
    // The screen compares the link status during a refresh, so a change made in states shows up
    // only after a tick.
    const auto tick = [&] {
        screen.refresh();
        QCoreApplication::processEvents();
    };
    tick();
    EXPECT_EQ(spy.size(), 0) << "a link that is up as at first is no change";

    host.states->down(LinkProblem::Lost, "the broker went away");
    tick();
    tick();
    ASSERT_EQ(spy.size(), 1) << "told once, not at every refresh";
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_EQ(spy[0][1].value<LinkProblem>(), LinkProblem::Lost);
    EXPECT_EQ(spy[0][2].toString(), QStringLiteral("the broker went away"));

    // The link was down already. Problem and reason both differ from the last status, so this does
    // not tell which of the two brings the new signal.
    host.states->down(LinkProblem::Unreachable, "the broker can not be reached");
    tick();
    ASSERT_EQ(spy.size(), 2) << "down for another reason";
    EXPECT_EQ(spy[1][1].value<LinkProblem>(), LinkProblem::Unreachable);

    host.states->up();
    tick();
    ASSERT_EQ(spy.size(), 3);
    EXPECT_TRUE(spy[2][0].toBool());
    EXPECT_EQ(spy[2][1].value<LinkProblem>(), LinkProblem::None);
}

TEST(ScreenSignals, ASlotMayCallTheScreenBack)
{
    Host host;
    Dravon38Widget& screen = host.show();
    int heard = 0;
    // Runs while the screen is still handling key 10 with two entries waiting. The screen must
    // therefore not depend on its waiting entries being untouched once it has sent the first
    // signal.
    QObject::connect(&screen, &Dravon38Widget::setpointWritten, [&] {
        ++heard;
        screen.discardEntries();
        screen.refresh();
    });
    host.enter(1, "450");
    host.enter(2, "90");
    host.pressKey(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(host.store->value(names::bobbinVariable("WR1", 1, names::MinDiameter)), Variant(std::int16_t{90}))
        << "the second field was written although the first one's slot discarded the entries";
    // With both writes done no change waits, so key 10 has lost its OK caption.
    EXPECT_NE(screen.keyCaption(10), "OK");
}

TEST(ScreenSignals, TheOperatorIsToldWhenTheHostSetsAnother)
{
    Host host;
    Dravon38Widget& screen = host.show();
    QSignalSpy spy(&screen, &Dravon38Widget::operatorChanged);
    screen.setOperator("anna", 3);
    // Same name and level as before, so no signal. The next two calls change only the level and
    // then only the name, and each counts: four calls, three signals.
    screen.setOperator("anna", 3);
    screen.setOperator("anna", 5);
    screen.setOperator("ben", 5);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("anna"));
    EXPECT_EQ(spy[0][1].toInt(), 3);
    EXPECT_EQ(spy[1][1].toInt(), 5);
    EXPECT_EQ(spy[2][0].toString(), QStringLiteral("ben"));
}

} // namespace
} // namespace dravon38
