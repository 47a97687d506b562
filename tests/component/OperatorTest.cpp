// The screen as an operator meets it on a panel: what a waiting change looks
// like, what the keypad says it edits, how a locked screen shows, where a
// finger may land, and what the keys beside the display do.
#include "ScreenOnWindow.h"

#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/qt/FooterBar.h"
#include "platform/qt/InputDialog.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::test {
namespace {

// Compared with the text colour the widget really uses, whereas the control gives the same green
// as the number 0x8000.
const QColor DarkGreen(0, 0x80, 0);

using qt::test::click;

// A press where a finger lands on the screen: the child under the point gets it, as on a panel.
void pressAt(const Screen& s, QPoint at)
{
    // Looked up once and kept, because the press may open a dialog over this point and the release
    // must still go to the widget that was pressed.
    QWidget* target = s.widget->childAt(at);
    if (!target)
        target = s.widget;
    // The event needs coordinates of its target: (473, 227) on the screen is (40, 13) in a field
    // that starts at (433, 214).
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(s.widget, at));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(s.widget, at));
    QCoreApplication::processEvents();
}

// Without a target the key goes to the screen itself. Keys meant for an open dialog must name the
// dialog.
void key(const Screen& s, Qt::Key k, QWidget* to = nullptr)
{
    QTest::keyClick(to ? to : s.widget, k);
    QCoreApplication::processEvents();
}

