// The screen on a machine link, as an operator sees it: values that are not
// live, the band while the link is down, and OK over a link that refuses,
// does not answer or is not there.
#include "ScreenOnWindow.h"

#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/qt/FooterBar.h"
#include "platform/qt/LinkLostBand.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace dravon38::test {
namespace {

using ::testing::HasSubstr;

ScreenSettings onLink(int resolution = 800)
{
    ScreenSettings s;
    s.resolution = resolution;
    s.overLink = true;
    s.pictures = DRAVON38_DEMO_BASE;
    return s;
}

using qt::test::click;

// Enters value into field 1 (maximum diameter of bobbin 1) by presses on the
// keypad, leaving the change waiting for OK in the footer.
void enterIntoFieldOne(Screen& s, const std::string& value)
{
    s.component().Sollwert(1).LowerLimit(" 100");
    s.component().Sollwert(1).UpperLimit(" 800");
    QWidget* field = s.child("Sollwert_1");
    ASSERT_NE(field, nullptr);
    QTest::mousePress(field, Qt::LeftButton, {}, field->rect().center());
    QTest::mouseRelease(field, Qt::LeftButton, {}, field->rect().center());
    QCoreApplication::processEvents();
    for (char c : value)
        click(s.child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
    click(s.child("Eingabemaske_OK"));
}

// Pixels of the marker's disc in a widget as drawn.
int markerPixels(QWidget* w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 0xE0 && c.green() > 0xA0 && c.green() < 0xC8 && c.blue() < 0x30;
        }
    return n;
}

std::string picturePath(const Image& i)
{
    return i.Picture().path;
}

TEST(LinkCues, StaleValuesAreGreyedWithAMarkerAndLampsAndChangerShowUnknown)
{
    Screen s(onLink());
    s.tick();
    auto* field = s.child<qt::TextWidget>("Sollwert_1");
    auto* actual = s.child<qt::TextWidget>("Istwert_1");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(markerPixels(field), 0);
    const std::string shown = field->text().toStdString();

    s.link->defaultState = ValueState::Stale;
    s.tick();

    EXPECT_EQ(field->valueState(), ValueState::Stale);
    EXPECT_EQ(field->text().toStdString(), shown) << "the last value stays in view";
    EXPECT_GT(markerPixels(field), 20) << "no marker on the field at 800 x 600";
    EXPECT_GT(markerPixels(actual), 20) << "no marker on the actual value";
    Dravon38& c = s.component();
    for (int b = 1; b <= 5; ++b)
        EXPECT_THAT(picturePath(c.Bitfeld(b)), ::testing::EndsWith("F_Led_grau_800.gif")) << b;
    ASSERT_FALSE(c.NoBobbinChanger) << "machine 1 of the demo has a changer";
    EXPECT_THAT(picturePath(c.WechslerIst(1)), ::testing::EndsWith("Dravon38_DoGrey_800.gif"));
    EXPECT_THAT(picturePath(c.WechslerIst(12)), ::testing::EndsWith("Dravon38_LeGrey_800.gif"));

    s.link->defaultState = ValueState::Good;
    s.tick();

    EXPECT_EQ(field->valueState(), ValueState::Good);
    EXPECT_EQ(markerPixels(field), 0);
    EXPECT_EQ(markerPixels(actual), 0);
    EXPECT_THAT(picturePath(c.Bitfeld(1)), ::testing::Not(::testing::EndsWith("F_Led_grau_800.gif")));
    EXPECT_THAT(picturePath(c.WechslerIst(12)), ::testing::EndsWith("Dravon38_LeYel_800.gif"));
}

TEST(LinkCues, BandSaysSinceWhenTheLinkIsDownAndGoesWhenItReturns)
{
    Screen s(onLink(1024));
    s.tick();
    auto* header = s.child<qt::HeaderBand>("Header");
    ASSERT_NE(header, nullptr);
    qt::LinkLostBand* band = header->linkLostBand();
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(band->isVisible());

    const QDateTime lost = QDateTime::currentDateTime().addSecs(-90);
    s.link->status.up = false;
    s.link->status.downSince =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(lost.toMSecsSinceEpoch()));
    s.link->status.reason = "broker unreachable";
    s.tick();

    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->firstLine().toStdString(), "No connection to the machine");
    EXPECT_THAT(band->secondLine().toStdString(),
                HasSubstr(QLocale::c().toString(lost, QStringLiteral("HH:mm:ss")).toStdString()));
    // In the header, between the designation and the clock.
    EXPECT_TRUE(header->rect().contains(band->geometry())) << "band outside the header";
    EXPECT_GT(band->geometry().left(), header->height() / 2);
    EXPECT_GT(band->width(), header->width() / 3);
    EXPECT_EQ(s.child<qt::TextWidget>("Sollwert_22")->valueState(), ValueState::Stale);

    s.link->status = LinkStatus{};
    s.tick();

    EXPECT_FALSE(band->isVisible());
    EXPECT_EQ(s.child<qt::TextWidget>("Sollwert_22")->valueState(), ValueState::Good);
}

