/*
 * Works the whole screen through its child widgets, as an operator would, and checks the outcome
 * in the widgets, in the component behind them and in the variable store. The dialog tests press a
 * setpoint field, click keys and finish with OK or Escape; the others cover focus, mirroring for
 * right-to-left languages, pixel geometry at each resolution and which widgets repaint on a tick.
 * Children are looked up by object name, often built from a number as in Sollwert_22, so renaming
 * a widget breaks the lookup at run time and not at compile time.
 */
#include "ScreenOnWindow.h"

#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/qt/FooterBar.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::test {
namespace {

using qt::test::click;
using qt::test::press;

// Clicks one keypad key per character: "450" clicks Eingabemaske_Taste_4, then _5, then _0. The
// input dialog has to be open already, and it stays open, since the caller ends the input.
void type(const Screen& s, const std::string& digits)
{
    for (char c : digits)
        click(s.child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
}

// Opens the input dialog on field 1 (maximum diameter of bobbin 1) with limits 100 to 800.
void openFieldOne(Screen& s)
{
    // The limits are set before the press, so the dialog opens with them in force.
    s.component().Sollwert(1).LowerLimit(" 100");
    s.component().Sollwert(1).UpperLimit(" 800");
    press(s.child("Sollwert_1"));
}

TEST(Dravon38Widget, OperatorCycleByClicksWritesTheValueAndTheChangeSignal)
{
    Screen s;
    const std::string durchmax = stationVariable(1, "_durchmax>");
    openFieldOne(s);
    QWidget* dialog = s.child("Eingabemaske");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());

    type(s, "450");
    click(s.child("Eingabemaske_OK"));
    EXPECT_FALSE(dialog->isVisible());
    // The dialog's OK only puts the value into the field as a waiting change. Footer key 10 is the
    // one that writes it to the store, which is why it has to be enabled now.
    auto* ok = s.child<qt::FooterKey>("Fusszeile_Taste_10");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(ok->caption().toStdString(), "OK");

    click(ok);
    EXPECT_EQ(convert::toInteger(s.store.value(durchmax)), 450);
    // The change signal belongs to no single bobbin, so its variable name is built without a
    // number.
    EXPECT_EQ(convert::toInteger(s.store.value(stationVariable("_bobine_aender>"))), 1);
}

TEST(Dravon38Widget, ValueOutsideTheLimitsIsRefusedWithAVisibleReason)
{
    Screen s;
    // Kept for comparison: neither the refused OK nor the Escape after it may move the field from
    // this value.
    const Variant before = s.store.value(stationVariable(1, "_durchmax>"));
    openFieldOne(s);
    type(s, "9999");
    click(s.child("Eingabemaske_OK"));

    QWidget* dialog = s.child("Eingabemaske");
    auto* reason = s.child<QLabel>("Eingabemaske_Grund");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(reason->isVisible());
    // 9999 breaks the upper limit, so the reason has to name 800.
    EXPECT_NE(reason->text().toStdString().find("800"), std::string::npos) << reason->text().toStdString();
    EXPECT_EQ(s.component().Sollwert(1).Value(), before) << "the field keeps its value, never clamped";
    // The screen may have written other variables, so only the last write is looked at. The test
    // for empty comes first because back() on an empty container is undefined.
    EXPECT_TRUE(s.variables->writes.empty() || s.variables->writes.back().first != stationVariable("_bobine_aender>"));

    // Escape gives the dialog up without touching the field.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(s.component().Sollwert(1).Value(), before);
}

TEST(Dravon38Widget, RightToLeftMirrorsCaptionAlignment)
{
    Screen ltr;
    ScreenSettings arabic;
    arabic.language = "ar";
    arabic.rightToLeft = true;
    Screen rtl(arabic);
    auto* left = ltr.child<qt::TextWidget>("Beschriftung_1");
    auto* mirrored = rtl.child<qt::TextWidget>("Beschriftung_1");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(ltr.component().Beschriftung(1).Alignment(), 0);
    // The component's alignment goes from 0 to 3 in the mirrored screen, and the widgets have to
    // follow with AlignLeft and AlignRight.
    EXPECT_EQ(rtl.component().Beschriftung(1).Alignment(), 3);
    EXPECT_TRUE(left->textAlignment() & Qt::AlignLeft);
    EXPECT_TRUE(mirrored->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(mirrored->layoutDirection(), Qt::RightToLeft);
    // Fields show numbers and keep their place.
    EXPECT_EQ(ltr.child("Sollwert_1")->geometry(), rtl.child("Sollwert_1")->geometry());
}

TEST(Dravon38Widget, OpenLimitEditorTakesTheFocusBack)
{
    Screen s;
    s.window->activateWindow();
    // After footer key 4 a press on a field opens the limit editor IniEingabe instead of the input
    // dialog.
    click(s.child("Fusszeile_Taste_4"));
    press(s.child("Sollwert_11"));
    QWidget* editor = s.child("IniEingabe");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->hasFocus());

    // Lives on the stack although it has a parent. It is declared after s, so it is destroyed
    // first and leaves its parent's child list; otherwise the parent would delete it a second
    // time.
    QWidget elsewhere(s.widget);
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.show();
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    // A second round handles focus changes that were posted while the first one ran.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->hasFocus());

    // Once finished, the editor lets the focus go.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(elsewhere.hasFocus());
}

struct GeometryCase {
    const char* name;
    int resolution;
    QSize screen;
    const char* widget;
    QRect expected; // pixels, worked out from the design rectangle and the scale factors
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChildGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ChildGeometry, MatchesTheLayoutInPixels)
{
    const GeometryCase& c = GetParam();
    Screen s({c.resolution});
    EXPECT_EQ(s.widget->size(), c.screen);
    QWidget* w = s.child(c.widget);
    ASSERT_NE(w, nullptr) << c.widget;
    // Qt gives geometry() relative to the parent widget, so the expected rectangles count from the
    // parent's corner.
    EXPECT_EQ(w->geometry(), c.expected);
}

// Int(twips x factor / 15) per scaled edge; edges the layout gives explicitly (the footer) are
// rounded to the nearest pixel. 800: 0.625 / 0.5859375, 1024: 0.8 / 0.75.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, ChildGeometry,
    ::testing::Values(GeometryCase{"Field1At800", 800, {800, 600}, "Sollwert_1", QRect(338, 167, 62, 20)},
                      GeometryCase{"Field72At800", 800, {800, 600}, "Sollwert_72", QRect(702, 330, 62, 20)},
                      GeometryCase{"FooterAt800", 800, {800, 600}, "Fusszeile", QRect(0, 537, 800, 63)},
                      GeometryCase{"CaptionAt1024", 1024, {1024, 768}, "Beschriftung_11", QRect(130, 390, 257, 26)},
                      GeometryCase{"Field22At1024", 1024, {1024, 768}, "Sollwert_22", QRect(588, 247, 80, 26)},
                      GeometryCase{"HeaderAt1024", 1024, {1024, 768}, "Header", QRect(0, 0, 1024, 78)},
                      GeometryCase{"Field1At1280", 1280, {1280, 1024}, "Sollwert_1", QRect(542, 286, 100, 35)},
                      GeometryCase{"FrameAt1280", 1280, {1280, 1024}, "Feld_13", QRect(490, 467, 9, 185)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dravon38Widget, EveryPlacedChildMirrorsItsControlInPixels)
{
    for (int resolution : {800, 1024, 1280}) {
        Screen s({resolution});
        Dravon38& c = s.component();
        for (int n = 1; n <= 4; ++n) {
            for (int j : {1, 2, 3, 11, 12}) {
                // Each bobbin has a block of twenty field numbers: bobbin 2 with j = 2 gives 22,
                // bobbin 4 with j = 12 gives 72.
                const int k = (n - 1) * 20 + j;
                const VWSVarIn& f = c.Sollwert(k);
                QWidget* w = s.child(("Sollwert_" + std::to_string(k)).c_str());
                ASSERT_NE(w, nullptr);
                // The control keeps twips, 15 to the pixel, so a Left of 5070 has to appear as
                // 338. The expected values come from the control itself, which leaves the layout's
                // figures to ChildGeometry.
                EXPECT_EQ(w->geometry(), QRect(qRound(f.Left() / 15), qRound(f.Top() / 15), qRound(f.Width() / 15),
                                               qRound(f.Height() / 15)))
                    << "field " << k << " at " << resolution;
            }
        }
    }
}

TEST(Dravon38Widget, RefreshWithoutChangesPaintsNothing)
{
    Screen s;
    // Brings the screen up to date first, so that the counter sees no painting left over from its
    // creation.
    s.tick();
    qt::test::PaintCounter paints;
    QWidget* header = s.child("Header");
    // The header is not watched, so a repaint of it does not count here.
    for (QWidget* w : s.widget->findChildren<QWidget*>())
        if (w != header)
            paints.watch(w);
    s.tick();
    s.tick();
    EXPECT_EQ(paints.total(), 0);

    // The counter sees a change: a new actual diameter repaints its label.
    const std::string durchist = stationVariable(1, "_durchist>");
    // Adds to the present value, which makes sure that the tick finds a difference.
    s.store.set(durchist, Variant(static_cast<std::int16_t>(convert::toInteger(s.store.value(durchist)) + 10)));
    s.tick();
    EXPECT_GT(paints.count(s.child("Istwert_1")), 0);
}

// Eight values changing on every tick, as a running machine changes its
// actual diameters and tension-arm positions: each repaints itself alone, not
// the band below it, the background, the screen or the window.
class ChangingValues : public ::testing::TestWithParam<int> {};

TEST_P(ChangingValues, RepaintOnlyThemselves)
{
    Screen s({GetParam()});
    s.tick();
    QCoreApplication::processEvents();
    qt::test::PaintCounter paints;
    // findChildren does not return the window itself, so it is watched separately.
    paints.watch(s.window.get());
    for (QWidget* w : s.window->findChildren<QWidget*>())
        paints.watch(w);
    constexpr int Ticks = 6;
    for (int t = 1; t <= Ticks; ++t) {
        for (int n = 1; n <= 4; ++n) {
            // Each value differs from the one of the tick before: for bobbin 1 the diameters run
            // 3011, 3021 up to 3061 and the arm positions 42, 43 up to 47.
            s.store.set(stationVariable(n, "_durchist>"), Variant(static_cast<std::int16_t>(3000 + 10 * t + n)));
            s.store.set(stationVariable(n, "_pendist>"), Variant(static_cast<std::int16_t>(40 + t + n)));
        }
        s.tick();
        // Qt merges pending repaints of a widget, so the events are handled on each tick;
        // otherwise several ticks could count as one paint.
        QCoreApplication::processEvents();
    }
    // Lists the widgets that painted and how often, so that a failure names the culprit.
    std::string who;
    for (QWidget* w : s.window->findChildren<QWidget*>())
        if (paints.count(w) > 0)
            who += w->objectName().toStdString() + " " + std::to_string(paints.count(w)) + "; ";
    // The eight values, and one more for whatever else a tick may bring.
    EXPECT_LE(paints.total(), Ticks * (8 + 1)) << who;
    EXPECT_EQ(paints.count(s.window.get()), 0) << who;
    EXPECT_EQ(paints.count(s.widget), 0) << who;
    EXPECT_EQ(paints.count(s.child("Hintergrund")), 0) << who;
    // The lower bound keeps the test honest: a screen that painted nothing would pass all the
    // checks above.
    EXPECT_GE(paints.count(s.child("Istwert_1")), Ticks) << who;
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ChangingValues, ::testing::Values(800, 1024, 1280),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

} // namespace
} // namespace dravon38::test
