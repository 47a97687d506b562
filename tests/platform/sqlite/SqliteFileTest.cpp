/*
 * Opens small databases in a temporary folder through Connection and checks what each mode allows
 * and what is reported when something fails. makeDatabase prepares a file, options joins a mode
 * with an error style, and RecordingStyle keeps the last Failure it was given while turning it
 * into the PlatformError that is thrown. A test can so look at both sides of one failure: the
 * exception its caller catches and the details the wrapper passed to the style.
 */
#include "platform/sqlite/SqliteFile.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// The house's SQLite wrapper as the rooms besides the preset file use it: the
// open modes, and failures said in the words and numbers of the room that
// opened the file. The preset file's own words are pinned by its engine's tests.
namespace dravon38::sqlite {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// A room's style that keeps what the wrapper handed it and numbers every failure 77.
struct SeenFailure {
    Operation operation{};
    Cause cause{};
    std::string path;
    std::string action;
    std::int32_t number = 0;
};

struct RecordingStyle {
    // Shared with the function that style() returns, so the failure written by the connection's
    // copy of it is the one the test reads. Each new failure replaces the one before.
    std::shared_ptr<std::optional<SeenFailure>> seen = std::make_shared<std::optional<SeenFailure>>();
    ErrorStyle style()
    {
        return [seen = seen](const Failure& f) {
            *seen = SeenFailure{f.operation, f.cause, std::string(f.path), std::string(f.action), f.number};
            // A number given by the caller wins and 77 stands in only for 0: a call made with 4242
            // throws 4242, an open that fails without a number throws 77.
            return PlatformError(f.number != 0 ? f.number : 77, "room: " + std::string(f.sqliteText), "Room");
        };
    }
};

OpenOptions options(OpenMode mode, const ErrorStyle& style)
{
    OpenOptions o;
    o.mode = mode;
    o.errors = style;
    return o;
}

// A database with one row in table t, left in rollback-journal mode unless asked.
void makeDatabase(const std::filesystem::path& file, bool wal = false)
{
    // Closed again when the function returns. The last connection to a WAL file folds its log into
    // the database, so even with wal set no committed row is left waiting in a log. The WAL mode
    // itself is stored in the file and holds for later connections.
    Connection c(file.string(), options(OpenMode::CreateOrOpen, {}));
    if (wal)
        c.execute("PRAGMA journal_mode = WAL");
    c.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (7)");
}

std::int64_t rows(Connection& c)
{
    return c.queryInteger("SELECT count(*) FROM t");
}

// In the last state the second row was committed to the log while a connection stays open, so a
// reader that overlooked the log would count 1 instead of 2.
enum class Before { Missing, Database, DatabaseWithLogBeside };

struct OpenCase {
    const char* name;
    Before before;
    OpenMode mode;
    std::optional<Operation> fails; // the operation that fails; empty: it opens and reads one row
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenModes : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenModes, OpenAsTheModeSays)
{
    const OpenCase& c = GetParam();
    test::TempFolder dir;
    const auto file = dir.path() / "a.db";
    std::optional<Connection> writer; // keeps the log of a WAL file from being folded in at close
    if (c.before != Before::Missing)
        makeDatabase(file, c.before == Before::DatabaseWithLogBeside);
    if (c.before == Before::DatabaseWithLogBeside) {
        // Opened on the stack of the test, outside the try block, so it is still open while the
        // mode under test opens the same file.
        writer.emplace(file.string(), options(OpenMode::Existing, {}));
        writer->execute("INSERT INTO t VALUES (8)");
    }
    RecordingStyle room;
    try {
        Connection c2(file.string(), options(c.mode, room.style()));
        ASSERT_FALSE(c.fails) << "it opened";
        if (c.before != Before::Missing) {
            EXPECT_EQ(rows(c2), c.before == Before::DatabaseWithLogBeside ? 2 : 1) << "every committed row is read";
        }
    } catch (const PlatformError& e) {
        // A failure the case did not expect ends the test here with its description.
        ASSERT_TRUE(c.fails) << e.description();
        ASSERT_TRUE(room.seen->has_value()) << "the room's style said it";
        EXPECT_EQ((*room.seen)->operation, *c.fails);
        EXPECT_EQ((*room.seen)->path, file.string());
        EXPECT_EQ(e.number(), 77);
        EXPECT_EQ(e.source(), "Room");
    }
    // Checked after success and failure alike: an open that fails must not leave a new file
    // behind.
    if (c.before == Before::Missing) {
        EXPECT_EQ(std::filesystem::exists(file), c.mode == OpenMode::CreateOrOpen) << "only CreateOrOpen makes a file";
    }
}

// SQLite takes an immutable file as one that cannot change and does not look at its log, so
// committed rows in a log would be missed without a word. That is why this mode must refuse such a
// file with NotImmutable, while plain ReadOnly opens it and reads both rows.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenModes,
    ::testing::Values(OpenCase{"ExistingOpensAFile", Before::Database, OpenMode::Existing, {}},
                      OpenCase{"ExistingNeverMakesOne", Before::Missing, OpenMode::Existing, Operation::Open},
                      OpenCase{"CreateOrOpenMakesAMissingFile", Before::Missing, OpenMode::CreateOrOpen, {}},
                      OpenCase{"CreateOrOpenOpensAFile", Before::Database, OpenMode::CreateOrOpen, {}},
                      OpenCase{"ReadOnlyNeverMakesOne", Before::Missing, OpenMode::ReadOnly, Operation::Open},
                      OpenCase{
                          "ReadOnlyReadsTheLogBesideTheFile", Before::DatabaseWithLogBeside, OpenMode::ReadOnly, {}},
                      OpenCase{"ImmutableReadsAFileWithoutALog", Before::Database, OpenMode::ReadOnlyImmutable, {}},
                      OpenCase{"ImmutableNeverMakesOne", Before::Missing, OpenMode::ReadOnlyImmutable, Operation::Open},
                      OpenCase{"ImmutableRefusesAFileWithALogBeside", Before::DatabaseWithLogBeside,
                               OpenMode::ReadOnlyImmutable, Operation::NotImmutable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteFile, AFileOpenedReadOnlyIsNeverWritten)
{
    test::TempFolder dir;
    const auto file = dir.path() / "a.db";
    makeDatabase(file);
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadOnlyImmutable}) {
        // A fresh one for each mode, so a failure seen in the first round cannot pass for one of
        // the second.
        RecordingStyle room;
        Connection c(file.string(), options(mode, room.style()));
        EXPECT_TRUE(c.readOnly());
        EXPECT_THROW(c.execute("INSERT INTO t VALUES (9)"), PlatformError);
        ASSERT_TRUE(room.seen->has_value());
        // This failure comes from running the statement; the begin() below replaces it in the same
        // place.
        EXPECT_EQ((*room.seen)->cause, Cause::ReadOnly);
        EXPECT_THROW(c.begin(), PlatformError);
        EXPECT_EQ((*room.seen)->operation, Operation::ReadOnly) << "the wrapper refuses before SQLite is asked";
        EXPECT_EQ(rows(c), 1);
    }
}

