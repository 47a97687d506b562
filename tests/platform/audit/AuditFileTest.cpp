/*
 * Checks the audit trail, a chain of hashed entries in an SQLite file. recordOf turns an entry
 * into a record, append gives it its number and the hash of the record before it, and chainHash
 * hashes its canonical form. verify follows this chain and names the first entry that breaks it.
 * The tests write through AuditFile but tamper through raw SQL, past the class, and then ask a
 * fresh reader. Further tests cover trails of version 1, pruning, foreign files and folders that
 * cannot be written.
 */
#include "platform/audit/AuditFile.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"
#include "platform/audit/Sha256.h"
#include "support/ProcessRun.h"
#include "support/ReadOnlyFolder.h"
#include "support/SpecialFiles.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>

using namespace dravon38;
using namespace dravon38::audit;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// day(0) is midnight UTC, 19000 days after the clock's epoch, which is 2022-01-08. A fixed day
// keeps the times in the expected texts the same on every run.
std::chrono::system_clock::time_point day(int d)
{
    return std::chrono::system_clock::time_point{} + std::chrono::hours(24) * (19000 + d);
}

// i sets both the new value and the seconds after at: sample(1) has the new value 401 and the time
// 2022-01-08T00:00:01.000Z. The number and the hashes are not set here; append or the test fills
// them in.
AuditRecord sample(int i, std::chrono::system_clock::time_point at = day(0))
{
    AuditEntry e;
    e.machineNr = 1;
    e.machine = "WR1";
    e.level = 3;
    e.field = 1;
    e.caption = "@Dravon38.11";
    e.footerKey = 10;
    e.variable = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";
    e.oldValue = "100";
    e.newValue = std::to_string(400 + i);
    e.operatorName = "anna";
    e.operatorDisplay = "Anna Weber";
    return recordOf(e, utcText(at + std::chrono::seconds(i)), "panel-pc", "line3");
}

// Raw SQL on the file, as another program would do it.
void sql(const std::filesystem::path& file, const std::string& text)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
    // Taken over before the free below. sqlite3_free accepts null, so success needs no branch of
    // its own.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Each test gets a trail of its own in a temporary folder. file is built from folder and must stay
// declared after it.
struct TrailFile {
    test::TempFolder folder;
    std::filesystem::path file = folder.path() / "Dravon38" / "Audit.db";

    // n entries, seq 1 to n.
    void fill(int n, std::chrono::system_clock::time_point at = day(0))
    {
        // Opened anew on each call and closed at its end, so a second fill goes on with a trail
        // that exists already. The file counts seq on, while sample starts again at 1.
        AuditFile f(file.string(), AuditFile::Mode::Append, 1s);
        std::vector<AuditRecord> records;
        for (int i = 1; i <= n; ++i)
            records.push_back(sample(i, at));
        f.append(records);
    }
    // A new reader for each call, so it sees the file as raw SQL left it.
    Verification verify() const { return AuditFile(file.string(), AuditFile::Mode::Read, 1s).verify(); }
};

// The version-1 bytes: what every entry of the first panels was hashed from.
std::string versionOneBytes()
{
    // Each line is name=length:value. The length tells where a value ends, so a value may hold
    // line breaks, = or : and still not pass for another field: the reason below counts 4 + 1 + 5
    // + 2 = 12. An anchor_seq that is not set is written ~, unlike an empty text, which is 0: with
    // nothing after it.
    return "D38AUDIT1\n"
           "seq=1:7\n"
           "time=24:2022-01-08T00:00:01.000Z\n"
           "host=8:panel-pc\n"
           "panel=5:line3\n"
           "machine_nr=1:1\n"
           "machine=3:WR1\n"
           "level=1:3\n"
           "action=14:setpoint-write\n"
           "field=1:1\n"
           "caption=12:@Dravon38.11\n"
           "footer_key=2:10\n"
           "variable=42:Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>\n"
           "old_value=3:100\n"
           "new_value=3:401\n"
           "outcome=7:written\n"
           "reason=12:line\nbreak=:\n"
           "count=2:-2\n"
           "anchor_seq=~\n"
           "anchor_hash=0:\n"
           "prev_hash=64:" +
           std::string(GenesisHash) + "\n";
}

