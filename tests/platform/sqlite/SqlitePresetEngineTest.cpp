/*
 * Puts the SQLite preset engine to work on real files in temporary folders: stepping through rows,
 * finding them again by bookmark, saving limits, transactions, locks, and refusing what is no
 * preset database. The engine opens a database, which hands out recordsets that start on the first
 * row; changes go through edit, setField and update in that order. A raw SQLite connection plays
 * the other program that deletes rows, drops a column or holds a lock in between. The catch blocks
 * tell failures apart by the number in PlatformError.
 */
#include "platform/sqlite/SqlitePresetEngine.h"
#include "platform/PlatformError.h"
#include "platform/sqlite/SqliteFile.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

std::string inhalt(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A preset file with three rows of machine M1 in a temporary folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlite::createPresetFile(path);
        sql("INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min, abs_max, Min, Max, Pass)"
            " VALUES ('M1', 'a', 0, 0, 1000, 200, 800, 0), ('M1', 'b', 0, 0, 1000, 50, 300, 3),"
            " ('M1', 'c', 0, 0, 2000, 100, 1500, 5)");
    }
    // Opens a connection apart from the engine's, so a test can change the file behind an open
    // recordset.
    void sql(const std::string& s)
    {
        sqlite::Connection c(path, 0ms);
        c.execute(s.c_str());
    }
    // var_name -> bookmark of every row, in the order delivered.
    std::vector<std::pair<std::string, Bytes>> zeilen(PresetDatabase& db)
    {
        std::vector<std::pair<std::string, Bytes>> z;
        auto rs = db.openRecordset();
        for (; !rs->atEnd(); rs->moveNext())
            z.emplace_back(*rs->field("var_name").get<std::string>(), rs->bookmark());
        return z;
    }

    // dir comes first: members are initialised in the order declared, and path is built from dir.
    test::TempFolder dir;
    std::string path = (dir.path() / "Dravon38.mdb").string();
    SqlitePresetEngine engine{0ms};
};

TEST_F(EngineTest, RowsComeInStorageOrderWithColumnsAsStored)
{
    sql("UPDATE PRESET_DEFS SET Max = NULL, Min = 'abc', abs_min = 2.5 WHERE var_name = 'b'");
    auto db = engine.open(path);
    auto rs = db->openRecordset();
    EXPECT_EQ(rs->field("var_name"), Variant("a"));
    EXPECT_EQ(rs->field("MAX"), Variant(800.0)) << "column names are matched in any letter case";
    EXPECT_EQ(rs->field("Pass"), Variant(std::int32_t{0}));
    rs->moveNext();
    EXPECT_TRUE(rs->field("Max").isNull());
    EXPECT_EQ(rs->field("Min"), Variant("abc"));
    EXPECT_EQ(rs->field("abs_min"), Variant(2.5));
    rs->moveNext();
    EXPECT_EQ(rs->field("var_name"), Variant("c"));
    // The third move for three rows: a to b, b to c, c to the end. Past that point both moving and
    // reading throw.
    rs->moveNext();
    EXPECT_TRUE(rs->atEnd());
    EXPECT_THROW(rs->moveNext(), PlatformError);
    EXPECT_THROW(rs->field("var_name"), PlatformError);
    try {
        // Needs a recordset that stands on a row; on rs, already at the end, field throws whatever
        // the column is called.
        auto rs2 = db->openRecordset();
        rs2->field("no_such_column");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::ColumnMissing);
    }
}

