/*
 * Checks how a press on a setpoint field turns into an entry and how that entry ends. The press is
 * refused, or it opens the input dialog or, with Taste4Aktiv set, the limit editor. The tests then
 * call the dialogs' events on the screen and compare marks, footer keys, presets and recorded
 * property writes. Where the set-up itself leaves records, clearRecords separates it from the step
 * under test. Parameterised tests keep their cases in a table below the test, and a row's name
 * becomes part of the test's name. Failures are expected in the platform's reports, not as
 * exceptions.
 */
#include "InputScreen.h"

#include "platform/memory/MemoryControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

using namespace dravon38;
using namespace dravon38::test;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The index is (bobbin - 1) * 20 + slot, with slots 1, 2, 3, 11 and 12 on four bobbins: 52 is slot
// 12 of bobbin 3. Numbers in the gaps, such as 4 or 13, are no fields.
constexpr int Felder[] = {1, 2, 3, 11, 12, 21, 22, 23, 31, 32, 41, 42, 43, 51, 52, 61, 62, 63, 71, 72};

void expectAllFieldsLocked(InputScreen& s)
{
    for (int k : Felder)
        EXPECT_FALSE(s.field(k).Enabled()) << "Sollwert(" << k << ")";
}

// ---- presses that must not start an entry ---------------------------------

struct RefusedPress {
    const char* name;
    bool limitMode;
    int index;
    // The defaults from here on stand for no obstacle, so a row names just the condition that must
    // stop the press.
    std::int16_t bedienFreigabe = -1;
    std::string_view openDialog{}; // "Eingabemaske" or "IniEingabe"
    std::int16_t requiredLevel = 0;
    bool showsMessage = false;
    friend void PrintTo(const RefusedPress& p, std::ostream* os) { *os << p.name; }
};

class PressRefused : public ::testing::TestWithParam<RefusedPress> {};

TEST_P(PressRefused, ChangesNothingNotEvenTheMark)
{
    const RefusedPress& r = GetParam();
    InputScreen s;
    s.c.Taste4Aktiv = r.limitMode;
    s.c.BedienFreigabe = r.bedienFreigabe;
    s.c.Presets(22).Pass = r.requiredLevel;
    if (r.openDialog == "Eingabemaske")
        s.dialog().Aktiv(true);
    else if (r.openDialog == "IniEingabe")
        s.editor().Aktiv(true);
    // Opening a dialog for the set-up is itself recorded, so the list is emptied before the press;
    // what it holds afterwards comes from the press alone.
    s.container.clearRecords();

    s.press(r.index);

    EXPECT_THAT(s.container.writes, ::testing::IsEmpty());
    EXPECT_THAT(s.marks(), IsEmpty());
    EXPECT_EQ(s.c.AktIndex, 0);
    EXPECT_TRUE(s.platform.records.reports.empty());
    if (r.showsMessage)
        EXPECT_THAT(s.platform.records.messages, ElementsAre("Operation not permitted"));
    else
        EXPECT_TRUE(s.platform.records.messages.empty());
}

