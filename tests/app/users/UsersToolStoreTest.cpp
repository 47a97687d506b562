/*
 * Runs the account tool's code on a PostgreSQL store and looks at the result through a store
 * object of its own, as a panel would. The account the tool adds must be visible there, and the
 * lock made there must be listed and lifted by the tool. Each step builds on the one before.
 */
#include "app/users/UsersTool.h"
#include "platform/store/PgAccountStore.h"
#include "platform/store/StoreTestSupport.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dravon38;

namespace {

// The account tool on the plant store: one set of accounts for every panel.
TEST(UsersToolOnAStore, AddsListsAndUnlocksThePlantsAccounts)
{
    if (!test::PostgresServer::available())
        GTEST_SKIP() << "PostgreSQL 15 is not installed";
    const std::string url = test::freshStore("users_tool");
    test::TempFolder base;
    userstool::Environment env;
    env.systemUser = "admin";
    env.places = FileBaseFolders::single(base.path());
    // Answers each request for a PIN, so nothing has to be typed.
    env.pins = [](const char*) { return std::optional(accounts::SecretText("4711")); };
    auto run = [&](std::vector<std::string> args, std::string* out = nullptr) {
        std::ostringstream o, e;
        args.insert(args.begin(), {"--store", url, "--base", base.path().string()});
        const int rc = userstool::run(args, env, o, e);
        if (out)
            *out = o.str() + e.str();
        return rc;
    };
    std::string out;
    ASSERT_EQ(run({"add", "a.weber", "--level", "5", "--display", "Anna Weber"}, &out), 0) << out;
    // A panel of the plant finds the account and her PIN.
    store::PgAccountStore panel(test::optionsOf(url));
    ASSERT_TRUE(panel.account("a.weber"));
    EXPECT_TRUE(accounts::matches(*panel.verifier("a.weber"), accounts::SecretText("4711")));
    // Five wrong PINs lock the account for a time, which the list then shows.
    for (int i = 0; i < 5; ++i)
        panel.countWrongPin("a.weber", accounts::Clock::now(), {});
    ASSERT_EQ(run({"list"}, &out), 0) << out;
    EXPECT_NE(out.find("a.weber\tAnna Weber\t5"), std::string::npos) << out;
    EXPECT_NE(out.find("until "), std::string::npos) << "the lock made on a panel is listed: " << out;
    ASSERT_EQ(run({"unlock", "a.weber"}, &out), 0) << out;
    EXPECT_EQ(panel.lockout("a.weber").failures, 0);
    // Case does not make a new name: A.Weber is a.weber again and is refused.
    EXPECT_EQ(run({"add", "A.Weber", "--level", "1"}, &out), 1) << out;
}

} // namespace