TEST_F(EngineTest, BookmarkFindsTheSameRowAfterDeletesVacuumAndReopening)
{
    std::vector<std::pair<std::string, Bytes>> vorher;
    {
        auto db = engine.open(path);
        vorher = zeilen(*db);
    }
    ASSERT_EQ(vorher.size(), 3u);
    EXPECT_EQ(vorher[0].second.size(), 8u);
    // VACUUM rewrites the file, and SQLite may renumber the rows in doing so unless the table has
    // an integer primary key. The bookmark of b has to stay good through it.
    sql("DELETE FROM PRESET_DEFS WHERE var_name = 'a'; VACUUM;");
    // A new row never takes the number of a deleted one.
    sql("DELETE FROM PRESET_DEFS WHERE var_name = 'c'; INSERT INTO PRESET_DEFS (machine_type, var_name) "
        "VALUES ('M1', 'new')");

    auto db = engine.open(path);
    auto rs = db->openRecordset();
    rs->moveToBookmark(vorher[1].second);
    EXPECT_EQ(rs->field("var_name"), Variant("b"));
    // The places of a and c. For c the number matters: with rows 1, 2, 3, deleting 3 leaves 2 as
    // the highest, and SQLite's plain numbering would give the new row 3 again. The old bookmark
    // would then find 'new' instead of failing.
    for (int gone : {0, 2}) {
        try {
            rs->moveToBookmark(vorher[static_cast<std::size_t>(gone)].second);
            ADD_FAILURE() << vorher[static_cast<std::size_t>(gone)].first;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), presetError::NoRow);
        }
        EXPECT_TRUE(rs->atEnd()) << "no row stays current after a failed move";
        EXPECT_THROW(rs->edit(), PlatformError);
    }
    EXPECT_THROW(rs->moveToBookmark(Bytes{1, 2, 3}), PlatformError);
}

TEST_F(EngineTest, UpdateWritesOnlyTheLimitColumnsAndKeepsOthers)
{
    sql("ALTER TABLE PRESET_DEFS ADD COLUMN remark TEXT; UPDATE PRESET_DEFS SET remark = 'kept'");
    {
        auto db = engine.open(path);
        auto rs = db->openRecordset();
        rs->moveNext();
        const Bytes b = rs->bookmark();
        EXPECT_THROW(rs->setField("Max", 1.0), PlatformError) << "setField before edit";
        rs->edit();
        // machine_type, var_name and a column added by others are refused even inside an edit, and
        // the refusals leave the edit open for the two calls that follow.
        EXPECT_THROW(rs->setField("machine_type", "X"), PlatformError);
        EXPECT_THROW(rs->setField("var_name", "X"), PlatformError);
        EXPECT_THROW(rs->setField("remark", "X"), PlatformError);
        rs->setField("max", 999.5);
        rs->setField("Pass", std::int16_t{4});
        rs->update();
        EXPECT_EQ(rs->field("Max"), Variant(999.5));
        EXPECT_THROW(rs->update(), PlatformError) << "update without edit";
        rs->moveToBookmark(b);
        EXPECT_EQ(rs->field("Max"), Variant(999.5));
    }
    // Opened afresh, so these values come from the file. Max went from 300 to 999.5 and Pass from
    // 3 to 4; the rest stays.
    auto db = engine.open(path);
    auto rs = db->openRecordset();
    rs->moveNext();
    EXPECT_EQ(rs->field("Max"), Variant(999.5));
    EXPECT_EQ(rs->field("Pass"), Variant(std::int32_t{4}));
    EXPECT_EQ(rs->field("Min"), Variant(50.0));
    EXPECT_EQ(rs->field("machine_type"), Variant("M1"));
    EXPECT_EQ(rs->field("remark"), Variant("kept"));
}

TEST_F(EngineTest, UpdateOfARowDeletedMeanwhileFails)
{
    auto db = engine.open(path);
    auto rs = db->openRecordset();
    rs->edit();
    rs->setField("Max", 1.0);
    // Succeeds although rs stands in an edit on that very row: outside a transaction the recordset
    // keeps no lock that stops another writer.
    sql("DELETE FROM PRESET_DEFS WHERE var_name = 'a'");
    try {
        rs->update();
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::NoRow);
    }
}

