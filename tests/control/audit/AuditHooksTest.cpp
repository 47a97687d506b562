#include "control/input/InputScreen.h"

#include <dravon38/WriteOutcome.h>

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"
#include "platform/sqlite/SqliteFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

// What the component hands to its audit trail: the recording stand-in keeps
// every entry, so each test reads exactly what the screen recorded.
using namespace dravon38;
using namespace dravon38::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string Aender = variables::stationVariable("M1", "_bobine_aender>");

// The fields show the machine's values, as after the first refresh.
struct ShownScreen : InputScreen {
    ShownScreen() { c.WerteLesen(true); }
};

// The dialog's part of an entry: the value goes into the field, the change is reported, the dialog closes.
void enter(InputScreen& s, int k, Variant value)
{
    // The press has to come first, since it opens the dialog and marks the field. Without the
    // reported change, Eingabefertig would take that mark away again and the value would not count
    // as an edit.
    s.press(k);
    s.field(k).Value(value);
    s.c.Eingabemaske_EingabeAenderung();
    s.c.Eingabemaske_Eingabefertig();
}

const std::vector<AuditEntry>& audit(InputScreen& s)
{
    return s.platform.records.audit;
}

// Three passes through the dialog give two entries, for fields 1 and 32, because the second edit
// of field 1 replaces its pending value. Its entry therefore runs from 101 to 460, and 450 appears
// nowhere.
TEST(AuditHooks, OkRecordsEveryWrittenFieldWithTheMachineValueOfThePress)
{
    ShownScreen s;
    s.c.Beschriftung(1).TextKey("@Dravon38.11");
    enter(s, 1, std::int16_t{450});
    enter(s, 32, 77.5);
    // Pressed again while marked: the field shows the operator's 450, the "before" stays the machine's 101.
    enter(s, 1, std::int16_t{460});

    s.c.Fußzeile_TasteClick(10);

    ASSERT_EQ(audit(s).size(), 2u);
    const AuditEntry& first = audit(s)[0];
    EXPECT_EQ(first.action, AuditAction::SetpointWrite);
    EXPECT_EQ(first.outcome, AuditOutcome::Written);
    EXPECT_EQ(first.field, 1);
    EXPECT_EQ(first.caption, "@Dravon38.11");
    // Field indexes are (bobbin - 1) * 20 + slot, so field 1 is slot 1 of bobbin 1, and field 32
    // further down is slot 12 of bobbin 2.
    EXPECT_EQ(first.variable, setpoint(1, 1));
    EXPECT_EQ(first.oldValue, "101");
    EXPECT_EQ(first.newValue, "460");
    EXPECT_EQ(first.level, 3);
    EXPECT_EQ(first.machineNr, 1);
    EXPECT_EQ(first.machine, "M1");
    EXPECT_EQ(first.footerKey, 10);
    EXPECT_TRUE(first.reason.empty());
    const AuditEntry& second = audit(s)[1];
    EXPECT_EQ(second.field, 32);
    EXPECT_EQ(second.variable, setpoint(2, 12));
    EXPECT_EQ(second.oldValue, "212");
    EXPECT_EQ(second.newValue, "77.5");
    // Recording changed nothing the screen does.
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(1, 1), setpoint(2, 12), Aender));
    EXPECT_TRUE(s.platform.records.reports.empty());

    // The next edit of field 1 starts from the machine's value again; the
    // host's call of the method names no footer key.
    s.platform.records.audit.clear();
    enter(s, 1, std::int16_t{300});
    s.c.WerteSchreiben();
    ASSERT_EQ(audit(s).size(), 1u);
    // The first OK put 460 on the machine, so the new edit starts there; 101 would mean that the
    // value kept from the earlier press had survived the write.
    EXPECT_EQ(audit(s)[0].oldValue, "460");
    EXPECT_EQ(audit(s)[0].footerKey, 0);
}

