/*
 * Checks the round trip of machine presets between an SQLite file and the table in ctx.presets.
 * INI_Datenbank_Einlesen copies the rows of one machine into positions counted from 1, together
 * with a bookmark, INI_Daten_Lesen finds a position by name and offset or answers -1, and
 * INI_Datenbank_Schreiben uses the bookmarks to store the records back. The table outlives each
 * call, so values from an earlier read can still stand in it, which several tests set up on
 * purpose. The fixture changes and inspects the file through short-lived connections of its own.
 */
#include "services/PresetDatabase.h"

#include "platform/PlatformError.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/sqlite/SqlitePresetEngine.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view Datei = "Dravon38\\Dravon38.mdb";

std::string inhalt(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Row {
    // An empty pair of braces given for a member passes an empty Variant and does not bring back
    // the default written here; leave out trailing members to get the defaults.
    Variant machine, name, offset = std::int32_t{0}, absMin = 0.0, absMax = 1000.0, min = 200.0, max = 800.0,
                           pass = std::int32_t{0};
};

// A preset file below the test file base, opened by an engine that does not
// wait for locks, so that a locked file fails at once.
class PresetDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SQLite creates no folders, so the parent folder has to exist before the file can be
        // made.
        std::filesystem::create_directories(pfad.parent_path());
        sqlite::createPresetFile(pfad.string());
        // The cast to a reference throws if the context uses another engine, so SetUp fails
        // instead of testing with the wrong one.
        dynamic_cast<SqlitePresetEngine&>(ctx.presetEngine()).busyTimeout(0ms);
    }
    void add(const Row& r)
    {
        // The connection closes at the end of the helper, so it holds no lock when the code under
        // test opens the same file.
        sqlite::Connection c(pfad.string(), 0ms);
        sqlite::Statement s(c, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max,"
                               " Min, Max, Pass) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        int i = 0;
        for (const Variant* v : {&r.machine, &r.name, &r.offset, &r.absMin, &r.absMax, &r.min, &r.max, &r.pass})
            s.bind(++i, *v);
        s.step();
    }
    void sql(const std::string& text)
    {
        sqlite::Connection c(pfad.string(), 0ms);
        c.execute(text.c_str());
    }
    // One column of every row, in table order.
    std::vector<Variant> spalte(const std::string& name)
    {
        sqlite::Connection c(pfad.string(), 0ms);
        sqlite::Statement s(c, "SELECT " + name + " FROM PRESET_DEFS ORDER BY id");
        std::vector<Variant> v;
        while (s.step())
            v.push_back(s.column(0));
        return v;
    }
    std::int16_t lies(std::string_view machine = "M1", std::string_view variable = "alle")
    {
        return INI_Datenbank_Einlesen(ctx, Datei, machine, variable);
    }
    // Gives the live record, counted from 1. Changes made through it are what the write-back
    // stores.
    PresetDef& at(int i) { return ctx.presets.PresetTabelle(i); }
    const std::vector<test::Report>& reports() const { return tp.records.reports; }

    // Must stay the first of the three: ctx and pfad are initialised from it, in order of
    // declaration.
    test::TestPlatform tp;
    ProcessContext& ctx = tp.context();
    std::filesystem::path pfad = tp.base.path() / "Dravon38" / "Dravon38.mdb";
};

