/*
 * Runs the reader that a SqliteAuditTrail hands out against real SQLite files in a temporary
 * folder. Helpers build entries and records with fixed times, and a trail is set up either by
 * appending records straight through AuditFile or by recording through the store's own thread. The
 * tests then call recentChanges and compare the result newest first. They cover which entries
 * belong to a machine, when a read waits for a pending commit and when it must not, and how a
 * trail with nothing in it differs from one that cannot be read. Where a test prepares the file or
 * the settings by hand, it does so before the store is constructed.
 */
#include "platform/audit/SqliteAuditTrail.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

// The read side of the SQLite trail, as the view of the last changes uses it
// through the trail's contract.
namespace dravon38::audit {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

AuditEntry entry(const char* machine, AuditAction action, const char* newValue)
{
    AuditEntry e;
    e.action = action;
    // The number is the third character of the name, so "WR1" gives 1. A name needs at least three
    // characters with a digit in that place.
    e.machineNr = machine[2] - '0';
    e.machine = machine;
    e.level = 3;
    e.field = 1;
    e.newValue = newValue;
    return e;
}

AuditRecord stored(const AuditEntry& e, int second)
{
    // Pads the second to two digits: 7 becomes "2024-05-01T12:00:07.000Z". Pass 0 to 59, as
    // nothing carries over into the minutes.
    return recordOf(e, "2024-05-01T12:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ".000Z",
                    "panel-pc", "line3");
}

// The trail's entries are the trail's own, with no machine.
AuditRecord trailEntry(AuditAction action, int second)
{
    AuditEntry e;
    e.action = action;
    // Gap counts as lost and whatever else is passed as pruned, which suits the Checkpoint used
    // below.
    e.outcome = action == AuditAction::Gap ? AuditOutcome::Lost : AuditOutcome::Pruned;
    e.count = 4;
    return stored(e, second);
}

struct Trail {
    test::TempFolder base;
    // Initialised from base, so base has to stay declared above it. The folder Dravon38 is not
    // made here; a test that puts a file there by hand makes the folder first.
    std::filesystem::path file = base.path() / "Dravon38" / "Audit.db";
    AuditStoreSettings settings() const
    {
        AuditStoreSettings s;
        s.path = file.string();
        s.host = "panel-pc";
        s.retryFirst = 5ms;
        s.retryMax = 10ms;
        return s;
    }
};

std::vector<std::string> newValues(const std::vector<RecordedAuditEntry>& entries)
{
    std::vector<std::string> v;
    // An entry without a new value keeps the separating space, hence "checkpoint " and "gap " in
    // the expectations.
    for (const auto& e : entries)
        v.push_back(e.action + " " + e.newValue);
    return v;
}

TEST(SqliteAuditReader, ReadsTheNewestChangesOfTheMachineNewestFirstWithTheTrailsOwnEntries)
{
    Trail t;
    {
        // The block ends this handle's life before the store opens the same file.
        AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
        std::vector<AuditRecord> records{stored(entry("WR1", AuditAction::SetpointWrite, "a"), 1),
                                         stored(entry("WR2", AuditAction::SetpointWrite, "b"), 2),
                                         stored(entry("WR1", AuditAction::PresetsReload, "c"), 3),
                                         trailEntry(AuditAction::Gap, 4),
                                         stored(entry("WR1", AuditAction::SetpointDiscard, "d"), 5),
                                         trailEntry(AuditAction::Checkpoint, 6),
                                         stored(entry("WR1", AuditAction::LimitEdit, "e"), 7)};
        f.append(records);
    }
    SqliteAuditTrail trail(t.settings());

    // The limit counts the trail's own entries too: 3 gives numbers 7, 6 and 5, of which 6 is the
    // checkpoint.
    const auto newest = trail.reader()->recentChanges("WR1", 3);
    EXPECT_THAT(newValues(newest), ElementsAre("limit-edit e", "checkpoint ", "setpoint-discard d"));
    // The reloads of the parameter set change nothing and another machine's entries are its own.
    EXPECT_THAT(newValues(trail.reader()->recentChanges("WR1", 100)),
                ElementsAre("limit-edit e", "checkpoint ", "setpoint-discard d", "gap ", "setpoint-write a"));
    EXPECT_THAT(newValues(trail.reader()->recentChanges("WR2", 100)),
                ElementsAre("checkpoint ", "gap ", "setpoint-write b"));

    const RecordedAuditEntry& e = newest[0];
    EXPECT_EQ(e.seq, 7);
    EXPECT_EQ(e.time, "2024-05-01T12:00:07.000Z");
    EXPECT_EQ(e.host, "panel-pc");
    EXPECT_EQ(e.panel, "line3");
    EXPECT_EQ(e.machineNr, 1);
    EXPECT_EQ(e.machine, "WR1");
    EXPECT_EQ(e.level, 3);
    EXPECT_EQ(e.field, 1);
    EXPECT_EQ(e.outcome, "written");
    EXPECT_EQ(newest[1].count, 4);
    EXPECT_EQ(newest[1].outcome, "pruned");
}

TEST(SqliteAuditReader, WhatWasJustRecordedIsReadOnceItIsCommitted)
{
    Trail t;
    AuditStoreSettings settings = t.settings();
    // Both waits must be much longer than the 300 ms the lock is held below. Otherwise the commit
    // or the read could give up first and the test would prove nothing.
    settings.busyTimeout = 20s;
    settings.readWait = 20s;
    SqliteAuditTrail trail(settings);
    trail.record(entry("WR1", AuditAction::SetpointWrite, "first"));
    // Puts the first entry and the file itself in place before the second connection opens it.
    ASSERT_TRUE(trail.flush(5s));

    // Another program holds the file's write lock: the store's commit waits for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(t.file.string().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // It must come before the next record, or the store could commit that entry unhindered.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    trail.record(entry("WR1", AuditAction::SetpointWrite, "just now"));
    auto reader = trail.reader();
    // The launch policy matters: a deferred call would not start by itself, and wait_for would
    // report deferred instead of timeout.
    auto read = std::async(std::launch::async, [&] { return reader->recentChanges("WR1", 10); });
    // A reader that did not wait would be done at once, without the entry.
    EXPECT_EQ(read.wait_for(300ms), std::future_status::timeout) << "the read waits for the commit";
    // Nothing was written in this transaction; ending it just releases the lock, so the store's
    // commit and then the read can go on.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
    EXPECT_THAT(newValues(read.get()), ElementsAre("setpoint-write just now", "setpoint-write first"));
}

TEST(SqliteAuditReader, GivesWhoMadeEachChangeAlsoOnATrailOfBeforeThatTheStoreUpgraded)
{
    Trail t;
    std::filesystem::create_directories(t.file.parent_path());
    // The store writes into the file it opens, so it gets a copy and the fixture stays as it is
    // for the next run.
    std::filesystem::copy_file(std::filesystem::path(DRAVON38_FIXTURES) / "audit" / "version1-trail.db", t.file);
    SqliteAuditTrail trail(t.settings());
    AuditEntry signedEdit = entry("WR1", AuditAction::LimitEdit, "Min=1;Max=2;Pass=3");
    signedEdit.operatorName = "anna";
    signedEdit.operatorDisplay = "Anna Weber";
    signedEdit.signedBy = "anna";
    // Recorded first, so it gets number 5 and the signed edit 6. Newest first, the signed edit is
    // changes[0] and this one changes[1].
    trail.record(entry("WR1", AuditAction::SetpointWrite, "nobody named"));
    trail.record(signedEdit);
    ASSERT_TRUE(trail.flush(5s));

    const auto changes = trail.reader()->recentChanges("WR1", 10);
    // The limit of 10 leaves room for the four older entries, yet they are not among the changes
    // of WR1.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].operatorName, "anna");
    EXPECT_EQ(changes[0].operatorDisplay, "Anna Weber");
    EXPECT_EQ(changes[0].signedBy, "anna");
    EXPECT_EQ(changes[1].operatorName, "");
    EXPECT_EQ(changes[1].seq, 5) << "the chain runs on after the four entries of before";
    EXPECT_TRUE(AuditFile(t.file.string(), AuditFile::Mode::Read, 1s).verify().holds);
}

TEST(SqliteAuditReader, AStoreThatCannotWriteIsNotWaitedFor)
{
    Trail t;
    // Where the trail's folder should be lies a file: nothing can be written below it.
    std::filesystem::create_directories(t.base.path());
    t.base.write("Dravon38", "in the way");
    AuditStoreSettings settings = t.settings();
    // Far longer than the 20 s allowed below, so a read that sat out its wait would fail the test
    // instead of passing late.
    settings.readWait = 1h;
    SqliteAuditTrail trail(settings);
    trail.record(entry("WR1", AuditAction::SetpointWrite, "held"));

    auto reader = trail.reader();
    auto read = std::async(std::launch::async, [&] { return reader->recentChanges("WR1", 10); });
    ASSERT_EQ(read.wait_for(20s), std::future_status::ready) << "the read waited for a store that cannot write";
    EXPECT_THAT(read.get(), IsEmpty()) << "nothing was ever written";
}

TEST(SqliteAuditReader, TheReaderOutlivesTheStore)
{
    Trail t;
    // Declared outside the block so that it is still there when the trail is destroyed. There is
    // no flush: the entry has to be in the file by the time the trail's destructor has finished.
    std::unique_ptr<AuditReader> reader;
    {
        SqliteAuditTrail trail(t.settings());
        trail.record(entry("WR1", AuditAction::SetpointWrite, "kept"));
        reader = trail.reader();
    }
    EXPECT_THAT(newValues(reader->recentChanges("WR1", 10)), ElementsAre("setpoint-write kept"));
}

// ---- nothing yet, or unreadable ----------------------------------------------

struct ReadCase {
    // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
    // or underscores.
    const char* name;
    // Prepares the file, the settings or both, before the store exists.
    std::function<void(Trail&, AuditStoreSettings&)> arrange;
    std::int32_t thrown; // 0: nothing is thrown and nothing is read
    // A part of the error's description; not looked at when thrown is 0.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadingATrail : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingATrail, TellsNothingYetFromUnreadable)
{
    const ReadCase& c = GetParam();
    Trail t;
    AuditStoreSettings settings = t.settings();
    c.arrange(t, settings);
    SqliteAuditTrail trail(settings);
    const auto reader = trail.reader();
    if (c.thrown == 0) {
        EXPECT_THAT(reader->recentChanges("WR1", 100), IsEmpty());
        return;
    }
    // Caught by hand because both the number and the text are checked. The failure in the try
    // block is reached when the call returns normally.
    try {
        reader->recentChanges("WR1", 100);
        ADD_FAILURE() << "an unreadable trail read as empty";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), c.thrown) << e.description();
        EXPECT_THAT(e.description(), HasSubstr(c.says));
    }
}

