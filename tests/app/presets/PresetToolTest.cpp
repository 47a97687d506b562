/*
 * Calls the preset tool's run function in process with an argument list and two string streams,
 * then checks the exit status, both texts and the preset file. The fixture holds a folder and a
 * file path in it, and tests usually run "create" first, then "seed", before they export, import
 * or list. SQL run directly on the file sets up states that the test needs beyond the seeded rows.
 * Success is status 0, a fault met while working on files is 1, and a wrongly written call is 2.
 */
#include <dravon38/VariableNames.h>

#include "app/presets/PresetRows.h"
#include "app/presets/PresetTool.h"
#include "platform/sqlite/SqliteFile.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace dravon38;
using namespace dravon38::presets;
using namespace std::chrono_literals;

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Reads in binary mode, so that two results can be compared byte for byte. A file that can't be
// opened gives an empty string, not an error, so take the first copy only after the file has been
// created.
std::string inhalt(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PresetToolTest : public ::testing::Test {
protected:
    Result run(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        const int status = presets::run(args, out, err);
        return {status, out.str(), err.str()};
    }
    // For calls that must succeed: status 0 and nothing on the error stream. The checks are
    // EXPECTs, so a failure is recorded but the result is still returned and the test goes on.
    Result ok(std::vector<std::string> args)
    {
        Result r = run(std::move(args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r;
    }
    // Passing nullopt sets no machine filter: after an import that adds an M3 row, the result
    // holds the M1 and M3 rows together. The connection lives only for this call.
    std::vector<PresetRow> rows()
    {
        sqlite::Connection c(db, 0ms);
        return readRows(c, std::nullopt);
    }
    void sql(const char* text)
    {
        sqlite::Connection c(db, 0ms);
        c.execute(text);
    }
    std::string write(const std::string& name, const std::string& text) { return dir.write(name, text).string(); }

    test::TempFolder dir;
    // Has to be declared after dir, because members are initialised in order of declaration and
    // this one uses dir.path(). It is only a path; no file exists until a test makes one.
    std::string db = (dir.path() / "Dravon38.mdb").string();
};

TEST_F(PresetToolTest, SaysItsVersion)
{
    EXPECT_EQ(ok({"--version"}).out, "dravon38-presets " DRAVON38_VERSION "\n");
}

TEST_F(PresetToolTest, CreateMakesAnEmptyFileAndNeverOverwrites)
{
    ok({"create", db});
    EXPECT_TRUE(rows().empty());
    // Copied before the second "create", so that the comparison at the end shows the refused call
    // left every byte alone.
    const std::string vorher = inhalt(db);
    const Result r = run({"create", db});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::ranges::count(r.err, '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("already exists"), std::string::npos);
    EXPECT_EQ(inhalt(db), vorher);
}

TEST_F(PresetToolTest, SeedAddsTheTwentyRowsOfAMachineOnce)
{
    ok({"create", db});
    ok({"seed", db, "--machine", "M1"});
    // The second run finds all 20 rows by their key and adds none, so seeding a machine again is
    // harmless to the row count.
    const Result again = ok({"seed", db, "--machine", "M1"});
    EXPECT_NE(again.out.find("added 0 rows, 20 were present"), std::string::npos) << again.out;

    const auto r = rows();
    ASSERT_EQ(r.size(), 20u);
    // Runs on through both loops, so the rows must come back in bobbin order and, within a bobbin,
    // in the order of SetpointSlots. Four bobbins with five slots each make the 20 rows; r[4] is
    // therefore the last slot of bobbin 1.
    std::size_t i = 0;
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots) {
            // The values stand in the order of the CSV header: 0 machine_type, 1 var_name, 2
            // offset_or_bitno, 3 abs_min, 4 abs_max, 5 Min, 6 Max, 7 Pass.
            const auto& v = r[i++].values;
            EXPECT_EQ(v[0], Variant("M1"));
            EXPECT_EQ(v[1], Variant(variables::bobbinVariable("M1", n, variables::setpointSuffix(j))));
            EXPECT_EQ(v[2], Variant(std::int32_t{0}));
            EXPECT_EQ(v[7], Variant(std::int32_t{0})) << "access level 0";
            const double absMin = *v[3].get<double>(), absMax = *v[4].get<double>(), min = *v[5].get<double>(),
                         max = *v[6].get<double>();
            // Stricter than the import check, which also accepts Min equal to Max: a seeded
            // setpoint must leave the operator a real range.
            EXPECT_TRUE(absMin <= min && min < max && max <= absMax) << n << " " << j;
        }
    EXPECT_EQ(r[0].values[6], Variant(800.0)); // bobbin 1 maximum diameter
    EXPECT_EQ(r[4].values[5], Variant(5.0));   // bobbin 1 lower tension-arm position
}

TEST_F(PresetToolTest, ExportWritesCsvWithHeaderAndPointDecimals)
{
    ok({"create", db});
    // Inserted by SQL to get a NULL Max and a name holding both a comma and quotes. The M2 row is
    // there to be left out by --machine M1.
    sql("INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max, Min, Max, Pass) VALUES"
        " ('M1', 'a,\"b\"', 0, -0.5, 1000, 12.5, NULL, 3), ('M2', 'x', 0, 0, 1, 0, 1, 0)");
    const Result r = ok({"export", db, "--machine", "M1"});
    // The name is put in quotes and each inner quote is doubled, while the NULL Max becomes an
    // empty field between two commas.
    EXPECT_EQ(r.out, "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\r\n"
                     "M1,\"a,\"\"b\"\"\",0,-0.5,1000,12.5,,3\r\n");
}

TEST_F(PresetToolTest, ImportUpdatesMatchingRowsInPlaceAndAddsNewOnes)
{
    ok({"create", db});
    ok({"seed", db, "--machine", "M1"});
    const std::string name = variables::bobbinVariable("M1", 2, "_durchmax>");
    // The first data row has the key of a seeded row and updates it; the second has a new key and
    // is added, which makes 20 + 1 = 21 rows.
    const std::string csv = write("in.csv", "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\n"
                                            "M1," +
                                                name + ",0,0,900,250,850,4\nM3,extra,1,0,10,1,9,0\n");
    const Result r = ok({"import", db, csv});
    EXPECT_EQ(r.out, "Imported 2 rows: 1 updated, 1 added\n");

    const auto all = rows();
    ASSERT_EQ(all.size(), 21u);
    const auto it = std::ranges::find_if(all, [&](const PresetRow& p) { return p.values[1] == Variant(name); });
    ASSERT_NE(it, all.end());
    // Seeding gives bobbin 1 the ids 1 to 5, so the first slot of bobbin 2 has id 6. Deleting and
    // inserting the row again would be expected to change it.
    EXPECT_EQ(it->id, 6) << "the row keeps its identity";
    EXPECT_EQ(it->values[5], Variant(250.0));
    EXPECT_EQ(it->values[7], Variant(std::int32_t{4}));
    EXPECT_EQ(all.back().values[0], Variant("M3"));
}

TEST_F(PresetToolTest, BadImportWritesNothingAndListsEveryBadRow)
{
    ok({"create", db});
    ok({"seed", db, "--machine", "M1"});
    // Two rows with the same key, which the table accepts. They follow the 20 seeded rows and so
    // get ids 21 and 22. Offset is not given here, yet a CSV offset of 0 matches both.
    sql("INSERT INTO PRESET_DEFS (machine_type, var_name, abs_min, abs_max, Min, Max) VALUES"
        " ('M2', 'twice', 0, 1, 0, 1), ('M2', 'twice', 0, 1, 0, 1)");
    const std::string vorher = inhalt(db);
    const std::string csv = write("in.csv", "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\n"
                                            "M1,new,0,0,10,1,9,0\n"
                                            "M1,bad,0,0,10,11,9,0\n"
                                            "M2,twice,0,0,1,0,1,0\n");
    const Result r = run({"import", db, csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Faults found in the text and faults found against the database appear in one run, each with
    // its line, so a user can correct them all at once. The last message states that nothing was
    // stored.
    EXPECT_EQ(r.err, "dravon38-presets: " + csv +
                         ", line 3: limits out of order: abs_min 0, Min 11, Max 9, abs_max 10 "
                         "(need abs_min <= Min <= Max <= abs_max)\n"
                         "dravon38-presets: " +
                         csv +
                         ", line 4: matches 2 rows of the preset file (ids 21, 22); it is not "
                         "clear which one to update\n"
                         "dravon38-presets: nothing was imported\n");
    EXPECT_EQ(inhalt(db), vorher);
}

TEST_F(PresetToolTest, RoundTripGivesBackTheSameRows)
{
    ok({"create", db});
    ok({"seed", db, "--machine", "M1"});
    ok({"seed", db, "--machine", "Line 2"});
    // Gives one row values that differ from the seeded ones, with a fraction that binary floating
    // point holds exactly. Without it, an import that reset rows to their defaults would go
    // unnoticed.
    sql("UPDATE PRESET_DEFS SET Min = 12.25, Pass = 5 WHERE id = 7");
    const std::string liste = ok({"list", db}).out;
    const std::string csv = ok({"export", db}).out;

    // Each exported row finds its own key again, so all 40 rows are updated in place. A key that
    // failed to match, such as the machine name with a blank, would add a row and change the list.
    ok({"import", db, write("round.csv", csv)});

    EXPECT_EQ(ok({"list", db}).out, liste);
    EXPECT_EQ(ok({"export", db}).out, csv);
    EXPECT_NE(liste.find("40 rows"), std::string::npos);
    EXPECT_NE(liste.find("12.25"), std::string::npos);
}

TEST_F(PresetToolTest, FolderStandsForTheFileBaseWithTheComponentsFolder)
{
    std::filesystem::create_directories(dir.path() / "Dravon38");
    std::filesystem::create_directories(dir.path() / "Other");
    // A folder argument leads to Dravon38/Dravon38.mdb below it; with --ocx Other it leads to
    // Other/Other.mdb. The subfolders are made beforehand.
    ok({"create", dir.path().string()});
    ok({"create", dir.path().string(), "--ocx", "Other"});
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "Dravon38" / "Dravon38.mdb"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "Other" / "Other.mdb"));
    ok({"seed", dir.path().string(), "--machine", "M1", "--ocx", "Other"});
    // Lists the file by its full path, which proves that the seed given as folder plus --ocx
    // reached that same file.
    EXPECT_NE(ok({"list", (dir.path() / "Other" / "Other.mdb").string()}).out.find("20 rows"), std::string::npos);
}

// The tool finds the preset file as the panel does, so a link planted in the
// file base that leads out of it is refused for reading and writing alike,
// whether its target exists or not.
TEST_F(PresetToolTest, LinkOutOfTheFileBaseIsRefusedAsThePanelRefusesIt)
{
    test::TempFolder outside;
    const std::string away = (outside.path() / "Dravon38.mdb").string();
    ok({"create", away});
    ok({"seed", away, "--machine", "M1"});
    const std::string vorher = inhalt(away);
    std::filesystem::create_directories(dir.path() / "Dravon38");
    std::filesystem::create_directories(dir.path() / "Other");
    std::filesystem::create_symlink(away, dir.path() / "Dravon38" / "Dravon38.mdb");
    // This link has no target. Following it in "create" or "seed" would make new.mdb in the
    // outside folder, which the last check rules out.
    std::filesystem::create_symlink(outside.path() / "new.mdb", dir.path() / "Other" / "Other.mdb");
    const std::string csv = write("in.csv", "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\r\n"
                                            "M1,x,0,0,10,1,2,0\r\n");

    // Covers both ways to name the file, by folder and by full path, and commands that read,
    // change or create it. The import carries a valid row, so only the link can be the reason for
    // the refusal.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", dir.path().string(), csv},
          {"import", (dir.path() / "Dravon38" / "Dravon38.mdb").string(), csv},
          {"list", dir.path().string()},
          {"create", dir.path().string(), "--ocx", "Other"},
          {"seed", (dir.path() / "Other" / "Other.mdb").string(), "--machine", "M1"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
        EXPECT_NE(r.err.find("leads out of the file base"), std::string::npos) << r.err;
    }
    EXPECT_EQ(inhalt(away), vorher);
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "new.mdb"));
}

struct Fehler {
    const char* name;
    std::vector<std::string> args; // "{db}" is replaced by a file of the case
    std::string file;              // content of {db}; "<none>" for no file
    int status;
    const char* text;
};
void PrintTo(const Fehler& f, std::ostream* os)
{
    *os << f.name;
}

// Joins the fixture with WithParamInterface instead of TestWithParam, because the latter also
// derives from ::testing::Test and would bring that base in twice.
class ToolError : public PresetToolTest, public ::testing::WithParamInterface<Fehler> {};

TEST_P(ToolError, IsOneLineOnStandardErrorWithAFailingStatus)
{
    const Fehler& f = GetParam();
    if (f.file != "<none>")
        write("Dravon38.mdb", f.file);
    std::vector<std::string> args = f.args;
    for (auto& a : args)
        if (a == "{db}")
            a = db;
    const Result r = run(args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::ranges::count(r.err, '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("dravon38-presets: ")) << r.err;
    EXPECT_NE(r.err.find(f.text), std::string::npos) << r.err;
    // The file exists afterwards only if the case wrote it, so a failing call such as "list" on a
    // missing path must not leave a new database behind.
    EXPECT_EQ(std::filesystem::exists(db), f.file != "<none>") << "no file is created";
}

// Calls that are wrong in themselves expect status 2, and faults of the files expect 1. The
// contents with NUL bytes are built with an explicit length, since a string made from the bare
// literal would end at the first NUL; for LegacyFile that would be an empty file.
INSTANTIATE_TEST_SUITE_P(
    Calls, ToolError,
    ::testing::Values(
        Fehler{"NoCommand", {}, "<none>", 2, "no command"},
        Fehler{"UnknownCommand", {"drop", "{db}"}, "<none>", 2, "unknown command 'drop'"},
        Fehler{"UnknownOption", {"list", "{db}", "--machin", "M1"}, "<none>", 2, "unknown option '--machin'"},
        Fehler{"SeedWithoutMachine", {"seed", "{db}"}, "<none>", 2, "seed needs --machine"},
        Fehler{"OcxWithAPath", {"list", "{db}", "--ocx", "../x"}, "<none>", 2, "plain file name"},
        Fehler{"MissingFile", {"list", "{db}"}, "<none>", 1, "not found"},
        Fehler{"NotADatabase", {"seed", "{db}", "--machine", "M1"}, "id;name\n", 1, "not an SQLite database"},
        Fehler{"LegacyFile", {"export", "{db}"}, std::string("\0\1\0\0Standard ACE DB\0", 20), 1, "legacy Jet/Access"},
        Fehler{"NoTable", {"list", "{db}"}, std::string("SQLite format 3\0", 16) + std::string(84, '\0'), 1, "SQLite"},
        Fehler{"MissingCsv", {"import", "{db}", "/nonexistent/in.csv"}, "<none>", 1, "cannot read"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PresetToolTest, TableMissingInAnEmptyDatabaseIsNamed)
{
    {
        // Makes a valid preset file and then drops its table, so the database opens normally and
        // the message has to name the missing table rather than the file format.
        sqlite::createPresetFile(db);
        sql("DROP TABLE PRESET_DEFS");
    }
    const Result r = run({"list", db});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no table PRESET_DEFS"), std::string::npos) << r.err;
}

} // namespace