void type(const Screen& s, const std::string& digits)
{
    for (char c : digits)
        click(s.child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
}

// May return null, since not every number from 1 to 72 needs to have a field; loops over all
// numbers have to test for it.
qt::FieldWidget* field(const Screen& s, int k)
{
    return s.child<qt::FieldWidget>(("Sollwert_" + std::to_string(k)).c_str());
}

// Opens the input dialog on field k by a press, its limits 10 to 900.
void open(Screen& s, int k)
{
    s.component().Sollwert(k).LowerLimit(" 10");
    s.component().Sollwert(k).UpperLimit(" 900");
    click(field(s, k));
}

// The numbers of all fields marked as changed, in ascending order, so a test can compare the whole
// list at once.
std::vector<int> marked(const Screen& s)
{
    std::vector<int> k;
    for (int i = 1; i <= 72; ++i)
        if (s.component().Geaendert(i))
            k.push_back(i);
    return k;
}

// ---- a waiting change

TEST(WaitingChange, IsDarkGreenUntilOkThenBlackAndWritten)
{
    Screen s;
    open(s, 1);
    type(s, "450");
    click(s.child("Eingabemaske_OK"));
    qt::FieldWidget* f = field(s, 1);
    EXPECT_EQ(f->text(), "450");
    EXPECT_EQ(f->look().text, DarkGreen);
    s.tick();
    EXPECT_EQ(f->look().text, DarkGreen) << "the refresh keeps a waiting value and its mark";

    // A second field edited while the first waits: both stay marked.
    open(s, 21);
    type(s, "300");
    click(s.child("Eingabemaske_OK"));
    EXPECT_EQ(f->look().text, DarkGreen);
    EXPECT_EQ(field(s, 21)->look().text, DarkGreen);

    // A single OK writes every waiting change, here one of bobbin 1 and one of bobbin 2.
    click(s.child("Fusszeile_Taste_10"));
    EXPECT_EQ(f->look().text, QColor(Qt::black));
    EXPECT_EQ(field(s, 21)->look().text, QColor(Qt::black));
    EXPECT_EQ(convert::toInteger(s.store.value(stationVariable(1, "_durchmax>"))), 450);
    EXPECT_EQ(convert::toInteger(s.store.value(stationVariable(2, "_durchmax>"))), 300);
}

TEST(WaitingChange, EscGivesTheMachineValueBackInBlack)
{
    Screen s;
    const std::string before = field(s, 2)->text().toStdString();
    open(s, 2);
    type(s, "77");
    click(s.child("Eingabemaske_OK"));
    EXPECT_EQ(field(s, 2)->look().text, DarkGreen);

    // The dialog is already closed with OK, so this drops a change that was accepted into the
    // field but not yet written.
    click(s.child("Fusszeile_Taste_11"));
    EXPECT_EQ(field(s, 2)->text().toStdString(), before);
    EXPECT_EQ(field(s, 2)->look().text, QColor(Qt::black));
}

TEST(WaitingChange, TheSameValueAgainIsNoChangeAndStaysBlack)
{
    Screen s;
    const std::string shown = field(s, 1)->text().toStdString();
    open(s, 1);
    // Types back what the field shows. This needs plain digits within the limits 10 to 900,
    // because each character is pressed as a key.
    type(s, shown);
    click(s.child("Eingabemaske_OK"));
    EXPECT_EQ(field(s, 1)->look().text, QColor(Qt::black));
    // Besides the colour, the component itself must not think that something is waiting for OK.
    EXPECT_FALSE(s.component().AenderungOffen);
}

// ---- what the keypad says

struct TitleCase {
    const char* name;
    const char* language;
    // Bobbin and setpoint are both contained in the number: 41 is 2 * 20 + 1, the first setpoint
    // of bobbin 3, and 11 is the eleventh of bobbin 1.
    int field;
    const char* bobbin;
    const char* caption;
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeypadTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(KeypadTitle, NamesBobbinSetpointAndUnitAndMarksTheFieldWhileOpen)
{
    const TitleCase& c = GetParam();
    ScreenSettings settings;
    settings.language = c.language;
    settings.rightToLeft = std::string(c.language) == "ar";
    Screen s(settings);
    open(s, c.field);
    auto* dialog = s.child<qt::InputDialog>("Eingabemaske");
    ASSERT_NE(dialog, nullptr);
    // The title has two lines, the bobbin above the setpoint with its unit. Both are given as
    // UTF-8, which matters for the Arabic case.
    EXPECT_EQ(dialog->title(), QString::fromUtf8(c.bobbin) + QLatin1Char('\n') + QString::fromUtf8(c.caption));
    EXPECT_TRUE(field(s, c.field)->state().editing);
    // Picks some other field, to show that only the edited one is marked: normally field 1, but
    // field 2 if the case itself is about field 1.
    EXPECT_FALSE(field(s, 1 + (c.field == 1))->state().editing);

    key(s, Qt::Key_Escape, dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(field(s, c.field)->state().editing) << "the mark goes with the dialog";
}

INSTANTIATE_TEST_SUITE_P(Languages, KeypadTitle,
                         ::testing::Values(TitleCase{"English", "en", 22, "Bobbin 2", "Min. diameter [mm]"},
                                           TitleCase{"German", "de", 41, "Bobine 3", "Durchm. max. [mm]"},
                                           TitleCase{
                                               "Arabic", "ar", 11, "\u0627\u0644\u0628\u0643\u0631\u0629 1",
                                               "\u0627\u0644\u0630\u0631\u0627\u0639 \u0623\u0639\u0644\u0649 [%]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a locked screen

TEST(LockedOperation, ShowsTheLockAndDrawsTheFieldsLockedBeforeAnyPress)
{
    ScreenSettings settings;
    settings.operationPermitted = false;
    settings.language = "de";
    Screen s(settings);
    auto* header = s.child<qt::HeaderBand>("Header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->lockNotice().toStdString(), "Bedienung nicht erlaubt");
    for (int k : {1, 22, 72})
        EXPECT_TRUE(field(s, k)->state().operationLocked) << k;
    EXPECT_NE(field(s, 1)->look().fill, QColor(Qt::white));

    // A press still says why.
    const std::size_t before = s.messages.size();
    click(field(s, 1));
    ASSERT_EQ(s.messages.size(), before + 1);
    EXPECT_EQ(s.messages.back(), "Bedienung nicht erlaubt");

    // The counterpart without the lock. Its name hides the helper open for the rest of this test.
    Screen open;
    EXPECT_TRUE(open.child<qt::HeaderBand>("Header")->lockNotice().isEmpty());
    EXPECT_FALSE(field(open, 1)->state().operationLocked);
}

// ---- where a finger may land

struct CellCase {
    const char* name;
    QPoint at; // pixels at 1024 x 768; field 1 is (433, 214) 80 x 26, field 2 starts at y 247
    int opens; // the field whose dialog opens, 0 for none
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldCell : public ::testing::TestWithParam<CellCase> {};

// The cell ends halfway to its neighbours. Left: (398 + 433) / 2 = 415.5, so 417 hits and 405
// misses. Right: the field ends at 513, and halfway to 547 is 530, so 528 hits and 535 misses.
// Above: halfway between 207 and 214 is 210.5, so 211 hits. Below: the gap from 240 to 247 splits
// at 243.5, so 241 belongs to field 1 and 245 to field 2.
TEST_P(FieldCell, APressInTheCellIsAPressOnTheField)
{
    const CellCase& c = GetParam();
    Screen s({1024});
    ASSERT_EQ(field(s, 1)->geometry(), QRect(433, 214, 80, 26));
    pressAt(s, c.at);
    if (c.opens == 0) {
        EXPECT_TRUE(marked(s).empty());
        EXPECT_FALSE(s.child("Eingabemaske")->isVisible());
    } else {
        // Opening the dialog already marks its field as changed, before any digit is typed, and no
        // other field may be marked.
        EXPECT_EQ(marked(s), std::vector<int>{c.opens});
        EXPECT_TRUE(s.child("Eingabemaske")->isVisible());
    }
    // The drawn rectangle stays the layout's.
    EXPECT_EQ(field(s, 1)->geometry(), QRect(433, 214, 80, 26));
}

// Field 1's cell: halfway to the column separator on the left (right edge 398),
// to the next column's separator on the right (547), to the band separator
// above (bottom 207) and to field 2 below.
INSTANTIATE_TEST_SUITE_P(
    Margins, FieldCell,
    ::testing::Values(CellCase{"OnTheField", {473, 227}, 1}, CellCase{"LeftMargin", {417, 227}, 1},
                      CellCase{"RightMargin", {528, 220}, 1}, CellCase{"AboveInTheGap", {470, 211}, 1},
                      CellCase{"UpperHalfOfTheGapBelow", {473, 241}, 1},
                      CellCase{"LowerHalfOfTheGapBelow", {473, 245}, 2}, CellCase{"BesideTheSeparator", {405, 227}, 0},
                      CellCase{"BeyondHalfwayToTheNextColumn", {535, 227}, 0},
                      CellCase{"OnTheActualValue", {490, 296}, 0}, CellCase{"OnTheCaption", {200, 227}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldCell, ALockedFieldTakesNoPressInItsCell)
{
    Screen s({1024});
    s.component().Sollwert(1).Enabled(false);
    // The same point opens field 1 in the LeftMargin case, so only the disabled field can make the
    // difference.
    pressAt(s, {417, 227});
    EXPECT_TRUE(marked(s).empty());
}

class DialogKeys : public ::testing::TestWithParam<int> {};

TEST_P(DialogKeys, LimitEditorKeysAreAsLargeAsTheKeypadsAndStayOnTheScreen)
{
    Screen s({GetParam()});
    open(s, 1);
    // The keypad's key is the yardstick. Its dialog has to be closed again before key 4 and a
    // second press on the field can bring up the limit editor.
    const QSize keypad = s.child("Eingabemaske_Taste_5")->size();
    key(s, Qt::Key_Escape, s.child("Eingabemaske"));
    click(s.child("Fusszeile_Taste_4"));
    click(field(s, 1));
    QWidget* editor = s.child("IniEingabe");
    ASSERT_TRUE(editor->isVisible());
    for (const char* name : {"IniEingabe_Taste_5", "IniEingabe_OK", "IniEingabe_Abbruch", "IniEingabe_Zurueck"}) {
        const QSize k = s.child(name)->size();
        EXPECT_GE(k.width(), keypad.width()) << name;
        EXPECT_GE(k.height(), keypad.height()) << name;
        // A key's geometry is relative to its parent; shifting it by the parent's position
        // expresses it in the coordinates of the widget around that parent.
        EXPECT_TRUE(editor->rect().contains(s.child(name)->geometry().translated(s.child(name)->parentWidget()->pos())))
            << name << " is cut off";
    }
    // The least width grows with the resolution: 50 pixels at 800, 64 at 1024 and 80 at 1280.
    EXPECT_GE(keypad.width(), 50 * GetParam() / 800) << "finger-sized";
    EXPECT_TRUE(s.widget->rect().contains(editor->geometry()));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DialogKeys, ::testing::Values(800, 1024, 1280),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

// ---- the keys beside the display

struct HostKeysSeen {
    std::vector<int> keys;
};

HostKeysSeen& watchHostKeys(Screen& s)
{
    // Static because the handler stays with the widget after this function returns. All tests
    // share the one list, hence the clearing at the start.
    static HostKeysSeen seen;
    seen.keys.clear();
    s.widget->setHostKeyHandler([](int k) { seen.keys.push_back(k); });
    return seen;
}

TEST(PanelKeys, FunctionKeysPressTheFooterKeysThatArePressable)
{
    Screen s;
    HostKeysSeen& host = watchHostKeys(s);
    // The first press switches limit editing on, the second switches it off again; neither may
    // reach the host.
    key(s, Qt::Key_F4);
    EXPECT_TRUE(s.component().Taste4Aktiv) << "F4 is key 4, limit editing";
    key(s, Qt::Key_F4);
    EXPECT_FALSE(s.component().Taste4Aktiv);
    key(s, Qt::Key_F7);
    key(s, Qt::Key_F5); // Formats: locked on this machine
    key(s, Qt::Key_F11);
    EXPECT_EQ(host.keys, (std::vector<int>{7, 11})) << "key 4 is the screen's, a locked key does nothing";
}

TEST(PanelKeys, ArrowsAndTabMoveTheFrameOverTheFieldsThatTakeAPress)
{
    ScreenSettings settings;
    settings.accessLevel = 3;
    Screen s(settings);
    // Numbers 31 and 32 are 20 + 11 and 20 + 12, so they belong to bobbin 2, the column the frame
    // moves through below.
    for (int k : {31, 32})
        s.component().Sollwert(k).Enabled(false); // locked by level, as a preset would have them
    const auto framed = [&] {
        int n = 0, at = 0;
        for (int k = 1; k <= 72; ++k)
            if (field(s, k) && field(s, k)->state().focused)
                ++n, at = k;
        // Gives the number of the framed field and 0 for none. Several frames give a negative
        // count, for example -2, which matches no expected field.
        return n == 1 ? at : -n;
    };
    EXPECT_EQ(framed(), 0) << "no frame before the first key";
    // Right and Left move by a bobbin, which is 20 numbers, Up and Down within one. Right from 23
    // finds nowhere to go and stays. Tab goes along the row, from 2 to 22, and Backtab returns.
    const std::vector<std::pair<Qt::Key, int>> steps = {{Qt::Key_Tab, 1},   {Qt::Key_Right, 21}, {Qt::Key_Down, 22},
                                                        {Qt::Key_Down, 23}, {Qt::Key_Right, 23}, {Qt::Key_Up, 22},
                                                        {Qt::Key_Left, 2},  {Qt::Key_Tab, 22},   {Qt::Key_Backtab, 2}};
    for (const auto& [k, expected] : steps) {
        key(s, k);
        EXPECT_EQ(framed(), expected) << "after " << QKeySequence(k).toString().toStdString();
    }
    // Down from field 23 of bobbin 2: its tension-arm fields are locked, the frame stays.
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        key(s, k);
    // The steps start on field 2: Right leads to 22, Down to 23, and the last Down changes
    // nothing.
    EXPECT_EQ(framed(), 23);
}

TEST(PanelKeys, EnterOpensTheFramedFieldAndEscapeIsEscWhileAChangeWaits)
{
    Screen s;
    HostKeysSeen& host = watchHostKeys(s);
    const std::string before = field(s, 1)->text().toStdString();
    key(s, Qt::Key_Escape);
    EXPECT_TRUE(host.keys.empty()) << "without a waiting change Escape is no exit";

    key(s, Qt::Key_Tab);
    // Set directly because the helper open would press the field, and here the Return key has to
    // open it.
    s.component().Sollwert(1).LowerLimit(" 10");
    s.component().Sollwert(1).UpperLimit(" 900");
    key(s, Qt::Key_Return);
    auto* dialog = s.child("Eingabemaske");
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(marked(s), std::vector<int>{1});
    // Inside the dialog Enter and Escape are the dialog's own.
    for (Qt::Key k : {Qt::Key_4, Qt::Key_4, Qt::Key_4, Qt::Key_Return})
        key(s, k, dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(field(s, 1)->text(), "444");
    // Focus can only be demanded while the window is active; if the system did not activate it,
    // the check passes.
    EXPECT_TRUE(s.widget->hasFocus() || !s.window->isActiveWindow()) << "the keyboard is back on the screen";

    // The same key did nothing at the start of the test. Now a change waits, so it restores the
    // machine's value.
    key(s, Qt::Key_Escape);
    EXPECT_EQ(field(s, 1)->text().toStdString(), before);
    EXPECT_EQ(field(s, 1)->look().text, QColor(Qt::black));
    EXPECT_TRUE(host.keys.empty()) << "ESC of a waiting change is the screen's";
}

TEST(PanelKeys, OkAndEscOfAWaitingChangeAreTheScreensOwn)
{
    Screen s;
    HostKeysSeen& host = watchHostKeys(s);
    open(s, 1);
    type(s, "450");
    click(s.child("Eingabemaske_OK"));
    // While a change waits, key 10 is OK: the value is written and the host hears nothing of the
    // key.
    key(s, Qt::Key_F10);
    EXPECT_EQ(convert::toInteger(s.store.value(stationVariable(1, "_durchmax>"))), 450);
    EXPECT_TRUE(host.keys.empty());
    // Now key 10 is Help again, the host's.
    key(s, Qt::Key_F10);
    EXPECT_EQ(host.keys, std::vector<int>{10});
}

} // namespace
} // namespace dravon38::test
