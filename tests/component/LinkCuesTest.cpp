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
#include <QFontMetricsF>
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

// Settings for a screen fed by a machine link. Each test builds its Screen from them, then changes
// s.link and calls tick() before it looks at the widgets. The resolution also shows in the picture
// names the tests compare: 800 goes with names ending in _800.gif.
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
    // The tests enter 450, which lies between these two limits, so the entry does not depend on
    // the limits the field had before.
    s.component().Sollwert(1).LowerLimit(" 100");
    s.component().Sollwert(1).UpperLimit(" 800");
    QWidget* field = s.child("Sollwert_1");
    // A fatal assertion leaves only this helper, not the calling test, which would run on with
    // nothing entered.
    ASSERT_NE(field, nullptr);
    QTest::mousePress(field, Qt::LeftButton, {}, field->rect().center());
    QTest::mouseRelease(field, Qt::LeftButton, {}, field->rect().center());
    QCoreApplication::processEvents();
    // One key press per character: "450" presses Eingabemaske_Taste_4, _5 and _0. The value may
    // therefore hold only characters that have a key of that name.
    for (char c : value)
        click(s.child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
    click(s.child("Eingabemaske_OK"));
}

// Pixels of the marker's disc in a widget as drawn.
int markerPixels(QWidget* w)
{
    // grab() renders the widget itself into a picture, so the count does not depend on what lies
    // over it in the window.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Adds 1 for a pixel with red above 224, green from 161 to 199 and blue below 48.
            // (255, 180, 0) counts; yellow (255, 255, 0) fails on green and grey (200, 200, 200)
            // on red. Smoothed edge pixels can fall outside these ranges, so the tests ask for
            // more than 20 pixels, not for an exact area.
            n += c.red() > 0xE0 && c.green() > 0xA0 && c.green() < 0xC8 && c.blue() < 0x30;
        }
    return n;
}

std::string picturePath(const Image& i)
{
    // Callers compare only the end of the path, which keeps them independent of the base
    // directory.
    return i.Picture().path;
}

// Goes through milliseconds since the epoch, which are counted in UTC, so the local time zone does
// not shift the result.
std::chrono::system_clock::time_point timePoint(const QDateTime& t)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// The time as the band is expected to write it. The C locale keeps digits and separators the same
// on every test machine, and the Arabic cases expect these digits too.
std::string clockTime(const QDateTime& t, const char* format = "HH:mm")
{
    return QLocale::c().toString(t, QString::fromLatin1(format)).toStdString();
}

// The band's lines as laid out stay inside the band, beside its sign, in a
// size read from a step away; says what does not.
std::string spills(const qt::LinkLostBand& band)
{
    // Works on the layout the band has computed, not on its full texts, and collects each fault as
    // words. An empty string means that all fits, so comparing with "" prints the faults when the
    // check fails.
    const qt::LinkLostBand::Layout l = band.layout();
    const QFontMetricsF fm(l.font);
    std::string faults;
    if (!QRectF(band.rect()).contains(l.text))
        faults += "the lines' room leaves the band; ";
    // Both lines share one room. Half a pixel is allowed for fractional text widths: in a room of
    // 200, a line of 200.4 passes and one of 200.6 does not.
    for (const QString& line : {l.first, l.second})
        if (fm.horizontalAdvance(line) > l.text.width() + 0.5)
            faults += "'" + line.toStdString() + "' is wider than its room; ";
    // pixelSize() is -1 for a font whose size was set in points, so such a font is reported here
    // as well.
    if (l.font.pixelSize() < 8)
        faults += "a font of " + std::to_string(l.font.pixelSize()) + " px; ";
    return faults;
}

