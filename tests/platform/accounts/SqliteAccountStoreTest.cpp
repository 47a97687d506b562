/*
 * Checks the store that keeps accounts, PIN verifiers and lockout states in an SQLite file. Each
 * test has an AccountFile with a temporary folder of its own and opens the store on it, often more
 * than once, to see what the file itself kept. Expected refusals come back as a StoreResult; files
 * or rows that cannot be used throw a PlatformError, whose number failureNumber picks out. Raw SQL
 * puts the file into states the store would not write itself.
 */
#include "platform/accounts/SqliteAccountStore.h"

#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

constexpr Argon2Parameters Cheap{1, 64, 1};

// Fields not set here keep the defaults of Account. The comparisons with accounts read back rely
// on that, since they compare whole accounts.
Account account(const std::string& name, std::int16_t level, const std::string& badge = {})
{
    Account a;
    a.name = name;
    a.displayName = "Display " + name;
    a.level = level;
    a.badge = badge;
    return a;
}

// Raw SQL on the file, as another program would run it.
void sql(const std::filesystem::path& file, const std::string& text)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the text. error stays null when the SQL ran through, and
    // a std::string must not be made from null.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Asserted last: a failed ASSERT leaves the function at once and would skip the free and the
    // close above.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// folder must stay declared before file, because members are initialised in that order and file is
// built from folder's path.
struct AccountFile {
    test::TempFolder folder;
    std::filesystem::path file = folder.path() / "Dravon38" / "Users.db";
    // Every call opens the file anew, and what the constructor throws goes straight to the caller.
    SqliteAccountStore open(SqliteAccountStore::Mode mode = SqliteAccountStore::Mode::CreateOrOpen) const
    {
        return SqliteAccountStore(file.string(), mode);
    }
};

// Gives the number of the PlatformError that f throws, or 0 when f returns normally. An exception
// of another type is not caught here and fails the test.
std::int32_t failureNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PlatformError& e) {
        return e.number();
    }
    return 0;
}

TEST(SqliteAccountStore, KeepsAccountsAndFindsThemInAnyLetterCase)
{
    AccountFile f;
    {
        // The block ends this store before the next one opens, so what is checked below comes from
        // the file and not from memory.
        auto store = f.open();
        EXPECT_EQ(store.add(account("A.Weber", 5, "4711"), makeVerifier(SecretText("1234"), Cheap)), StoreResult::Done);
        EXPECT_EQ(store.add(account("b.kaya", 2), makeVerifier(SecretText("5678"), Cheap)), StoreResult::Done);
    }
    auto store = f.open(SqliteAccountStore::Mode::Existing);
    const auto all = store.accounts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "A.Weber") << "kept as typed";
    EXPECT_EQ(all[1].name, "b.kaya");
    const auto found = store.account("a.weber");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, account("A.Weber", 5, "4711"));
    EXPECT_EQ(store.accountWithBadge("4711")->name, "A.Weber");
    EXPECT_FALSE(store.accountWithBadge("4712"));
    // b.kaya has no badge, so a plain comparison with an empty text could find that account. An
    // empty badge must find nobody.
    EXPECT_FALSE(store.accountWithBadge(""));
    EXPECT_FALSE(store.account("nobody"));
    EXPECT_TRUE(matches(*store.verifier("A.WEBER"), SecretText("1234")));
    EXPECT_FALSE(store.verifier("nobody"));
}

TEST(SqliteAccountStore, RefusesANameOrBadgeTakenAlready)
{
    AccountFile f;
    auto store = f.open();
    const PinVerifier pin = makeVerifier(SecretText("1234"), Cheap);
    ASSERT_EQ(store.add(account("anna", 5, "4711"), pin), StoreResult::Done);
    // No badge is given here, so only the name can clash, and only when letter case is ignored.
    EXPECT_EQ(store.add(account("ANNA", 2), pin), StoreResult::NameTaken);
    EXPECT_EQ(store.add(account("berta", 2, "4711"), pin), StoreResult::BadgeTaken);
    // Succeeds only if the refused add before it left no berta behind; otherwise this would be
    // NameTaken.
    ASSERT_EQ(store.add(account("berta", 2), pin), StoreResult::Done);
    EXPECT_EQ(store.update(account("berta", 2, "4711")), StoreResult::BadgeTaken);
    EXPECT_EQ(store.update(account("anna", 4, "4711")), StoreResult::Done) << "its own badge is no conflict";
    EXPECT_EQ(store.accounts().size(), 2u);
}

TEST(SqliteAccountStore, ChangesEachPartOfAnAccount)
{
    AccountFile f;
    auto store = f.open();
    ASSERT_EQ(store.add(account("anna", 2), makeVerifier(SecretText("1234"), Cheap)), StoreResult::Done);
    // Starts from the stored account, so the fields not changed below must come back as they were.
    Account a = *store.account("anna");
    a.level = 5;
    a.badge = "999";
    a.enabled = false;
    a.displayName = "Anna W.";
    EXPECT_EQ(store.update(a), StoreResult::Done);
    EXPECT_EQ(*store.account("anna"), a);
    a.badge.clear();
    EXPECT_EQ(store.update(a), StoreResult::Done);
    EXPECT_EQ(store.account("anna")->badge, "");

    // The last argument comes back as the account's mustChangePin. The new verifier replaces the
    // old one, so the earlier PIN stops matching.
    EXPECT_EQ(store.setPin("anna", makeVerifier(SecretText("8765"), Cheap), true), StoreResult::Done);
    EXPECT_TRUE(matches(*store.verifier("anna"), SecretText("8765")));
    EXPECT_FALSE(matches(*store.verifier("anna"), SecretText("1234")));
    EXPECT_TRUE(store.account("anna")->mustChangePin);

    LockoutState l;
    l.failures = 3;
    // Whole hours from the clock's epoch, so the times compare equal even if the file keeps them
    // less finely than the clock does.
    l.firstFailure = TimePoint{} + 1000h;
    l.locks = 2;
    l.lockedUntil = TimePoint{} + 1001h;
    EXPECT_EQ(store.setLockout("anna", l), StoreResult::Done);
    EXPECT_EQ(store.lockout("ANNA"), l);
    // An unknown name gives the empty state, not an error.
    EXPECT_EQ(store.lockout("nobody"), LockoutState{});

    EXPECT_EQ(store.remove("Anna"), StoreResult::Done);
    EXPECT_FALSE(store.account("anna"));
    // The calls in the braces run from left to right, all after the account is gone. Each must
    // report that, and none may bring the account back.
    for (StoreResult r : {store.remove("anna"), store.update(a), store.setLockout("anna", l),
                          store.setPin("anna", makeVerifier(SecretText("1111"), Cheap), false)})
        EXPECT_EQ(r, StoreResult::NoSuchAccount);
}

