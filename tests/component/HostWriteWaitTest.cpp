// A host's own variable service that waits for its machine's answers, on the
// public face alone: its writes go out on their way (startWrite) and are
// answered from a thread of the host after 1.5 s. The screen waits for them
// its own way: the host's timers keep running, the operator's presses on the
// screen go nowhere, and the host's own key takes its press.
#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>
#include <dravon38/WriteOutcome.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
namespace names = variables;

// The host's process variables: the panel's own are written at once; a
// machine's write is answered by the host's link thread 1.5 s after it was
// sent, and only then holds the new value.
class AnsweringService : public VariablenDienst {
public:
    static constexpr auto AnswerAfter = 1500ms;

    explicit AnsweringService(MemoryVariableStore& seeded) : values_(seeded) {}
    ~AnsweringService() override
    {
        for (std::thread& t : answers_)
            t.join();
    }

    void VariableSchreiben(std::string_view name, const Variant& value) override
    {
        writeAndWait(*this, name, value, blockingWriteWaiter());
    }
    Variant VariableLesen(std::string_view name) override
    {
        const std::lock_guard<std::mutex> l(mutex_);
        return values_.VariableLesen(name);
    }
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override
    {
        if (names::isPanelVariable(name)) {
            const std::lock_guard<std::mutex> l(mutex_);
            values_.VariableSchreiben(name, value);
            return PendingWrite::accepted(name);
        }
        auto write = std::make_shared<PendingWrite>(name, 5s);
        sent.push_back(std::string(name));
        answers_.emplace_back([this, write, value] {
            std::this_thread::sleep_for(AnswerAfter);
            {
                const std::lock_guard<std::mutex> l(mutex_);
                values_.VariableSchreiben(write->name(), value);
            }
            answered.fetch_add(1);
            write->settle(PendingWrite::Outcome::Accepted);
        });
        return write;
    }

    Variant value(std::string_view name)
    {
        const std::lock_guard<std::mutex> l(mutex_);
        return values_.VariableLesen(name);
    }

    std::vector<std::string> sent; // the machine's writes, in order
    std::atomic<int> answered{0};

private:
    std::mutex mutex_;
    MemoryVariableStore& values_;
    std::vector<std::thread> answers_;
};

// The host's window: the screen, and a key of the host's own below it.
struct Host {
    Host()
    {
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 5;
        machine = std::make_unique<MachineSimulator>(store, line);
        service = std::make_shared<AnsweringService>(store);
        ScreenOptions options;
        options.variables = service;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        options.messageSink = [this](const std::string& text) { messages.push_back(text); };
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new Dravon38Widget(options, &window);
        hostKey = new QPushButton(QStringLiteral("Host"), &window);
        layout->addWidget(screen);
        layout->addWidget(hostKey);
        QObject::connect(hostKey, &QPushButton::clicked, [this] { ++hostClicks; });
        window.show();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget> T* child(const char* name) const
    {
        return screen->findChild<T*>(QString::fromUtf8(name));
    }

    test::DemoSourcesCopy base;
    MemoryVariableStore store;
    std::unique_ptr<MachineSimulator> machine;
    std::shared_ptr<AnsweringService> service;
    std::vector<std::string> messages;
    QWidget window;
    Dravon38Widget* screen = nullptr;
    QPushButton* hostKey = nullptr;
    int hostClicks = 0;
};

TEST(HostWriteWait, TheScreenWaitsItsOwnWayForAHostServicesAnswer)
{
    Host host;
    const std::string durchmax = names::bobbinVariable("WR1", 1, names::MaxDiameter);
    const std::string aender = names::stationVariable("WR1", names::ChangeSignal);

    // The operator enters 450 into field 1 on the keypad.
    qt::test::click(host.child("Sollwert_1"));
    ASSERT_TRUE(host.child("Eingabemaske")->isVisible());
    for (const char* key : {"Eingabemaske_Taste_4", "Eingabemaske_Taste_5", "Eingabemaske_Taste_0"})
        qt::test::click(host.child(key));
    qt::test::click(host.child("Eingabemaske_OK"));
    ASSERT_EQ(host.screen->keyCaption(10), "OK");

    // The host's clock, and what the operator and the host do while the screen waits.
    QElapsedTimer sinceTick;
    std::chrono::milliseconds longestGap{0};
    int ticksWhileWaiting = 0;
    bool pressedMeanwhile = false;
    QTimer hostClock;
    hostClock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&hostClock, &QTimer::timeout, [&] {
        const bool waiting = !host.service->sent.empty() && host.service->answered < 2;
        if (waiting && sinceTick.isValid()) {
            longestGap = std::max(longestGap, std::chrono::milliseconds(sinceTick.elapsed()));
            ++ticksWhileWaiting;
        }
        sinceTick.restart();
        if (waiting && !pressedMeanwhile) {
            pressedMeanwhile = true;
            qt::test::click(host.child("Sollwert_21"));
            QTest::keyClick(host.screen, Qt::Key_F4);
            qt::test::click(host.hostKey);
        }
    });
    hostClock.start(10);

    QElapsedTimer confirmation;
    confirmation.start();
    qt::test::click(host.child("Fusszeile_Taste_10"));
    const auto took = std::chrono::milliseconds(confirmation.elapsed());
    hostClock.stop();

    // The setpoint, then the change signal, each answered after 1.5 s.
    EXPECT_EQ(host.service->sent, (std::vector<std::string>{durchmax, aender}));
    EXPECT_EQ(host.service->answered, 2);
    EXPECT_GE(took, 2 * AnsweringService::AnswerAfter) << "OK did not wait for the answers";
    EXPECT_EQ(host.service->value(durchmax), Variant(std::int16_t{450}));
    EXPECT_EQ(host.service->value(aender), Variant(std::int16_t{1}));
    for (const std::string& m : host.messages)
        EXPECT_EQ(m.find("machine"), std::string::npos) << "told of a failed write: " << m;
    EXPECT_NE(host.screen->keyCaption(10), "OK");

    RecordProperty("longestGapMs", static_cast<int>(longestGap.count()));
    RecordProperty("ticksWhileWaiting", ticksWhileWaiting);
    ASSERT_TRUE(pressedMeanwhile);
    EXPECT_GE(ticksWhileWaiting, 100) << "the host's clock stood still while the screen waited";
    EXPECT_LE(longestGap, 50ms) << "the host's clock stopped for a while";
    EXPECT_EQ(host.hostClicks, 1) << "the host's own key took no press while the screen waited";
    EXPECT_FALSE(host.child("Eingabemaske")->isVisible()) << "a press on the waiting screen opened the keypad";

    // Once the answers are in, the screen takes the operator's presses again
    // (the keypad, not the limit editor: F4 went nowhere either).
    qt::test::click(host.child("Sollwert_21"));
    EXPECT_TRUE(host.child("Eingabemaske")->isVisible());
}

} // namespace
} // namespace dravon38