// The last argument names the cases, as in
// Trails/ReadingATrail.TellsNothingYetFromUnreadable/NoFileYet.
INSTANTIATE_TEST_SUITE_P(
    Trails, ReadingATrail,
    ::testing::Values(ReadCase{"NoFileYet", [](Trail&, AuditStoreSettings&) {}, 0, ""},
                      ReadCase{"NoEntryOfTheMachineYet",
                               [](Trail& t, AuditStoreSettings&) {
                                   // A valid trail that holds an entry of WR2 alone, so the read
                                   // for WR1 has to come back empty without an error.
                                   AuditFile f(t.file.string(), AuditFile::Mode::Append, 1s);
                                   std::vector<AuditRecord> r{stored(entry("WR2", AuditAction::SetpointWrite, "x"), 1)};
                                   f.append(r);
                               },
                               0, ""},
                      ReadCase{
                          "NoSqliteFile",
                          [](Trail& t, AuditStoreSettings&) { t.base.write("Dravon38/Audit.db", "not a database"); },
                          auditError::NotAnAuditTrail, "Audit.db"},
                      ReadCase{"AnSqliteFileOfSomethingElse",
                               [](Trail& t, AuditStoreSettings&) {
                                   // SQLite creates a missing file but not a missing folder.
                                   std::filesystem::create_directories(t.file.parent_path());
                                   sqlite3* db = nullptr;
                                   sqlite3_open(t.file.string().c_str(), &db);
                                   // Opening alone leaves the file empty; creating a table writes
                                   // a real SQLite header and schema, so this is a sound database
                                   // that is no trail.
                                   sqlite3_exec(db, "CREATE TABLE PRESET_DEFS (id INTEGER)", nullptr, nullptr, nullptr);
                                   sqlite3_close(db);
                               },
                               auditError::NotAnAuditTrail, "something else"},
                      ReadCase{"ANameThePathServiceRefused",
                               [](Trail&, AuditStoreSettings& s) {
                                   // With no path left there is no file to try, and the text in
                                   // pathProblem has to come back in the error's description.
                                   s.path.clear();
                                   s.pathProblem = "Path '..\\Audit.db' refused: it leads out of the file base";
                               },
                               auditError::CannotOpen, "leads out of the file base"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::audit