TEST(SqliteFile, AnImmutableFileIsFoundWhateverItsNameHolds)
{
    // A URI reads '?', '#' and '%' as its own; the name is escaped so that they stay the file's.
    test::TempFolder dir;
    // Taken as a URI, %41 would turn into A, %20 into a space, and all after the first ? would be
    // a query, so another path would be looked for.
    const auto folder = dir.path() / "odd ?#%41 folder";
    std::filesystem::create_directories(folder);
    const auto file = folder / "a?b#c%20d.db";
    makeDatabase(file);
    Connection c(file.string(), options(OpenMode::ReadOnlyImmutable, {}));
    EXPECT_EQ(rows(c), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
}

TEST(SqliteFile, AFailureIsSaidWithTheCallersWordsAndNumber)
{
    test::TempFolder dir;
    const auto file = dir.path() / "a.db";
    makeDatabase(file);
    RecordingStyle room;
    Connection c(file.string(), options(OpenMode::Existing, room.style()));
    try {
        // The table does not exist. The words and the number given here have to reach the style
        // unchanged, and the number also the exception.
        c.execute("INSERT INTO nowhere VALUES (1)", "filling the table", 4242);
        ADD_FAILURE() << "no failure";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), 4242);
        EXPECT_THAT(e.description(), HasSubstr("no such table"));
    }
    ASSERT_TRUE(room.seen->has_value());
    EXPECT_EQ((*room.seen)->operation, Operation::Execute);
    EXPECT_EQ((*room.seen)->action, "filling the table");
    EXPECT_EQ((*room.seen)->cause, Cause::Other);

    // Without a number of the caller's the room chooses its own.
    EXPECT_THROW(Statement(c, "SELECT nothing FROM t"), PlatformError);
    // The statement fails while it is prepared, before any step, so the operation differs from the
    // Execute above.
    EXPECT_EQ((*room.seen)->operation, Operation::Prepare);
    // 0 tells the style that the caller gave no number.
    EXPECT_EQ((*room.seen)->number, 0);
}

TEST(SqliteFile, ColumnsReadByTheirType)
{
    test::TempFolder dir;
    const auto file = dir.path() / "a.db";
    makeDatabase(file);
    Connection c(file.string(), options(OpenMode::Existing, {}));
    // Columns count from 0 and parameters from 1, so ?1 is read back as column 5 and ?2 as column
    // 6.
    Statement s(c, "SELECT 1, 2.5, 'x\ny', x'00', NULL, ?1, ?2");
    // The length is given because the text holds a zero byte; as a plain C string it would end
    // after the a.
    s.bindText(1, std::string_view("a\0b", 3));
    s.bindNull(2);
    // There are no column values to read until step() has reached a row.
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnType(0), ColumnType::Integer);
    EXPECT_EQ(s.columnType(1), ColumnType::Float);
    EXPECT_EQ(s.columnType(2), ColumnType::Text);
    EXPECT_EQ(s.columnText(2), "x\ny");
    EXPECT_EQ(s.columnType(3), ColumnType::Blob);
    EXPECT_EQ(s.columnType(4), ColumnType::Null);
    // Read as text, NULL gives an empty string, so only columnType tells it from a text that is
    // empty.
    EXPECT_EQ(s.columnText(4), "");
    EXPECT_EQ(s.columnText(5), std::string("a\0b", 3)) << "texts keep every byte";
    EXPECT_EQ(s.columnType(6), ColumnType::Null);
}

} // namespace
} // namespace dravon38::sqlite