// The operator has level 3, so a required 4 is refused, but without a message; the message comes
// only when operation is not permitted. Index 4 lies in a gap between slots, and 73 is just past
// the last field, 72.
INSTANTIATE_TEST_SUITE_P(SetpointEntry, PressRefused,
                         ::testing::Values(RefusedPress{"NotPermittedInInputMode", false, 22, 0, {}, 0, true},
                                           RefusedPress{"NotPermittedInLimitMode", true, 22, 0, {}, 0, true},
                                           RefusedPress{"InputDialogOpen", false, 22, -1, "Eingabemaske"},
                                           RefusedPress{"EditorOpenInInputMode", false, 22, -1, "IniEingabe"},
                                           RefusedPress{"InputDialogOpenInLimitMode", true, 22, -1, "Eingabemaske"},
                                           RefusedPress{"EditorOpen", true, 22, -1, "IniEingabe"},
                                           RefusedPress{"LevelAboveOperatorInInputMode", false, 22, -1, {}, 4},
                                           RefusedPress{"LevelAboveOperatorInLimitMode", true, 22, -1, {}, 4},
                                           // A host may call with any number; only the 20 fields start an entry.
                                           RefusedPress{"NoFieldAtIndex4", false, 4, -1},
                                           RefusedPress{"NoFieldAtIndex73InLimitMode", true, 73, -1},
                                           RefusedPress{"NegativeIndex", false, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Level 3 against a required 3 is the border: the level stops a press only when the required one
// is higher.
TEST(SetpointEntry, FieldAtTheOperatorsLevelIsAccepted)
{
    InputScreen s;
    s.c.Presets(22).Pass = 3;
    s.press(22);
    EXPECT_TRUE(s.c.Geaendert(22));
    EXPECT_TRUE(s.dialog().Visible());
}

// ---- the input dialog ------------------------------------------------------

struct Placement {
    const char* name;
    int index;
    float faktorX;
    // Expected position in twips: design pixels * faktorX * twips per pixel. The rows fit 940
    // design pixels for bobbins 1 and 2 and 550 for bobbins 3 and 4.
    Twips left;
    const char* caption; // the dialog's title: the bobbin's text key and the row caption's
    float twipsPerPixel = 15;
    friend void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }
};

class InputDialogPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(InputDialogPlacement, OpensOnThePressedFieldBesideItsBobbin)
{
    const Placement& pl = GetParam();
    InputScreen s;
    s.platform.context().resolution.FaktorX = pl.faktorX;
    s.platform.context().resolution.TwipsProPixelX = pl.twipsPerPixel;

    s.press(pl.index);

    EXPECT_TRUE(s.c.Geaendert(pl.index));
    expectAllFieldsLocked(s);
    EXPECT_NEAR(s.dialog().Left(), pl.left, 0.01);
    EXPECT_EQ(s.dialog().feld_, &s.c.Sollwert(pl.index));
    const std::string feld = "Eingabemaske.EingabeFeld=Sollwert(" + std::to_string(pl.index) + ")";
    // The order counts as well: position, field and caption are set before the dialog becomes
    // active and visible, so it does not appear with the content of an earlier entry.
    EXPECT_THAT(s.container.writesOf("Eingabemaske."),
                ElementsAre(::testing::StartsWith("Eingabemaske.Left="), feld,
                            std::string("Eingabemaske.Caption=") + pl.caption, "Eingabemaske.Aktiv=True",
                            "Eingabemaske.Visible=True"));
    EXPECT_FALSE(s.editor().Aktiv());
    // AktIndex is set when the limit editor opens; the input dialog leaves it at 0.
    EXPECT_EQ(s.c.AktIndex, 0);
}

// Field 32 on bobbin 2 gives 940 * 0.8 * 15 = 11280, and field 72 on bobbin 4 gives 550 * 0.625 *
// 15 = 5156.25. With 12 twips per pixel the 752 pixels of field 32 become 9024.
INSTANTIATE_TEST_SUITE_P(SetpointEntry, InputDialogPlacement,
                         ::testing::Values(Placement{"Field32OnTheRight", 32, 0.8f, 11280, "@Dravon38.2 @Dravon38.22"},
                                           Placement{"Field41OnTheLeft", 41, 0.8f, 6600, "@Dravon38.3 @Dravon38.11"},
                                           Placement{"Field1AtDesignSize", 1, 1.0f, 14100, "@Dravon38.1 @Dravon38.11"},
                                           Placement{"Field72At800", 72, 0.625f, 5156.25f, "@Dravon38.4 @Dravon38.22"},
                                           // The same 752 pixels on a screen of 12 twips per pixel.
                                           Placement{"Field32OnTwelveTwips", 32, 0.8f, 9024, "@Dravon38.2 @Dravon38.22",
                                                     12}),
                         [](const auto& info) { return std::string(info.param.name); });

// The change event alone sets both flags and gives keys 10 and 11 their new look; it is called
// here on a fresh screen, without a press before it.
TEST(SetpointEntry, ChangeTurnsKeys10And11IntoOkAndEsc)
{
    InputScreen s;
    s.c.Eingabemaske_EingabeAenderung();

    EXPECT_TRUE(s.c.EingabeAktiv);
    EXPECT_TRUE(s.c.AenderungOffen);
    for (int key : {10, 11}) {
        EXPECT_EQ(s.footer().key(key).number, 10000) << key;
        EXPECT_TRUE(s.footer().key(key).enabled) << key;
    }
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\OK.wmf");
    EXPECT_EQ(s.footer().key(11).picture, "Standard\\ESC.wmf");
}

// EingabeAktiv decides here: finishing sees a change still pending from before and sets up OK and
// ESC again, although no change was reported for field 12. The dialog closes, and the mark that
// the press gave field 12 is taken back.
TEST(SetpointEntry, FinishingAfterAChangeKeepsOkAndEscAndClosesTheDialog)
{
    InputScreen s;
    s.press(12);
    s.c.EingabeAktiv = true; // the change was signalled earlier, the keys lost their look since
    s.container.clearRecords();

    s.c.Eingabemaske_Eingabefertig();

    EXPECT_FALSE(s.dialog().Aktiv());
    EXPECT_FALSE(s.dialog().Visible());
    EXPECT_TRUE(s.c.AenderungOffen);
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\OK.wmf");
    EXPECT_EQ(s.footer().key(11).picture, "Standard\\ESC.wmf");
    EXPECT_TRUE(s.footer().key(10).enabled);
    // Field 12 itself was left unchanged: only the earlier change stays marked.
    EXPECT_FALSE(s.c.Geaendert(12));
}

TEST(SetpointEntry, FinishingWithoutAChangeLeavesKeys10And11Alone)
{
    InputScreen s;
    s.press(12);
    s.c.Eingabemaske_Eingabefertig();

    EXPECT_FALSE(s.dialog().Visible());
    EXPECT_FALSE(s.c.AenderungOffen);
    EXPECT_FALSE(s.c.EingabeAktiv);
    // Neither picture nor number may be touched, because without a pending change the keys keep
    // the meaning they had.
    EXPECT_THAT(s.container.writesOf("Fußzeile.TasteBild("), ::testing::IsEmpty());
    EXPECT_THAT(s.container.writesOf("Fußzeile.TasteNummer("), ::testing::IsEmpty());
    // Opened and left unchanged: the field is unmarked again, so it follows the machine.
    EXPECT_FALSE(s.c.Geaendert(12));
}

// ---- the limit editor ------------------------------------------------------

TEST(LimitEditor, OpensOnThePressedFieldWithItsPresetInOrder)
{
    InputScreen s;
    s.c.Taste4Aktiv = true;
    // The last five numbers are the absolute minimum and maximum, the lower and upper limit, and
    // the level, as the writes expected below show.
    s.c.Presets(3) = PresetDef{{}, "x", 0, 0, 999.5, 12.5, 80, 2};

    s.press(3);

    expectAllFieldsLocked(s);
    // The finishing event carries no index, so the screen has to remember which field is being
    // edited.
    EXPECT_EQ(s.c.AktIndex, 3);
    EXPECT_THAT(s.marks(), IsEmpty());
    // Field 3 is edited in tenths: 12.5 and 80 go out as 125 and 800, while the absolute bounds
    // stay as they are. HighestLevel is the operator's own level 3. The focus comes last, once the
    // editor is active and visible.
    EXPECT_THAT(s.container.writesOf("IniEingabe."),
                ElementsAre("IniEingabe.Left=7680", "IniEingabe.EingabeFeld=Sollwert(3)", "IniEingabe.AbsolutMin=0",
                            "IniEingabe.AbsolutMax=999.5", "IniEingabe.GrenzeMin=125", "IniEingabe.GrenzeMax=800",
                            "IniEingabe.Stufe=2", "IniEingabe.Parameter1=param_i1", "IniEingabe.Parameter2=param_i2",
                            "IniEingabe.UnitFactor=10", "IniEingabe.Caption=@Dravon38.1 @Dravon38.14",
                            "IniEingabe.HighestLevel=3", "IniEingabe.Aktiv=True", "IniEingabe.Visible=True",
                            "IniEingabe.SetFocus="));
    EXPECT_EQ(s.editor().feld_, &s.c.Sollwert(3));
    EXPECT_FALSE(s.dialog().Aktiv());
}

struct Scaling {
    const char* name;
    int index;
    double factor;
    friend void PrintTo(const Scaling& p, std::ostream* os) { *os << p.name; }
};

class LimitEditorScaling : public ::testing::TestWithParam<Scaling> {};

// With factor 10 a minimum of 7.5 arrives as 75 and a maximum of 250 as 2500; with factor 1 they
// arrive unchanged. Limits and absolute bounds therefore reach the editor in different units
// whenever the factor is 10.
TEST_P(LimitEditorScaling, DiameterAndCutLengthLimitsGoOutInTenthsAbsoluteBoundsNever)
{
    const Scaling& sc = GetParam();
    InputScreen s;
    s.c.Taste4Aktiv = true;
    s.c.Presets(sc.index) = PresetDef{{}, "x", 0, -5, 300, 7.5, 250, 1};

    s.press(sc.index);

    EXPECT_DOUBLE_EQ(s.editor().min_, 7.5 * sc.factor);
    EXPECT_DOUBLE_EQ(s.editor().max_, 250 * sc.factor);
    EXPECT_DOUBLE_EQ(s.editor().absMin_, -5);
    EXPECT_DOUBLE_EQ(s.editor().absMax_, 300);
    // The editor is told, so that it shows the limits in the field's own unit.
    EXPECT_DOUBLE_EQ(s.editor().unitFactor_, sc.factor);
}

INSTANTIATE_TEST_SUITE_P(LimitEditor, LimitEditorScaling,
                         ::testing::Values(Scaling{"MaximumDiameter", 1, 10}, Scaling{"MinimumDiameter", 42, 10},
                                           Scaling{"CutLength", 63, 10}, Scaling{"UpperTensionArm", 11, 1},
                                           Scaling{"LowerTensionArm", 72, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Returned {
    const char* name;
    int index;
    // In the editor's unit, as it hands them back; min and max below are the same limits in the
    // preset's unit.
    double grenzeMin, grenzeMax;
    Variant stufe;
    double min, max;
    std::int16_t pass;
    friend void PrintTo(const Returned& p, std::ostream* os) { *os << p.name; }
};

class LimitEditorFinish : public ::testing::TestWithParam<Returned> {};

TEST_P(LimitEditorFinish, TakesTheEditedLimitsAndLevelIntoThePreset)
{
    const Returned& r = GetParam();
    InputScreen s;
    s.c.PasswortStufe = 5;
    s.c.Taste4Aktiv = true;
    s.press(r.index);
    s.editor().min_ = r.grenzeMin;
    s.editor().max_ = r.grenzeMax;
    s.editor().stufe_ = r.stufe;

    s.c.IniEingabe_EingabeFertig();

    EXPECT_DOUBLE_EQ(s.c.Presets(r.index).Min, r.min);
    EXPECT_DOUBLE_EQ(s.c.Presets(r.index).Max, r.max);
    EXPECT_EQ(s.c.Presets(r.index).Pass, r.pass);
    EXPECT_FALSE(s.editor().Aktiv());
    EXPECT_FALSE(s.editor().Visible());
    // Only reports from finishing itself are ruled out; one from another procedure would not fail
    // this test.
    EXPECT_THAT(s.platform.records.procedures(), Not(Contains("IniEingabe_EingabeFertig")));
}

// The way back divides by the same factor: 800 and 1200 become 80 and 120, and 5 and 1255 become
// 0.5 and 125.5 without being cut to whole numbers. A level halfway between two numbers goes to
// the even one, so 2.5 gives 2 and 3.5 gives 4.
INSTANTIATE_TEST_SUITE_P(LimitEditor, LimitEditorFinish,
                         ::testing::Values(Returned{"DiameterFromTenths", 21, 800, 1200, std::int16_t{3}, 80, 120, 3},
                                           Returned{"TensionArmUnscaled", 31, 800, 1200, std::int16_t{3}, 800, 1200, 3},
                                           Returned{"CutLengthKeepsFractions", 63, 5, 1255, std::int16_t{1}, 0.5, 125.5,
                                                    1},
                                           Returned{"LevelHalfRoundsDownToEven", 11, 0, 10, 2.5, 0, 10, 2},
                                           Returned{"LevelHalfRoundsUpToEven", 12, 0, 10, 3.5, 0, 10, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file base the screen cannot write: the edit is not taken, the operator is
// told which file, the field keeps its limits and nothing goes to the preset file.
TEST(LimitEditor, IsRefusedWithTheReasonWhereChangesCannotBeStored)
{
    InputScreen s;
    s.c.PasswortStufe = 5;
    s.c.Taste4Aktiv = true;
    s.c.Presets(21) = PresetDef{};
    s.c.Presets(21).Min = 20;
    s.c.Presets(21).Max = 60;
    s.c.Presets(21).Pass = 2;
    s.platform.unwritable = "Dravon38\\Audit.db";
    s.press(21);
    s.editor().min_ = 100;
    s.editor().max_ = 900;
    s.editor().stufe_ = std::int16_t{4};

    s.c.IniEingabe_EingabeFertig();

    EXPECT_DOUBLE_EQ(s.c.Presets(21).Min, 20);
    EXPECT_DOUBLE_EQ(s.c.Presets(21).Max, 60);
    EXPECT_EQ(s.c.Presets(21).Pass, 2);
    EXPECT_FALSE(s.editor().Visible());
    EXPECT_THAT(s.platform.records.messages, ElementsAre("Changes cannot be stored: Dravon38\\Audit.db is read-only"));
    ASSERT_FALSE(s.platform.records.audit.empty());
    const AuditEntry& e = s.platform.records.audit.back();
    EXPECT_EQ(e.action, AuditAction::LimitEdit);
    EXPECT_EQ(e.outcome, AuditOutcome::Refused);
    EXPECT_EQ(e.oldValue, "Min=20;Max=60;Pass=2");
    EXPECT_EQ(e.newValue, "Min=10;Max=90;Pass=4") << "what the operator entered, in the field's unit";
    for (const AuditEntry& a : s.platform.records.audit)
        EXPECT_NE(a.action, AuditAction::PresetsWriteBack) << "nothing written to the preset file";
    const auto* header = dynamic_cast<const MemoryHeader*>(s.c.Header.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->notice(HeaderNotice::CannotStore), "Changes cannot be stored: Dravon38\\Audit.db is read-only");

    // Once the base can be written again, the next edit is stored.
    s.platform.unwritable.reset();
    s.press(21);
    s.editor().min_ = 100;
    s.editor().max_ = 900;
    s.editor().stufe_ = std::int16_t{4};
    s.c.IniEingabe_EingabeFertig();
    EXPECT_DOUBLE_EQ(s.c.Presets(21).Max, 90);
    EXPECT_EQ(header->notice(HeaderNotice::CannotStore), "") << "the header no longer says so";
}

// The failing level must not hold up the steps around it: the limits are taken, unscaled for field
// 31, the editor closes, and the level stays at 2 with one report.
TEST(LimitEditor, UnconvertibleLevelIsReportedAndTheRestStillDone)
{
    InputScreen s;
    s.c.Taste4Aktiv = true;
    s.c.Presets(31).Pass = 2;
    s.press(31);
    s.editor().min_ = 10;
    s.editor().max_ = 90;
    // Above 32767, the largest value a 16-bit level can hold, so the conversion fails.
    s.editor().stufe_ = 40000.0;

    s.c.IniEingabe_EingabeFertig();

    EXPECT_EQ(s.c.Presets(31).Pass, 2);
    EXPECT_DOUBLE_EQ(s.c.Presets(31).Max, 90);
    EXPECT_FALSE(s.editor().Visible());
    EXPECT_THAT(s.platform.records.procedures(), Contains("IniEingabe_EingabeFertig").Times(1));
}

struct Focus {
    const char* name;
    bool open;
    bool aktivUnreadable;
    bool takesFocusBack;
    friend void PrintTo(const Focus& p, std::ostream* os) { *os << p.name; }
};

class LimitEditorFocus : public ::testing::TestWithParam<Focus> {};

// Losing the focus while the editor is open makes it take the focus back. If its state cannot be
// read, it is treated as open, and the failed read is reported once.
TEST_P(LimitEditorFocus, OpenEditorKeepsTheFocus)
{
    const Focus& f = GetParam();
    InputScreen s;
    s.editor().Aktiv(f.open);
    if (f.aktivUnreadable)
        s.container.failing.insert("IniEingabe.Aktiv");
    s.container.clearRecords();

    s.c.IniEingabe_LostFocus();

    EXPECT_EQ(s.container.writesOf("IniEingabe.SetFocus").size(), f.takesFocusBack ? 1u : 0u);
    EXPECT_EQ(s.platform.records.reports.size(), f.aktivUnreadable ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(LimitEditor, LimitEditorFocus,
                         ::testing::Values(Focus{"WhileOpen", true, false, true},
                                           Focus{"WhileClosed", false, false, false},
                                           Focus{"StateUnreadable", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures while opening ------------------------------------------------

struct Failing {
    const char* name;
    bool limitMode;
    const char* property;
    friend void PrintTo(const Failing& p, std::ostream* os) { *os << p.name; }
};

class FailingStep : public ::testing::TestWithParam<Failing> {};

// One failing property gives a report and the remaining steps of the press still run, so the
// dialog opens and the other fields are locked. An unreadable Aktiv does not block the press, so
// it counts as not open here, the opposite of what the LostFocus test expects.
TEST_P(FailingStep, IsReportedAndTheDialogStillOpens)
{
    const Failing& f = GetParam();
    InputScreen s;
    s.c.Taste4Aktiv = f.limitMode;
    s.container.failing.insert(f.property);

    s.press(21);

    const bool visible = f.limitMode ? s.editor().Visible() : s.dialog().Visible();
    EXPECT_TRUE(visible);
    EXPECT_FALSE(s.platform.records.reports.empty());
    // Each also matches an empty list, so the check above, that there are reports at all, has to
    // stay with it.
    EXPECT_THAT(s.platform.records.procedures(), Each(std::string("Sollwert_MouseDown")));
    // Field 21 is left out because one case makes its own Enabled fail, so its lock cannot be
    // expected there.
    for (int k : Felder)
        if (k != 21) {
            EXPECT_FALSE(s.field(k).Enabled()) << k;
        }
}

INSTANTIATE_TEST_SUITE_P(SetpointEntry, FailingStep,
                         ::testing::Values(Failing{"DialogStateUnreadable", false, "Eingabemaske.Aktiv"},
                                           Failing{"DialogPlacement", false, "Eingabemaske.Left"},
                                           Failing{"OneFieldLock", false, "Sollwert(21).Enabled"},
                                           Failing{"EditorStateUnreadable", true, "IniEingabe.Aktiv"},
                                           Failing{"EditorLimit", true, "IniEingabe.GrenzeMin"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
