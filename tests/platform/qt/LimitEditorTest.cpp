/*
 * Works the limit editor as an operator does, by mouse clicks and key presses, and checks what it
 * shows against what the component hands back. A shared helper gives it bounds, limits and a
 * level, activates it and counts its two callbacks. OK or Enter then either takes the typed rows
 * and reports that the editor has finished, or refuses them, shows a reason and leaves the
 * component's values as they were. Escape finishes too, but with the values first given. Limits
 * may come in a finer unit than the one shown, and are converted on the way in and out.
 */
#include "platform/qt/QtControls.h"

#include "QtTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

// An editor ready for typing, with 0 to 1000 as its bounds, 100 and 800 as limits and 2 as level.
// The tests count on these numbers.
struct EditorOnScreen {
    explicit EditorOnScreen(const DialogTexts& texts = {})
    {
        test::app();
        parent.resize(800, 600);
        ControlDesign d;
        d.name = "IniEingabe";
        d.width = 7530;
        d.height = 4920;
        editor = std::make_unique<QtIniEingabe>(&parent, d, ScreenScale{}, texts);
        // Counting, and not just noting, shows when a callback comes twice or not at all.
        editor->EingabeFertig = [this] { ++finished; };
        editor->LostFocus = [this] { ++lost; };
        parent.show();
        editor->AbsolutMin(0);
        editor->AbsolutMax(1000);
        editor->GrenzeMin(100);
        editor->GrenzeMax(800);
        editor->Stufe(2);
        // Activated after the values are set, so the rows start out showing them. A test that
        // wants other values switches it off first and on again afterwards.
        editor->Aktiv(true);
        editor->Visible(true);
        editor->SetFocus();
    }
    LimitEditor& screen() const { return *editor->widget(); }
    // Picks the row by clicking its button, then sends the keys to the editor and not to the
    // button. The first key replaces what the row showed: "50" typed over 100 gives 50.
    void type(LimitEditor::Row row, const char* keys) const
    {
        QTest::mouseClick(screen().findChild<QPushButton*>(rowName(row)), Qt::LeftButton);
        for (; *keys; ++keys)
            QTest::keyClick(&screen(), *keys);
    }
    // The object names by which the buttons are found. They begin with the name given in the
    // design, so the two have to agree.
    static QString rowName(LimitEditor::Row r)
    {
        return r == LimitEditor::Lower   ? "IniEingabe_Min"
               : r == LimitEditor::Upper ? "IniEingabe_Max"
                                         : "IniEingabe_Stufe";
    }
    void ok() const { QTest::mouseClick(screen().findChild<QPushButton*>("IniEingabe_OK"), Qt::LeftButton); }

    // Declared before the editor, so the editor goes first and its parent after it.
    QWidget parent;
    std::unique_ptr<QtIniEingabe> editor;
    int finished = 0;
    int lost = 0;
};

TEST(LimitEditor, ShowsTheGivenValuesAndAbsoluteBounds)
{
    EditorOnScreen s;
    EXPECT_EQ(s.screen().rowText(LimitEditor::Lower), "100");
    EXPECT_EQ(s.screen().rowText(LimitEditor::Upper), "800");
    EXPECT_EQ(s.screen().rowText(LimitEditor::Level), "2");
    const QString bounds = s.parent.findChild<QLabel*>("IniEingabe_Absolut")->text();
    EXPECT_TRUE(bounds.contains("0") && bounds.contains("1000")) << bounds.toStdString();
}

TEST(LimitEditor, AcceptedValuesAreReadBackAfterFinishing)
{
    EditorOnScreen s;
    s.type(LimitEditor::Lower, "50");
    s.type(LimitEditor::Upper, "900");
    s.type(LimitEditor::Level, "4");
    s.ok();
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.editor->GrenzeMin(), 50);
    EXPECT_EQ(s.editor->GrenzeMax(), 900);
    EXPECT_EQ(s.editor->Stufe(), Variant(std::int16_t{4}));
}

// A level-5 operator who gave a field level 6 could never edit its limits
// again: the editor refuses it, saying why in the screen's language.
TEST(LimitEditor, RefusesALevelAboveTheOperatorsOwn)
{
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the b and e of "ber" are such digits. The two bytes are the UTF-8 form of the letter ü.
    EditorOnScreen s(DialogTexts::from(LanguageTexts::parse("[Dialog]\nLevelAboveOwn=Stufe \xC3\xBC"
                                                            "ber Ihrer eigenen Zugriffsstufe\n")));
    s.editor->HighestLevel(5);
    s.type(LimitEditor::Level, "6");
    s.ok();
    EXPECT_EQ(s.finished, 0);
    EXPECT_EQ(s.editor->Stufe(), Variant(std::int16_t{2}));
    // The text from the language file is followed by the operator's own level, here 5.
    EXPECT_EQ(s.screen().reason(), QString::fromUtf8("Stufe \xC3\xBC"
                                                     "ber Ihrer eigenen Zugriffsstufe 5"));

    // The editor stays open after refusing, and typing starts afresh: 5 replaces the 6 and does
    // not give 65. A level equal to the operator's own is allowed.
    s.type(LimitEditor::Level, "5");
    s.ok();
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.editor->Stufe(), Variant(std::int16_t{5}));
}

