/*
 * Lets two panels share one PostgreSQL store of presets and checks that no save silently
 * overwrites a change the saving panel has not seen. If a row has changed since the panel last
 * read or saved it, update throws PresetChanged and the whole transaction is lost. Rows walked
 * inside a save's transaction do not count as read, so a panel must read outside one to catch up.
 * Other tests take the server away by a dead port, a stall or a kill, and look at waiting times
 * and at what has landed.
 */
#include "platform/store/PgPresetEngine.h"
#include "StoreTestSupport.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace dravon38;
using namespace std::chrono_literals;

namespace {

// Two panels' engines on one store with three rows of machine M1.
class TwoPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        std::string db = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : db)
            c = static_cast<char>(std::tolower(c));
        url = test::freshStore("e_" + db);
        pg::Connection c(test::optionsOf(url));
        c.execute("INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min, max, pass)"
                  " VALUES ('M1', 'a', 0, 0, 1000, 200, 800, 0), ('M1', 'b', 0, 0, 1000, 50, 300, 3),"
                  " ('M1', 'c', 0, 0, 2000, 100, 1500, 5)");
        a = std::make_unique<store::PgPresetEngine>(test::settingsOf(url), "A", [] { return std::string("anna"); });
        b = std::make_unique<store::PgPresetEngine>(test::settingsOf(url), "B", [] { return std::string("bert"); });
    }
    // Reads every row, as a panel's show does.
    static void read(PresetEngine& e)
    {
        auto db = e.open("x");
        for (auto rs = db->openRecordset(); !rs->atEnd(); rs->moveNext()) {
        }
    }
    // Saves Max of row 'a' as a write-back does: in one transaction, the rows walked first.
    static void saveMax(PresetEngine& e, double max)
    {
        auto db = e.open("x");
        db->beginTransaction();
        auto rs = db->openRecordset();
        // Taken on row a, the first delivered, before the walk runs to the end; it leads back
        // there.
        const Bytes first = rs->bookmark();
        for (; !rs->atEnd(); rs->moveNext()) {
        }
        rs->moveToBookmark(first);
        rs->edit();
        rs->setField("Max", max);
        rs->update();
        db->commitTransaction();
    }
    std::string server(const std::string& sql)
    {
        return test::sharedServer().psql(sql, url.substr(url.rfind('/') + 1));
    }
    std::string url;
    std::unique_ptr<store::PgPresetEngine> a, b;
};

TEST_F(TwoPanels, TheSecondSaveOfARowReadBeforeTheFirstStoresNothingAndSaysWhoChangedIt)
{
    read(*a);
    read(*b);
    saveMax(*a, 700);
    try {
        // b walks the rows again inside this save, yet is still held to what it read before a's
        // 700.
        saveMax(*b, 600);
        ADD_FAILURE() << "the second save must be refused";
    } catch (const PresetChanged& e) {
        EXPECT_EQ(e.panel(), "A");
        EXPECT_EQ(e.by(), "anna");
        EXPECT_EQ(e.time().size(), 5u) << e.time();
        EXPECT_NE(e.description().find("changed on panel A"), std::string::npos) << e.description();
    }
    // The row starts at version 1 and a's save makes it 2; the refused one adds nothing.
    EXPECT_EQ(server("SELECT max, row_version, changed_panel FROM preset_defs WHERE var_name = 'a'"), "700|2|A");
    // Once it has read the row again, the second panel's save goes through.
    read(*b);
    saveMax(*b, 600);
    EXPECT_EQ(server("SELECT max, changed_panel, changed_by FROM preset_defs WHERE var_name = 'a'"), "600|B|bert");
}

TEST_F(TwoPanels, APanelSavesAgainAfterItsOwnSaveWithoutReading)
{
    read(*a);
    saveMax(*a, 700);
    saveMax(*a, 650);
    // The version goes 1, 2, 3. A save also moves on what its engine knows of the row, so the
    // second one needs no read.
    EXPECT_EQ(server("SELECT max, row_version FROM preset_defs WHERE var_name = 'a'"), "650|3");
}

TEST_F(TwoPanels, ARefusedRowRollsBackTheWholeSave)
{
    read(*a);
    read(*b);
    saveMax(*a, 700);
    auto db = b->open("x");
    db->beginTransaction();
    auto rs = db->openRecordset();
    rs->moveNext(); // 'b' first: it was not changed, its update goes through for now
    rs->edit();
    rs->setField("Min", 60.0);
    rs->update();
    // Row number 1, low byte first: row a, which panel A changed after b had read it.
    rs->moveToBookmark(Bytes{1, 0, 0, 0, 0, 0, 0, 0});
    rs->edit();
    rs->setField("Max", 500.0);
    EXPECT_THROW(rs->update(), PresetChanged);
    // After a refusal the commit throws too, so a caller that swallows PresetChanged cannot store
    // just the half with Min 60.
    EXPECT_THROW(db->commitTransaction(), PlatformError);
    EXPECT_EQ(server("SELECT min FROM preset_defs WHERE var_name = 'b'"), "50") << "nothing of the save landed";
}

