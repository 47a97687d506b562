/*
 * Runs the built account tool as a separate process on a temporary file base and then checks its
 * exit status, its output, the account database and the audit trail. Most tests start from two
 * accounts that the tool itself has added, so adding must work before the rest can. The state is
 * read back by opening the databases directly, not by trusting what the tool says. Refused calls
 * are held in a table and must leave the levels and the trail as they were; the last test searches
 * the output and the files for PINs.
 */
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/audit/AuditFile.h"
#include "support/ProcessRun.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace dravon38::test;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string Tool = DRAVON38_USERS_TOOL;

// A file base of the test's own with the tool run on it.
struct Base {
    // Declared first because users and trail are built from its path, and members are initialised
    // in the order of their declaration.
    TempFolder folder;
    std::filesystem::path users = folder.path() / "Dravon38" / "Users.db";
    std::filesystem::path trail = folder.path() / "Dravon38" / "Audit.db";

    // Puts --base in front of the given arguments. input stands for what is typed at the tool;
    // without it a command that asks for a PIN fails.
    ProcessRun users_(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt) const
    {
        args.insert(args.begin(), {"--base", folder.path().string()});
        return runProgram(Tool, args, folder.path(), 60, input);
    }
    // A PIN file readable by its owner alone, outside the file base.
    std::filesystem::path pinFile(const std::string& pin, const TempFolder& where, mode_t mode = 0600) const
    {
        // The mode is set after writing, so the umask has no say in it. The PIN is part of the
        // file's name too, so a message quoting the path would also give it away.
        const auto f = where.write("pin-" + pin, pin + "\n");
        ::chmod(f.c_str(), mode);
        return f;
    }
    std::optional<Account> account(const std::string& name) const
    {
        // Opened anew for each look, so the answer comes from the file as the last run left it.
        return SqliteAccountStore(users.string(), SqliteAccountStore::Mode::Existing).account(name);
    }
    std::vector<audit::AuditRecord> entries() const
    {
        std::vector<audit::AuditRecord> all;
        // The oldest entry comes first, on which the tests that index the entries or take the last
        // one rely.
        for (const auto& row : audit::AuditFile(trail.string(), audit::AuditFile::Mode::Read, 1s).read({}))
            all.push_back(row.record);
        return all;
    }
};

// Two accounts made as an administrator makes them: anna at 5 with badge 4711, bob at 2.
struct TwoAccounts : Base {
    TwoAccounts()
    {
        // EXPECT and not ASSERT, as GoogleTest does not allow the fatal kind in a constructor. The
        // input holds the PIN twice because the tool wants it repeated.
        EXPECT_EQ(users_({"add", "anna", "--level", "5", "--display", "Anna Weber", "--badge", "4711"},
                         "24681357\n24681357\n")
                      .status,
                  0);
        EXPECT_EQ(users_({"add", "bob", "--level", "2"}, "13572468\n13572468\n").status, 0);
    }
};