struct RefuseCase {
    const char* name;
    LimitEditor::Row row;
    const char* keys;
    const char* reasonHas;
};

void PrintTo(const RefuseCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitEditorRefuses : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(LimitEditorRefuses, KeepsTheValuesAndShowsWhy)
{
    EditorOnScreen s;
    s.type(GetParam().row, GetParam().keys);
    s.ok();
    EXPECT_EQ(s.finished, 0);
    EXPECT_EQ(s.editor->GrenzeMin(), 100);
    EXPECT_EQ(s.editor->GrenzeMax(), 800);
    // Looks for a piece of the reason in either case, so the rest of the wording may change.
    EXPECT_TRUE(s.screen().reason().contains(QString::fromUtf8(GetParam().reasonHas), Qt::CaseInsensitive))
        << s.screen().reason().toStdString();
}

// Each row breaks one rule of the starting values: 850 is above the upper limit of 800, and 1001
// is one past the bound of 1000. The minus after the digits changes the sign, so "5-" is -5 and
// below 0; its reason names the upper bound as well. The backspace in EmptyRow clears the row and
// leaves no number to take.
INSTANTIATE_TEST_SUITE_P(Values, LimitEditorRefuses,
                         ::testing::Values(RefuseCase{"LowerAboveUpper", LimitEditor::Lower, "850", "above"},
                                           RefuseCase{"UpperOutsideBounds", LimitEditor::Upper, "1001", "1000"},
                                           RefuseCase{"LowerOutsideBounds", LimitEditor::Lower, "5-", "1000"},
                                           RefuseCase{"LevelNegative", LimitEditor::Level, "1-", "level"},
                                           RefuseCase{"EmptyRow", LimitEditor::Upper, "\b", "number"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The given and taken limits are in the component's unit; the shown and typed ones are in the
// operator's.
struct UnitCase {
    const char* name;
    double factor;
    double given[2]; // lower, upper as the component hands them
    const char* shown[2];
    const char* typedUpper;
    // As 0 marks a refusal, a row can not expect a limit of 0 to be taken.
    double takenUpper; // GrenzeMax afterwards; 0: refused
};

void PrintTo(const UnitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitEditorUnits : public ::testing::TestWithParam<UnitCase> {};

// Diameter limits arrive in tenths, their absolute bounds (0 to 1000) in millimetres;
// the operator sees, types and is refused in millimetres.
TEST_P(LimitEditorUnits, ShowsChecksAndTakesLimitsInTheFieldsUnit)
{
    const UnitCase& c = GetParam();
    EditorOnScreen s;
    // The helper has already activated the editor with its own limits, so it is switched off while
    // the factor and the new ones are put in.
    s.editor->Aktiv(false);
    s.editor->UnitFactor(c.factor);
    s.editor->GrenzeMin(c.given[0]);
    s.editor->GrenzeMax(c.given[1]);
    s.editor->Aktiv(true);
    // What is shown is the given limit divided by the factor: 2005 / 10 is 200.5.
    EXPECT_EQ(s.screen().rowText(LimitEditor::Lower), c.shown[0]);
    EXPECT_EQ(s.screen().rowText(LimitEditor::Upper), c.shown[1]);
    s.type(LimitEditor::Upper, c.typedUpper);
    s.ok();
    if (c.takenUpper != 0) {
        EXPECT_EQ(s.finished, 1) << s.screen().reason().toStdString();
        // The typed number is multiplied on the way back: 999.5 * 10 is 9995.
        EXPECT_DOUBLE_EQ(s.editor->GrenzeMax(), c.takenUpper);
        EXPECT_DOUBLE_EQ(s.editor->GrenzeMin(), c.given[0]) << "a row not typed goes back as it came";
    } else {
        EXPECT_EQ(s.finished, 0);
        // The reason gives the bound in the operator's unit, 1000 and not 10000.
        EXPECT_TRUE(s.screen().reason().contains("1000")) << s.screen().reason().toStdString();
        EXPECT_DOUBLE_EQ(s.editor->GrenzeMax(), c.given[1]);
    }
}

// TenthsNeverCheckedAsMillimetres types 9000, which is a fair limit in tenths but is read as
// millimetres and lies beyond 1000. With a factor of 1 nothing is converted, and 1000 itself is
// still accepted: the bound belongs to the range.
INSTANTIATE_TEST_SUITE_P(
    Setpoints, LimitEditorUnits,
    ::testing::Values(UnitCase{"DiameterInMillimetres", 10, {2000, 8000}, {"200", "800"}, "900", 9000},
                      UnitCase{"DiameterWithTenths", 10, {2005, 8000}, {"200.5", "800"}, "999.5", 9995},
                      UnitCase{"DiameterBeyondBound", 10, {2000, 8000}, {"200", "800"}, "1001", 0},
                      UnitCase{"TenthsNeverCheckedAsMillimetres", 10, {2000, 8000}, {"200", "800"}, "9000", 0},
                      UnitCase{"ArmPositionUnscaled", 1, {20, 80}, {"20", "80"}, "1000", 1000},
                      UnitCase{"ArmPositionBeyondBound", 1, {20, 80}, {"20", "80"}, "1001", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds its own editor, since the helper passes no captions.
TEST(LimitEditor, NamesTheBobbinAndTheSetpointWithItsUnit)
{
    test::app();
    QWidget parent;
    ControlDesign d;
    d.name = "IniEingabe";
    d.width = 7530;
    d.height = 4920;
    auto captions =
        std::make_shared<LanguageTexts>(LanguageTexts::parse("[Dravon38]\n2=Bobbin 2\n11=Max. diameter [mm]\n"));
    QtIniEingabe editor(&parent, d, ScreenScale{}, DialogTexts{}, captions);
    // Each caption is a reference into the language texts: @Dravon38.2 is key 2 in the section
    // Dravon38, here "Bobbin 2".
    editor.Caption("@Dravon38.2", "@Dravon38.11");
    editor.Aktiv(true);
    EXPECT_EQ(editor.widget()->heading(), "Bobbin 2\nMax. diameter [mm]");

    // Without a bobbin the setpoint alone; without either, no heading.
    editor.Aktiv(false);
    editor.Caption("", "@Dravon38.11");
    editor.Aktiv(true);
    EXPECT_EQ(editor.widget()->heading(), "Max. diameter [mm]");
}

// Cancelling counts as finishing, so the caller reads the values back as after OK. The 7 typed
// into the lower row must not be among them.
TEST(LimitEditor, CancelGivesBackTheValuesAsGiven)
{
    EditorOnScreen s;
    s.type(LimitEditor::Lower, "7");
    QTest::keyClick(&s.screen(), Qt::Key_Escape);
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.editor->GrenzeMin(), 100);
    EXPECT_EQ(s.editor->GrenzeMax(), 800);
    EXPECT_EQ(s.editor->Stufe(), Variant(std::int16_t{2}));
}

// A panel PC's keyboard: Tab and Backtab move between the rows and never
// take the focus out of the editor, digits go to the row reached, Enter ends it.
TEST(LimitEditor, TabMovesBetweenItsRowsByKeyboardAlone)
{
    EditorOnScreen s;
    QWidget other(&s.parent);
    // Makes this widget a possible target for Tab. Without it the check that it has no focus would
    // prove nothing.
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    s.parent.activateWindow();
    s.editor->SetFocus();
    // Lets the window's activation and the focus change take effect before the first key.
    QCoreApplication::processEvents();
    // The editor starts on the lower limit: two Tabs lead over the upper one to the level, and
    // Backtab goes back to the upper. So 4 becomes the level and 900 the upper limit, while the
    // lower stays at 100.
    QTest::keyClick(&s.screen(), Qt::Key_Tab);
    QTest::keyClick(&s.screen(), Qt::Key_Tab);
    QTest::keyClick(&s.screen(), '4');
    QTest::keyClick(&s.screen(), Qt::Key_Backtab);
    QTest::keyClick(&s.screen(), '9');
    QTest::keyClick(&s.screen(), '0');
    QTest::keyClick(&s.screen(), '0');
    EXPECT_FALSE(other.hasFocus());
    QTest::keyClick(&s.screen(), Qt::Key_Return);
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.editor->GrenzeMin(), 100);
    EXPECT_EQ(s.editor->GrenzeMax(), 900);
    EXPECT_EQ(s.editor->Stufe(), Variant(std::int16_t{4}));
}

TEST(LimitEditor, LosingTheFocusIsReportedAfterTheChange)
{
    EditorOnScreen s;
    QWidget other(&s.parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    s.parent.activateWindow();
    s.editor->SetFocus();
    QCoreApplication::processEvents();
    // Moves the focus at once, but the callback is put off until the event loop runs. A handler
    // may therefore change the focus or the editor without interfering with the change under way.
    other.setFocus();
    EXPECT_EQ(s.lost, 0) << "not from inside the focus change";
    QCoreApplication::processEvents();
    EXPECT_EQ(s.lost, 1);
}

} // namespace
} // namespace dravon38::qt
