// The screen's way of waiting for a write's answer: the event loop runs, the
// operator's input goes nowhere, and nothing from done() crosses Qt's loop.
#include "platform/qt/QtWriteWaiter.h"
#include "platform/qt/QtTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace dravon38::qt {
namespace {

using Clock = std::chrono::steady_clock;

// The timer can fire only if the wait runs the event loop, and the button shows whether input gets
// through meanwhile.
TEST(QtWriteWaiter, RunsTimersAndDropsOperatorInputUntilDone)
{
    test::app();
    QtWriteWaiter waiter;
    QPushButton key;
    key.show();
    int clicks = 0;
    QObject::connect(&key, &QPushButton::clicked, [&] { ++clicks; });
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    int asked = 0;

    waiter.waitUntil(
        [&] {
            // Clicks from inside the second question, so the press surely falls within the wait.
            // Asking for more than two questions then gives the loop another round in which a
            // wrongly kept click could arrive.
            if (++asked == 2)
                QTest::mouseClick(&key, Qt::LeftButton);
            return timerFired && asked > 2;
        },
        Clock::now() + std::chrono::seconds(10));
    // Delivers whatever is still queued, so input merely postponed by the wait would be counted
    // too.
    QCoreApplication::processEvents();

    EXPECT_TRUE(timerFired);
    EXPECT_EQ(clicks, 0) << "a press made while waiting came through";
    EXPECT_FALSE(waiter.waiting());
    QTest::mouseClick(&key, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input after the wait is not dropped";
}

// The question is still asked once when the deadline has already passed, so an answer that is
// already there would not be missed.
TEST(QtWriteWaiter, PassedDeadlineEndsTheWait)
{
    test::app();
    QtWriteWaiter waiter;
    int asked = 0;
    waiter.waitUntil(
        [&] {
            ++asked;
            return false;
        },
        Clock::now() - std::chrono::milliseconds(1));
    EXPECT_EQ(asked, 1);
}

// The first answer is false, so the exception comes from a later question, once waiting has begun.
// The waiter must also leave its waiting state on this path, not just on a normal return.
TEST(QtWriteWaiter, FailureOfTheQuestionReachesTheCaller)
{
    test::app();
    QtWriteWaiter waiter;
    int asked = 0;
    EXPECT_THROW(waiter.waitUntil(
                     [&]() -> bool {
                         if (++asked > 1)
                             throw std::runtime_error("link gone");
                         return false;
                     },
                     Clock::now() + std::chrono::seconds(10)),
                 std::runtime_error);
    EXPECT_FALSE(waiter.waiting());
}

} // namespace
} // namespace dravon38::qt