TEST(UsersTool, AddsAnAccountWithThePinTypedTwice)
{
    TwoAccounts b;
    // The account was added as anna; the look-up finds it in another case.
    const auto anna = b.account("ANNA");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->displayName, "Anna Weber");
    EXPECT_EQ(anna->level, 5);
    EXPECT_EQ(anna->badge, "4711");
    EXPECT_TRUE(anna->enabled);
    EXPECT_TRUE(matches(*SqliteAccountStore(b.users.string(), SqliteAccountStore::Mode::Existing).verifier("anna"),
                        SecretText("24681357")));
    struct stat st {};
    ASSERT_EQ(::stat(b.users.c_str(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type, which st_mode holds as
    // well.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its owner alone";
}

TEST(UsersTool, EveryChangeIsAnEntryNamingWhoMadeIt)
{
    TwoAccounts b;
    TempFolder secrets;
    // Each of these calls adds one entry, so their order is the order of actions expected below,
    // after the two adds of TwoAccounts.
    ASSERT_EQ(b.users_({"--by", "anna", "set-level", "bob", "4"}).status, 0);
    ASSERT_EQ(b.users_({"set-pin", "bob", "--pin-file", b.pinFile("97531", secrets).string()}).status, 0);
    ASSERT_EQ(b.users_({"set-badge", "bob", "0815"}).status, 0);
    ASSERT_EQ(b.users_({"set-badge", "bob", "none"}).status, 0);
    ASSERT_EQ(b.users_({"disable", "bob"}).status, 0);
    ASSERT_EQ(b.users_({"enable", "bob"}).status, 0);
    // Nothing has locked bob, yet the unlock succeeds and is recorded.
    ASSERT_EQ(b.users_({"unlock", "bob"}).status, 0);
    ASSERT_EQ(b.users_({"remove", "bob"}).status, 0);
    EXPECT_FALSE(b.account("bob"));

    const auto entries = b.entries();
    std::vector<std::string> actions;
    for (const auto& e : entries)
        actions.push_back(e.action);
    EXPECT_EQ(actions, (std::vector<std::string>{"account-add", "account-add", "account-level", "account-pin",
                                                 "account-badge", "account-badge", "account-disable", "account-enable",
                                                 "account-unlock", "account-remove"}));
    for (const auto& e : entries) {
        EXPECT_EQ(e.outcome, "stored");
        EXPECT_THAT(e.variable, HasSubstr("account:"));
    }
    // Entries 0 and 1 are the two adds, so 2 is bob's change of level and 4 the first of his two
    // badge changes.
    EXPECT_EQ(entries[2].oldValue, "2");
    EXPECT_EQ(entries[2].newValue, "4");
    EXPECT_EQ(entries[4].newValue, "set") << "a badge number is a credential: the trail says only that there is one";
}

TEST(UsersTool, ListsEveryAccountWithoutAPinOrABadgeNumber)
{
    TwoAccounts b;
    const ProcessRun r = b.users_({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The fourth column tells whether there is a badge: yes for anna, a dash for bob. The last is
    // the lock, a dash when there is none.
    EXPECT_THAT(r.out, HasSubstr("anna\tAnna Weber\t5\tyes\tyes\tno\t-\n"));
    EXPECT_THAT(r.out, HasSubstr("bob\t\t2\t-\tyes\tno\t-\n"));
    EXPECT_THAT(r.out, HasSubstr("2 accounts"));
    EXPECT_THAT(r.out, Not(HasSubstr("4711")));
    EXPECT_THAT(r.out, Not(HasSubstr("24681357")));

    Base empty;
    const ProcessRun none = empty.users_({"list"});
    EXPECT_EQ(none.status, 0);
    EXPECT_THAT(none.out, HasSubstr("No accounts"));
    EXPECT_FALSE(std::filesystem::exists(empty.users)) << "a list makes no file";
}

TEST(UsersTool, AnAccountLockedByWrongPinsIsListedAndUnlocked)
{
    TwoAccounts b;
    {
        // The lock is written straight into the store, far enough ahead to hold while the tool
        // runs. The inner block ends the store's life before the tool opens the same file.
        SqliteAccountStore store(b.users.string(), SqliteAccountStore::Mode::Existing);
        LockoutState l;
        l.locks = 1;
        l.lockedUntil = Clock::now() + 5min;
        store.setLockout("anna", l);
    }
    EXPECT_THAT(b.users_({"list"}).out, HasSubstr("\tuntil "));
    ASSERT_EQ(b.users_({"unlock", "anna"}).status, 0);
    // Unlocking puts the whole state back to its defaults, the count of locks included, not just
    // the time.
    EXPECT_EQ(SqliteAccountStore(b.users.string(), SqliteAccountStore::Mode::Existing).lockout("anna"), LockoutState{});
    EXPECT_THAT(b.entries().back().oldValue, HasSubstr("locked until"));
}

// A call the tool refuses or cannot make sense of, and the status it ends with.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    // The PIN and its repeat, one to a line; nullopt when nothing is typed.
    std::optional<std::string> input;
    int status;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class UsersToolRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(UsersToolRefuses, WithItsStatusAndChangesNothing)
{
    TwoAccounts b;
    // Two, from the adds of TwoAccounts. Each case has a file base of its own, so none depends on
    // what another did.
    const auto before = b.entries().size();
    const Refusal& c = GetParam();
    const ProcessRun r = b.users_(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_EQ(b.entries().size(), before) << "nothing recorded, as nothing changed";
    EXPECT_EQ(b.account("anna")->level, 5);
    EXPECT_EQ(b.account("bob")->level, 2);
}

// Status 2 marks arguments that are wrong in themselves, status 1 a well-formed call that fails on
// the stored accounts, the PIN or the PIN file. Several cases sit just past a limit: a PIN of 3
// digits where 4 are needed, level 10 where 9 is the highest, a name of 33 characters where 32 are
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsersToolRefuses,
    ::testing::Values(
        Refusal{"NameTakenInAnotherCase", {"add", "ANNA", "--level", "1"}, "1111\n1111\n", 1, "exists already"},
        Refusal{"BadgeOfAnother",
                {"add", "carl", "--level", "1", "--badge", "4711"},
                "1111\n1111\n",
                1,
                "belongs to another"},
        Refusal{"PinsTypedDiffer", {"add", "carl", "--level", "1"}, "1111\n1112\n", 1, "differ"},
        Refusal{"PinTooShort", {"add", "carl", "--level", "1"}, "123\n123\n", 1, "4 to 12 digits"},
        Refusal{"PinNotDigits", {"add", "carl", "--level", "1"}, "12ab\n12ab\n", 1, "4 to 12 digits"},
        Refusal{"NoPinTyped", {"add", "carl", "--level", "1"}, std::nullopt, 1, "no PIN was typed"},
        Refusal{"PinFileMissing",
                {"set-pin", "bob", "--pin-file", "/nonexistent/pin"},
                std::nullopt,
                1,
                "cannot be opened"},
        Refusal{"PinFileAFolder", {"set-pin", "bob", "--pin-file", "/tmp"}, std::nullopt, 1, "not a regular file"},
        Refusal{"NoSuchAccount", {"set-level", "nobody", "3"}, std::nullopt, 1, "no account 'nobody'"},
        Refusal{"NoSuchAccountToRemove", {"remove", "nobody"}, std::nullopt, 1, "no account"},
        Refusal{"BadgeTakenOnSet", {"set-badge", "bob", "4711"}, std::nullopt, 1, "belongs to another"},
        Refusal{"LevelTooHigh", {"set-level", "bob", "10"}, std::nullopt, 2, "0 to 9"},
        Refusal{"LevelNoNumber", {"add", "carl", "--level", "five"}, "1111\n1111\n", 2, "0 to 9"},
        Refusal{"AddWithoutLevel", {"add", "carl"}, "1111\n1111\n", 2, "needs --level"},
        Refusal{"NameWithBlank", {"add", "carl meier", "--level", "1"}, "1111\n1111\n", 2, "without blanks"},
        Refusal{"NameTooLong", {"disable", std::string(33, 'x')}, std::nullopt, 2, "1 to 32"},
        Refusal{"BadgeNotDigits", {"set-badge", "bob", "47-11"}, std::nullopt, 2, "3 to 32 digits"},
        Refusal{"DisplayWithLineBreak",
                {"add", "carl", "--level", "1", "--display", "a\nb"},
                "1111\n1111\n",
                2,
                "control characters"},
        Refusal{"UnknownCommand", {"promote", "bob"}, std::nullopt, 2, "unknown command"},
        Refusal{"UnknownOption", {"list", "--all"}, std::nullopt, 2, "unknown option"},
        Refusal{"MissingName", {"enable"}, std::nullopt, 2, "takes NAME"},
        Refusal{"LevelOnAnotherCommand", {"enable", "bob", "--level", "3"}, std::nullopt, 2, "belong to add"},
        Refusal{"OptionWithoutValue", {"add", "carl", "--level"}, std::nullopt, 2, "needs a value"},
        Refusal{"ByNoName", {"--by", "", "disable", "bob"}, std::nullopt, 2, "--by"},
        Refusal{"NoCommand", {}, std::nullopt, 2, "no command"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsersTool, APinFileOthersCouldReadIsRefused)
{
    TwoAccounts b;
    TempFolder secrets;
    // Each mode gives group or others some access: 0640 lets the group read, 0604 others, 0660
    // lets the group write as well, and 0602 lets others write without reading. The right to write
    // is thus enough for a refusal.
    for (mode_t mode : {0640, 0604, 0660, 0602}) {
        const ProcessRun r = b.users_({"set-pin", "bob", "--pin-file", b.pinFile("97531", secrets, mode).string()});
        EXPECT_EQ(r.status, 1) << std::oct << mode;
        EXPECT_THAT(r.err, HasSubstr("group or others"));
    }
    // A symbolic link to a good PIN file is no PIN file: whoever may change the link chooses the PIN.
    const auto real = b.pinFile("97531", secrets);
    std::filesystem::create_symlink(real, secrets.path() / "link");
    EXPECT_EQ(b.users_({"set-pin", "bob", "--pin-file", (secrets.path() / "link").string()}).status, 1);
    // The same file named directly is accepted, which shows that the link was the reason for the
    // refusal before.
    EXPECT_EQ(b.users_({"set-pin", "bob", "--pin-file", real.string()}).status, 0);
}

TEST(UsersTool, AFileBaseThatIsNoFolderOrAForeignFileIsRefused)
{
    TempFolder t;
    const auto file = t.write("plain", "x");
    // A list on an empty file base ends with 0, so the 1 here comes from the base being a plain
    // file.
    EXPECT_EQ(runProgram(Tool, {"--base", file.string(), "list"}, t.path()).status, 1);
    Base b;
    b.folder.write("Dravon38\\Users.db", std::string(200, 'x'));
    const ProcessRun r = b.users_({"add", "carl", "--level", "1"}, "1111\n1111\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Users.db"));
}

// Run by root on a panel PC whose state belongs to the panel's own user, the
// tool leaves every file it makes there to that user: the accounts, the trail
// and the log, and the component's folder.
TEST(UsersTool, FilesItMakesAsRootBelongToTheOwnerOfTheState)
{
    // Giving the folder to another user takes root, so the test is skipped for anyone else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    Base b;
    constexpr uid_t Panel = 65534;
    // Done before the first run, since the files made there are to take the owner the state has by
    // then.
    ASSERT_EQ(::chown(b.folder.path().c_str(), Panel, Panel), 0);
    ASSERT_EQ(b.users_({"add", "anna", "--level", "5"}, "24681357\n24681357\n").status, 0);
    for (const std::filesystem::path& made :
         {b.folder.path() / "Dravon38", b.users, b.trail, b.folder.path() / "Dravon38.log"}) {
        // lstat looks at the entry itself, so a symbolic link would be judged by its own owner and
        // not by its target's.
        struct stat st {};
        if (::lstat(made.c_str(), &st) != 0)
            continue; // the log is there only when something was reported
        EXPECT_EQ(st.st_uid, Panel) << made;
    }
    struct stat users {};
    // This one must exist: the loop above passes over a missing path.
    ASSERT_EQ(::stat(b.users.c_str(), &users), 0);
    EXPECT_EQ(users.st_mode & 0777, 0600u) << "still its owner's alone";
}

TEST(UsersTool, AnswersVersionAndHelp)
{
    Base b;
    const ProcessRun v = b.users_({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_THAT(v.out, HasSubstr("dravon38-users "));
    const ProcessRun h = b.users_({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_THAT(h.out, HasSubstr("usage: dravon38-users"));
}

// The PINs have eight digits: a shorter one could turn up by chance in the
// hexadecimal hashes of the trail and its export.
TEST(UsersTool, NoPinAppearsInAnyFileTheRunsWroteNorInWhatTheySaid)
{
    TwoAccounts b;
    TempFolder secrets;
    std::string said;
    // The elements of a braced list are evaluated from left to right, so the PINs are set before
    // the accounts are listed and the trail exported. The add of carl gets two different PINs and
    // is refused; neither may turn up in the complaint.
    for (const ProcessRun& r :
         {b.users_({"set-pin", "bob", "--pin-file", b.pinFile("86420864", secrets).string()}),
          b.users_({"set-pin", "anna", "--must-change"}, "97531975\n97531975\n"),
          b.users_({"add", "carl", "--level", "1"}, "55501234\n55502345\n"), b.users_({"list"}),
          runProgram(DRAVON38_AUDIT_TOOL, {"--base", b.folder.path().string(), "list"}, b.folder.path()),
          runProgram(DRAVON38_AUDIT_TOOL, {"--base", b.folder.path().string(), "export", "--csv", "export.csv"},
                     b.folder.path())})
        said += r.out + r.err;
    // The relative name lands in the file base because that is the run's working directory.
    // Without this check the search below could pass with no export to look through.
    ASSERT_TRUE(std::filesystem::exists(b.folder.path() / "export.csv"));
    // The first two are the PINs of TwoAccounts, the third came from a file, the fourth was typed
    // with --must-change, and the last two are the pair that differed.
    for (const char* pin : {"24681357", "13572468", "86420864", "97531975", "55501234", "55502345"}) {
        EXPECT_THAT(said, Not(HasSubstr(pin))) << pin;
        // Covers the databases and whatever else the runs left in the file base. The PIN file lies
        // in secrets, outside this folder, and so does not count as a find.
        for (const auto& f : std::filesystem::recursive_directory_iterator(b.folder.path())) {
            if (f.is_regular_file()) {
                EXPECT_THAT(contents(f.path()), Not(HasSubstr(pin))) << pin << " in " << f.path();
            }
        }
    }
}

} // namespace