// The names are put into the record whatever the version is, so a version 1 case can show that
// they stay out of its bytes. expected is the whole text, not a part of it.
struct FormCase {
    const char* name;
    std::int64_t version;
    const char* operatorName;
    const char* operatorDisplay;
    const char* signedBy;
    std::string expected;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class CanonicalForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(CanonicalForm, IsExactlyAsDocumented)
{
    const FormCase& c = GetParam();
    // Supplies the fields not set below, among them the new value 401 and the time one second past
    // midnight.
    AuditRecord r = sample(1);
    r.seq = 7;
    r.reason = "line\nbreak=:";
    r.count = -2;
    r.prevHash = std::string(GenesisHash);
    r.formVersion = c.version;
    r.operatorName = c.operatorName;
    r.operatorDisplay = c.operatorDisplay;
    r.signedBy = c.signedBy;
    EXPECT_EQ(canonicalForm(r), c.expected);
    // The hash covers the canonical form and nothing else. A field that a version leaves out of
    // its form is therefore not protected by the hash.
    EXPECT_EQ(chainHash(r), sha256Hex(canonicalForm(r)));
}

// Version 2 adds three lines after the unchanged bytes of version 1. They are written even when
// nobody is named, with length 0. The display name with its line break counts 10 + 1 + 2 = 13.
INSTANTIATE_TEST_SUITE_P(
    Versions, CanonicalForm,
    ::testing::Values(
        // An entry of the first panels: an operator in the record changes nothing of its bytes.
        FormCase{"VersionOneWithoutTheOperator", 1, "anna", "Anna Weber", "anna", versionOneBytes()},
        FormCase{"VersionTwoWithTheOperator", 2, "anna", "Anna Weber\n=:", "a.weber",
                 versionOneBytes() + "operator_name=4:anna\noperator_display=13:Anna Weber\n=:\nsigned_by=7:a.weber\n"},
        FormCase{"VersionTwoNobodyNamed", 2, "", "", "",
                 versionOneBytes() + "operator_name=0:\noperator_display=0:\nsigned_by=0:\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AuditRecordForm, WhatTheComponentHandsOverIsKeptInVersionTwo)
{
    // The three names must survive both conversions: into the record that is stored and back into
    // the entry that is shown.
    AuditEntry e;
    e.operatorName = "anna";
    e.operatorDisplay = "Anna Weber";
    e.signedBy = "anna";
    const AuditRecord r = recordOf(e, "2024-05-01T00:00:00.000Z", "panel-pc", "line3");
    EXPECT_EQ(r.formVersion, FormWithOperator);
    EXPECT_EQ(r.operatorName, "anna");
    EXPECT_EQ(r.operatorDisplay, "Anna Weber");
    EXPECT_EQ(r.signedBy, "anna");
    const RecordedAuditEntry shown = recordedEntryOf(r);
    EXPECT_EQ(shown.operatorName, "anna");
    EXPECT_EQ(shown.operatorDisplay, "Anna Weber");
    EXPECT_EQ(shown.signedBy, "anna");
}

TEST(AuditFile, AppendedEntriesReadBackInOrderAndTheChainHolds)
{
    TrailFile t;
    // Two writers one after the other; the second must take up the chain at entry 3.
    t.fill(3);
    t.fill(2);

    AuditFile f(t.file.string(), AuditFile::Mode::Read, 1s);
    const auto rows = f.read({});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].record.seq, 1);
    // The first entry has none before it, so its link is this fixed value.
    EXPECT_EQ(rows[0].record.prevHash, GenesisHash);
    EXPECT_EQ(rows[3].record.seq, 4);
    EXPECT_EQ(rows[3].record.prevHash, rows[2].record.hash);
    // Entry 5 is the second of the second fill, hence 400 + 2.
    EXPECT_EQ(rows[4].record.newValue, "402");
    // The hash is worked out again from the fields as read back, so a field lost or altered by
    // storing it would show here.
    for (const auto& r : rows) {
        EXPECT_TRUE(r.problem.empty());
        EXPECT_EQ(r.record.hash, chainHash(r.record));
    }
    const Verification v = f.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    EXPECT_EQ(v.entries, 5);
    EXPECT_EQ(v.headSeq, 5);
    EXPECT_EQ(v.headHash, rows[4].record.hash);

    // Asking for the newest turns the order round: entry 5 comes first, where a plain reading
    // starts with entry 1.
    AuditQuery newest;
    newest.newest = 2;
    const auto last = f.read(newest);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].record.seq, 5);
}