// Another program drops a column while the panel has the file open: a
// recordset opened afterwards knows the table as it is now, and a row read by
// bookmark into a recordset of the old columns is refused, never read past
// its end.
TEST_F(EngineTest, AColumnDroppedByAnotherProgramIsNeverReadPast)
{
    auto db = engine.open(path);
    auto before = db->openRecordset();
    const Bytes first = before->bookmark();
    sql("ALTER TABLE PRESET_DEFS DROP COLUMN Pass");

    auto rs = db->openRecordset();
    EXPECT_EQ(rs->field("Max"), Variant(800.0));
    try {
        rs->field("Pass");
        ADD_FAILURE() << "a dropped column is read";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::ColumnMissing);
    }
    try {
        before->moveToBookmark(first);
        ADD_FAILURE() << "a row of other columns is taken";
    } catch (const PlatformError& e) {
        // The table still exists; its changed columns are reported under the same number as a
        // missing table.
        EXPECT_EQ(e.number(), presetError::TableMissing) << e.description();
    }
}

TEST_F(EngineTest, UncommittedTransactionIsRolledBackWhenClosed)
{
    {
        auto db = engine.open(path);
        db->beginTransaction();
        auto rs = db->openRecordset();
        rs->edit();
        rs->setField("Max", 1.0);
        rs->update();
        db->close();
        // The recordset outlives the close. Either of the two calls here may be the one that
        // throws.
        EXPECT_THROW(rs->moveToBookmark(rs->bookmark()), PlatformError) << "the file is closed";
    }
    auto db = engine.open(path);
    EXPECT_EQ(db->openRecordset()->field("Max"), Variant(800.0));
    db->beginTransaction();
    auto rs = db->openRecordset();
    rs->edit();
    rs->setField("Max", 2.0);
    rs->update();
    db->commitTransaction();
    db.reset();
    EXPECT_EQ(engine.open(path)->openRecordset()->field("Max"), Variant(2.0));
}

TEST_F(EngineTest, LockHeldByAnotherProgramFailsAfterTheWait)
{
    {
        sqlite::Connection andere(path, 0ms);
        andere.execute("BEGIN EXCLUSIVE");
        // Opening has to succeed despite the lock, as it stands outside the try; Locked comes up
        // when the rows are read.
        auto db = engine.open(path);
        try {
            db->openRecordset();
            ADD_FAILURE();
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), presetError::Locked);
            EXPECT_NE(e.description().find(path), std::string::npos);
            EXPECT_NE(e.description().find("locked"), std::string::npos);
        }
    }
    {
        // A reader lets us start the save but keeps it from landing: the
        // commit fails and none of the save stays.
        sqlite::Connection leser(path, 0ms);
        // BEGIN alone takes no lock; the SELECT takes a shared one, and the open transaction keeps
        // it until leser is gone.
        leser.execute("BEGIN; SELECT count(*) FROM PRESET_DEFS;");
        auto db = engine.open(path);
        db->beginTransaction();
        auto rs = db->openRecordset();
        rs->edit();
        rs->setField("Max", 1.0);
        rs->update();
        EXPECT_THROW(db->commitTransaction(), PlatformError);
    }
    EXPECT_EQ(engine.open(path)->openRecordset()->field("Max"), Variant(800.0));
}

struct KopfFall {
    const char* name;
    std::string bytes; // file content; "<none>" for no file, "<dir>" for a folder
    std::int32_t nummer;
    const char* text; // part of the description
};

// GoogleTest finds this overload by its name and prints the case with it; otherwise it would dump
// the object's raw bytes.
void PrintTo(const KopfFall& f, std::ostream* os)
{
    *os << f.name;
}

class FileCheckTest : public ::testing::TestWithParam<KopfFall> {};

