/*
 * Runs the audit tool as a separate program on trails in temporary folders and checks its exit
 * status, standard output and standard error. Most tests build a trail of five known entries in
 * process, run the tool once or more and compare the texts; some first alter the database with the
 * sqlite3 program, or put logs, links or broken files beside it. Status 0 means the call
 * succeeded, 1 that the trail or a file failed, 2 that the call itself was wrong. The expected
 * line counts and entry numbers follow from the fixture's rows, so changing those rows changes the
 * expectations of many tests.
 */
#include "platform/audit/AuditAnchor.h"
#include "platform/audit/AuditFile.h"
#include "support/ProcessRun.h"
#include "support/ReadOnlyFolder.h"
#include "support/SpecialFiles.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace dravon38;
using namespace dravon38::audit;
using namespace dravon38::test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const std::string Tool = DRAVON38_AUDIT_TOOL;

ProcessRun audit(const std::vector<std::string>& args, const std::filesystem::path& work)
{
    return runProgram(Tool, args, work);
}

// Asks the shell whether sqlite3 is on the path, so that tests which alter a trail from outside
// skip on a machine without it instead of failing.
bool haveSqliteProgram()
{
    return std::system("command -v sqlite3 >/dev/null 2>&1") == 0;
}

// The sqlite3 program on the trail, as another user of the panel PC would run it.
void sqlite3Program(const std::filesystem::path& file, const std::string& sql)
{
    // The command goes through a shell, so path and SQL are both quoted: the SQL holds spaces,
    // semicolons and single quotes that the shell would otherwise interpret itself.
    const std::string command = "sqlite3 " + quoted(file.string()) + " " + quoted(sql) + " >/dev/null 2>&1";
    // A fatal assertion marks the test as failed but leaves only this helper, so the calling test
    // runs on after it. The SQL is printed because the program's own output is discarded.
    ASSERT_EQ(std::system(command.c_str()), 0) << sql;
}

// Builds a complete entry from the few values the tests select by; the rest is fixed. The machine
// name also goes into the variable twice, so "WR2" gives
// "Ch1.WR2_T_dravon38<.mWR2_bobine1_durchmax>".
AuditRecord record(std::int64_t machineNr, const std::string& machine, std::int64_t field, const std::string& time,
                   const std::string& reason = "")
{
    AuditRecord r;
    r.time = time;
    r.host = "panel-pc";
    r.panel = "line3";
    r.machineNr = machineNr;
    r.machine = machine;
    r.level = 3;
    r.action = "setpoint-write";
    r.field = field;
    r.caption = "@Dravon38.11";
    r.footerKey = 10;
    r.variable = "Ch1." + machine + "_T_dravon38<.m" + machine + "_bobine1_durchmax>";
    r.oldValue = "100";
    r.newValue = "450";
    // The outcome is derived once, from the reason passed in. Setting a reason on the finished
    // record later leaves the outcome at "written", as the fixture does for its fourth entry.
    r.outcome = reason.empty() ? "written" : "refused";
    r.reason = reason;
    return r;
}

// A file base with a trail of five entries: machines 1 and 2, two days.
struct TrailBase {
    // Must stay declared before the file path, which is initialised from it.
    TempFolder base;
    std::filesystem::path file = base.path() / "Dravon38" / "Audit.db";