TEST(LinkCues, StaleValuesAreGreyedWithAMarkerAndLampsAndChangerShowUnknown)
{
    Screen s(onLink());
    s.tick();
    auto* field = s.child<qt::TextWidget>("Sollwert_1");
    auto* actual = s.child<qt::TextWidget>("Istwert_1");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(actual, nullptr);
    // Without this zero beforehand, the counts further down could come from the field's ordinary
    // colours instead of the marker.
    EXPECT_EQ(markerPixels(field), 0);
    const std::string shown = field->text().toStdString();

    s.link->defaultState = ValueState::Stale;
    s.tick();

    EXPECT_EQ(field->valueState(), ValueState::Stale);
    EXPECT_EQ(field->text().toStdString(), shown) << "the last value stays in view";
    EXPECT_GT(markerPixels(field), 20) << "no marker on the field at 800 x 600";
    EXPECT_GT(markerPixels(actual), 20) << "no marker on the actual value";
    Dravon38& c = s.component();
    // Unlike the text fields, which keep their last value, the lamps change to a picture of their
    // own for the unknown state.
    for (int b = 1; b <= 5; ++b)
        EXPECT_THAT(picturePath(c.Bitfeld(b)), ::testing::EndsWith("F_Led_grau_800.gif")) << b;
    // The changer's pictures below mean something only on a machine that has one, so the test
    // stops here otherwise.
    ASSERT_FALSE(c.NoBobbinChanger) << "machine 1 of the demo has a changer";
    EXPECT_THAT(picturePath(c.WechslerIst(1)), ::testing::EndsWith("Dravon38_DoGrey_800.gif"));
    EXPECT_THAT(picturePath(c.WechslerIst(12)), ::testing::EndsWith("Dravon38_LeGrey_800.gif"));

    s.link->defaultState = ValueState::Good;
    s.tick();

    EXPECT_EQ(field->valueState(), ValueState::Good);
    EXPECT_EQ(markerPixels(field), 0);
    EXPECT_EQ(markerPixels(actual), 0);
    // The lamp only has to leave the grey picture; which live one it takes is left open.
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
    // The lambda holds a copy of lost, so the header's clock stands still at the loss plus 90 s,
    // however long the test runs.
    header->setClock([lost] { return lost.addSecs(90); });
    s.link->status.up = false;
    s.link->status.downSince = timePoint(lost);
    s.link->status.problem = LinkProblem::Unreachable;
    // The expected second line differs from this text: "cannot" for "can not", and no "Connection
    // refused". It follows from the problem, not from the reason.
    s.link->status.reason = "the broker can not be reached: Connection refused";
    s.tick();

    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->firstLine().toStdString(), "No connection to the machine since " + clockTime(lost));
    EXPECT_EQ(band->secondLine().toStdString(), "the broker cannot be reached");
    // In the header, between the designation and the clock.
    EXPECT_TRUE(header->rect().contains(band->geometry())) << "band outside the header";
    // The bounds are shares of the header's own size, not pixels of one resolution.
    EXPECT_GT(band->geometry().left(), header->height() / 2);
    EXPECT_GT(band->width(), header->width() / 3);
    // defaultState was not touched: the link being down is enough to make the values stale.
    EXPECT_EQ(s.child<qt::TextWidget>("Sollwert_22")->valueState(), ValueState::Stale);

    // Resets up, downSince, problem and reason together. The checks below rely on a default status
    // standing for a link that is up.
    s.link->status = LinkStatus{};
    s.tick();

    EXPECT_FALSE(band->isVisible());
    EXPECT_EQ(s.child<qt::TextWidget>("Sollwert_22")->valueState(), ValueState::Good);
}

// The band's two lines at 800 x 600, as the operator reads them: since when,
// and why in the screen's language; what was refused stands as it is.
struct BandCase {
    // Becomes the end of the test's name, so it must be unique in the suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    const char* language;
    LinkProblem problem;
    const char* reason; // as the link gives it
    // Ends in a blank because the test appends the time directly.
    const char* lost;   // the first line before the time
    const char* why;    // the second line
};

// GoogleTest finds this overload through the namespace of BandCase and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(LinkBand, SaysSinceWhenAndWhyInTheScreensLanguage)
{
    const BandCase& c = GetParam();
    ScreenSettings settings = onLink(800);
    settings.language = c.language;
    // Arabic is the one language among the cases that turns the screen's direction.
    settings.rightToLeft = std::string(c.language) == "ar";
    Screen s(settings);
    auto* header = s.child<qt::HeaderBand>("Header");
    ASSERT_NE(header, nullptr);
    const QDateTime lost = QDateTime::currentDateTime().addSecs(-300);
    header->setClock([lost] { return lost.addSecs(300); });
    s.link->status.up = false;
    s.link->status.downSince = timePoint(lost);
    s.link->status.problem = c.problem;
    s.link->status.reason = c.reason;
    s.tick();

    const qt::LinkLostBand* band = header->linkLostBand();
    ASSERT_TRUE(band->isVisible());
    EXPECT_EQ(band->firstLine().toStdString(), c.lost + clockTime(lost));
    EXPECT_EQ(band->secondLine().toStdString(), c.why);
    EXPECT_EQ(spills(*band), "");
    // layout().second is the text as drawn and secondLine() the full one; they are equal only if
    // nothing was elided.
    EXPECT_EQ(band->layout().second, band->secondLine()) << "a reason of the tables is cut at 800";
}

