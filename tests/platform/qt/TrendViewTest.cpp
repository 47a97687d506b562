/*
 * Drives a TrendView as an operator would, with keys, clicks and drags, and reads back its span in
 * minutes and its offset from now in milliseconds. Each test starts from a Viewed, which fills an
 * hour of history, opens the view live and stops its clock at Now, so offsets can be compared
 * exactly. Offset 0 means live, and the tests pin the limits at both ends of the history.
 */
#include "platform/qt/TrendView.h"

#include "QtTestSupport.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

constexpr std::int64_t Now = 1'767'225'600'000;

// An hour of WR1 with every value good, and the view over a screen of 1024 x 768.
struct Viewed {
    Viewed(bool rightToLeft = false)
    {
        test::app();
        // Both ends are included, so an hour in steps of 500 ms gives 7201 samples. The diameter
        // falls from 3000 + 3600000 / 3000 = 4200 at the oldest to 3000 at Now, well within 16
        // bits.
        for (std::int64_t t = Now - 3'600'000; t <= Now; t += 500) {
            trend::TrendSample s;
            s.timeMs = t;
            s.bobbin[0].diameter = {static_cast<std::int16_t>(3000 + (Now - t) / 3000), ValueState::Good};
            history->add("WR1", s);
        }
        screen.resize(1024, 768);
        view = new TrendView(&screen, history, {}, rightToLeft, [] { return Now; });
        screen.show();
        view->open("WR1", {});
    }
    QAbstractButton* key(const char* name) const
    {
        return view->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    void drag(int dx) const
    {
        // Starts in the middle, so a drag of 200 either way stays inside the 1024 pixels.
        const QPoint from = view->rect().center();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(dx, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

    std::shared_ptr<trend::TrendHistory> history = std::make_shared<trend::TrendHistory>();
    QWidget screen;
    TrendView* view = nullptr;
};

TEST(TrendView, OpensLiveOverTheWholeScreenOnFifteenMinutes)
{
    Viewed v;
    EXPECT_TRUE(v.view->isVisible());
    EXPECT_EQ(v.view->geometry(), v.screen.rect());
    EXPECT_EQ(v.view->rangeMinutes(), 15);
    EXPECT_EQ(v.view->offsetMs(), 0);
    EXPECT_FALSE(v.key("Trend_Live")->isVisible()) << "live: no key to go back to now";
    for (const char* k : {"Trend_Range15", "Trend_Range60", "Trend_Range480", "Trend_Close"})
        EXPECT_GE(v.key(k)->height(), 44) << k << " is for a finger";
}

TEST(TrendView, RangeKeysAndPageKeysChangeTheSpan)
{
    Viewed v;
    QTest::mouseClick(v.key("Trend_Range480"), Qt::LeftButton);
    EXPECT_EQ(v.view->rangeMinutes(), 480);
    // Page Down takes the next shorter span, 480 to 60. The first Page Up returns to 480, and the
    // second finds nothing longer and changes nothing.
    QTest::keyClick(v.view, Qt::Key_PageDown);
    EXPECT_EQ(v.view->rangeMinutes(), 60);
    QTest::keyClick(v.view, Qt::Key_PageUp);
    QTest::keyClick(v.view, Qt::Key_PageUp);
    EXPECT_EQ(v.view->rangeMinutes(), 480) << "no span beyond eight hours";
}

TEST(TrendView, AFingerDragsItBackInTimeAndNowBringsItBack)
{
    Viewed v;
    v.drag(200);
    const std::int64_t back = v.view->offsetMs();
    EXPECT_GT(back, 0) << "to the right shows older values";
    EXPECT_TRUE(v.key("Trend_Live")->isVisible());
    // Much further than the 200 it was dragged back, so the offset would fall below 0 if it were
    // not held there.
    v.drag(-5000);
    EXPECT_EQ(v.view->offsetMs(), 0) << "never into the future";
    v.drag(200);
    QTest::mouseClick(v.key("Trend_Live"), Qt::LeftButton);
    EXPECT_EQ(v.view->offsetMs(), 0);
    // A hundred hours back is cut to the history's span less the 15 minutes on show, so the oldest
    // edge of the view still lies within the history.
    v.view->setOffsetMs(100 * 3'600'000);
    EXPECT_EQ(v.view->offsetMs(), trend::HistorySpanMs - 15 * 60'000) << "no further back than the history reaches";
}

TEST(TrendView, RightToLeftTheFingerDragsTheOtherWay)
{
    Viewed v(true);
    v.drag(-200);
    EXPECT_GT(v.view->offsetMs(), 0);
}

TEST(TrendView, EscapeAndItsKeyCloseIt)
{
    Viewed v;
    QTest::keyClick(v.view, Qt::Key_Escape);
    EXPECT_FALSE(v.view->isVisible());
    v.view->open("WR1", {});
    QTest::mouseClick(v.key("Trend_Close"), Qt::LeftButton);
    EXPECT_FALSE(v.view->isVisible());
}

TEST(TrendView, PaintsAnEmptyHistoryAndAnUnknownMachine)
{
    Viewed v;
    // WR9 has no samples. grab() paints the widget at once, so the drawing code runs without
    // waiting for the event loop.
    v.view->open("WR9", {});
    EXPECT_FALSE(v.view->grab().isNull());
    v.view->open("WR1", [] { return std::array<trend::EmptyEstimate, 4>{}; });
    EXPECT_FALSE(v.view->grab().isNull());
}

} // namespace
} // namespace dravon38::qt
