/*
 * Checks what a press, an entry and a footer key do to the fields, their change marks, the
 * machine's variables and the stored limits. ShownScreen writes the configuration, fills the
 * variables and the preset file, then creates and shows the component and clears the traffic
 * records, so a test compares exact lists of what its own steps caused. The tests act through
 * control events and read the outcome from the controls, the records and, over a separate SQLite
 * connection, the preset file.
 */
#include "support/TestPlatform.h"

#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Whole edit cycles on a created and shown screen: the operator presses a
// field, the dialog writes the value into it and reports the change, and the
// footer keys confirm or discard. Everything below the component is the
// recording stand-in, except the preset file, which is a real SQLite file.
using namespace dravon38;
using namespace dravon38::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// n is the bobbin and j the setpoint's slot, which is not the field index: field 1 is setpoint(1,
// 1), field 21 is setpoint(2, 1), field 22 is setpoint(2, 2) and field 32 is setpoint(2, 12).
std::string setpoint(int n, int j)
{
    return variables::bobbinVariable("M1", n, variables::setpointSuffix(j));
}

// The change signal: the component writes 1 to it after the setpoints of a confirmation, so it
// stands last in the expected lists.
const std::string Aender = variables::stationVariable("M1", "_bobine_aender>");

struct PresetRow {
    double min = 0, max = 0;
    std::int64_t pass = 0;
};

// The preset file, written and read with SQLite itself so that a test sees
// what another program opening the file would see.
class PresetFile {
public:
    explicit PresetFile(const std::filesystem::path& path)
    {
        // SQLite creates a missing file but not the folder it lies in.
        std::filesystem::create_directories(path.parent_path());
        if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot create " + path.string());
        // No column is declared NOT NULL, and SQLite keeps text that is no number even in an
        // INTEGER column. The tests with an empty limit and an unreadable level depend on both.
        exec("CREATE TABLE PRESET_DEFS (id INTEGER PRIMARY KEY, machine_type TEXT, var_name TEXT, "
             "offset_or_bitno INTEGER, abs_min REAL, abs_max REAL, Min REAL, Max REAL, Pass INTEGER)");
    }
    // Each Statement is local to its method and finalized by now; sqlite3_close would refuse to
    // close with one still open.
    ~PresetFile() { sqlite3_close(db_); }
    // A copy would close the same connection a second time.
    PresetFile(const PresetFile&) = delete;
    PresetFile& operator=(const PresetFile&) = delete;

    void add(const std::string& machine, const std::string& var, double min, double max, int pass)
    {
        Statement s(db_, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max, Min, "
                         "Max, Pass) VALUES (?1, ?2, 0, 0, 5000, ?3, ?4, ?5)");
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
        // the caller's string lives.
        sqlite3_bind_text(s.s, 1, machine.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.s, 2, var.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s.s, 3, min);
        sqlite3_bind_double(s.s, 4, max);
        sqlite3_bind_int(s.s, 5, pass);
        // An INSERT returns no rows, so success is SQLITE_DONE; the two readers below expect
        // SQLITE_ROW instead.
        if (sqlite3_step(s.s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

    // Changes the file as another program would.
    void sql(const std::string& text) { exec(text.c_str()); }
    // SQLite's storage class of a column of a row: "null", "text", "real", "integer".
    std::string typeOf(const std::string& var, const std::string& column) const
    {
        // A column name cannot be bound as a parameter, so it is joined into the text; the
        // variable's name is bound.
        Statement s(db_, ("SELECT typeof(" + column + ") FROM PRESET_DEFS WHERE var_name = ?1").c_str());
        sqlite3_bind_text(s.s, 1, var.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s.s) != SQLITE_ROW)
            throw std::runtime_error("no row " + var);
        // The text belongs to the statement; the returned string is copied from it before the
        // statement is finalized.
        return reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0));
    }