TEST(SqliteAccountStore, MakesItsFileForItsOwnerAlone)
{
    AccountFile f;
    {
        auto store = f.open();
        ASSERT_EQ(store.add(account("anna", 2), makeVerifier(SecretText("1234"), Cheap)), StoreResult::Done);
    }
    struct stat st {};
    ASSERT_EQ(::stat(f.file.c_str(), &st), 0);
    // The mask drops the file type: a regular file with mode 0100600 leaves 0600, which is read
    // and write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(SqliteAccountStore, WithoutAFileThePanelFindsNoneAndMakesNone)
{
    AccountFile f;
    EXPECT_EQ(failureNumber([&] { (void)f.open(SqliteAccountStore::Mode::Existing); }), accountError::CannotOpen);
    // SQLite makes a missing file on opening unless told otherwise, so the error alone would not
    // show that none was left behind.
    EXPECT_FALSE(std::filesystem::exists(f.file));
}

TEST(SqliteAccountStore, LeavesAFileOfSomethingElseUntouched)
{
    AccountFile f;
    std::filesystem::create_directories(f.file.parent_path());
    // A valid SQLite database, so only its tables tell that it is no account file. It is opened
    // below in CreateOrOpen, the mode in which a store could add tables of its own.
    sql(f.file, "CREATE TABLE PRESET_DEFS (id INTEGER PRIMARY KEY, var_name TEXT)");
    const auto before = std::filesystem::file_size(f.file);
    EXPECT_EQ(failureNumber([&] { (void)f.open(); }), accountError::NotAnAccountFile);
    // A table added to it would need a page of its own and make the file grow.
    EXPECT_EQ(std::filesystem::file_size(f.file), before);

    std::ofstream(f.folder.path() / "text.db") << "not a database at all, but long enough to be read as one";
    EXPECT_EQ(failureNumber([&] {
                  SqliteAccountStore((f.folder.path() / "text.db").string(), SqliteAccountStore::Mode::Existing);
              }),
              accountError::NotAnAccountFile);
    // A folder cannot be opened as a file at all, hence CannotOpen and not NotAnAccountFile.
    std::filesystem::create_directories(f.folder.path() / "folder.db");
    EXPECT_EQ(failureNumber([&] {
                  SqliteAccountStore((f.folder.path() / "folder.db").string(), SqliteAccountStore::Mode::CreateOrOpen);
              }),
              accountError::CannotOpen);
}

TEST(SqliteAccountStore, RefusesAFileOfANewerProgram)
{
    AccountFile f;
    (void)f.open();
    // All else in the file is as the store made it, so the refusal rests on user_version alone.
    sql(f.file, "PRAGMA user_version = 2");
    EXPECT_EQ(failureNumber([&] { (void)f.open(); }), accountError::NotAnAccountFile);
}

TEST(SqliteAccountStore, ARowNoAccountHoldsIsRefusedNotTakenForAnAccount)
{
    AccountFile f;
    {
        auto store = f.open();
        ASSERT_EQ(store.add(account("anna", 2), makeVerifier(SecretText("1234"), Cheap)), StoreResult::Done);
    }
    // The table's checks keep a level out of range; a program that dropped them could write one.
    sql(f.file, "PRAGMA ignore_check_constraints = 1; UPDATE accounts SET level = 42");
    // Opening must still succeed, as the bad row is only found when it is read.
    auto store = f.open(SqliteAccountStore::Mode::Existing);
    EXPECT_EQ(failureNumber([&] { (void)store.accounts(); }), accountError::ReadFailed);
    // The level is made good again, so the next error can only come from the time cost. The store
    // stays open meanwhile and must see the change.
    sql(f.file, "PRAGMA ignore_check_constraints = 1; UPDATE accounts SET level = 2, pin_time_cost = -1");
    EXPECT_EQ(failureNumber([&] { (void)store.verifier("anna"); }), accountError::ReadFailed);
}

TEST(SqliteAccountStore, TheFileKeepsAVerifierNeverThePin)
{
    AccountFile f;
    auto store = f.open();
    ASSERT_EQ(store.add(account("anna", 2), makeVerifier(SecretText("1234"), Cheap)), StoreResult::Done);
    // The file keeps a verifier, never the PIN's digits.
    std::ifstream in(f.file, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("1234"), std::string::npos);
    // Proves that the bytes hold the row at all; with an empty read the search for the PIN above
    // would pass too.
    EXPECT_THAT(bytes, HasSubstr("argon2id"));
}

} // namespace