TEST_F(PresetDatabaseTest, ReadTakesTheMachinesRowsInTableOrderWithEveryField)
{
    add({"M1", "a", std::int32_t{0}, 0.0, 1000.0, 200.0, 800.0, std::int32_t{0}});
    // A row of another machine stands between the two, so the row in the file and the position in
    // the table differ: b is the third row and lands at position 2.
    add({"M2", "a", std::int32_t{0}, 9.0, 9.0, 9.0, 9.0, std::int32_t{9}});
    add({"M1", "b", std::int32_t{7}, -5.5, 100.25, 5.0, 50.0, std::int32_t{5}});

    EXPECT_EQ(lies(), 2);
    EXPECT_EQ(ctx.presets.PresetAnzahl, 2);
    EXPECT_EQ(at(1).var_name, "a");
    const PresetDef& b = at(2);
    EXPECT_EQ(b.var_name, "b");
    EXPECT_EQ(b.offset_or_bitno, 7);
    EXPECT_EQ(b.abs_min, -5.5);
    EXPECT_EQ(b.abs_max, 100.25);
    EXPECT_EQ(b.Min, 5.0);
    EXPECT_EQ(b.Max, 50.0);
    EXPECT_EQ(b.Pass, 5);
    ASSERT_NE(b.Lesezeichen.get<Bytes>(), nullptr);
    EXPECT_NE(b.Lesezeichen, at(1).Lesezeichen);
    EXPECT_TRUE(reports().empty());
}

struct Auswahl {
    const char* name;
    const char* machine;
    const char* variable;
    std::vector<double> taken; // abs_max of the rows taken, in order
};
// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const Auswahl& a, std::ostream* os)
{
    *os << a.name;
}

class SelectionTest : public PresetDatabaseTest, public ::testing::WithParamInterface<Auswahl> {};

TEST_P(SelectionTest, ReadComparesMachineAndNameExactly)
{
    // abs_max numbers the rows 1 to 6, so a case can list the rows it expects. Row 4 has no
    // machine and row 5 has no name.
    add({"M1", "a", {}, {}, 1.0});
    add({"M1", "A", {}, {}, 2.0});
    add({"m1", "a", {}, {}, 3.0});
    add({Null{}, "a", {}, {}, 4.0});
    add({"M1", Null{}, {}, {}, 5.0});
    add({"M1", "alle", {}, {}, 6.0});

    const Auswahl& f = GetParam();
    const auto n = lies(f.machine, f.variable);
    ASSERT_EQ(n, static_cast<std::int16_t>(f.taken.size()));
    for (std::size_t i = 0; i < f.taken.size(); ++i)
        EXPECT_EQ(at(static_cast<int>(i + 1)).abs_max, f.taken[i]) << i;
}

