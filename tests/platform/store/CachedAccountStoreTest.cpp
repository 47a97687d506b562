/*
 * Checks that a panel can still log people in while the plant store does not answer. A
 * CachedAccountStore joins the PostgreSQL store with a local SQLite copy, and Logins works on top
 * of it; a login accepted while the store answers is what makes the same login possible later.
 */
#include "platform/store/CachedAccountStore.h"
#include "StoreTestSupport.h"
#include "platform/accounts/Logins.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/store/PgAccountStore.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace std::chrono_literals;

namespace {

constexpr Argon2Parameters Quick{1, 64, 1};

// Anna and Bert on the plant store; this panel's copy in its state folder.
class APanelsCopyOfTheAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        url = test::freshStore("cached_accounts");
        store::PgAccountStore tool(test::optionsOf(url));
        tool.add(Account{"anna", "Anna", 5, "", true, false}, makeVerifier(SecretText("4711"), Quick));
        tool.add(Account{"bert", "Bert", 3, "", true, false}, makeVerifier(SecretText("1234"), Quick));
        auto o = test::optionsOf(url);
        o.connectTimeout = 300ms;
        o.statementTimeout = 300ms;
        // The cache takes over both stores, the plant's first and this panel's copy second. cached
        // is declared before logins, which works on it, and so is destroyed after it.
        cached = std::make_unique<store::CachedAccountStore>(
            std::make_unique<store::PgAccountStore>(o),
            std::make_unique<SqliteAccountStore>(copy, SqliteAccountStore::Mode::CreateOrOpen));
        Logins::Settings s;
        s.parameters = Quick;
        logins = std::make_unique<Logins>(*cached, s);
    }
    test::TempFolder state;
    std::string copy = (state.path() / "UsersCopy.db").string();
    std::string url;
    std::unique_ptr<store::CachedAccountStore> cached;
    std::unique_ptr<Logins> logins;
};

TEST_F(APanelsCopyOfTheAccounts, LetsThoseWhoLoggedInHereLogInWhileTheStoreIsAway)
{
    ASSERT_EQ(logins->withPin("anna", SecretText("4711")).kind, LoginAnswer::Kind::Accepted);
    test::sharedServer().stall();
    EXPECT_EQ(logins->withPin("anna", SecretText("4711")).kind, LoginAnswer::Kind::Accepted)
        << "anna logged in here before";
    // Here anything but Accepted will do, while a wrong PIN of anna's must be Refused outright:
    // the copy can judge her PIN but has nothing to let bert in by.
    EXPECT_NE(logins->withPin("bert", SecretText("1234")).kind, LoginAnswer::Kind::Accepted)
        << "bert never logged in on this panel";
    EXPECT_EQ(logins->withPin("anna", SecretText("0000")).kind, LoginAnswer::Kind::Refused);
    // No ASSERT stands between stall and resume, so a failed check still gets here and the shared
    // server answers again for the next test.
    test::sharedServer().resume();

    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy is the panel's user's alone";
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find("4711"), std::string::npos) << "the copy holds verifiers, never a PIN";
}

} // namespace