// Serves as both the reason and the expected second line in all three languages, which proves that
// a refusal is passed through untranslated. The doubled backslash is a single one in the text.
const char* const RefusedMap = "Parameter\\Modbus.csv line 3: unknown table 'holdings'";

// The English cases, apart from the refusal, carry a raw reason with details the band must not
// show. The German and Arabic ones leave it empty, so their second line can come only from the
// problem and the language.
INSTANTIATE_TEST_SUITE_P(
    ProblemsAndLanguages, LinkBand,
    ::testing::Values(
        BandCase{"WrongPasswordEn", "en", LinkProblem::NotAuthorized,
                 "the broker refused the connection: Connection Refused: not authorised.",
                 "No connection to the machine since ", "the broker refused the user name or password"},
        BandCase{"WrongCaEn", "en", LinkProblem::CertificateNotTrusted,
                 "the broker's certificate is not signed by the configured CA: self-signed certificate in certificate "
                 "chain",
                 "No connection to the machine since ", "the broker's certificate is not signed by the configured CA"},
        BandCase{"SilentBrokerEn", "en", LinkProblem::NoAnswer,
                 "the broker accepted the connection but did not answer within 5 s",
                 "No connection to the machine since ", "the broker accepted the connection but did not answer"},
        BandCase{"UnreachableEn", "en", LinkProblem::Unreachable, "the broker can not be reached: Connection refused",
                 "No connection to the machine since ", "the broker cannot be reached"},
        BandCase{"OfflineEn", "en", LinkProblem::MachineOffline, "the machine is offline",
                 "No connection to the machine since ", "the machine is offline"},
        BandCase{"LostEn", "en", LinkProblem::Lost, "the connection to the broker was lost: Connection reset by peer",
                 "No connection to the machine since ", "the connection was lost"},
        BandCase{"RefusedMapEn", "en", LinkProblem::Refused, RefusedMap, "No connection to the machine since ",
                 RefusedMap},
        BandCase{"WrongPasswordDe", "de", LinkProblem::NotAuthorized, "", "Keine Verbindung zur Maschine seit ",
                 "der Broker hat Benutzername oder Passwort abgelehnt"},
        BandCase{"WrongCaDe", "de", LinkProblem::CertificateNotTrusted, "", "Keine Verbindung zur Maschine seit ",
                 "das Zertifikat des Brokers ist nicht von der eingestellten CA signiert"},
        BandCase{"SilentBrokerDe", "de", LinkProblem::NoAnswer, "", "Keine Verbindung zur Maschine seit ",
                 "der Broker hat die Verbindung angenommen, aber nicht geantwortet"},
        BandCase{"OfflineDe", "de", LinkProblem::MachineOffline, "", "Keine Verbindung zur Maschine seit ",
                 "die Maschine ist offline"},
        BandCase{"RefusedMapDe", "de", LinkProblem::Refused, RefusedMap, "Keine Verbindung zur Maschine seit ",
                 RefusedMap},
        BandCase{"WrongPasswordAr", "ar", LinkProblem::NotAuthorized, "", "لا يوجد اتصال بالآلة منذ ",
                 "رفض وسيط الرسائل اسم المستخدم أو كلمة المرور"},
        BandCase{"WrongCaAr", "ar", LinkProblem::CertificateNotTrusted, "", "لا يوجد اتصال بالآلة منذ ",
                 "شهادة وسيط الرسائل غير موقّعة من جهة التصديق المُعدّة"},
        BandCase{"UnreachableAr", "ar", LinkProblem::Unreachable, "", "لا يوجد اتصال بالآلة منذ ",
                 "تعذّر الوصول إلى وسيط الرسائل"},
        BandCase{"RefusedMapAr", "ar", LinkProblem::Refused, RefusedMap, "لا يوجد اتصال بالآلة منذ ", RefusedMap}),
    [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

// A detail longer than the band keeps its beginning, the file and its line,
// and ends in an ellipsis inside the band, as does the date after midnight.
TEST(LinkCues, LongRefusalIsElidedInsideTheBandAndAnOldLossShowsItsDate)
{
    Screen s(onLink(800));
    auto* header = s.child<qt::HeaderBand>("Header");
    // A loss on another day than the header's clock makes the first line carry the date as well,
    // 16 characters where the time alone takes 5.
    const QDateTime lost = QDateTime::currentDateTime().addDays(-1);
    header->setClock([lost] { return lost.addDays(1); });
    // 195 characters: 44 up to the quote, 150 times h and the closing quote.
    const std::string detail = "Parameter\\Modbus.csv line 3: unknown table '" + std::string(150, 'h') + "'";
    s.link->status.up = false;
    s.link->status.downSince = timePoint(lost);
    s.link->status.problem = LinkProblem::Refused;
    s.link->status.reason = detail;
    s.tick();

    const qt::LinkLostBand* band = header->linkLostBand();
    // The band keeps the full text; only its layout is shortened.
    EXPECT_EQ(band->secondLine().toStdString(), detail);
    const QString shown = band->layout().second;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Parameter\\Modbus.csv line 3"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(spills(*band), "");
    EXPECT_EQ(band->firstLine().toStdString(),
              "No connection to the machine since " + clockTime(lost, "dd.MM.yyyy HH:mm"));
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
    // The answer is chosen by variable name and must be in place before OK sends the write.
    s.link->answers[durchmax] = MemoryMachineLink::Answer::refuse("above the limit of the drive");
    enterIntoFieldOne(s, "450");

    click(s.child("Fusszeile_Taste_10"));

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_THAT(s.messages[0], HasSubstr("Bobbin 1, Max. diameter [mm] 450: refused by the machine: above the limit"));
    EXPECT_EQ(s.store.value(durchmax), before);
    // The change stays pending after the refusal, so the second OK below can send it again without
    // a new entry.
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
    // Counts over both attempts: the accepted write adds no message to the one from the refusal.
    EXPECT_EQ(s.messages.size(), 1u);
}

TEST(LinkCues, OkWhileTheLinkIsDownIsRefusedWithItsReasonAndNothingIsSent)
{
    Screen s(onLink());
    enterIntoFieldOne(s, "450");
    // No tick follows, so the refresh has not yet had a chance to show the loss; OK itself has to
    // find the link down.
    s.link->status.up = false;
    // Cleared after the entry, so that whatever was written until then does not count against OK.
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
    // Makes the refresh timer fire as often as it can, giving a refresh every chance to slip in
    // during the wait.
    timer->timer().setInterval(1);
    int ticks = 0;
    // Counts the timer's own timeouts, which go on even when the refresh is held back. Ticks
    // therefore show that the event loop runs, and the read counter shows that no refresh came of
    // them.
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
    // Runs from inside the click on OK below, while that call is still waiting for the answer.
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        // Nothing to see before the write is on its way, nor once it is given up.
        if (s.link->unanswered.empty() || s.link->unanswered.front()->settled())
            return;
        ++looks;
        // -1 marks the first look during the wait. The reads so far become the baseline, and the
        // requested repaint can be delivered only if events are still handled.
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
        // Gives the write up once a paint, the press and three ticks were seen. The limit keeps a
        // frozen screen from hanging the test: at look 2001 the write is settled anyway, and the
        // check on looks below fails.
        if ((paints.count(field) > 0 && pressed && ticks >= 3) || looks > 2000)
            s.link->unanswered.front()->settle(PendingWrite::Outcome::Abandoned);
    });
    // Must start before the click, which does not return until the write is settled from this
    // timer.
    meanwhile.start();
    click(s.child("Fusszeile_Taste_10"));
    meanwhile.stop();

    // A settled write stays in the list, so a count of one shows that OK left exactly one write
    // unanswered.
    ASSERT_EQ(s.link->unanswered.size(), 1u);
    EXPECT_GT(paints.count(field), 0) << "the screen did not paint while waiting";
    EXPECT_TRUE(pressed);
    EXPECT_GE(ticks, 3);
    EXPECT_LE(looks, 2000);
    EXPECT_EQ(readsDuringWait, 0) << "a refresh tick ran while the write waited";
    EXPECT_FALSE(s.child("Eingabemaske")->isVisible()) << "a press made while waiting opened the dialog";
    ASSERT_EQ(s.messages.size(), 1u);
    // The Abandoned outcome set above reaches the operator as a missing answer, not as a refusal,
    // and the change stays pending.
    EXPECT_THAT(s.messages[0], HasSubstr("no answer from the machine"));
    EXPECT_TRUE(s.component().Geaendert(1));
}

} // namespace
} // namespace dravon38::test