// With alle, row 5 is taken although its name is null, and row 6, itself named alle, is just one
// more row. Row 4 belongs to no machine and appears in no result. Letter case counts for machine
// and name, unlike in INI_Daten_Lesen.
INSTANTIATE_TEST_SUITE_P(Rows, SelectionTest,
                         ::testing::Values(Auswahl{"AllRowsOfTheMachine", "M1", "alle", {1, 2, 5, 6}},
                                           Auswahl{"AlleInCapitalsIsAName", "M1", "ALLE", {}},
                                           Auswahl{"ExactName", "M1", "a", {1}},
                                           Auswahl{"NameInOtherCase", "M1", "A", {2}},
                                           Auswahl{"MachineInOtherCase", "m1", "alle", {3}},
                                           Auswahl{"NoRowForTheMachine", "M9", "alle", {}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PresetDatabaseTest, ReadWithoutRowsForTheMachineEmptiesTheTable)
{
    add({"M1", "a"});
    ASSERT_EQ(lies(), 1);
    EXPECT_EQ(lies("M9"), 0);
    EXPECT_EQ(ctx.presets.PresetAnzahl, 0);
    EXPECT_EQ(INI_Daten_Lesen(ctx, "a", 0), -1) << "a stale position is never looked at";
}

TEST_F(PresetDatabaseTest, UnconvertibleValueIsReportedAndTheFieldKeepsItsValue)
{
    add({"M1", "a", std::int32_t{1}, 0.0, 1000.0, 200.0, 800.0, std::int32_t{3}});
    ASSERT_EQ(lies(), 1);
    // Three of the four can't go into their fields: null, text, and 40000, which is above 32767,
    // the top of a signed 16-bit integer. 2.5 does convert, and the half goes to the even 2, as
    // 3.5 goes to 4 further down.
    sql("UPDATE PRESET_DEFS SET Max = NULL, Min = 'abc', Pass = 40000, offset_or_bitno = 2.5");

    EXPECT_EQ(lies(), 1) << "the row still counts";
    const PresetDef& d = at(1);
    // 800 is what the first read put into this position, not a default.
    EXPECT_EQ(d.Max, 800.0);
    EXPECT_EQ(d.Min, 200.0);
    EXPECT_EQ(d.Pass, 3);
    EXPECT_EQ(d.offset_or_bitno, 2) << "halves round to even";
    EXPECT_EQ(d.abs_max, 1000.0);
    ASSERT_EQ(reports().size(), 3u);
    for (const auto& r : reports()) {
        EXPECT_EQ(r.prozedur, "INI_Datenbank_Einlesen");
        EXPECT_NE(r.beschreibung.find("'a'"), std::string::npos) << r.beschreibung;
    }
    EXPECT_EQ(reports()[0].nummer, errorNumber::InvalidUseOfNull); // Max
    EXPECT_EQ(reports()[1].nummer, errorNumber::TypeMismatch);     // Min
    EXPECT_EQ(reports()[2].nummer, errorNumber::Overflow);         // Pass

    sql("UPDATE PRESET_DEFS SET offset_or_bitno = 3.5");
    lies();
    EXPECT_EQ(at(1).offset_or_bitno, 4);
}

// A row whose column holds what no number reads from, read into a position
// an earlier read filled from another row.
struct Unlesbar {
    const char* name;
    const char* column;
    const char* stored; // SQL literal in that column
};
void PrintTo(const Unlesbar& u, std::ostream* os)
{
    *os << u.name;
}

class UnreadColumnTest : public PresetDatabaseTest, public ::testing::WithParamInterface<Unlesbar> {};

TEST_P(UnreadColumnTest, WriteBackLeavesTheRowsOwnContentAndWritesTheOtherColumns)
{
    const Unlesbar& u = GetParam();
    // Leaves known values and an offset of 0 at position 1. The next read puts row b into the same
    // position, and a column it can't read keeps the value from here. That is why b is still found
    // with offset 0 in the OffsetNull case.
    add({"M1", "a", std::int32_t{0}, 1.0, 2.0, 3.0, 4.0, std::int32_t{5}});
    ASSERT_EQ(lies(), 1);
    sql("DELETE FROM PRESET_DEFS");
    add({"M1", "b"});
    sql(std::string("UPDATE PRESET_DEFS SET ") + u.column + " = " + u.stored);
    const std::vector<Variant> gespeichert = spalte(u.column);

    ASSERT_EQ(lies(), 1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(INI_Daten_Lesen(ctx, "b", 0), 1);
    PresetDef& d = at(1);
    // Every field gets a value, the unread one too. The write-back must still leave out the column
    // that was not read, or the row's own content would be replaced by a number that never came
    // from it.
    d.offset_or_bitno = 0;
    d.abs_min = -7;
    d.abs_max = 7;
    d.Min = -7;
    d.Max = 7;
    d.Pass = 7;
    INI_Datenbank_Schreiben(ctx, Datei, "alle");

    EXPECT_EQ(reports().size(), 1u) << "the write-back reports nothing";
    EXPECT_EQ(spalte(u.column), gespeichert);
    const std::pair<const char*, Variant> geschrieben[] = {{"offset_or_bitno", std::int32_t{0}},
                                                           {"abs_min", -7.0},
                                                           {"abs_max", 7.0},
                                                           {"Min", -7.0},
                                                           {"Max", 7.0},
                                                           {"Pass", std::int32_t{7}}};
    for (const auto& [spaltenName, wert] : geschrieben) {
        if (std::string_view(spaltenName) != u.column) {
            EXPECT_EQ(spalte(spaltenName), std::vector<Variant>{wert}) << spaltenName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, UnreadColumnTest,
                         ::testing::Values(Unlesbar{"MinNull", "Min", "NULL"}, Unlesbar{"MaxText", "Max", "'high'"},
                                           Unlesbar{"AbsMinNull", "abs_min", "NULL"},
                                           Unlesbar{"AbsMaxText", "abs_max", "'twelve'"},
                                           Unlesbar{"PassText", "Pass", "'nine'"}, Unlesbar{"PassNull", "Pass", "NULL"},
                                           Unlesbar{"PassOutOfRange", "Pass", "40000"},
                                           Unlesbar{"OffsetNull", "offset_or_bitno", "NULL"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PresetDatabaseTest, RecordWhoseNameWasNotReadIsFoundUnderNoName)
{
    add({"M1", "a"});
    add({"M1", "b"});
    ASSERT_EQ(lies(), 2);
    // Clears the name in the file alone; position 1 keeps the a of the first read. Neither the
    // lookup nor a write-back by name may go by that leftover, so -1 comes back and Max stays 800.
    sql("UPDATE PRESET_DEFS SET var_name = NULL WHERE var_name = 'a'");

    ASSERT_EQ(lies(), 2);
    EXPECT_EQ(at(1).var_name, "a") << "the field keeps what it held";
    EXPECT_EQ(INI_Daten_Lesen(ctx, "a", 0), -1);
    EXPECT_EQ(INI_Daten_Lesen(ctx, "b", 0), 2);
    at(1).Max = 1.0;
    INI_Datenbank_Schreiben(ctx, Datei, "A");
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{800.0, 800.0}));
}

TEST_F(PresetDatabaseTest, RowsBeyondTheThousandthAreReportedAndNotStored)
{
    std::string insert = "BEGIN;";
    for (int i = 1; i <= 1003; ++i)
        insert += "INSERT INTO PRESET_DEFS (machine_type, var_name, abs_min, abs_max, Min, Max) VALUES ('M1', 'v" +
                  std::to_string(i) + "', 0, 1, 0, 1);";
    sql(insert + "COMMIT;");

    EXPECT_EQ(lies(), 1000);
    EXPECT_EQ(ctx.presets.PresetAnzahl, 1000);
    EXPECT_EQ(at(1000).var_name, "v1000");
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_NE(reports()[0].beschreibung.find("'v1001'"), std::string::npos);
    EXPECT_EQ(INI_Daten_Lesen(ctx, "v1001", 0), -1);
}

TEST_F(PresetDatabaseTest, LookUpIgnoresLetterCaseAndTheLastMatchWins)
{
    add({"M1", "a"});
    add({"M1", "b"});
    add({"M1", "A"});
    add({"M1", "a", std::int32_t{1}});
    add({"M1", "b"});
    ASSERT_EQ(lies(), 5);

    // The rows take positions 1 to 5. For a with offset 0 both 1 and 3 match, and 3 wins; a with
    // offset 1 matches just 4. B matches 2 and 5, so 5 is the answer.
    const struct {
        const char* name;
        std::int16_t offset;
        std::int16_t position;
    } faelle[] = {{"a", 0, 3}, {"B", 0, 5}, {"a", 1, 4}, {"a", 2, -1}, {"c", 0, -1}};
    for (const auto& f : faelle)
        EXPECT_EQ(INI_Daten_Lesen(ctx, f.name, f.offset), f.position) << f.name << " " << f.offset;
}

TEST_F(PresetDatabaseTest, WriteBackStoresTheSixColumnsOfEveryRecord)
{
    add({"M1", "a"});
    add({"M2", "a"});
    add({"M1", "b"});
    ASSERT_EQ(lies(), 2);
    // The bookmark is carried over, since it ties the record to its row. The new name must not
    // reach the file, while the other six values must.
    at(1) = PresetDef{at(1).Lesezeichen, "renamed", 3, -1.5, 99.0, 10.0, 90.0, 5};
    at(2).Max = 777.0;

    INI_Datenbank_Schreiben(ctx, Datei, "alle");

    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(spalte("var_name"), (std::vector<Variant>{"a", "a", "b"})) << "names are never written";
    EXPECT_EQ(spalte("machine_type"), (std::vector<Variant>{"M1", "M2", "M1"}));
    EXPECT_EQ(spalte("offset_or_bitno"), (std::vector<Variant>{std::int32_t{3}, std::int32_t{0}, std::int32_t{0}}));
    EXPECT_EQ(spalte("abs_min"), (std::vector<Variant>{-1.5, 0.0, 0.0}));
    EXPECT_EQ(spalte("abs_max"), (std::vector<Variant>{99.0, 1000.0, 1000.0}));
    EXPECT_EQ(spalte("Min"), (std::vector<Variant>{10.0, 200.0, 200.0}));
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{90.0, 800.0, 777.0}));
    EXPECT_EQ(spalte("Pass"), (std::vector<Variant>{std::int32_t{5}, std::int32_t{0}, std::int32_t{0}}));
}

TEST_F(PresetDatabaseTest, WriteBackOfOneNameIgnoresLetterCaseButAlleOnlyInSmallLetters)
{
    add({"M1", "a"});
    add({"M1", "b"});
    ASSERT_EQ(lies(), 2);
    at(1).Max = 1.0;
    at(2).Max = 2.0;

    // ALLE is taken as a variable name here, and with no such record nothing is written. The A
    // below does match the record named a, and the changed value of b stays in memory.
    INI_Datenbank_Schreiben(ctx, Datei, "ALLE");
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{800.0, 800.0}));
    INI_Datenbank_Schreiben(ctx, Datei, "A");
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{1.0, 800.0}));
}