TEST_P(FileCheckTest, FileThatIsNoPresetDatabaseIsRefusedAndLeftAlone)
{
    const KopfFall& f = GetParam();
    test::TempFolder dir;
    const auto path = dir.path() / "Dravon38.mdb";
    if (f.bytes == "<dir>")
        std::filesystem::create_directory(path);
    else if (f.bytes != "<none>")
        dir.write("Dravon38.mdb", f.bytes);
    SqlitePresetEngine engine{0ms};
    try {
        // A damaged file shows only when it is read.
        engine.open(path.string())->openRecordset();
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), f.nummer);
        EXPECT_NE(e.description().find(path.string()), std::string::npos) << e.description();
        EXPECT_NE(e.description().find(f.text), std::string::npos) << e.description();
    }
    // A refusal leaves no trace: no file where none was, the same bytes where there was one. A
    // folder has no bytes to compare.
    if (f.bytes == "<none>") {
        EXPECT_FALSE(std::filesystem::exists(path)) << "opening never creates a file";
    } else if (f.bytes != "<dir>") {
        EXPECT_EQ(inhalt(path), f.bytes);
    }
}

std::string jet(const char* kennung)
{
    std::string b(2048, '\0');
    // The length is given because the literal starts with a zero byte and would otherwise count as
    // empty.
    b.replace(0, 4, "\x00\x01\x00\x00", 4);
    // Both names passed in have 15 characters; with the closing zero they fill the 16 bytes
    // replaced, so b keeps its length of 2048.
    b.replace(4, 16, std::string(kennung) + '\0');
    return b;
}

// ShortHeader stops after 13 of the 16 bytes that open an SQLite file. DamagedBody has those 16
// right and then 4080 bytes of 0x7f, 4096 together, so a look at the header alone would pass it.
// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Header, FileCheckTest,
    ::testing::Values(
        KopfFall{"Missing", "<none>", presetError::FileMissing, "not found"},
        KopfFall{"Folder", "<dir>", presetError::FileMissing, "is not a file"},
        KopfFall{"EmptyFile", "", presetError::NotADatabase, "empty file"},
        KopfFall{"LegacyJet", jet("Standard Jet DB"), presetError::NotADatabase, "legacy Jet/Access"},
        KopfFall{"LegacyAce", jet("Standard ACE DB"), presetError::NotADatabase, "legacy Jet/Access"},
        KopfFall{"Text", "machine_type;var_name\nM1;x\n", presetError::NotADatabase, "not an SQLite database"},
        KopfFall{"ShortHeader", std::string("SQLite format", 13), presetError::NotADatabase, "not an SQLite database"},
        KopfFall{"DamagedBody", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f'),
                 presetError::NotADatabase, "SQLite"}),
    [](const auto& info) { return info.param.name; });

TEST(FileCheck, EmptyNameIsRefused)
{
    SqlitePresetEngine engine{0ms};
    try {
        engine.open("");
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), presetError::FileMissing);
    }
}

TEST(FileCheck, CreateRefusesToOverwrite)
{
    test::TempFolder dir;
    // A file already there keeps its content, and a parent folder that does not exist is an error
    // as well.
    const auto path = dir.write("x.mdb", "keep").string();
    EXPECT_THROW(sqlite::createPresetFile(path), PlatformError);
    EXPECT_EQ(inhalt(path), "keep");
    EXPECT_THROW(sqlite::createPresetFile((dir.path() / "no" / "x.mdb").string()), PlatformError);
}

// The number is stored low byte first: 258 is 1 * 256 + 2 and gives 2, 1 and six zeros. The round
// trip covers a small number, one that needs a second byte, a negative one and the largest.
TEST(Bookmark, HoldsTheRowidInEightBytes)
{
    for (std::int64_t id : {std::int64_t{1}, std::int64_t{256}, std::int64_t{-2}, INT64_MAX})
        EXPECT_EQ(sqlite::rowidOf(sqlite::bookmarkOf(id)), id);
    EXPECT_EQ(sqlite::bookmarkOf(258), (Bytes{2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_THROW(sqlite::rowidOf(Bytes{}), PlatformError);
}

} // namespace