    // SQLite hands out a NULL number as 0, so a row read here cannot tell an empty limit from a
    // limit of 0. Ask typeOf() for that.
    PresetRow row(const std::string& var) const
    {
        Statement s(db_, "SELECT Min, Max, Pass FROM PRESET_DEFS WHERE var_name = ?1");
        sqlite3_bind_text(s.s, 1, var.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s.s) != SQLITE_ROW)
            throw std::runtime_error("no row " + var);
        return {sqlite3_column_double(s.s, 0), sqlite3_column_double(s.s, 1), sqlite3_column_int64(s.s, 2)};
    }

private:
    // Finalizes the prepared statement on each way out of a method, also when a failed step
    // throws.
    struct Statement {
        sqlite3_stmt* s = nullptr;
        Statement(sqlite3* db, const char* sql)
        {
            // When preparing fails, SQLite leaves s null and the constructor throws, so there is
            // nothing to finalize.
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(s); }
    };
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

// Machine 1 ("M1") with four bobbins, every footer key configured, the
// operator at the given level, on a 1024 x 768 panel. Setpoint j of bobbin n
// holds n * 100 + j on the machine; its limits in the preset file are j and
// 1000 + j, and every setpoint needs level 1.
struct ShownScreen {
    TestPlatform platform;
    // Declared after platform because its path is taken from platform.base. The connection stays
    // open beside the component's own access to the file, but no statement outlives a call, so no
    // lock is left behind.
    PresetFile presets{platform.base.path() / "Dravon38" / "Dravon38.mdb"};
    MemoryContainer container;
    std::unique_ptr<Dravon38> c;