TEST_F(PresetDatabaseTest, RecordWhoseRowCannotBeLocatedIsReportedAndSkipped)
{
    add({"M1", "a"});
    add({"M1", "b"});
    add({"M1", "c"});
    add({"M1", "d"});
    ASSERT_EQ(lies(), 4);
    sql("DELETE FROM PRESET_DEFS WHERE var_name = 'b'");
    // Two ways to lose a row: record 2 has a bookmark whose row is gone, record 4 has an empty
    // bookmark. Both are reported as NoRow, while 1 and 3 are still written, so d keeps 800.
    at(4).Lesezeichen = Variant{};
    for (int i = 1; i <= 4; ++i)
        at(i).Max = i;

    INI_Datenbank_Schreiben(ctx, Datei, "alle");

    EXPECT_EQ(spalte("var_name"), (std::vector<Variant>{"a", "c", "d"})) << "a deleted row stays deleted";
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{1.0, 3.0, 800.0}));
    ASSERT_EQ(reports().size(), 2u);
    for (const auto& r : reports()) {
        EXPECT_EQ(r.prozedur, "INI_Datenbank_Schreiben");
        EXPECT_EQ(r.nummer, presetError::NoRow);
    }
}

TEST_F(PresetDatabaseTest, WriteBackBeforeAnyReadLeavesTheFileAsItIs)
{
    add({"M1", "a"});
    // Bytes are compared rather than rows, so a change that no query shows would be noticed too.
    const std::string vorher = inhalt(pfad);
    INI_Datenbank_Schreiben(ctx, Datei, "alle");
    EXPECT_EQ(inhalt(pfad), vorher);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(tp.records.messages.empty());
}

