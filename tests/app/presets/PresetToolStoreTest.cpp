#include "app/presets/PresetTool.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/audit/AuditFile.h"
#include "platform/store/StoreSchema.h"
#include "platform/store/StoreTestSupport.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dravon38;

namespace {

struct Result {
    int status;
    std::string out, err;
};

// The tool on a store of the test's own, made by its init.
class PresetToolOnAStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(c));
        db = "tool_" + name;
        if (db.size() > 50)
            db = db.substr(0, 50);
        test::sharedServer().psql("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)", "postgres");
        test::sharedServer().psql("CREATE DATABASE " + db, "postgres");
        url = test::sharedServer().url("postgres", db);
    }
    Result run(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        const int status = presets::run(args, out, err);
        return {status, out.str(), err.str()};
    }
    Result ok(std::vector<std::string> args)
    {
        Result r = run(std::move(args));
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    std::string server(const std::string& sql) { return test::sharedServer().psql(sql, db); }

    test::TempFolder dir;
    std::string db, url;
};

constexpr const char* Header = "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\n";

TEST_F(PresetToolOnAStore, InitMakesTheSchemaOnceAndSaysSoTheSecondTime)
{
    const Result first = ok({"--store", url, "init"});
    EXPECT_NE(first.out.find("created the tables"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Schema at version " + std::to_string(store::SchemaVersion) + "\n"), std::string::npos)
        << first.out;
    const Result second = ok({"--store", url, "init"});
    EXPECT_EQ(second.out.find("created the tables"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("(it was already)"), std::string::npos) << second.out;
    EXPECT_EQ(server("SELECT max(version) FROM dravon38_schema"), std::to_string(store::SchemaVersion));
}

TEST_F(PresetToolOnAStore, InitUpgradesAStoreOfTheFirstVersionAndKeepsItsRows)
{
    ok({"--store", url, "init"});
    // As a store made by the first version left it: no accounts yet.
    server("DROP TABLE accounts; DELETE FROM dravon38_schema WHERE version > 1;"
           "INSERT INTO preset_defs (machine_type, var_name) VALUES ('WR1', 'kept')");
    EXPECT_EQ(run({"--store", url, "list"}).status, 1) << "a panel of this version does not work on it";
    const Result up = ok({"--store", url, "init"});
    EXPECT_NE(up.out.find("created the table accounts"), std::string::npos) << up.out;
    EXPECT_EQ(up.out.find("created the tables preset_defs"), std::string::npos) << up.out;
    EXPECT_EQ(server("SELECT var_name FROM preset_defs"), "kept");
}

TEST_F(PresetToolOnAStore, InitRefusesAStoreOfANewerVersion)
{
    ok({"--store", url, "init"});
    server("INSERT INTO dravon38_schema (version) VALUES (99)");
    const Result r = run({"--store", url, "init"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("newer than this tool's"), std::string::npos) << r.err;
}

TEST_F(PresetToolOnAStore, ImportsAndExportsRowsOfAMachine)
{
    ok({"--store", url, "init"});
    const std::string csv = dir.write("p.csv", std::string(Header) + "WR1,a,0,0,1000,200,800,2\n"
                                                                     "WR1,b,0,0,500,10,400,5\n"
                                                                     "WR2,a,0,0,1000,100,900,1\n")
                                .string();
    EXPECT_EQ(ok({"--store", url, "import", csv}).out, "Imported 3 rows: 0 updated, 3 added\n");
    const std::string again = dir.write("q.csv", std::string(Header) + "WR1,a,0,0,1000,300,700,6\n").string();
    EXPECT_EQ(ok({"--store", url, "import", again}).out, "Imported 1 rows: 1 updated, 0 added\n");
    EXPECT_EQ(ok({"--store", url, "export", "--machine", "WR1"}).out,
              "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\r\n"
              "WR1,a,0,0,1000,300,700,6\r\nWR1,b,0,0,500,10,400,5\r\n");
    EXPECT_EQ(server("SELECT row_version, changed_by FROM preset_defs WHERE machine_type = 'WR1' AND var_name = 'a'"),
              "2|dravon38-presets");
}

TEST_F(PresetToolOnAStore, ABadImportChangesNothing)
{
    ok({"--store", url, "init"});
    const std::string csv =
        dir.write("p.csv", std::string(Header) + "WR1,a,0,0,1000,200,800,2\nWR1,b,0,0,1000,900,800,2\n").string();
    const Result r = run({"--store", url, "import", csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
    EXPECT_EQ(server("SELECT count(*) FROM preset_defs"), "0");
}

TEST_F(PresetToolOnAStore, ImportBaseMovesAFileBasesRowsOnce)
{
    ok({"--store", url, "init"});
    std::filesystem::create_directories(dir.path() / "Dravon38");
    const std::string file = (dir.path() / "Dravon38" / "Dravon38.mdb").string();
    ok({"create", file});
    ok({"seed", file, "--machine", "WR1"});
    {
        accounts::SqliteAccountStore users((dir.path() / "Dravon38" / "Users.db").string(),
                                           accounts::SqliteAccountStore::Mode::CreateOrOpen);
        users.add(accounts::Account{"a.weber", "Anna Weber", 5, "", true, false},
                  accounts::makeVerifier(accounts::SecretText("4711"), accounts::Argon2Parameters{1, 64, 1}));
        audit::AuditFile trail((dir.path() / "Dravon38" / "Audit.db").string(), audit::AuditFile::Mode::Append,
                               std::chrono::seconds(2));
        std::vector<audit::AuditRecord> entries(3);
        for (auto& e : entries) {
            e.panel = "A";
            e.action = "setpoint-write";
        }
        trail.append(entries);
    }
    const Result first = ok({"--store", url, "import-base", dir.path().string()});
    EXPECT_NE(first.out.find("Moved 20 preset rows"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Moved 1 accounts"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Moved 3 audit entries"), std::string::npos) << first.out;
    const Result second = ok({"--store", url, "import-base", dir.path().string()});
    EXPECT_NE(second.out.find("Moved 0 preset rows"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("20 were there already"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Moved 0 accounts into the store; 1 were there already"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("Moved 0 audit entries into the store; 3 were there already"), std::string::npos)
        << second.out;
    EXPECT_EQ(server("SELECT count(*), max(row_version) FROM preset_defs"), "20|1");
    EXPECT_EQ(server("SELECT count(*) FROM audit_entries WHERE chain = 'A'"), "3");
}

TEST_F(PresetToolOnAStore, RefusesAPasswordInTheUrlAndAStoreWithoutSchema)
{
    const Result pw = run({"--store", "postgresql://p:secret@127.0.0.1/x", "list"});
    EXPECT_EQ(pw.status, 2);
    EXPECT_NE(pw.err.find("carries no password"), std::string::npos) << pw.err;
    EXPECT_EQ(pw.err.find("secret"), std::string::npos);
    const Result none = run({"--store", url, "list"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("run dravon38-presets --store URL init"), std::string::npos) << none.err;
    const Result init = run({"init"});
    EXPECT_EQ(init.status, 2) << "init works on a store only";
}

} // namespace