TEST(AuditFile, ThePanelCannotChangeAnEntry)
{
    TrailFile t;
    t.fill(1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(t.file.string().c_str(), &db), SQLITE_OK);
    // Sent over a connection of its own, not through AuditFile, so the refusal must come from the
    // trigger in the file itself.
    const int rc = sqlite3_exec(db, "UPDATE audit_trail SET new_value = '1'", nullptr, nullptr, nullptr);
    EXPECT_NE(rc, SQLITE_OK);
    EXPECT_THAT(sqlite3_errmsg(db), HasSubstr("append-only"));
    sqlite3_close(db);
}

// ---- what verify finds ------------------------------------------------------

struct Tampering {
    const char* name;
    std::function<void(const TrailFile&)> apply;
    // The entry verify must name, or 0 when the end is missing and no entry still there is at
    // fault.
    std::int64_t brokenSeq;
    const char* says;
};

void PrintTo(const Tampering& c, std::ostream* os)
{
    *os << c.name;
}

class VerifyFinds : public ::testing::TestWithParam<Tampering> {};

TEST_P(VerifyFinds, TheFirstBrokenEntry)
{
    const Tampering& c = GetParam();
    TrailFile t;
    t.fill(5);
    // The trail must hold beforehand, or the failure below would not prove that the tampering
    // caused it.
    ASSERT_TRUE(t.verify().holds);

    c.apply(t);

    const Verification v = t.verify();
    EXPECT_FALSE(v.holds);
    EXPECT_EQ(v.brokenSeq, c.brokenSeq);
    EXPECT_THAT(v.problem, HasSubstr(c.says));
}

// The trigger bars UPDATE, so a case that changes a row drops it first. DELETE and INSERT run
// without that, since pruning and appending need them.
const char* DropTrigger = "DROP TRIGGER audit_trail_append_only;";