TEST_F(PresetDatabaseTest, SaveThatCannotBeCommittedLeavesThePreviousSet)
{
    add({"M1", "a"});
    add({"M1", "b"});
    ASSERT_EQ(lies(), 2);
    at(1).Max = 1.0;
    at(2).Max = 2.0;
    {
        sqlite::Connection leser(pfad.string(), 0ms);
        // The explicit BEGIN keeps the read lock after the SELECT has finished. It is held until
        // leser goes out of scope, and until then the save can't be committed.
        leser.execute("BEGIN; SELECT count(*) FROM PRESET_DEFS;");
        INI_Datenbank_Schreiben(ctx, Datei, "alle");
    }
    // Neither row has its new value: the save takes effect for both records or for none. The
    // changes stay in the table, so the second call, made once the lock is gone, stores both.
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{800.0, 800.0}));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].nummer, presetError::Locked);

    INI_Datenbank_Schreiben(ctx, Datei, "alle");
    EXPECT_EQ(spalte("Max"), (std::vector<Variant>{1.0, 2.0}));
}

// How a file is made unusable; the result keeps a lock alive until the end.
struct Unbrauchbar {
    const char* name;
    // Returns whatever has to stay alive to keep the file unusable. A shared pointer to void fits
    // any type and still destroys the object properly; it is null where nothing has to be held.
    std::function<std::shared_ptr<void>(const std::filesystem::path&)> mache;
    const char* text; // part of the report
    std::size_t messages;
};
void PrintTo(const Unbrauchbar& u, std::ostream* os)
{
    *os << u.name;
}

