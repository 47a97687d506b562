/*
 * Exercises how a Dravon38 component loads its setpoint limits from an SQLite preset file, hands
 * them to its input fields and writes edits back. Each test seeds PRESET_DEFS rows, then calls
 * IniLesen, IniSchreiben or both, and checks three places: the Presets records, the LowerLimit and
 * UpperLimit texts of the fields, and the rows read back from the file. Order matters between the
 * two calls: a record is written back only after a load has tied it to its row.
 */
#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "platform/sqlite/SqliteFile.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

// Field k belongs to bobbin n and slot j with k = 20 * (n - 1) + j, where j is 1, 2, 3, 11 or 12.
// The gaps are indices without a field.
constexpr int FeldIndexe[] = {1, 2, 3, 11, 12, 21, 22, 23, 31, 32, 41, 42, 43, 51, 52, 61, 62, 63, 71, 72};

std::string nameOf(std::string_view bez, int k)
{
    // Inverts the field index: k = 72 gives 71 / 20 + 1 = bobbin 4 and 71 % 20 + 1 = slot 12.
    return variables::bobbinVariable(bez, (k - 1) / 20 + 1, variables::setpointSuffix((k - 1) % 20 + 1));
}

// A component of machine M1 on the in-memory container, with its preset file.
class ParameterSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(pfad.parent_path());
        // The preset file must exist under the component's own folder before a row can be inserted
        // or IniLesen called.
        sqlite::createPresetFile(pfad.string());
        c.MaschinenBez = "M1";
        c.OcxName = "Dravon38";
        // Drops what constructing the component may have reported, so that a test sees the reports
        // of its own calls.
        tp.records.reports.clear();
    }
    // Inserts one row on a connection of its own. Offset and absolute limits are fixed; calls made
    // in sequence give the table order that decides between duplicates.
    void row(const std::string& machine, const std::string& name, double min, double max, int pass = 0)
    {
        sqlite::Connection db(pfad.string(), 0ms);
        sqlite::Statement s(db, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max,"
                                " Min, Max, Pass) VALUES (?1, ?2, 0, -100, 10000, ?3, ?4, ?5)");
        s.bindText(1, machine);
        s.bindText(2, name);
        s.bind(3, Variant(min));
        s.bind(4, Variant(max));
        s.bind(5, Variant(std::int32_t{pass}));
        s.step();
    }
    // Max and Pass of the rows named name, in table order.
    std::vector<std::pair<double, int>> stored(const std::string& name)
    {
        sqlite::Connection db(pfad.string(), 0ms);
        sqlite::Statement s(db, "SELECT Max, Pass FROM PRESET_DEFS WHERE var_name = ?1 ORDER BY id");
        s.bindText(1, name);
        std::vector<std::pair<double, int>> v;
        while (s.step())
            v.emplace_back(*s.column(0).get<double>(), *s.column(1).get<std::int32_t>());
        return v;
    }
    MemoryVarIn& feld(int k) { return container.child<MemoryVarIn>("Sollwert", k); }
    // The texts carry a leading space in place of a plus sign, so 10.5 reads " 10.5" while -3
    // reads "-3".
    std::pair<std::string, std::string> limits(int k) { return {feld(k).LowerLimit(), feld(k).UpperLimit()}; }

    test::TestPlatform tp;
    MemoryContainer container;
    Dravon38 c{tp.context(), container};
    std::filesystem::path pfad = tp.base.path() / "Dravon38" / "Dravon38.mdb";
};

TEST_F(ParameterSetsTest, IniLesenLoadsEverySetpointAndHandsTheFieldItsLimits)
{
    // The same variable name under another machine type. Field 1 must still end up with 10.5 as
    // its Max, not 2.
    row("M2", nameOf("M1", 1), 1, 2);
    for (int k : FeldIndexe)
        row("M1", nameOf("M1", k), k == 72 ? -3 : k, k * 10 + 0.5, k % 6);

    c.IniLesen();

    EXPECT_TRUE(tp.records.reports.empty());
    for (int k : FeldIndexe) {
        EXPECT_EQ(c.Presets(k).var_name, nameOf("M1", k));
        EXPECT_EQ(c.Presets(k).Max, k * 10 + 0.5) << k;
        EXPECT_EQ(c.Presets(k).Pass, k % 6) << k;
        // A loaded record carries a bookmark of its row.
        EXPECT_NE(c.Presets(k).Lesezeichen.get<Bytes>(), nullptr) << k;
    }
    EXPECT_EQ(limits(1), (std::pair<std::string, std::string>{" 1", " 10.5"}));
    EXPECT_EQ(limits(72), (std::pair<std::string, std::string>{"-3", " 720.5"}));
}