TEST(LinkCues, BandOverTheLockShowsThePadlockItself)
{
    ScreenSettings locked = onLink();
    locked.operationPermitted = false;
    Screen s(locked);
    s.link->status.up = false;
    s.tick();

    qt::LinkLostBand* band = s.child<qt::HeaderBand>("Header")->linkLostBand();
    EXPECT_TRUE(band->isVisible());
    EXPECT_TRUE(band->locked()) << "the band hides the lock's plate, so it must show the lock";
}

TEST(LinkCues, RefusedWriteKeepsTheFieldMarkedAndShowsOneMessage)
{
    Screen s(onLink());
    const std::string durchmax = stationVariable(1, "_durchmax>");
    const Variant before = s.store.value(durchmax);
    s.link->answers[durchmax] = MemoryMachineLink::Answer::refuse("above the limit of the drive");
    enterIntoFieldOne(s, "450");

    click(s.child("Fusszeile_Taste_10"));

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_THAT(s.messages[0], HasSubstr("Bobbin 1, Max. diameter [mm] 450: refused by the machine: above the limit"));
    EXPECT_EQ(s.store.value(durchmax), before);
    EXPECT_TRUE(s.component().Geaendert(1));
    auto* field = s.child<qt::TextWidget>("Sollwert_1");
    EXPECT_EQ(field->text().toStdString(), "450");
    EXPECT_EQ(s.component().Sollwert(1).ForeColor(), 0x8000);
    auto* ok = s.child<qt::FooterKey>("Fusszeile_Taste_10");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(ok->caption().toStdString(), "OK");

    // The machine takes it the second time.
    s.link->answers.clear();
    click(ok);
    EXPECT_EQ(convert::toDouble(s.store.value(durchmax)), 450);
    EXPECT_FALSE(s.component().Geaendert(1));
    EXPECT_EQ(s.messages.size(), 1u);
}

TEST(LinkCues, OkWhileTheLinkIsDownIsRefusedWithItsReasonAndNothingIsSent)
{
    Screen s(onLink());
    enterIntoFieldOne(s, "450");
    s.link->status.up = false;
    s.link->sent.clear();
    s.variables->writes.clear();

    click(s.child("Fusszeile_Taste_10"));

    EXPECT_TRUE(s.link->sent.empty());
    EXPECT_TRUE(s.variables->writes.empty());
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_THAT(s.messages[0], HasSubstr("No connection to the machine"));
    EXPECT_EQ(s.child<qt::TextWidget>("Sollwert_1")->text().toStdString(), "450");
    EXPECT_EQ(s.child<qt::FooterKey>("Fusszeile_Taste_11")->caption().toStdString(), "ESC");
}

// The write waits the screen's own way for an answer that never comes.
// Meanwhile the screen paints and its timers fire, a press of the operator
// goes nowhere, and the refresh does not run. Once all that was seen, the
// test gives the write up as its deadline would.
TEST(LinkCues, UnansweredWriteNeitherFreezesTheScreenNorLetsTheRefreshIn)
{
    Screen s(onLink());
    const std::string durchmax = stationVariable(1, "_durchmax>");
    s.link->answers[durchmax] = MemoryMachineLink::Answer::noAnswer();
    enterIntoFieldOne(s, "450");

    auto* timer = dynamic_cast<qt::QtTimer*>(s.component().TimerZyklus.get());
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->Enabled());
    timer->timer().setInterval(1);
    int ticks = 0;
    QObject::connect(&timer->timer(), &QTimer::timeout, [&] { ++ticks; });
    qt::test::PaintCounter paints;
    QWidget* field = s.child("Sollwert_21");
    paints.watch(field);

    int looks = 0;
    int readsBefore = -1;
    int readsDuringWait = 0;
    bool pressed = false;
    QTimer meanwhile;
    meanwhile.setInterval(1);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        // Nothing to see before the write is on its way, nor once it is given up.
        if (s.link->unanswered.empty() || s.link->unanswered.front()->settled())
            return;
        ++looks;
        if (readsBefore < 0) {
            readsBefore = s.variables->reads;
            field->update();
        }
        if (!pressed && ticks > 0) {
            // The operator taps another field while the screen waits.
            QTest::mousePress(field, Qt::LeftButton, {}, field->rect().center());
            QTest::mouseRelease(field, Qt::LeftButton, {}, field->rect().center());
            pressed = true;
        }
        readsDuringWait = s.variables->reads - readsBefore;
        if ((paints.count(field) > 0 && pressed && ticks >= 3) || looks > 2000)
            s.link->unanswered.front()->settle(PendingWrite::Outcome::Abandoned);
    });
    meanwhile.start();
    click(s.child("Fusszeile_Taste_10"));
    meanwhile.stop();

    ASSERT_EQ(s.link->unanswered.size(), 1u);
    EXPECT_GT(paints.count(field), 0) << "the screen did not paint while waiting";
    EXPECT_TRUE(pressed);
    EXPECT_GE(ticks, 3);
    EXPECT_LE(looks, 2000);
    EXPECT_EQ(readsDuringWait, 0) << "a refresh tick ran while the write waited";
    EXPECT_FALSE(s.child("Eingabemaske")->isVisible()) << "a press made while waiting opened the dialog";
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_THAT(s.messages[0], HasSubstr("no answer from the machine"));
    EXPECT_TRUE(s.component().Geaendert(1));
}

} // namespace
} // namespace dravon38::test