class UnusableFileTest : public PresetDatabaseTest, public ::testing::WithParamInterface<Unbrauchbar> {};

TEST_P(UnusableFileTest, ReadTakesNothingAndWriteBackWritesNothing)
{
    add({"M1", "a"});
    ASSERT_EQ(lies(), 1);
    at(1).Max = 1.0;
    const Unbrauchbar& u = GetParam();
    // Has to live to the end of the test; dropping it earlier would end the lock in the last case.
    const auto halter = u.mache(pfad);
    const bool vorhanden = std::filesystem::exists(pfad);
    const std::string vorher = vorhanden ? inhalt(pfad) : "";

    EXPECT_EQ(lies(), 0);
    EXPECT_EQ(ctx.presets.PresetAnzahl, 0);
    ctx.presets.PresetAnzahl = 1; // as if the read had worked: the write-back must still write nothing
    INI_Datenbank_Schreiben(ctx, Datei, "alle");

    ASSERT_EQ(tp.records.procedures(), (std::vector<std::string>{"INI_Datenbank_Einlesen", "INI_Datenbank_Schreiben"}));
    for (const auto& r : reports())
        EXPECT_NE(r.beschreibung.find(u.text), std::string::npos) << r.beschreibung;
    EXPECT_EQ(tp.records.messages.size(), u.messages);
    EXPECT_EQ(std::filesystem::exists(pfad), vorhanden) << "no file is created";
    if (vorhanden) {
        EXPECT_EQ(inhalt(pfad), vorher);
    }
}

std::shared_ptr<void> ersetze(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::remove(p);
    std::ofstream(p, std::ios::binary) << bytes;
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFileTest,
    ::testing::Values(Unbrauchbar{"Missing",
                                  [](const std::filesystem::path& p) {
                                      std::filesystem::remove(p);
                                      return std::shared_ptr<void>();
                                  },
                                  "no file name", 2},
                      Unbrauchbar{"NotADatabase", [](const auto& p) { return ersetze(p, "machine_type,var_name\r\n"); },
                                  "is not an SQLite database", 0},
                      Unbrauchbar{"LegacyAccessFile",
                                  [](const auto& p) {
                                      // The length of 20 is needed because the text holds zero
                                      // bytes: 4 bytes, 15 characters and 1 zero. With 2028 more
                                      // zeros the file is 2048 bytes long.
                                      return ersetze(p, std::string("\0\1\0\0Standard Jet DB\0", 20) +
                                                            std::string(2028, '\0'));
                                  },
                                  "legacy Jet/Access", 0},
                      Unbrauchbar{"LockedByAnotherConnection",
                                  [](const std::filesystem::path& p) {
                                      auto c = std::make_shared<sqlite::Connection>(p.string(), 0ms);
                                      // An exclusive transaction also shuts out readers, so the
                                      // read fails as well as the write-back.
                                      c->execute("BEGIN EXCLUSIVE");
                                      return std::shared_ptr<void>(c);
                                  },
                                  "locked", 0}),
    [](const auto& info) { return info.param.name; });

} // namespace