// Key 11 drops both pending values, and each edited field gives one entry with the machine's value
// and the value given up. Field 22 is slot 2 of bobbin 2 and so starts from 202. No variable is
// written, Aender included.
TEST(AuditHooks, EscRecordsTheDiscardedValuesAndWritesNothing)
{
    ShownScreen s;
    enter(s, 22, std::int16_t{5});
    enter(s, 71, std::int16_t{6});

    s.c.Fußzeile_TasteClick(11);

    ASSERT_EQ(audit(s).size(), 2u);
    EXPECT_EQ(audit(s)[0].action, AuditAction::SetpointDiscard);
    EXPECT_EQ(audit(s)[0].outcome, AuditOutcome::Discarded);
    EXPECT_EQ(audit(s)[0].field, 22);
    EXPECT_EQ(audit(s)[0].oldValue, "202");
    EXPECT_EQ(audit(s)[0].newValue, "5");
    EXPECT_EQ(audit(s)[0].footerKey, 11);
    EXPECT_EQ(audit(s)[1].field, 71);
    EXPECT_THAT(s.writtenNames(), IsEmpty());
}

// ---- how a write ended, from what the variable service threw ---------------

struct WriteCase {
    const char* name;
    std::exception_ptr thrown;
    AuditOutcome outcome;
    // Text expected in the entry: the thrown message, except for a timeout and for a thrown value
    // that carries no message.
    std::string reason;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteOutcomes : public ::testing::TestWithParam<WriteCase> {};

// Lets the write of field 1 fail and that of field 2 succeed. The failure has to end up in the
// entry of its own field without stopping the remaining writes, and it is still reported once
// under WerteSchreiben.
TEST_P(WriteOutcomes, AreRecordedAndTheWriteIsReportedAsBefore)
{
    const WriteCase& c = GetParam();
    ShownScreen s;
    enter(s, 1, std::int16_t{450});
    enter(s, 2, std::int16_t{300});
    s.platform.variables.writeFailures[setpoint(1, 1)] = c.thrown;

    s.c.Fußzeile_TasteClick(10);

    ASSERT_EQ(audit(s).size(), 2u);
    EXPECT_EQ(audit(s)[0].outcome, c.outcome);
    EXPECT_EQ(audit(s)[0].reason, c.reason);
    EXPECT_EQ(audit(s)[0].oldValue, "101");
    EXPECT_EQ(audit(s)[0].newValue, "450");
    // The next field is still written, and recorded as such.
    EXPECT_EQ(audit(s)[1].outcome, AuditOutcome::Written);
    // The failed write is in this list too: it holds attempted writes, so a name here does not
    // mean success.
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(1, 1), setpoint(1, 2), Aender));
    EXPECT_THAT(s.platform.records.procedures(), ElementsAre("WerteSchreiben"));
}