// Where a break shows, in a trail of entries 1 to 5: without 3 it shows at 4, whose predecessor is
// gone, and without 1 and 2 at 3, since no checkpoint accounts for them. Without 5, or without any
// entry, no link is broken, and only the count the file keeps tells that something is missing.
INSTANTIATE_TEST_SUITE_P(
    Tamperings, VerifyFinds,
    ::testing::Values(
        Tampering{"ChangedValue",
                  [](const TrailFile& t) {
                      // The stored hash stays as it was, so entry 3 no longer fits its own
                      // content.
                      sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET new_value = '999' WHERE seq = 3");
                  },
                  3, "does not match its hash"},
        Tampering{"ChangedValueWithItsHashMadeAnew",
                  [](const TrailFile& t) {
                      // Index 2 is entry 3. With its hash worked out anew the entry is sound in
                      // itself, but entry 4 still holds the old hash as its predecessor's, so the
                      // break shows one entry later.
                      AuditRecord r = AuditFile(t.file.string(), AuditFile::Mode::Read, 1s).read({})[2].record;
                      r.newValue = "999";
                      sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET new_value = '999', hash = '" +
                                      chainHash(r) + "' WHERE seq = 3");
                  },
                  4, "does not follow entry 3"},
        Tampering{"DeletedInTheMiddle",
                  [](const TrailFile& t) { sql(t.file, "DELETE FROM audit_trail WHERE seq = 3"); }, 4,
                  "entries 3 before it are missing"},
        Tampering{"DeletedFirstWithoutCheckpoint",
                  [](const TrailFile& t) { sql(t.file, "DELETE FROM audit_trail WHERE seq <= 2"); }, 3,
                  "no checkpoint records their removal"},
        // The entry named is one that exists: the last, after which the others are gone.
        Tampering{"DeletedLast", [](const TrailFile& t) { sql(t.file, "DELETE FROM audit_trail WHERE seq = 5"); }, 0,
                  "the end: after entry 4, the last, 1 entry is missing (the file counted up to 5)"},
        Tampering{"AllDeleted", [](const TrailFile& t) { sql(t.file, "DELETE FROM audit_trail"); }, 0,
                  "the end: no entry is left, 5 entries are missing"},
        Tampering{"TwoSwapped",
                  [](const TrailFile& t) {
                      // The number -2 is only a place to park entry 2, so that the two numbers
                      // never clash. seq is part of the hashed form, so content moved to another
                      // number fails its own hash.
                      sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET seq = -2 WHERE seq = 2;"
                                                             "UPDATE audit_trail SET seq = 2 WHERE seq = 3;"
                                                             "UPDATE audit_trail SET seq = 3 WHERE seq = -2;");
                  },
                  2, "does not match its hash"},
        Tampering{"InsertedBetween",
                  [](const TrailFile& t) {
                      // The copy brings along a hash made with seq 2. Under the number 1002 its
                      // canonical form gives another one.
                      sql(t.file, "INSERT INTO audit_trail SELECT seq + 1000, time, host, panel, machine_nr, machine,"
                                  " level, action, field, caption, footer_key, variable, old_value, new_value, outcome,"
                                  " reason, count, anchor_seq, anchor_hash, prev_hash, hash, operator_name,"
                                  " operator_display, signed_by, form_version FROM audit_trail WHERE seq = 2;");
                  },
                  1002, "does not match its hash"},
        Tampering{"ChangedOperator",
                  [](const TrailFile& t) {
                      // The form of version 2 holds the operator, so a changed name breaks the
                      // hash just as a changed value does.
                      sql(t.file,
                          std::string(DropTrigger) + "UPDATE audit_trail SET operator_name = 'bob' WHERE seq = 2");
                  },
                  2, "entry 2: its content does not match its hash"},
        Tampering{"SignatureAddedAfterwards",
                  [](const TrailFile& t) {
                      // sample sets no signer, and the hash was made that way, so a signature
                      // added later cannot fit it.
                      sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET signed_by = 'anna' WHERE seq = 4");
                  },
                  4, "entry 4: its content does not match its hash"},
        Tampering{"UnknownFormVersion",
                  [](const TrailFile& t) {
                      // There is no form 3 to hash, so verify names the unknown version and does
                      // not report a mismatch.
                      sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET form_version = 3 WHERE seq = 2");
                  },
                  2, "entry 2: its canonical form has the unknown version 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a trail of the first panels ---------------------------------------------

// The trail the panel's tools wrote before the trail named its operators.
struct VersionOneTrail : TrailFile {
    // Works on a copy, since some tests upgrade or alter the file and the fixture must stay as it
    // is for the next. copy_file makes no folders, so the parent is made first.
    VersionOneTrail()
    {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(std::filesystem::path(DRAVON38_FIXTURES) / "audit" / "version1-trail.db", file);
    }
    std::int64_t userVersion() const
    {
        sqlite3* db = nullptr;
        // Opened read-only, so asking for the version can neither change the file nor make one.
        sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
        // -1 stands for no answer. A failed prepare ends here too, as it leaves the statement null
        // and a step on null gives no row.
        const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        sqlite3_close(db);
        return v;
    }
};

// The hash of entry 4, the last of the fixture. It must change together with that file.
constexpr const char* VersionOneHead = "67ef4d9f19d12736f8c2c2e3693d655c55b81cb0db0c836b158eb45d456c7c1e";

TEST(AuditFile, ATrailOfTheFirstPanelsIsReadAsItIsWithoutBeingUpgraded)
{
    VersionOneTrail t;
    const AuditFile f(t.file.string(), AuditFile::Mode::Read, 1s);
    // The old entries have to be hashed in their own form; the three lines of version 2 would give
    // them other hashes.
    const Verification v = f.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    EXPECT_EQ(v.entries, 4);
    EXPECT_EQ(v.headHash, VersionOneHead);
    const auto rows = f.read({});
    ASSERT_EQ(rows.size(), 4u);
    for (const StoredRow& r : rows) {
        EXPECT_EQ(r.problem, "");
        EXPECT_EQ(r.record.formVersion, FormWithoutOperator);
        EXPECT_EQ(r.record.operatorName, "");
        EXPECT_EQ(r.record.signedBy, "");
    }
    EXPECT_EQ(rows[1].record.action, "account-add");
    AuditQuery byName;
    byName.operatorName = "anna";
    EXPECT_TRUE(f.read(byName).empty()) << "nobody is named in an entry of before";
    EXPECT_EQ(t.userVersion(), 1) << "a reading changes nothing of the file";
}

TEST(AuditFile, ATrailOfTheFirstPanelsIsUpgradedWhenOpenedToAppendAndItsChainRunsOn)
{
    VersionOneTrail t;
    {
        // Opening to append is what upgrades the file. The block closes it again before its
        // version is read.
        AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
        std::vector<AuditRecord> more{sample(1), sample(2)};
        more[1].signedBy = "anna";
        f.append(more);
        // append writes the link back into the caller's records, so it can be read here without
        // opening the file again.
        EXPECT_EQ(more[0].prevHash, VersionOneHead) << "the first new entry follows the last of before";
    }
    // The file's version rises to 2, while the four old entries keep form version 1. The two are
    // separate: the form goes with each entry, because changing it would change the hash.
    EXPECT_EQ(t.userVersion(), 2);
    const Verification v = t.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    EXPECT_EQ(v.entries, 6);

    const auto rows = AuditFile(t.file.string(), AuditFile::Mode::Read, 1s).read({});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].record.hash, VersionOneHead) << "an entry of before keeps its hash";
    EXPECT_EQ(rows[3].record.formVersion, FormWithoutOperator);
    EXPECT_EQ(rows[4].record.formVersion, FormWithOperator);
    EXPECT_EQ(rows[5].record.operatorName, "anna");
    EXPECT_EQ(rows[5].record.operatorDisplay, "Anna Weber");
    EXPECT_EQ(rows[5].record.signedBy, "anna");

    // Opened again: nothing more to upgrade, and the chain still holds.
    AuditFile(t.file.string(), AuditFile::Mode::Append, 1s);
    EXPECT_TRUE(t.verify().holds);
}

