/*
 * Runs the account store on a PostgreSQL server: keeping and changing accounts, counting wrong
 * PINs from several panels, and failing when no server is there. A panel is played by a
 * PgAccountStore of its own on the same URL, so what one learns about another has to come through
 * the database. Logins turns the stored counts into answers.
 */
#include "platform/store/PgAccountStore.h"
#include "StoreTestSupport.h"
#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"
#include "platform/accounts/Logins.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace std::chrono_literals;

namespace {

// Fast verifiers: the parameters are the store's to keep, not to judge.
constexpr Argon2Parameters Quick{1, 64, 1};

class AccountsOnAStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(c));
        url = test::freshStore("a_" + name);
        tool = std::make_unique<store::PgAccountStore>(test::optionsOf(url));
        Account anna{"a.weber", "Anna Weber", 5, "12345", true, false};
        ASSERT_EQ(tool->add(anna, makeVerifier(SecretText("4711"), Quick)), StoreResult::Done);
    }
    std::string url;
    std::unique_ptr<store::PgAccountStore> tool;
};

TEST_F(AccountsOnAStore, KeepWhatTheAccountFileKeeps)
{
    const auto a = tool->account("A.WEBER");
    ASSERT_TRUE(a) << "names are found in any letter case";
    EXPECT_EQ(a->displayName, "Anna Weber");
    EXPECT_EQ(a->level, 5);
    EXPECT_EQ(tool->accountWithBadge("12345")->name, "a.weber");
    EXPECT_FALSE(tool->accountWithBadge(""));
    // The same name in another letter case, so it is taken; the next account has a free name but
    // the badge of a.weber.
    EXPECT_EQ(tool->add(Account{"A.Weber", "", 1, "", true, false}, makeVerifier(SecretText("1234"), Quick)),
              StoreResult::NameTaken);
    EXPECT_EQ(tool->add(Account{"b", "", 1, "12345", true, false}, makeVerifier(SecretText("1234"), Quick)),
              StoreResult::BadgeTaken);

    const auto v = tool->verifier("a.weber");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->salt.size(), SaltBytes);
    EXPECT_EQ(v->hash.size(), HashBytes);
    EXPECT_TRUE(matches(*v, SecretText("4711"))) << "the verifier comes back byte for byte";
    EXPECT_FALSE(matches(*v, SecretText("4712")));

    // The last argument ends up as mustChangePin of the account.
    ASSERT_EQ(tool->setPin("a.weber", makeVerifier(SecretText("9999"), Quick), true), StoreResult::Done);
    EXPECT_TRUE(matches(*tool->verifier("a.weber"), SecretText("9999")));
    EXPECT_TRUE(tool->account("a.weber")->mustChangePin);
    // The changes go into a copy of the stored account, since update is handed the whole of it.
    Account changed = *tool->account("a.weber");
    changed.level = 3;
    changed.badge.clear();
    EXPECT_EQ(tool->update(changed), StoreResult::Done);
    EXPECT_EQ(tool->account("a.weber")->level, 3);
    EXPECT_FALSE(tool->accountWithBadge("12345"));
    EXPECT_EQ(tool->remove("a.weber"), StoreResult::Done);
    EXPECT_EQ(tool->remove("a.weber"), StoreResult::NoSuchAccount);
    EXPECT_TRUE(tool->accounts().empty());
}

TEST_F(AccountsOnAStore, WrongPinsOnTwoPanelsAddUpToOneLock)
{
    store::PgAccountStore panelA(test::optionsOf(url)), panelB(test::optionsOf(url));
    Logins::Settings s;
    // A clock that stands still for both panels keeps a lock from running out during the test.
    s.clock = [] { return TimePoint(std::chrono::hours(480000)); };
    Logins a(panelA, s), b(panelB, s);
    // Five wrong PINs lock by default: three on one panel and two on the other are five.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.withPin("a.weber", SecretText("0000")).kind, LoginAnswer::Kind::Refused);
    EXPECT_EQ(b.withPin("a.weber", SecretText("0000")).kind, LoginAnswer::Kind::Refused);
    // The fifth wrong PIN is itself answered with Locked, and after that even the right one is.
    EXPECT_EQ(b.withPin("a.weber", SecretText("0000")).kind, LoginAnswer::Kind::Locked);
    EXPECT_EQ(a.withPin("a.weber", SecretText("4711")).kind, LoginAnswer::Kind::Locked)
        << "the lock made on panel B holds on panel A";
}

TEST_F(AccountsOnAStore, CountsOfPanelsTryingAtOnceAreNeverLost)
{
    constexpr int Panels = 4, Tries = 10;
    LockoutRules rules;
    // Far above the 40 wrong PINs to come, so no lock gets in the way of the count.
    rules.attempts = 1000;
    std::vector<std::thread> threads;
    for (int p = 0; p < Panels; ++p)
        threads.emplace_back([&] {
            // A store per thread, as on separate panels. If a count were read first and written
            // back later, two threads could write the same number and one try would vanish; here 4
            // * 10 tries must leave 40.
            store::PgAccountStore panel(test::optionsOf(url));
            for (int i = 0; i < Tries; ++i)
                panel.countWrongPin("a.weber", TimePoint(std::chrono::hours(480000)), rules);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(tool->lockout("a.weber").failures, Panels * Tries);
}

TEST_F(AccountsOnAStore, AStoreAwayIsAFailureOfTheAccounts)
{
    auto o = test::optionsOf(url);
    o.port = test::freeLoopbackPort();
    o.connectTimeout = 300ms;
    store::PgAccountStore away(o);
    try {
        // Making the object has to succeed without a server, as that stands outside the try; the
        // first question is what fails.
        away.accounts();
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), accountError::CannotOpen);
    }
}

} // namespace