    TrailBase()
    {
        // The position in this list fixes the entry number: index 0 becomes entry 1, index 4 entry
        // 5. Machine WR1 has entries 1, 3 and 4, machine WR2 has 2 and 5; entries 1 and 2 are of
        // the first day.
        std::vector<AuditRecord> r = {
            record(1, "WR1", 1, "2024-05-01T08:00:00.000Z"),
            record(2, "WR2", 21, "2024-05-01T09:00:00.000Z"),
            record(1, "WR1", 2, "2024-05-02T10:00:00.000Z", "=HYPERLINK(\"x\"), \"quoted\"\nsecond line"),
            record(1, "WR1", 1, "2024-05-02T11:00:00.000Z"),
            record(2, "WR2", 22, "2024-05-02T12:00:00.000Z"),
        };
        // Begins with a minus sign, which the export must not treat as the start of a formula.
        r[1].oldValue = "-3";
        // A text outside ASCII, to show that list and export pass UTF-8 through unchanged.
        r[3].reason = "Überlast";
        // Who made them: anna (once signing her own change), bob, and a level without a name.
        for (int i : {0, 2, 4}) {
            // Indices 0, 2 and 4 are entries 1, 3 and 5. Entry 4 gets no operator at all, which
            // the export test needs for its row of empty cells.
            r[static_cast<std::size_t>(i)].operatorName = "anna";
            r[static_cast<std::size_t>(i)].operatorDisplay = "Anna Weber";
        }
        r[2].signedBy = "anna";
        r[1].operatorName = "bob";
        r[1].operatorDisplay = "Bob Kaya";
        // The AuditFile is a temporary that ends with this statement, so the test holds no writer
        // of its own while the tool or sqlite3 works on the file.
        AuditFile(file.string(), AuditFile::Mode::Append, 1s).append(r);
    }
    // Takes the words by value because it puts the file base in front of them: {"verify"} becomes
    // --base, the folder, verify.
    std::vector<std::string> args(std::vector<std::string> a) const
    {
        a.insert(a.begin(), {"--base", base.path().string()});
        return a;
    }
};

TEST(AuditTool, VerifyHoldsOnAnUntouchedTrailAndNamesItsLastEntry)
{
    TrailBase t;
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("holds: 5 entries, the last is 5 with hash "));
    EXPECT_THAT(r.err, IsEmpty());
}