// WriteFailed is judged by its reason and PlatformError by its number: WriteRefused counts as
// Refused, UnknownVariable as Failed. A timeout loses its detail, "timed out after 2000 ms"
// becoming "no answer", while the other messages pass unchanged. The thrown 42 has no message and
// ends as "unknown failure".
INSTANTIATE_TEST_SUITE_P(
    Failures, WriteOutcomes,
    ::testing::Values(
        WriteCase{"RefusedCarriesTheMachinesReason",
                  std::make_exception_ptr(WriteFailed(WriteFailed::Reason::Refused, "recipe active")),
                  AuditOutcome::Refused, "recipe active"},
        WriteCase{"UnansweredFailedWithNoAnswer",
                  std::make_exception_ptr(WriteFailed(WriteFailed::Reason::Timeout, "timed out after 2000 ms")),
                  AuditOutcome::Failed, "no answer"},
        WriteCase{"NotSentWhileTheLinkIsDown",
                  std::make_exception_ptr(WriteFailed(WriteFailed::Reason::LinkDown, "broker unreachable")),
                  AuditOutcome::LinkDown, "broker unreachable"},
        WriteCase{"RefusedAsAnErrorNumber",
                  std::make_exception_ptr(PlatformError(errorNumber::WriteRefused, "out of range")),
                  AuditOutcome::Refused, "out of range"},
        WriteCase{"AnyPlatformErrorFailed",
                  std::make_exception_ptr(PlatformError(errorNumber::UnknownVariable, "no such variable")),
                  AuditOutcome::Failed, "no such variable"},
        WriteCase{"AnyOtherExceptionFailed", std::make_exception_ptr(std::runtime_error("socket closed")),
                  AuditOutcome::Failed, "socket closed"},
        WriteCase{"SomethingThatIsNoExceptionFailed", std::make_exception_ptr(42), AuditOutcome::Failed,
                  "unknown failure"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- refused presses --------------------------------------------------------

TEST(AuditHooks, RefusedPressesAreRecordedWithTheirReasonAndNoValues)
{
    ShownScreen s;
    s.c.BedienFreigabe = 0;
    s.press(3);
    // Permission is given back so that the press of field 11 is refused for its level alone.
    s.c.BedienFreigabe = -1;
    s.c.Presets(11).Pass = 4; // above the operator's level 3
    s.press(11);
    s.press(4); // no setpoint field: nothing to record

    ASSERT_EQ(audit(s).size(), 2u);
    EXPECT_EQ(audit(s)[0].action, AuditAction::PressRefused);
    EXPECT_EQ(audit(s)[0].outcome, AuditOutcome::Refused);
    EXPECT_EQ(audit(s)[0].field, 3);
    EXPECT_EQ(audit(s)[0].reason, "operation not permitted");
    EXPECT_EQ(audit(s)[1].field, 11);
    // This refusal is silent on the screen: the one message expected below belongs to the press of
    // field 3.
    EXPECT_EQ(audit(s)[1].reason, "above the operator's access level");
    for (const AuditEntry& e : audit(s)) {
        EXPECT_TRUE(e.oldValue.empty());
        EXPECT_TRUE(e.newValue.empty());
    }
    // The message still came, and no entry was started.
    EXPECT_THAT(s.platform.records.messages, ElementsAre("Operation not permitted"));
    EXPECT_THAT(s.marks(), IsEmpty());
}

// ---- limits and the preset file ---------------------------------------------

// A screen whose preset file holds a row for every setpoint of M1: Min 80, Max 120, Pass 0.
struct LimitScreen : ShownScreen {
    std::filesystem::path file = platform.base.path() / "Dravon38" / "Dravon38.mdb";

    LimitScreen()
    {
        std::filesystem::create_directories(file.parent_path());
        sqlite::createPresetFile(file.string());
        sqlite::Connection db(file.string(), std::chrono::milliseconds(0));
        sqlite::Statement add(db, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min,"
                                  " abs_max, Min, Max, Pass) VALUES ('M1', ?1, 0, 0, 2000, 80, 120, 0)");
        for (int n = 1; n <= 4; ++n)
            for (int j : variables::SetpointSlots) {
                // SQLite takes a new binding only on a reset statement, so the reset precedes the
                // bind of each row; before the first row it changes nothing.
                add.reset();
                add.bindText(1, setpoint(n, j));
                add.step();
            }
        c.PasswortStufe = 5;
        // Loads the 20 rows just inserted, five slots on four bobbins, and leaves one
        // PresetsReload entry, which is why a limit edit's own entries start at index 1.
        c.IniLesen();
    }

    void editLimits(int k, double min, double max, double level)
    {
        c.Taste4Aktiv = true;
        press(k);
        // The press has filled the editor from the preset, so the values are replaced after it.
        // They are in the editor's unit: tenths for slots 1 to 3, unscaled for slots 11 and 12.
        editor().min_ = min;
        editor().max_ = max;
        editor().stufe_ = level;
        c.IniEingabe_EingabeFertig();
    }
};

// The edit of field 21 adds two entries, the write-back first and the edit after it. 600 and 1500
// tenths are recorded as 60 and 150, in the same unit as the old 80 and 120. The write-back counts
// 20 records although one field was edited.
TEST(AuditHooks, ReloadAndLimitEditRecordTheRecordsAndTheOldAndNewLimits)
{
    LimitScreen s;
    ASSERT_EQ(audit(s).size(), 1u);
    EXPECT_EQ(audit(s)[0].action, AuditAction::PresetsReload);
    EXPECT_EQ(audit(s)[0].outcome, AuditOutcome::Read);
    EXPECT_EQ(audit(s)[0].count, 20);
    EXPECT_EQ(audit(s)[0].variable, "Dravon38\\Dravon38.mdb");

    s.editLimits(21, 600, 1500, 3); // diameters in tenths in the editor

    ASSERT_EQ(audit(s).size(), 3u);
    EXPECT_EQ(audit(s)[1].action, AuditAction::PresetsWriteBack);
    EXPECT_EQ(audit(s)[1].outcome, AuditOutcome::Stored);
    EXPECT_EQ(audit(s)[1].count, 20);
    const AuditEntry& edit = audit(s)[2];
    EXPECT_EQ(edit.action, AuditAction::LimitEdit);
    EXPECT_EQ(edit.outcome, AuditOutcome::Stored);
    EXPECT_EQ(edit.field, 21);
    EXPECT_EQ(edit.variable, setpoint(2, 1));
    EXPECT_EQ(edit.level, 5);
    EXPECT_EQ(edit.oldValue, "Min=80;Max=120;Pass=0");
    EXPECT_EQ(edit.newValue, "Min=60;Max=150;Pass=3");
    EXPECT_TRUE(s.platform.records.reports.empty());
}

TEST(AuditHooks, ALimitEditThatCouldNotBeSavedIsRecordedAsFailed)
{
    LimitScreen s;
    // The presets are already in memory, so the edit itself starts normally and it is the saving
    // that fails.
    std::filesystem::remove(s.file);

    s.editLimits(11, 10, 90, 2);

    ASSERT_EQ(audit(s).size(), 3u);
    EXPECT_EQ(audit(s)[1].action, AuditAction::PresetsWriteBack);
    EXPECT_EQ(audit(s)[1].outcome, AuditOutcome::Failed);
    EXPECT_EQ(audit(s)[2].action, AuditAction::LimitEdit);
    EXPECT_EQ(audit(s)[2].outcome, AuditOutcome::Failed);
    EXPECT_EQ(audit(s)[2].newValue, "Min=10;Max=90;Pass=2");
    EXPECT_FALSE(audit(s)[2].reason.empty());
    // The editor still closed and the screen is released, as without a trail.
    EXPECT_FALSE(s.editor().Visible());
}

// ---- a trail that fails -----------------------------------------------------

class ThrowingTrail : public AuditTrail {
public:
    void record(const AuditEntry&) override
    {
        throw PlatformError(audit::auditError::WriteFailed, "Audit trail: the disk is full");
    }
    std::unique_ptr<AuditReader> reader() const override { return NoAuditTrail().reader(); }
};

// Runs the same edits on two screens, one of them with a trail that throws, and compares what both
// wrote, so the plain screen supplies the expected result.
TEST(AuditHooks, AFailingTrailIsReportedAndChangesNothingTheProcedureDoes)
{
    ShownScreen plain;
    ShownScreen failing;
    // Set after the screen was built and refreshed, so the test counts on the trail not having
    // been created before this point.
    failing.platform.makeAuditTrail = [] { return std::make_unique<ThrowingTrail>(); };
    for (ShownScreen* s : {&plain, &failing}) {
        s->container.clearRecords();
        enter(*s, 1, std::int16_t{450});
        enter(*s, 12, std::int16_t{9});
        s->c.Fußzeile_TasteClick(10);
    }

    EXPECT_EQ(failing.platform.records.variableWrites, plain.platform.records.variableWrites);
    EXPECT_EQ(failing.container.writesOf(""), plain.container.writesOf(""));
    EXPECT_FALSE(failing.c.EingabeAktiv);
    EXPECT_THAT(failing.marks(), IsEmpty());
    // This trail throws at every entry (the real store only once while it fails):
    // each throw is reported under the procedure that recorded.
    EXPECT_THAT(failing.platform.records.procedures(), ElementsAre("WerteSchreiben", "WerteSchreiben"));
    EXPECT_TRUE(plain.platform.records.reports.empty());
}

} // namespace
