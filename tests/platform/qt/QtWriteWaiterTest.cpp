// The two ways of waiting for a write's answer: the screen's (its event loop
// runs, input to the screen goes nowhere while the host's widgets take
// theirs) and the tools' blocking one. Both wake when the write's end is told,
// from whichever thread tells it, and give up at its deadline.
#include "platform/qt/QtWriteWaiter.h"
#include "platform/qt/QtTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace dravon38::qt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = PendingWrite::Outcome;

// The machine's answer, told on a thread of its own (the link's) after a moment.
class LateAnswer {
public:
    LateAnswer(std::shared_ptr<PendingWrite> write, std::chrono::milliseconds after, Outcome outcome,
               std::string reason = {})
        : thread_([=] {
              std::this_thread::sleep_for(after);
              write->settle(outcome, reason);
          })
    {
    }
    LateAnswer(const LateAnswer&) = delete;
    LateAnswer& operator=(const LateAnswer&) = delete;
    ~LateAnswer() { thread_.join(); }

private:
    std::thread thread_;
};

struct WaiterKind {
    const char* name;
    // The waiter, with what it needs (the screen it holds) kept in `keep`.
    std::function<WriteWaiter&(std::vector<std::shared_ptr<void>>& keep)> make;
};

void PrintTo(const WaiterKind& k, std::ostream* os)
{
    *os << k.name;
}

class AWaiter : public ::testing::TestWithParam<WaiterKind> {
protected:
    void SetUp() override { test::app(); }
    WriteWaiter& waiter() { return GetParam().make(keep_); }

private:
    std::vector<std::shared_ptr<void>> keep_;
};

TEST_P(AWaiter, WakesWhenTheAnswerIsToldFromAnotherThread)
{
    WriteWaiter& w = waiter();
    auto write = std::make_shared<PendingWrite>("sp", 10s);
    const auto before = Clock::now();
    {
        const LateAnswer answer(write, 20ms, Outcome::Accepted);
        w.wait(*write);
        EXPECT_EQ(write->outcome(), Outcome::Accepted);
    }
    EXPECT_LT(Clock::now() - before, 5s) << "waited for the deadline, not for the answer";
    EXPECT_NO_THROW(write->result());
}

TEST_P(AWaiter, ReturnsAtOnceForAWriteAlreadyAnswered)
{
    WriteWaiter& w = waiter();
    const auto write = PendingWrite::accepted("sp");
    w.wait(*write);
    EXPECT_NO_THROW(write->result());
}

TEST_P(AWaiter, GivesUpAtTheDeadline)
{
    WriteWaiter& w = waiter();
    auto write = std::make_shared<PendingWrite>("sp", 30ms);
    w.wait(*write);
    EXPECT_GE(Clock::now(), write->deadline()) << "gave up before the deadline";
    EXPECT_FALSE(write->settled());
    try {
        write->result();
        ADD_FAILURE() << "an unanswered write counted as done";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Timeout);
    }
    // The machine's answer after the writer gave up settles nothing.
    write->settle(Outcome::Accepted);
    EXPECT_EQ(write->outcome(), Outcome::Abandoned);
}

TEST_P(AWaiter, GivesTheMachinesRefusalToTheCaller)
{
    WriteWaiter& w = waiter();
    auto write = std::make_shared<PendingWrite>("sp", 10s);
    {
        const LateAnswer answer(write, 20ms, Outcome::Refused, "above the upper limit 1000");
        w.wait(*write);
    }
    try {
        write->result();
        ADD_FAILURE() << "a refused write counted as done";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::Refused);
        EXPECT_STREQ(e.what(), "above the upper limit 1000");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AWaiter,
                         ::testing::Values(WaiterKind{"Screen",
                                                      [](std::vector<std::shared_ptr<void>>& keep) -> WriteWaiter& {
                                                          auto screen = std::make_shared<QWidget>();
                                                          auto waiter = std::make_shared<QtWriteWaiter>(screen.get());
                                                          keep = {waiter, screen};
                                                          return *waiter;
                                                      }},
                                           // A waiter whose screen is gone blocks as a tool does.
                                           WaiterKind{"ScreenGone",
                                                      [](std::vector<std::shared_ptr<void>>& keep) -> WriteWaiter& {
                                                          auto waiter = std::make_shared<QtWriteWaiter>(nullptr);
                                                          keep = {waiter};
                                                          return *waiter;
                                                      }},
                                           WaiterKind{"Blocking",
                                                      [](std::vector<std::shared_ptr<void>>&) -> WriteWaiter& {
                                                          return blockingWriteWaiter();
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host's window: the screen with a key of its own beside a key of the host.
struct HostWindow {
    HostWindow()
    {
        test::app();
        auto* layout = new QVBoxLayout(&window);
        screen = new QWidget(&window);
        screenKey = new QPushButton(QStringLiteral("screen"), screen);
        hostKey = new QPushButton(QStringLiteral("host"), &window);
        layout->addWidget(screen);
        layout->addWidget(hostKey);
        QObject::connect(screenKey, &QPushButton::clicked, [this] { ++screenClicks; });
        QObject::connect(hostKey, &QPushButton::clicked, [this] { ++hostClicks; });
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
    QWidget* screen;
    QPushButton* screenKey;
    QPushButton* hostKey;
    int screenClicks = 0;
    int hostClicks = 0;
};

TEST(QtWriteWaiter, DropsInputToTheScreenOnlyAndKeepsTimersRunning)
{
    HostWindow host;
    QtWriteWaiter waiter(host.screen);
    auto write = std::make_shared<PendingWrite>("sp", 10s);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(1);
    QPushButton* madeWhileWaiting = nullptr;
    int lateClicks = 0;
    bool closed = true;
    // What the operator and the host do while the screen waits; then the machine answers.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(waiter.waiting());
        QTest::mouseClick(host.screenKey, Qt::LeftButton);
        host.screenKey->setFocus();
        QTest::keyClick(host.screenKey, Qt::Key_Space);
        madeWhileWaiting = new QPushButton(QStringLiteral("late"), host.screen);
        QObject::connect(madeWhileWaiting, &QPushButton::clicked, [&] { ++lateClicks; });
        madeWhileWaiting->show();
        QTest::mouseClick(madeWhileWaiting, Qt::LeftButton);
        QTest::mouseClick(host.hostKey, Qt::LeftButton);
        closed = host.window.close();
        QTimer::singleShot(20, [&] { write->settle(Outcome::Accepted); });
    });

    waiter.wait(*write);

    EXPECT_EQ(write->outcome(), Outcome::Accepted);
    EXPECT_FALSE(waiter.waiting());
    EXPECT_GE(ticks, 3) << "the timers stood still while the screen waited";
    EXPECT_EQ(host.screenClicks, 0) << "a press on the screen came through";
    EXPECT_EQ(lateClicks, 0) << "a press on a child made while waiting came through";
    EXPECT_EQ(host.hostClicks, 1) << "the host's own key took no press";
    EXPECT_FALSE(closed) << "the screen's window closed in the middle of a write";
    EXPECT_TRUE(host.window.isVisible());

    // Dropped, not kept for later; and once the wait is over the screen takes presses again.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.screenClicks, 0);
    QTest::mouseClick(host.screenKey, Qt::LeftButton);
    QTest::mouseClick(madeWhileWaiting, Qt::LeftButton);
    EXPECT_EQ(host.screenClicks, 1);
    EXPECT_EQ(lateClicks, 1);
    EXPECT_TRUE(host.window.close());
}

} // namespace
} // namespace dravon38::qt