struct LaterName {
    const char* name;
    const char* set; // SQL: what is set on entry 2
    const char* says;
};

void PrintTo(const LaterName& c, std::ostream* os)
{
    *os << c.name;
}

class AnOperatorGivenToAnEntryOfBefore : public ::testing::TestWithParam<LaterName> {};

TEST_P(AnOperatorGivenToAnEntryOfBefore, IsFound)
{
    VersionOneTrail t;
    // Upgrades the file and closes it at once, so that the SQL below works on an old entry in an
    // upgraded trail.
    AuditFile(t.file.string(), AuditFile::Mode::Append, 1s);
    sql(t.file, std::string(DropTrigger) + "UPDATE audit_trail SET " + GetParam().set + " WHERE seq = 2");
    const Verification v = t.verify();
    EXPECT_FALSE(v.holds);
    EXPECT_EQ(v.brokenSeq, 2);
    EXPECT_THAT(v.problem, HasSubstr(GetParam().says));
}

INSTANTIATE_TEST_SUITE_P(Changes, AnOperatorGivenToAnEntryOfBefore,
                         ::testing::Values(
                             // Its form holds no operator, so its hash alone would not see the name.
                             LaterName{"Name", "operator_name = 'anna'",
                                       "entry 2: it names an operator, which an entry of canonical form version 1"},
                             LaterName{"Signer", "signed_by = 'anna'", "entry 2: it names an operator"},
                             // Relabelled version 2 to take the name in, it no longer matches its hash.
                             LaterName{"NameAndVersionTwo", "operator_name = 'anna', form_version = 2",
                                       "entry 2: its content does not match its hash"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- retention --------------------------------------------------------------

TEST(AuditFile, PruningByAgeLeavesACheckpointAndTheChainStillHolds)
{
    TrailFile t;
    // One entry a day, one second past midnight, so seq and day are the same number from 1 to 10.
    for (int d = 1; d <= 10; ++d)
        t.fill(1, day(d));
    AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);

    Retention keep5;
    keep5.days = 5;
    // Day 11 less 5 days is the start of day 6. Entries 1 to 5 are older and go; entry 6, one
    // second past that midnight, stays. The result counts the entries removed, not the checkpoint
    // added.
    EXPECT_EQ(f.prune(keep5, day(11), sample(0, day(11))), 5);
    Verification v = t.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    const auto rows = f.read({});
    // Entries 6 to 10 and the checkpoint after them.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front().record.seq, 6);
    const AuditRecord& checkpoint = rows.back().record;
    EXPECT_EQ(checkpoint.action, "checkpoint");
    EXPECT_EQ(checkpoint.outcome, "pruned");
    // The checkpoint uses the ordinary fields of an entry: count for how many went, anchorSeq for
    // the first that stays, and the old and new value for the times of the first and the last
    // removed.
    EXPECT_EQ(checkpoint.count, 5);
    EXPECT_EQ(checkpoint.anchorSeq, 6);
    EXPECT_EQ(checkpoint.oldValue, utcText(day(1) + 1s));
    EXPECT_EQ(checkpoint.newValue, utcText(day(5) + 1s));
    EXPECT_THAT(checkpoint.reason, HasSubstr("older than 5 days"));

    // Nothing more is due: no second checkpoint.
    EXPECT_EQ(f.prune(keep5, day(11), sample(0, day(11))), 0);
    // Later everything goes, earlier checkpoint included; the new one alone still verifies.
    EXPECT_EQ(f.prune(keep5, day(30), sample(0, day(30))), 6);
    // The 6 removed were entries 6 to 10 and the first checkpoint. The second one carries the time
    // of this pruning, so it was not due itself.
    v = t.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    EXPECT_EQ(v.entries, 1);
    // And the trail goes on after it.
    t.fill(2, day(30));
    v = t.verify();
    EXPECT_TRUE(v.holds) << v.problem;
    // The checkpoint and the two entries filled in after it.
    EXPECT_EQ(v.entries, 3);
}

TEST(AuditFile, PruningBySizeKeepsTheTrailBelowItsLimit)
{
    TrailFile t;
    {
        AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
        std::vector<AuditRecord> records;
        for (int i = 0; i < 400; ++i) {
            records.push_back(sample(i));
            // A long reason makes the entries nearly equal in size and large enough for the
            // pruning to show in the bytes in use.
            records.back().reason = std::string(500, 'x');
        }
        f.append(records);
    }
    AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
    const std::int64_t before = f.bytesInUse();
    Retention small;
    // Only the size is limited here; half of what is in use forces a large part of the entries
    // out.
    small.maxBytes = before / 2;
    const std::int64_t removed = f.prune(small, day(1), sample(0, day(1)));
    // Half the size is about 200 of 400 like entries. More must go, because the trail has to end
    // below the limit with the checkpoint included.
    EXPECT_GT(removed, 200);
    EXPECT_LT(f.bytesInUse(), small.maxBytes);
    const Verification v = t.verify();
    EXPECT_TRUE(v.holds) << v.problem;
}

// ---- files that are no audit trail -----------------------------------------

TEST(AuditFile, AFileOfSomethingElseIsLeftUntouched)
{
    test::TempFolder folder;
    // Two kinds of foreign file: a text that is no database at all, and a sound SQLite database
    // with another program's table.
    const auto text = folder.write("Dravon38/Audit.db", "not a database at all\n");
    sqlite3* db = nullptr;
    const auto other = folder.path() / "Dravon38" / "Other.db";
    ASSERT_EQ(sqlite3_open(other.string().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE PRESET_DEFS (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Taken before the trail is tried on it, for the comparison at the end. Comparing all bytes
    // also shows a change that keeps the size.
    const std::string otherBytes = test::contents(other);

    for (const auto& path : {text, other}) {
        for (auto mode : {AuditFile::Mode::Read, AuditFile::Mode::Append}) {
            try {
                AuditFile f(path.string(), mode, 1s);
                // Reached only when the constructor did not throw.
                ADD_FAILURE() << path << " was taken for an audit trail";
            } catch (const PlatformError& e) {
                EXPECT_EQ(e.number(), auditError::NotAnAuditTrail) << e.description();
                EXPECT_THAT(e.description(), HasSubstr(path.string()));
            }
        }
    }
    EXPECT_EQ(test::contents(text), "not a database at all\n");
    EXPECT_EQ(test::contents(other), otherBytes);
}

TEST(AuditFile, ATrailOnMediaNobodyWritesIsReadWithoutLocksUnlessALogLiesBesideIt)
{
    TrailFile t;
    t.fill(3);
    {
        // Immutable tells SQLite that nobody changes the file, so it takes no locks and looks at
        // no log. That is right here because the writer in fill has closed the trail.
        AuditFile f(t.file.string(), AuditFile::Mode::ReadImmutable, 1s);
        EXPECT_EQ(f.read({}).size(), 3u);
        EXPECT_TRUE(f.verify().holds);
    }
    // A writer's log holds entries an immutable reading would miss.
    AuditFile writer(t.file.string(), AuditFile::Mode::Append, 1s);
    std::vector<AuditRecord> one{sample(4)};
    // writer stays open to the end of the test. SQLite removes the log when the last connection
    // closes, and the refusal below needs it lying there.
    writer.append(one);
    try {
        AuditFile f(t.file.string(), AuditFile::Mode::ReadImmutable, 1s);
        ADD_FAILURE() << "read as immutable beside a log";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), auditError::CannotOpen);
        EXPECT_THAT(e.description(), HasSubstr("write-ahead log"));
    }
    // The ordinary mode reads the log as well: 3 entries from fill and the one just appended.
    EXPECT_EQ(AuditFile(t.file.string(), AuditFile::Mode::Read, 1s).read({}).size(), 4u);
}

TEST(AuditFile, ReadingNeverMakesAFile)
{
    test::TempFolder folder;
    const auto missing = folder.path() / "Dravon38" / "Audit.db";
    EXPECT_THROW(AuditFile(missing.string(), AuditFile::Mode::Read, 1s), PlatformError);
    // Looks at the folder and not just the file, since neither may be made by a reading.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// ---- a trail on a folder that cannot be written --------------------------

// Entries of the trail as a reader in a child sees them, or -1 when it cannot read it.
int entriesReadBy(const std::filesystem::path& file, std::string* note = nullptr)
{
    try {
        AuditFile f(file.string(), AuditFile::Mode::Read, 1s);
        // Asked before the entries are verified and read, so a caller gets the note even when the
        // chain does not hold.
        if (note)
            *note = f.note();
        // -2 keeps a trail that opens but does not hold apart from one that cannot be read at all.
        if (!f.verify().holds)
            return -2;
        return static_cast<int>(f.read({}).size());
    } catch (const PlatformError&) {
        return -1;
    }
}

TEST(AuditFile, OnAFolderThatCannotBeWrittenASoundTrailIsReadAndAnAppendSaysWhyItCannot)
{
    TrailFile t;
    t.fill(3);
    const auto folder = t.file.parent_path();
    // Closed: no log beside it; read as the immutable file it is.
    int status = test::inChildSeeingReadOnly(folder, [&] {
        // This runs in a child process, so the outcome comes back as a status, with one number for
        // each check: 1 for the reading, 2 for an append that was not refused, 3 for a refusal
        // with the wrong reason, and 0 when all is well.
        if (entriesReadBy(t.file) != 3)
            return 1;
        try {
            AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
            return 2;
        } catch (const PlatformError& e) {
            // The number alone would also fit other causes; the text must name the folder, so the
            // operator learns what to change.
            if (e.number() != auditError::CannotOpen ||
                e.description().find("its folder '" + folder.string() + "' is not writable") == std::string::npos)
                return 3;
        }
        return 0;
    });
    // Asked before the status is compared: where no read-only view can be made the test is
    // skipped, not failed.
    if (status == test::NoReadOnlyView)
        GTEST_SKIP() << "no read-only view of a folder can be made here (root without a mount namespace)";
    EXPECT_EQ(status, 0) << "the check that failed";

    // A writer still has entries in its log: read through the log's index.
    AuditFile writer(t.file.string(), AuditFile::Mode::Append, 1s);
    std::vector<AuditRecord> one{sample(4)};
    writer.append(one);
    // Makes sure that the log holds something. Otherwise the 4 entries below could come from the
    // file alone and prove nothing about the log.
    ASSERT_GT(std::filesystem::file_size(t.file.string() + "-wal"), 0u);
    // The writer is still open in the parent, so the log and its index both lie in the folder, and
    // the child must count 3 + 1 entries.
    status = test::inChildSeeingReadOnly(folder, [&] { return entriesReadBy(t.file) == 4 ? 0 : 1; });
    EXPECT_EQ(status, 0) << "the entry in the log was not read";

    // A copy of the file and its log without the index: the log cannot be
    // read there, and the reading says what it misses.
    test::TempFolder copy;
    // Only the file and the log are copied. The index is left out on purpose, as a reader cannot
    // make it in a folder it may not write to.
    std::filesystem::copy_file(t.file, copy.path() / "Audit.db");
    std::filesystem::copy_file(t.file.string() + "-wal", copy.path() / "Audit.db-wal");
    status = test::inChildSeeingReadOnly(copy.path(), [&] {
        std::string note;
        // At least the first 3 entries must be read. The one in the log may be missing, and then
        // the note has to say why.
        if (entriesReadBy(copy.path() / "Audit.db", &note) < 3)
            return 1;
        return note.find("is not writable: the trail is read without its write-ahead log") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

// SQLite opens the log and its index by name, following links.
class ACompanionThatIsNoFile : public ::testing::TestWithParam<std::tuple<const char*, test::Special>> {};

TEST_P(ACompanionThatIsNoFile, IsRefusedForReadingAndAppendingAndLeftAlone)
{
    const auto [suffix, special] = GetParam();
    TrailFile t;
    // fill closes the trail, and SQLite takes its own log and index away with it, so their names
    // are free for the special file.
    t.fill(2);
    // SQLite adds the suffix to the whole file name, giving Audit.db-wal or Audit.db-shm.
    const std::filesystem::path companion = t.file.string() + suffix;
    // makeSpecial returns an empty text when it worked, and otherwise the text shown by the failed
    // assertion.
    ASSERT_EQ(test::makeSpecial(special, companion), "");
    for (auto mode : {AuditFile::Mode::Read, AuditFile::Mode::Append}) {
        try {
            AuditFile f(t.file.string(), mode, 1s);
            ADD_FAILURE() << "opened beside " << companion;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), auditError::CannotOpen);
            // The message must name the role the companion would have had, so the expected words
            // depend on the suffix.
            EXPECT_THAT(e.description(), HasSubstr("as its " + std::string(std::string(suffix) == "-wal"
                                                                               ? "write-ahead log"
                                                                               : "shared-memory index of its log")));
            EXPECT_THAT(e.description(), HasSubstr("'" + companion.string() + "'"));
        }
    }
    // A refusal is not enough: the link or FIFO must still lie there and not have been removed or
    // replaced by a real log.
    EXPECT_TRUE(test::stillThere(special, companion));
    EXPECT_FALSE(std::filesystem::exists(companion.string() + ".nowhere")) << "the link's target was made";
}

// A test name may hold no dash, so + 1 skips the one at the start of the suffix, and the name
// begins with wal or shm.
INSTANTIATE_TEST_SUITE_P(
    Companions, ACompanionThatIsNoFile,
    ::testing::Values(std::tuple("-wal", test::Special::DanglingLink), std::tuple("-wal", test::Special::LinkToFile),
                      std::tuple("-wal", test::Special::Fifo), std::tuple("-shm", test::Special::DanglingLink)),
    [](const auto& info) { return std::string(std::get<0>(info.param) + 1) + test::nameOf(std::get<1>(info.param)); });

} // namespace