// The update changes new_value but not the stored hash, so the content of entry 3 no longer yields
// it. Entries 4 and 5 are untouched, and the message has to name the entry that was changed.
TEST(AuditTool, VerifyFailsAfterTheSqliteProgramChangedAnEntry)
{
    if (!haveSqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TrailBase t;
    // The trigger refuses the change until it is dropped, as a determined user would.
    sqlite3Program(t.file, "DROP TRIGGER audit_trail_append_only; UPDATE audit_trail SET new_value = '900' "
                           "WHERE seq = 3;");
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken at entry 3: its content does not match its hash"));
}

// Who made an entry is part of what its hash covers: each of the three.
class VerifyFindsAChangedOperator : public ::testing::TestWithParam<const char*> {};

// Runs once for each column name given below. Entry 3 is the one to change because it alone has
// all three columns filled, with "anna", "Anna Weber" and "anna", so writing 'bob' replaces a real
// value in each run.
TEST_P(VerifyFindsAChangedOperator, WithTheSqliteProgram)
{
    if (!haveSqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TrailBase t;
    sqlite3Program(t.file, std::string("DROP TRIGGER audit_trail_append_only; UPDATE audit_trail SET ") + GetParam() +
                               " = 'bob' WHERE seq = 3;");
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken at entry 3: its content does not match its hash"));
}

// The column name also serves as the test's name, which works because GoogleTest accepts letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Columns, VerifyFindsAChangedOperator,
                         ::testing::Values("operator_name", "operator_display", "signed_by"),
                         [](const auto& info) { return std::string(info.param); });

// Entry 2 is written with form version 2 and bob as its operator. Lowering the version and
// emptying the names must not make the entry pass under older rules with its old hash.
TEST(AuditTool, VerifyFailsAfterTheSqliteProgramRelabelledAnEntrysFormVersion)
{
    if (!haveSqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TrailBase t;
    // An entry passed off as one of the first panels, its operator taken away.
    sqlite3Program(t.file, "DROP TRIGGER audit_trail_append_only; UPDATE audit_trail SET form_version = 1,"
                           " operator_name = '', operator_display = '' WHERE seq = 2;");
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken at entry 2: its content does not match its hash"));
}

// A deleted entry has no row left to report, so the gap shows at its successor: with 2 gone,
// verify stops at entry 3 and names 2 as missing.
TEST(AuditTool, VerifyFailsAfterTheSqliteProgramDeletedAnEntry)
{
    if (!haveSqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TrailBase t;
    sqlite3Program(t.file, "DELETE FROM audit_trail WHERE seq = 2;");
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken at entry 3: entries 2 before it are missing"));
}

TEST(AuditTool, ListSelectsByMachineFieldAndTime)
{
    TrailBase t;
    // The machine filter takes a number here and a name further down; number 2 selects entries 2
    // and 5.
    ProcessRun r = audit(t.args({"list", "--machine", "2"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto l = lines(r.out);
    ASSERT_EQ(l.size(), 4u) << r.out; // header, two entries, the count
    EXPECT_THAT(l[1], HasSubstr("2024-05-01T09:00:00.000Z\tpanel-pc\tline3\t2 WR2\t3\tsetpoint-write\t21\t"));
    EXPECT_THAT(l[1], HasSubstr("\t-3\t450\twritten\t"));
    EXPECT_EQ(l[3], "2 entries");
    // The operator in columns of their own, after those of before.
    EXPECT_TRUE(l[0].ends_with("\toutcome\treason\tcount\toperator\tdisplay name\tsigned by")) << l[0];
    // The empty cells before "bob" are reason and count, and the closing tab stands before an
    // empty "signed by".
    EXPECT_TRUE(l[1].ends_with("\twritten\t\t\tbob\tBob Kaya\t")) << l[1];

    // The filters narrow each other: WR1 with field 1 matches entries 1 and 4, and the start date
    // drops entry 1. That leaves the header, entry 4 and the count, three lines.
    r = audit(t.args({"list", "--machine", "WR1", "--field", "1", "--since", "2024-05-02"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    l = lines(r.out);
    ASSERT_EQ(l.size(), 3u) << r.out;
    EXPECT_THAT(l[1], HasSubstr("2024-05-02T11:00:00.000Z"));
    EXPECT_THAT(l[1], HasSubstr("Überlast"));

    // An entry stays on one line whatever its texts hold.
    r = audit(t.args({"list", "--field", "2"}), t.base.path());
    // The line break in the reason is printed as a backslash and an n, hence the doubled backslash
    // in this literal.
    EXPECT_THAT(r.out, HasSubstr("\"quoted\"\\nsecond line"));
}

TEST(AuditTool, ListAndExportSelectByTheOperatorInAnyLetterCase)
{
    TrailBase t;
    ProcessRun r = audit(t.args({"list", "--operator", "ANNA"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto l = lines(r.out);
    ASSERT_EQ(l.size(), 5u) << r.out; // header, entries 1, 3 and 5, the count
    EXPECT_TRUE(l[1].starts_with("1\t")) << l[1];
    EXPECT_TRUE(l[1].ends_with("\tanna\tAnna Weber\t")) << l[1];
    EXPECT_TRUE(l[2].starts_with("3\t")) << l[2];
    // Entry 3 is the one anna signed herself, so her name also ends the line; entry 1 above ends
    // in an empty cell.
    EXPECT_TRUE(l[2].ends_with("\tanna\tAnna Weber\tanna")) << l[2];
    EXPECT_TRUE(l[3].starts_with("5\t")) << l[3];

    // With the other filters; nobody of that name selects nothing.
    r = audit(t.args({"list", "--operator", "anna", "--machine", "WR2"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Of anna's entries 1, 3 and 5 only 5 belongs to WR2. The count line uses the singular for
    // one.
    EXPECT_EQ(lines(r.out).back(), "1 entry");
    // The name has to match as a whole: "ann" is the beginning of "anna" and still selects
    // nothing.
    r = audit(t.args({"list", "--operator", "ann"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).back(), "0 entries");

    r = audit(t.args({"export", "--csv", "-", "--operator", "Bob"}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    l = lines(r.out);
    // The header and one row: unlike list, the export adds no count line to standard output.
    ASSERT_EQ(l.size(), 2u) << r.out;
    EXPECT_TRUE(l[1].starts_with("2,")) << l[1];
    // Rows end in CR LF; splitting at the line feed leaves the carriage return at the end of the
    // line.
    EXPECT_TRUE(l[1].ends_with(",bob,Bob Kaya,,2\r")) << l[1];
}

TEST(AuditTool, ExportWritesRfc4180WithAHeaderAndDisarmsFormulas)
{
    TrailBase t;
    const auto csv = t.base.path() / "out" / "trail.csv";
    // The file gets a folder of its own so that the check for leftovers further down can expect
    // exactly one item in it.
    std::filesystem::create_directories(csv.parent_path());
    const ProcessRun r = audit(t.args({"export", "--csv", csv.string()}), t.base.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Exported 5 entries"));

    const std::string text = contents(csv);
    EXPECT_TRUE(text.starts_with("seq,time,host,panel,machine_nr,machine,level,action,field,caption,footer_key,"
                                 "variable,old_value,new_value,outcome,reason,count,anchor_seq,anchor_hash,"
                                 "prev_hash,hash,operator_name,operator_display,signed_by,form_version\r\n"))
        << text.substr(0, 200);
    // Quotes doubled, the line break kept inside the quoted field, the formula disarmed.
    EXPECT_THAT(text, HasSubstr(",\"'=HYPERLINK(\"\"x\"\"), \"\"quoted\"\"\nsecond line\","));
    // A negative number stays a number; UTF-8 stays as it is.
    EXPECT_THAT(text, HasSubstr(",-3,450,written,"));
    EXPECT_THAT(text, HasSubstr(",Überlast,"));
    EXPECT_THAT(text, HasSubstr(",anna,Anna Weber,anna,2\r\n"));
    // Entry 4 has no operator. Four commas in a row enclose the three empty cells between the hash
    // and the form version.
    EXPECT_THAT(text, HasSubstr(",,,,2\r\n")) << "nobody named: three empty cells";
    // One header, five entries and one extra line, because the reason of entry 3 contains a line
    // feed: 1 + 5 + 1 = 7.
    EXPECT_EQ(lines(text).size(), 7u); // header, five entries, one of them over two lines
    // Written beside its name and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(csv.parent_path()), {}), 1);

    // "-" is standard output.
    const ProcessRun toOut = audit(t.args({"export", "--csv", "-"}), t.base.path());
    ASSERT_EQ(toOut.status, 0) << toOut.err;
    // Equality with the file's text also shows that the "Exported 5 entries" message stays out of
    // standard output here, where it would end up in the CSV.
    EXPECT_EQ(toOut.out, text);
}

// Run as root, an export onto a device would have made it a regular file.
class ExportRefuses : public ::testing::TestWithParam<Special> {};

TEST_P(ExportRefuses, AnythingButARegularFileAndLeavesItAsItWas)
{
    TrailBase t;
    const auto target = t.base.path() / "out" / "target";
    std::filesystem::create_directories(target.parent_path());
    // An empty answer means the special file was made; otherwise the text says why this machine
    // cannot make it, and the case is skipped.
    if (const std::string why = makeSpecial(GetParam(), target); !why.empty())
        GTEST_SKIP() << why;
    const ProcessRun r = audit(t.args({"export", "--csv", target.string()}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Cannot write '" + target.string() + "': "));
    EXPECT_THAT(r.err, HasSubstr("not a regular file"));
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(stillThere(GetParam(), target));
    if (GetParam() == Special::LinkToFile) {
        // For a link to a file, the link surviving is not enough: the file behind it must keep its
        // content too, so the export may not write through the link.
        EXPECT_EQ(contents(target.string() + ".target"), "the link's target\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportRefuses,
                         ::testing::Values(Special::Device, Special::Fifo, Special::Folder, Special::LinkToFile,
                                           Special::DanglingLink),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// ---- wrong calls and broken file bases --------------------------------------

struct WrongCall {
    // Becomes the last part of the test's name, so it has to be unique and free of spaces.
    const char* name;
    std::vector<std::string> args;
    // The part of the message that tells this mistake from the others; the usage text follows in
    // all cases and would prove nothing alone.
    const char* says;
};

// GoogleTest finds this by argument type and prints the case's name in its reports; without it the
// struct would appear as raw bytes.
void PrintTo(const WrongCall& c, std::ostream* os)
{
    *os << c.name;
}

class WrongCalls : public ::testing::TestWithParam<WrongCall> {};

TEST_P(WrongCalls, ExitWithTwoAndTheUsage)
{
    TrailBase t;
    const ProcessRun r = audit(t.args(GetParam().args), t.base.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(GetParam().says));
    EXPECT_THAT(r.err, HasSubstr("usage: dravon38-audit"));
}

// Times are refused in two ways: "yesterday" has the wrong form, while 9999-99-99T99, 2024-02-30
// and 10:60 have the right form but name no real moment. Even in the leap year 2024 February ends
// on the 29th. The case without arguments still gets --base from the fixture, so only the command
// is missing.
INSTANTIATE_TEST_SUITE_P(
    Calls, WrongCalls,
    ::testing::Values(WrongCall{"NoCommand", {}, "no command given"},
                      WrongCall{"UnknownCommand", {"show"}, "unknown command 'show'"},
                      WrongCall{"ExportWithoutFile", {"export"}, "export needs --csv FILE"},
                      WrongCall{"MalformedTime", {"list", "--since", "yesterday"}, "--since needs a UTC time"},
                      WrongCall{"MonthAndHourNinetyNine", {"list", "--since", "9999-99-99T99"}, "is no time"},
                      WrongCall{"ThirtiethOfFebruary", {"list", "--since", "2024-02-30"}, "is no time"},
                      WrongCall{"MinuteSixty", {"export", "--csv", "-", "--since", "2024-05-01T10:60"}, "is no time"},
                      WrongCall{"VerifyWithAFilter", {"verify", "--machine", "1"}, "takes no filter"},
                      WrongCall{"UnknownOption", {"list", "--all"}, "unknown option '--all'"},
                      WrongCall{"OcxThatClimbsOut", {"--ocx", "../x", "verify"}, "plain file name"},
                      WrongCall{"FieldWithoutNumber", {"list", "--field", "x"}, "--field needs a field index"},
                      WrongCall{"OperatorWithoutName", {"list", "--operator", ""}, "--operator needs"},
                      WrongCall{"VerifyForAnOperator", {"verify", "--operator", "anna"}, "takes no filter"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AuditTool, BrokenFileBasesFailCleanlyAndStayAsTheyAre)
{
    TempFolder missing;
    ProcessRun r = audit({"--base", missing.path().string(), "verify"}, missing.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("not found"));
    // Checking a base without a trail must not create the folder for one.
    EXPECT_FALSE(std::filesystem::exists(missing.path() / "Dravon38"));

    TempFolder garbage;
    garbage.write("Dravon38/Audit.db", "garbage, not a database");
    for (const char* command : {"verify", "list"}) {
        r = audit({"--base", garbage.path().string(), command}, garbage.path());
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_THAT(r.err, HasSubstr("is not an SQLite file of an audit trail")) << command;
    }
    // Neither command may repair, replace or initialise a file it cannot read as a trail.
    EXPECT_EQ(contents(garbage.path() / "Dravon38" / "Audit.db"), "garbage, not a database");

    r = audit({"--base", (garbage.path() / "Dravon38" / "Audit.db").string(), "list"}, garbage.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is not a folder"));

    // The tool finds the trail as the panel does: a link out of the file base is refused.
    TrailBase elsewhere;
    TempFolder linked;
    // The trail behind the link is sound, so the refusal can only come from where the link leads.
    std::filesystem::create_directory_symlink(elsewhere.base.path() / "Dravon38", linked.path() / "Dravon38");
    r = audit({"--base", linked.path().string(), "verify"}, linked.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("leads out of the file base"));
}

// A read-only copy or a backup on a mounted medium is no broken trail.
TEST(AuditTool, VerifyHoldsOnATrailWhoseFolderCannotBeWrittenAndRefusesALinkAsItsLog)
{
    TrailBase t;
    const ProcessRun r = runSeeingReadOnly(t.file.parent_path(), Tool, t.args({"verify"}), t.base.path());
    // This status comes from the helper, not from the tool: no read-only view could be made, so
    // nothing was tested.
    if (r.status == NoReadOnlyView)
        GTEST_SKIP() << "no read-only view of a folder can be made here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("holds: 5 entries"));
    EXPECT_THAT(r.err, IsEmpty());

    // SQLite looks for its write-ahead log under the database's name plus "-wal". The link's
    // target does not exist, so opening the log through it could create a file elsewhere; the last
    // check shows that none appeared.
    std::filesystem::create_symlink(t.base.path() / "nowhere", t.file.string() + "-wal");
    const ProcessRun linked = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(linked.status, 1);
    EXPECT_THAT(linked.err, HasSubstr("has a symbolic link as its write-ahead log"));
    EXPECT_THAT(linked.err, Not(HasSubstr("not an SQLite file")));
    EXPECT_FALSE(std::filesystem::exists(t.base.path() / "nowhere"));
}

TEST(AuditTool, ATrailOfBeforeIsListedAndVerifiedAsItIsReadOnlyOrNot)
{
    TempFolder base;
    const auto file = base.path() / "Dravon38" / "Audit.db";
    std::filesystem::create_directories(file.parent_path());
    // Works on a copy so that the stored fixture cannot be changed by the run, and the copy can be
    // compared byte for byte afterwards.
    std::filesystem::copy_file(std::filesystem::path(DRAVON38_FIXTURES) / "audit" / "version1-trail.db", file);
    const std::string before = contents(file);
    const std::vector<std::string> args{"--base", base.path().string(), "verify"};

    const ProcessRun readOnly = runSeeingReadOnly(file.parent_path(), Tool, args, base.path());
    // Without a read-only view only this part is left out; the checks on the writable folder below
    // still run.
    if (readOnly.status != NoReadOnlyView) {
        EXPECT_EQ(readOnly.status, 0) << readOnly.err;
        EXPECT_THAT(readOnly.out, HasSubstr("holds: 4 entries, the last is 4 with hash 67ef4d9f"));
    }
    const ProcessRun verified = audit(args, base.path());
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_THAT(verified.out, HasSubstr("holds: 4 entries, the last is 4 with hash 67ef4d9f"));
    const ProcessRun listed = audit({"--base", base.path().string(), "list"}, base.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto l = lines(listed.out);
    // The header, four entries and the count line.
    ASSERT_EQ(l.size(), 6u) << listed.out;
    EXPECT_TRUE(l[1].ends_with("\tstored\t\t\t\t\t")) << "nobody named: " << l[1];
    EXPECT_EQ(contents(file), before) << "the tool never upgrades a trail";
}

// ---- the anchor outside the file ------------------------------------------

// An anchor line as the panel writes it into its log.
std::string anchorLine(const std::string& time, std::int64_t seq, const std::string& hash)
{
    // The anchor's text comes from the platform's own anchorText, so the test follows its format;
    // only the tab-separated log fields around it are spelled out here.
    return time + "\tAuditAnchor\t3105\t" + anchorText("Dravon38\\Audit.db", {seq, hash}) + "\tAuditTrail\tFalse\n";
}

std::string hashOf(const std::filesystem::path& file, std::int64_t seq)
{
    for (const auto& r : AuditFile(file.string(), AuditFile::Mode::Read, 1s).read({}))
        if (r.record.seq == seq)
            return r.record.hash;
    // An unknown entry number gives an empty hash rather than a failure.
    return {};
}

TEST(AuditTool, VerifyHoldsTheTrailAgainstTheNewestAnchorInTheLog)
{
    TrailBase t;
    // Read before the trail is altered, because entry 5 is deleted later in this test.
    const std::string h5 = hashOf(t.file, 5);
    // An older anchor in the log, a report and the newest anchor in the rotated log before it.
    t.base.write("Dravon38.log.2",
                 anchorLine("2024-05-01T07:00:00.000Z", 0, "") + anchorLine("2024-05-02T13:00:00.000Z", 5, h5));
    // The current log holds no anchor, so the search has to go on into the rotated log, and there
    // pick the later of the two lines.
    t.base.write("Dravon38.log", "2024-05-03T08:00:00.000Z\tOpenIni\t53\tFile not found\tDravon38\tTrue\n");
    ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("holds: 5 entries, the last is 5 with hash " + h5 +
                                 "; it reaches the log's anchor of 2024-05-02T13:00:00.000Z in '"));
    EXPECT_THAT(r.out, HasSubstr("Dravon38.log.2' (entry 5)"));

    // The trail cut at its tail, its counter set back, as someone covering their
    // tracks would: the chain alone holds, the anchor does not.
    if (!haveSqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    // SQLite keeps the highest number handed out in sqlite_sequence. Set back to 3, it agrees with
    // the shortened table, so only the anchor still knows of entry 5.
    sqlite3Program(t.file, "DELETE FROM audit_trail WHERE seq > 3; UPDATE sqlite_sequence SET seq = 3;");
    r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is broken at the end: the trail ends at entry 3, but the log's anchor of "
                                 "2024-05-02T13:00:00.000Z"));
    EXPECT_THAT(r.err, HasSubstr("names entry 5: the entries after it are missing"));
    // With the log goes the only anchor, and the same shortened trail is accepted again.
    std::filesystem::remove(t.base.path() / "Dravon38.log.2");
    r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 0) << "without an anchor the chain alone cannot tell";
    EXPECT_THAT(r.out, HasSubstr("; no anchor in '"));
}

TEST(AuditTool, VerifyFindsATrailRewrittenBeforeItsAnchor)
{
    TrailBase t;
    // The anchor names entry 4 with a hash the trail does not have there.
    t.base.write("Dravon38.log", anchorLine("2024-05-02T13:00:00.000Z", 4, std::string(64, 'a')));
    // The trail is long enough, since entry 5 follows the anchored one, and its own chain is
    // intact; the differing hash alone has to break it.
    const ProcessRun r = audit(t.args({"verify"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("broken at entry 4: its hash is not the one the log's anchor of"));
}

TEST(AuditTool, VerifyExpectsAtLeastTheEntryTheAuditorKept)
{
    TrailBase t;
    ProcessRun r = audit(t.args({"verify", "--expect-at-least", "5"}), t.base.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("it reaches --expect-at-least (entry 5)"));
    // The bound is inclusive: 5 is met by a trail ending at 5, 6 is not. A trail too short is a
    // failed check with status 1, while a value that is no number, or the option given to list, is
    // a wrong call with status 2.
    r = audit(t.args({"verify", "--expect-at-least", "6"}), t.base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("the trail ends at entry 5, but --expect-at-least names entry 6"));
    r = audit(t.args({"verify", "--expect-at-least", "x"}), t.base.path());
    EXPECT_EQ(r.status, 2);
    r = audit(t.args({"list", "--expect-at-least", "2"}), t.base.path());
    EXPECT_EQ(r.status, 2);
}

// A file cut 2 KB short: verify says so and names no entry beyond the last.
TEST(AuditTool, VerifySaysAFileCutShortIsCut)
{
    TempFolder base;
    const auto file = base.path() / "Dravon38" / "Audit.db";
    {
        // The block ends the writer before the file is measured and cut.
        AuditFile f(file.string(), AuditFile::Mode::Append, 1s);
        std::vector<AuditRecord> records;
        // Many entries make the file far larger than the 2048 bytes removed, so its beginning
        // stays readable as a database.
        for (int i = 0; i < 300; ++i)
            records.push_back(record(1, "WR1", 1, "2024-05-01T08:00:00.000Z"));
        f.append(records);
    }
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 2048);
    const ProcessRun r = audit({"--base", base.path().string(), "verify"}, base.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is broken at the end of the file: "));
    EXPECT_THAT(r.err, HasSubstr("was cut short: the file has "));
    EXPECT_THAT(r.err, Not(HasSubstr("entry 301")));
}

TEST(AuditTool, SaysItsVersion)
{
    TempFolder work;
    const ProcessRun r = audit({"--version"}, work.path());
    EXPECT_EQ(r.status, 0);
    // Only the program name is compared, so a new version number does not break the test.
    EXPECT_THAT(r.out, HasSubstr("dravon38-audit "));
}

} // namespace