TEST_F(TwoPanels, AChangeByAnyoneElseCountsAsAChangeToo)
{
    read(*a);
    // Written by plain SQL, past both engines. It must still show as a change, so the check cannot
    // rest on engines reporting their own saves.
    server("UPDATE preset_defs SET pass = 7 WHERE var_name = 'a'");
    try {
        saveMax(*a, 700);
        ADD_FAILURE();
    } catch (const PresetChanged& e) {
        EXPECT_EQ(e.panel(), "");
    }
}

TEST_F(TwoPanels, AServerAwayFailsAtOnceAndIsNotAskedAgainForAWhile)
{
    store::StoreSettings s = test::settingsOf(url);
    s.connect.port = test::freeLoopbackPort();
    s.connect.connectTimeout = 300ms;
    store::PgPresetEngine away(s, "A");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        try {
            away.open("x");
            ADD_FAILURE();
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), presetError::Unreachable);
        }
    }
    // Two attempts that each used up their 300 ms would take 600, so 400 leaves room for just one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms) << "one try, then refusals without waiting";
    EXPECT_TRUE(away.unreachableSince());
}

TEST_F(TwoPanels, AStalledServerCostsAtMostTheTimeoutAndTheEngineComesBack)
{
    store::StoreSettings s = test::settingsOf(url);
    s.connect.connectTimeout = 300ms;
    s.connect.statementTimeout = 300ms;
    store::PgPresetEngine e(s, "A");
    read(e);
    test::sharedServer().stall();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(read(e), PlatformError);
    const auto took = std::chrono::steady_clock::now() - start;
    test::sharedServer().resume();
    EXPECT_LT(took, 1s);
    // Tries again for up to 10 s, as an engine that has just failed may refuse for a while without
    // asking the server.
    EXPECT_TRUE(test::waitFor(
        [&] {
            try {
                read(e);
                return true;
            } catch (const PlatformError&) {
                return false;
            }
        },
        10s));
}

TEST_F(TwoPanels, AServerKilledDuringSavesLeavesEverySaveWholeOrNotAtAll)
{
    store::StoreSettings s = test::settingsOf(url);
    s.connect.connectTimeout = 300ms;
    s.connect.statementTimeout = 300ms;
    store::PgPresetEngine e(s, "A");
    read(e);
    // Each save sets Max of all three rows to the same value, in one transaction.
    auto saveAll = [&](double max) {
        auto db = e.open("x");
        db->beginTransaction();
        auto rs = db->openRecordset();
        for (; !rs->atEnd(); rs->moveNext()) {
            rs->edit();
            rs->setField("Max", max);
            rs->update();
        }
        db->commitTransaction();
    };
    int saved = 0, failed = 0;
    std::thread killer;
    // The kill comes from another thread while the saves go on, so that it hits one in the middle.
    for (int i = 1; i <= 2000 && failed < 20; ++i) {
        if (i == 20)
            killer = std::thread([] { test::sharedServer().kill(); });
        try {
            saveAll(1000 + i);
            ++saved;
        } catch (const PlatformError&) {
            ++failed;
        }
    }
    killer.join();
    EXPECT_GT(saved, 0);
    EXPECT_GT(failed, 0) << "the server went away during the saves";
    test::sharedServer().restart();
    EXPECT_EQ(server("SELECT count(DISTINCT max) FROM preset_defs"), "1") << "no save landed in part";
    const int last = std::stoi(server("SELECT max(max) FROM preset_defs"));
    // Save i writes 1000 + i. If 50 saves were taken as stored, the server must hold at least
    // 1050; it may hold more, as a commit can land and its answer still get lost.
    EXPECT_GE(last, 1000 + saved) << "every save the engine took as stored is on the server";
    // The engine comes back by itself once the server answers.
    EXPECT_TRUE(test::waitFor(
        [&] {
            try {
                // Reading comes first: a save that landed without an answer left the rows newer
                // than the engine knows, and saveAll would be refused.
                read(e);
                saveAll(5000);
                return true;
            } catch (const PlatformError&) {
                return false;
            }
        },
        15s));
    EXPECT_EQ(server("SELECT count(*) FROM preset_defs WHERE max = 5000"), "3");
}

TEST_F(TwoPanels, APasswordRefusedSaysSoWithoutThePassword)
{
    const auto file = test::sharedServer().loginRole("wrong_pw_panel", "right", store::PanelRole);
    {
        // Replaces the content of the role's password file, whose password is 'right', so the
        // server turns the login down.
        std::ofstream f(file, std::ios::trunc);
        f << "wrong\n";
    }
    store::PgPresetEngine e(
        test::settingsOf(test::sharedServer().url("wrong_pw_panel", url.substr(url.rfind('/') + 1)), file.string()),
        "A");
    try {
        e.open("x");
        ADD_FAILURE();
    } catch (const PlatformError& ex) {
        EXPECT_EQ(ex.number(), presetError::Unreachable);
        EXPECT_NE(ex.description().find("password authentication failed"), std::string::npos) << ex.description();
        // The role name contains the same word. Its first appearance has to be that of the role
        // name; a password quoted earlier in the message would make the two positions differ.
        EXPECT_EQ(ex.description().find("wrong"), ex.description().find("wrong_pw_panel"));
    }
}

} // namespace