    // prepare may change the preset file before the screen is created and shown.
    explicit ShownScreen(std::int16_t level, const std::function<void(PresetFile&)>& prepare = {})
    {
        std::string program = "[Machine1]\r\nNoBobbinChanger=FALSE\r\n";
        for (int n = 1; n <= 4; ++n)
            program +=
                "Bobbin" + std::to_string(n) + "=TRUE\r\nBobbinWithBlankLenght" + std::to_string(n) + "=TRUE\r\n";
        platform.base.write("Parameter\\Program.ini", program);
        std::string own = "[Machine1]\r\n";
        // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict) on "F" + std::string.
        for (int t = 1; t <= 10; ++t)
            own.append("F").append(std::to_string(t)).append("=TRUE\r\n");
        own += "[Footer]\r\n";
        // The footer section names pictures for keys 1 to 10 only; the picture of key 11 that the
        // tests expect does not come from this file.
        for (int t = 1; t <= 10; ++t) {
            const std::string n = std::to_string(t);
            own.append("F").append(n).append("=Standard\\F").append(n).append("_1024.gif\r\n");
        }
        platform.base.write("Dravon38\\Dravon38.ini", own);

        auto& v = platform.variables;
        v.set("Ch-1.intern<.ocxname>", std::string());
        v.set(std::string(variables::CurrentMachine), std::int16_t{1});
        v.set(variables::machineDesignation(1), std::string("M1"));
        v.set(std::string(variables::AccessLevel), level);
        v.set(std::string(variables::Resolution), std::int16_t{1024});
        v.set(std::string(variables::RightToLeft), false);
        v.set(std::string(variables::MachineCount), std::int16_t{1});
        // Bobbin 2, slot 12, for example, holds 212 on the machine and has the limits 12 and 1012.
        // The values differ between setpoints, so a mixed-up field shows in the result.
        for (int n = 1; n <= 4; ++n) {
            for (int j : variables::SetpointSlots) {
                v.set(setpoint(n, j), std::int16_t(n * 100 + j));
                presets.add("M1", setpoint(n, j), j, 1000 + j, 1);
            }
            v.set(variables::bobbinVariable("M1", n, "_durchist>"), std::int16_t{0});
            v.set(variables::bobbinVariable("M1", n, "_pendist>"), std::int16_t{0});
        }
        for (const char* s :
             {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>", "_bobine_wechist>"})
            v.set(variables::stationVariable("M1", s), std::int16_t{0});

        // Runs after the rows were added, so that an UPDATE finds them, and before the component
        // exists, so that its first read already sees the change.
        if (prepare)
            prepare(presets);
        c = std::make_unique<Dravon38>(platform.context(), container);
        c->UserControl_Initialize();
        c->UserControl_Show();
        // Only the traffic of the start is dropped. Reports and messages stay: a preset row that
        // could not be read during the show is still in reports, and picture messages are still in
        // messages.
        platform.records.variableWrites.clear();
        platform.records.variableReads.clear();
        container.clearRecords();
    }
    // The component goes first, while the container, the preset file and the platform it works on
    // still exist.
    ~ShownScreen() { c.reset(); }

    MemoryFusszeile& footer() { return container.child<MemoryFusszeile>("Fußzeile"); }
    MemoryEingabemaske& dialog() { return container.child<MemoryEingabemaske>("Eingabemaske"); }
    MemoryIniEingabe& editor() { return container.child<MemoryIniEingabe>("IniEingabe"); }
    MemoryVarIn& field(int k) { return container.child<MemoryVarIn>("Sollwert", k); }

    // What the operator does, through the events the controls raise.
    void press(int k) { field(k).MouseDown(1, 0, 100, 100); }
    void enter(double value)
    {
        // Without an open dialog there is no field to write into; the test is marked as failed
        // here and runs on to its other checks.
        if (!dialog().feld_) {
            ADD_FAILURE() << "the input dialog was not opened";
            return;
        }
        dialog().enter(value);
    }
    void key(int t) { footer().TasteClick(static_cast<std::int16_t>(t)); }
    void tick() { container.child<MemoryTimer>("TimerZyklus").fire(); }

    std::vector<std::string> writtenNames() const
    {
        std::vector<std::string> names;
        for (const auto& w : platform.records.variableWrites)
            names.push_back(w.first);
        return names;
    }
    // Collected by rising index, so expected lists are given in field order and not in the order
    // of entry.
    std::vector<int> marks() const
    {
        std::vector<int> m;
        for (int k = 1; k <= 90; ++k)
            if (c->Geaendert(k))
                m.push_back(k);
        return m;
    }
};

// The state without a pending change. While one waits, keys 10 and 11 show OK and ESC instead, and
// both carry the number 10000.
void expectNormalKeys10And11(ShownScreen& s)
{
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\F10_1024.gif");
    EXPECT_EQ(s.footer().key(11).picture, "Standard\\F_Exit_1024.gif");
    EXPECT_EQ(s.footer().key(10).number, 1110);
    EXPECT_EQ(s.footer().key(11).number, 1111);
    EXPECT_TRUE(s.footer().key(10).enabled);
    EXPECT_TRUE(s.footer().key(11).enabled);
    EXPECT_FALSE(s.c->EingabeAktiv);
    EXPECT_FALSE(s.c->AenderungOffen);
}

// Field 32 is entered before field 1, yet setpoint(1, 1) is written before setpoint(2, 12): the
// order follows the field index, not the operator.
TEST(EditCycle, OkWritesTheEnteredValuesInOrderOfTheFieldsThenTheChangeSignal)
{
    ShownScreen s{3};
    s.press(32);
    s.enter(45);
    s.tick(); // a refresh while the change waits keeps what the operator entered
    s.press(1);
    s.enter(150);
    // The machine still holds 212 for this setpoint; the mark on the field kept the refresh from
    // putting it back.
    EXPECT_EQ(s.field(32).Value(), Variant(std::int16_t{45}));

    s.key(10);

    EXPECT_THAT(s.platform.records.variableWrites,
                ElementsAre(std::pair{setpoint(1, 1), std::string("150")},
                            std::pair{setpoint(2, 12), std::string("45")}, std::pair{Aender, std::string("1")}));
    EXPECT_THAT(s.marks(), IsEmpty());
    expectNormalKeys10And11(s);
    EXPECT_TRUE(s.field(32).Enabled());
    EXPECT_THAT(s.platform.records.reports, IsEmpty());
}

// Ways an entry ends without a change: the operator cancels the dialog, or
// confirms the value the field already holds.
struct EntryWithoutChange {
    const char* name;
    // A plain function pointer is enough because the lambdas in the case list capture nothing.
    void (*end)(ShownScreen&);
    // GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of
    // the struct.
    friend void PrintTo(const EntryWithoutChange& e, std::ostream* os) { *os << e.name; }
};

class EntryLeftUnchanged : public ::testing::TestWithParam<EntryWithoutChange> {};

TEST_P(EntryLeftUnchanged, FieldFollowsTheMachineAndOkWritesOnlyTheChangedField)
{
    ShownScreen s{3};
    s.press(21);
    GetParam().end(s);
    // The press itself sets the mark, so an entry that changed nothing has to take it away again.
    // A mark left behind would stop the refresh of the field and make OK write it.
    EXPECT_THAT(s.marks(), IsEmpty());

    // Another panel sets the setpoint meanwhile; the field shows it.
    s.platform.variables.set(setpoint(2, 1), std::int16_t{777});
    s.tick();
    EXPECT_EQ(s.field(21).Value(), Variant(std::int16_t{777}));

    s.press(32);
    s.enter(45);
    s.key(10);

    EXPECT_THAT(s.platform.records.variableWrites,
                ElementsAre(std::pair{setpoint(2, 12), std::string("45")}, std::pair{Aender, std::string("1")}));
    EXPECT_THAT(s.platform.records.reports, IsEmpty());
}

// Field 21 starts at 2 * 100 + 1 = 201, so entering 201 confirms the value it already shows.
INSTANTIATE_TEST_SUITE_P(
    EditCycle, EntryLeftUnchanged,
    ::testing::Values(EntryWithoutChange{"Cancelled", [](ShownScreen& s) { s.dialog().Eingabefertig(); }},
                      EntryWithoutChange{"SameValueConfirmed", [](ShownScreen& s) { s.enter(201); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancelling takes away a mark only if that entry set it. Field 22 was changed before its second
// press and stays marked with 5; field 41 was not, so its mark goes.
TEST(EditCycle, FieldChangedEarlierKeepsItsMarkWhenAnEntryOnItIsCancelled)
{
    ShownScreen s{3};
    s.press(22);
    s.enter(5);
    s.press(22);
    s.dialog().Eingabefertig();
    s.press(41);
    s.dialog().Eingabefertig();
    EXPECT_THAT(s.marks(), ElementsAre(22));
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\OK.wmf");

    s.key(10);

    EXPECT_THAT(s.platform.records.variableWrites,
                ElementsAre(std::pair{setpoint(2, 2), std::string("5")}, std::pair{Aender, std::string("1")}));
}

TEST(EditCycle, RefusedWriteIsShownToTheOperatorOnceTheScreenIsBack)
{
    ShownScreen s{3};
    // The message is put together from these three texts: the heading, the bobbin, and the caption
    // of the setpoint. The value and the text of the error follow.
    s.container.texts["@Dravon38.NotWritten"] = "Not written to the machine:";
    s.container.texts["@Dravon38.2"] = "Bobbin 2";
    s.container.texts["@Dravon38.11"] = "Max. diameter [mm]";
    s.platform.variables.failingWrites.insert(setpoint(2, 1));
    s.press(21);
    s.enter(150);
    s.press(32);
    s.enter(45);

    s.key(10);

    // The test file base has no pictures: their messages are left aside.
    std::vector<std::string> messages;
    for (const auto& m : s.platform.records.messages)
        if (!m.starts_with("Picture "))
            messages.push_back(m);
    EXPECT_THAT(messages, ElementsAre("Not written to the machine:\nBobbin 2, Max. diameter [mm] 150: Write of '" +
                                      setpoint(2, 1) + "' failed"));
    // A refused write does not end the confirmation: the next setpoint and the change signal are
    // still written.
    EXPECT_THAT(s.writtenNames(), ElementsAre(setpoint(2, 1), setpoint(2, 12), Aender));
    ASSERT_EQ(s.platform.records.reports.size(), 1u);
    EXPECT_EQ(s.platform.records.reports[0].prozedur, "WerteSchreiben");
    expectNormalKeys10And11(s);
}

TEST(EditCycle, EscReloadsTheMachineValuesAndClearsTheMarks)
{
    ShownScreen s{3};
    s.press(22);
    s.enter(999);
    s.tick();
    EXPECT_EQ(s.field(22).Value(), Variant(std::int16_t{999}));

    s.key(11);

    // The tick left the entered 999 alone; ESC reads the machine again and brings back 2 * 100 + 2
    // = 202.
    EXPECT_EQ(s.field(22).Value(), Variant(std::int16_t{202}));
    EXPECT_THAT(s.marks(), IsEmpty());
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
    expectNormalKeys10And11(s);
    EXPECT_TRUE(s.field(22).Enabled());
}

// The records were emptied after the show, so even a single repaint or read caused by the key
// would appear here.
TEST(EditCycle, EscWithoutAPendingChangeDoesNothing)
{
    ShownScreen s{3};
    s.key(11);
    EXPECT_THAT(s.container.writes, IsEmpty());
    EXPECT_THAT(s.platform.records.variableReads, IsEmpty());
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
}

TEST(EditCycle, OkWithoutAChangeOnlyClearsThePendingFlag)
{
    ShownScreen s{3};
    s.press(22);
    s.enter(7);
    // Reading the values drops the mark and the entry but leaves AenderungOffen set, so key 10
    // still acts as OK.
    s.c->WerteLesen(false); // the host discards the entry; OK and ESC still wait

    s.key(10);

    EXPECT_FALSE(s.c->AenderungOffen);
    // With no marked field, the change signal is left out as well.
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
    EXPECT_EQ(s.field(22).Value(), Variant(std::int16_t{202}));
}

// A press locks the footer while the dialog is open. Since nothing was changed, closing it
// releases the ordinary keys too, not just OK and ESC.
TEST(EditCycle, FinishingWithoutAChangeReleasesTheFooter)
{
    ShownScreen s{3};
    s.press(41);
    EXPECT_FALSE(s.footer().key(1).enabled);
    EXPECT_FALSE(s.footer().key(11).enabled);

    s.dialog().Eingabefertig();

    for (int t : {1, 2, 3, 10, 11})
        EXPECT_TRUE(s.footer().key(t).enabled) << t;
    EXPECT_FALSE(s.dialog().Visible());
    EXPECT_TRUE(s.field(41).Enabled());
}

TEST(EditCycle, FinishingAfterAChangeKeepsOnlyOkAndEscReleased)
{
    ShownScreen s{3};
    s.press(41);
    s.enter(1);

    // Keys 1 to 9 stay locked until the change is confirmed or discarded.
    for (int t = 1; t <= 9; ++t)
        EXPECT_FALSE(s.footer().key(t).enabled) << t;
    for (int t : {10, 11}) {
        EXPECT_TRUE(s.footer().key(t).enabled) << t;
        EXPECT_EQ(s.footer().key(t).number, 10000) << t;
    }
    EXPECT_EQ(s.footer().key(10).picture, "Standard\\OK.wmf");
    EXPECT_EQ(s.footer().key(11).picture, "Standard\\ESC.wmf");
    // The fields are free again: another setpoint can join the same confirmation.
    EXPECT_TRUE(s.field(42).Enabled());
}

// Releasing the footer must take key 4's colour from Taste4Aktiv: 0xFF00 while limit editing is
// on, 0xC0C0C0 while it is off. Both modes go through a lock and release here, so neither a fixed
// colour nor the grey of the lock would pass.
TEST(EditCycle, Key4KeepsTheColourOfItsModeAcrossALockAndRelease)
{
    ShownScreen s{5};
    s.key(4);
    EXPECT_EQ(s.footer().key(4).colour, 0xFF00);

    s.press(21); // limit editor: the footer is locked and greyed
    EXPECT_EQ(s.footer().key(4).colour, 0xC0C0C0);
    s.editor().EingabeFertig();
    EXPECT_EQ(s.footer().key(4).colour, 0xFF00);

    s.key(4);
    EXPECT_EQ(s.footer().key(4).colour, 0xC0C0C0);
    s.press(21); // input dialog now
    EXPECT_TRUE(s.dialog().Visible());
    s.dialog().Eingabefertig();
    EXPECT_EQ(s.footer().key(4).colour, 0xC0C0C0);
    EXPECT_FALSE(s.c->Taste4Aktiv);
}

// One limit edit: the field pressed, the bobbin and slot of its row, what the editor shows at
// first, and what must be stored after 800, 1200 and stufe were entered.
struct LimitEdit {
    const char* name;
    int index;
    int bobbin, slot;
    double shownMin, shownMax; // what the editor is handed
    // Given as a half to pin down the rounding: halves go to the even number, so 2.5 is stored as
    // 2 and 3.5 as 4.
    Variant stufe;
    double storedMin, storedMax;
    std::int16_t storedPass;
    // The limit as the field shows it, with one blank before the digits.
    const char* lowerText;
    friend void PrintTo(const LimitEdit& p, std::ostream* os) { *os << p.name; }
};

class LimitEditCycle : public ::testing::TestWithParam<LimitEdit> {};

TEST_P(LimitEditCycle, EditedLimitsAreInThePresetFileAtOnce)
{
    const LimitEdit& e = GetParam();
    ShownScreen s{5};
    s.key(4);
    s.press(e.index);
    // The row of field 21 holds 1 and 1001. A diameter is handed to the editor in tenths, as 10
    // and 10010; field 31 gets its 11 and 1011 unchanged.
    EXPECT_DOUBLE_EQ(s.editor().min_, e.shownMin);
    EXPECT_DOUBLE_EQ(s.editor().max_, e.shownMax);
    EXPECT_EQ(s.editor().stufe_, Variant(std::int16_t{1}));

    s.editor().min_ = 800;
    s.editor().max_ = 1200;
    s.editor().stufe_ = e.stufe;
    s.editor().EingabeFertig();

    const PresetDef& p = s.c->Presets(e.index);
    EXPECT_DOUBLE_EQ(p.Min, e.storedMin);
    EXPECT_DOUBLE_EQ(p.Max, e.storedMax);
    EXPECT_EQ(p.Pass, e.storedPass);
    // Read over the test's own connection right after the editor closed, so the change must be in
    // the file and not just in the component's record.
    const PresetRow row = s.presets.row(setpoint(e.bobbin, e.slot));
    EXPECT_DOUBLE_EQ(row.min, e.storedMin);
    EXPECT_DOUBLE_EQ(row.max, e.storedMax);
    EXPECT_EQ(row.pass, e.storedPass);
    EXPECT_EQ(s.field(e.index).LowerLimit(), e.lowerText);
    EXPECT_FALSE(s.editor().Visible());
    EXPECT_TRUE(s.footer().key(11).enabled);
    // Limits belong to the preset file alone: editing them marks no setpoint and writes nothing to
    // the machine.
    EXPECT_THAT(s.marks(), IsEmpty());
    EXPECT_THAT(s.platform.records.variableWrites, IsEmpty());
    EXPECT_THAT(s.platform.records.reports, IsEmpty());
}

// The entered 800 and 1200 become 80 and 120 for the diameter, divided by ten on the way back, and
// stay 800 and 1200 for the tension arm.
INSTANTIATE_TEST_SUITE_P(EditCycle, LimitEditCycle,
                         ::testing::Values(LimitEdit{"DiameterInTenths", 21, 2, 1, 10, 10010, 2.5, 80, 120, 2, " 80"},
                                           LimitEdit{"TensionArmAsIs", 31, 2, 11, 11, 1011, 3.5, 800, 1200, 4, " 800"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditCycle, SetpointAboveTheOperatorsLevelStaysLockedAndRefusesAPress)
{
    ShownScreen s{3};
    s.c->Presets(42).Pass = 4;
    // Changing the record does not touch the control; this call applies the new level to the
    // field. Level 3 is below the required 4, so it locks.
    s.c->EingabeDarstellen(false);
    EXPECT_FALSE(s.field(42).Enabled());
    s.container.clearRecords();

    s.press(42);

    EXPECT_THAT(s.container.writes, IsEmpty());
    EXPECT_THAT(s.marks(), IsEmpty());
}

TEST(EditCycle, LimitEditLeavesTheNullOfALimitItDidNotChange)
{
    ShownScreen s{5};
    // Another program empties the lower limit; the host loads the set again,
    // and the record keeps the limit of the earlier read.
    s.presets.sql("UPDATE PRESET_DEFS SET Min = NULL WHERE var_name = '" + setpoint(2, 1) + "'");
    s.c->IniLesen();
    // The empty limit is reported once, by this reload. The same count at the end shows that the
    // edits added no report.
    ASSERT_EQ(s.platform.records.reports.size(), 1u);
    s.key(4);
    s.press(21);
    // min_ stays as the editor was handed it, which is how the component can tell that the lower
    // limit was not edited.
    s.editor().max_ = 1200;
    s.editor().EingabeFertig();

    // row() would give 0 for a NULL, so the storage class is checked instead.
    EXPECT_EQ(s.presets.typeOf(setpoint(2, 1), "Min"), "null");
    EXPECT_DOUBLE_EQ(s.presets.row(setpoint(2, 1)).max, 120);
    EXPECT_DOUBLE_EQ(s.presets.row(setpoint(2, 2)).min, 2) << "the other rows are written as they were";

    // Once the operator enters a lower limit, it is the row's own and is stored.
    s.press(21);
    s.editor().min_ = 50;
    s.editor().EingabeFertig();
    // The editor works in tenths, so 50 is stored as 5.
    EXPECT_DOUBLE_EQ(s.presets.row(setpoint(2, 1)).min, 5);
    EXPECT_EQ(s.platform.records.reports.size(), 1u);
}

// The parameter is the operator's access level.
class UnreadLevel : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(UnreadLevel, FieldIsLockedBelowTheLimitEditingLevel)
{
    const std::int16_t level = GetParam();
    // With every other level at 0, field 22 is the one whose level cannot be read, and field 21
    // serves as the comparison. The file is changed before the show, so the report comes from the
    // first read.
    ShownScreen s{level, [](PresetFile& f) {
                      f.sql("UPDATE PRESET_DEFS SET Pass = 0");
                      f.sql("UPDATE PRESET_DEFS SET Pass = 'nine' WHERE var_name = '" + setpoint(2, 2) + "'");
                  }};
    // A level that cannot be read is not taken as 0: the field opens only to operators who may
    // edit limits, from level 5 on.
    const bool released = level >= 5;

    ASSERT_EQ(s.platform.records.reports.size(), 1u);
    EXPECT_EQ(s.platform.records.reports[0].prozedur, "INI_Datenbank_Einlesen");
    EXPECT_EQ(s.field(22).Enabled(), released);
    EXPECT_EQ(s.field(22).ForeColor(), released ? 0 : 0x808080);
    EXPECT_TRUE(s.field(21).Enabled()) << "a readable level 0 is released";

    s.press(22);
    EXPECT_EQ(s.dialog().Visible(), released);
    // No value has been entered yet: the press alone marks a released field, and a refused press
    // leaves it unmarked.
    EXPECT_EQ(s.c->Geaendert(22), released);
}

// 4 and 5 lie on either side of the boundary; 0 shows that a field with a readable level 0 is open
// even to the lowest operator.
INSTANTIATE_TEST_SUITE_P(EditCycle, UnreadLevel, ::testing::Values(0, 1, 4, 5, 9),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

} // namespace
