/*
 * Follows audit entries from a panel's own file to the PostgreSQL store. An AuditFile numbers and
 * hashes what is appended, an AuditForwarder copies it on in the background, and the audit tool
 * verifies or exports what the store holds. Forwarding runs at its own pace, so tests that use it
 * wait on forwarded() before they query the store. Without a PostgreSQL server the tests are
 * skipped.
 */
#include "StoreTestSupport.h"
#include "app/audit/AuditTool.h"
#include "platform/PlatformError.h"
#include "platform/audit/AuditFile.h"
#include "platform/store/AuditForwarder.h"
#include "platform/store/PgAuditStore.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

// Entries differ only in their values: entry(3) goes from 3 to 4. Time, user and panel A are
// fixed, so a test with another panel has to overwrite the panel field.
audit::AuditRecord entry(int i)
{
    AuditEntry e;
    e.action = AuditAction::SetpointWrite;
    e.outcome = AuditOutcome::Written;
    e.machineNr = 1;
    e.machine = "WR1";
    e.level = 5;
    e.field = 1;
    e.variable = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";
    e.oldValue = std::to_string(i);
    e.newValue = std::to_string(i + 1);
    e.operatorName = "a.weber";
    return audit::recordOf(e, "2027-01-03T12:00:00.000Z", "pc1", "A");
}

// A panel's own trail file, and the store its forwarder copies it to.
class TrailOnTheStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        // The store is named after the running test, so entries of one test do not count in
        // another. PostgreSQL folds unquoted names to lower case; a lowered name means the same
        // quoted or not.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(c));
        url = test::freshStore("t_" + name);
        db = url.substr(url.rfind('/') + 1);
        settings = test::settingsOf(url);
        settings.connect.connectTimeout = 500ms;
    }
    // Appends the whole batch in one call: write(f, 5, 5) adds entries 5 to 9.
    void write(audit::AuditFile& f, int from, int n)
    {
        std::vector<audit::AuditRecord> batch;
        for (int i = from; i < from + n; ++i)
            batch.push_back(entry(i));
        f.append(batch);
    }
    std::string server(const std::string& sql) { return test::sharedServer().psql(sql, db); }
    // Returns the tool's exit code, for verify 0 when the chains hold and 1 when one is broken.
    // out is overwritten, not extended, with normal and error output together.
    int audit(std::vector<std::string> args, std::string* out = nullptr)
    {
        std::ostringstream o, e;
        args.insert(args.begin(), {"--store", url});
        const int rc = audittool::run(args, o, e, FileBaseFolders::single(dir.path()));
        if (out)
            *out = o.str() + e.str();
        return rc;
    }

    test::TempFolder dir;
    std::string file = (dir.path() / "Audit.db").string();
    std::string url, db;
    store::StoreSettings settings;
};

TEST_F(TrailOnTheStore, EntriesReachTheStoreWithTheFilesHashesAndVerifyThere)
{
    audit::AuditFile f(file, audit::AuditFile::Mode::Append, 2s);
    write(f, 0, 25);
    {
        // Lives just for this block, so the forwarder is gone when the store is queried.
        store::AuditForwarder fw(settings, file, "A");
        ASSERT_TRUE(test::waitFor([&] { return fw.forwarded() == 25; }, 10s)) << fw.forwarded();
    }
    EXPECT_EQ(server("SELECT count(*), min(seq), max(seq) FROM audit_entries WHERE chain = 'A'"), "25|1|25");
    EXPECT_EQ(server("SELECT hash FROM audit_entries WHERE chain = 'A' AND seq = 25"), f.head().hash)
        << "the same hash for the same entry";
    std::string out;
    EXPECT_EQ(audit({"verify", "--panel", "A"}, &out), 0) << out;
    EXPECT_NE(out.find("The chain of panel 'A' holds: 25 entries"), std::string::npos) << out;
}

TEST_F(TrailOnTheStore, ForwardingAgainDoublesNothing)
{
    audit::AuditFile f(file, audit::AuditFile::Mode::Append, 2s);
    write(f, 0, 10);
    std::vector<audit::AuditRecord> all;
    f.forEach({}, [&](const audit::StoredRow& r) { all.push_back(r.record); });
    pg::Connection c(test::optionsOf(url));
    // storeEntries returns how many entries were new to the store: 10 the first time, 0 the
    // second.
    EXPECT_EQ(store::storeEntries(c, all), 10);
    EXPECT_EQ(store::storeEntries(c, all), 0);
    EXPECT_EQ(server("SELECT count(*) FROM audit_entries"), "10");
}

TEST_F(TrailOnTheStore, AChangedEntryOnTheStoreBreaksItsChainAlone)
{
    pg::Connection c(test::optionsOf(url));
    for (const char* panel : {"A", "B"}) {
        // A folder per panel, so both files number their entries from 1 and the store holds two
        // chains with the same numbers.
        test::TempFolder other;
        audit::AuditFile f((other.path() / "Audit.db").string(), audit::AuditFile::Mode::Append, 2s);
        std::vector<audit::AuditRecord> batch;
        for (int i = 0; i < 5; ++i) {
            batch.push_back(entry(i));
            batch.back().panel = panel;
        }
        f.append(batch);
        std::vector<audit::AuditRecord> all;
        f.forEach({}, [&](const audit::StoredRow& r) { all.push_back(r.record); });
        store::storeEntries(c, all);
    }
    server("UPDATE audit_entries SET new_value = '999' WHERE chain = 'B' AND seq = 3");
    std::string out;
    EXPECT_EQ(audit({"verify"}, &out), 1);
    EXPECT_NE(out.find("The chain of panel 'A' holds: 5 entries"), std::string::npos) << out;
    EXPECT_NE(out.find("panel 'B' on the store is broken at entry 3: its content does not match its hash"),
              std::string::npos)
        << out;
    EXPECT_EQ(audit({"verify", "--panel", "A"}, &out), 0) << "a panel's trail verifies alone";
    std::string csv;
    EXPECT_EQ(audit({"export", "--csv", "-"}, &csv), 0) << csv;
    // Two panels with five entries each and one header line make 11 line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11) << "a header and every entry of both panels";
}

TEST_F(TrailOnTheStore, AServerKilledDuringABurstLosesAndDoublesNothing)
{
    audit::AuditFile f(file, audit::AuditFile::Mode::Append, 2s);
    store::AuditForwarder fw(settings, file, "A");
    int written = 0;
    for (int round = 0; round < 40; ++round) {
        write(f, written, 5);
        written += 5;
        fw.wake();
        // Round 15 is the sixteenth, so 80 of the 200 entries are in the file when the server
        // goes.
        if (round == 15)
            test::sharedServer().kill(); // in the middle of the burst
        std::this_thread::sleep_for(5ms);
    }
    // The panel kept writing its own trail all along.
    EXPECT_EQ(f.head().seq, written);
    test::sharedServer().restart();
    ASSERT_TRUE(test::waitFor([&] { return fw.forwarded() == written; }, 20s)) << fw.forwarded();
    // Count and distinct count agree when none came twice; the highest number agrees with them
    // when none is absent, so the row reads 200|200|200.
    EXPECT_EQ(server("SELECT count(*), count(DISTINCT seq), max(seq) FROM audit_entries WHERE chain = 'A'"),
              std::to_string(written) + "|" + std::to_string(written) + "|" + std::to_string(written))
        << "every entry once";
    std::string out;
    EXPECT_EQ(audit({"verify"}, &out), 0) << out << " (the chain runs on across the outage)";
}

} // namespace