TEST_F(ParameterSetsTest, FieldWithoutARowKeepsItsRecordAndGetsItsLimitsAgain)
{
    row("M1", nameOf("M1", 1), 200, 800);
    // Record 2 has no row in the file, so these values must survive the load and still reach the
    // field. Field 21 below has neither a row nor preset values and gets zeros.
    c.Presets(2).Min = -3;
    c.Presets(2).Max = 7;

    c.IniLesen();

    EXPECT_EQ(c.Presets(1).Max, 800);
    EXPECT_EQ(c.Presets(2).Max, 7);
    EXPECT_EQ(limits(2), (std::pair<std::string, std::string>{"-3", " 7"}));
    EXPECT_EQ(limits(21), (std::pair<std::string, std::string>{" 0", " 0"}));
}

TEST_F(ParameterSetsTest, UnreadableDatabaseLeavesRecordsAndFieldsAsTheyAre)
{
    std::filesystem::remove(pfad);
    c.Presets(1).Max = 5;
    // Forgets the writes made so far, so that the empty list below speaks for IniLesen alone.
    container.clearRecords();

    c.IniLesen();

    EXPECT_EQ(c.Presets(1).Max, 5);
    EXPECT_TRUE(container.writesOf("Sollwert").empty());
    EXPECT_EQ(tp.records.procedures(), std::vector<std::string>{"INI_Datenbank_Einlesen"});
    EXPECT_EQ(tp.records.messages.size(), 1u);
}

TEST_F(ParameterSetsTest, LookUpIgnoresLetterCaseAndTheLaterOfTwoRowsWins)
{
    // Name 1 is stored twice, first in upper case with 100 and then as spelled with 200, so 200 is
    // kept. Name 2 exists in upper case only and must still be found.
    row("M1", convert::upper(nameOf("M1", 1)), 1, 100);
    row("M1", nameOf("M1", 1), 1, 200);
    row("M1", convert::upper(nameOf("M1", 2)), 1, 300);

    c.IniLesen();

    EXPECT_EQ(c.Presets(1).Max, 200);
    EXPECT_EQ(c.Presets(2).Max, 300);
}

TEST_F(ParameterSetsTest, IniSchreibenStoresTheEditedSetAndRefreshesTheFields)
{
    for (int k : FeldIndexe)
        row("M1", nameOf("M1", k), 10, 20);
    c.IniLesen();
    c.Presets(22).Max = 999.5;
    c.Presets(22).Pass = 5;

    c.IniSchreiben();

    EXPECT_TRUE(tp.records.reports.empty());
    EXPECT_EQ(stored(nameOf("M1", 22)), (std::vector<std::pair<double, int>>{{999.5, 5}}));
    // A neighbour that was loaded but not edited keeps its stored values.
    EXPECT_EQ(stored(nameOf("M1", 21)), (std::vector<std::pair<double, int>>{{20, 0}}));
    EXPECT_EQ(limits(22), (std::pair<std::string, std::string>{" 10", " 999.5"}));
}

TEST_F(ParameterSetsTest, IniSchreibenBeforeIniLesenOnlySetsTheFieldsLimits)
{
    row("M1", nameOf("M1", 1), 10, 20);
    // Without a load this record has no bookmark, so the row keeps its Max of 20 while the field
    // gets 5 from the record.
    c.Presets(1).Max = 5;

    c.IniSchreiben();

    EXPECT_EQ(stored(nameOf("M1", 1)), (std::vector<std::pair<double, int>>{{20, 0}}));
    EXPECT_EQ(limits(1), (std::pair<std::string, std::string>{" 0", " 5"}));
    EXPECT_TRUE(tp.records.reports.empty());
}

TEST_F(ParameterSetsTest, FailingFieldOnlyAffectsItsOwnSetpoint)
{
    for (int k : FeldIndexe)
        row("M1", nameOf("M1", k), 10, 20);
    // Only the lower limit of field 22 refuses the write. Its upper limit and the next field must
    // still be set, with a single report for the whole load.
    container.failing = {"Sollwert(22).LowerLimit"};

    c.IniLesen();

    EXPECT_EQ(tp.records.procedures(), std::vector<std::string>{"IniLesen"});
    EXPECT_EQ(feld(22).UpperLimit(), " 20");
    EXPECT_EQ(limits(23), (std::pair<std::string, std::string>{" 10", " 20"}));
}

} // namespace
