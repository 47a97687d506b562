/*
 * Runs Logins against a real SQLite store in a temporary folder, with the clock, the audit trail
 * and the store's failures in the test's hands. Panel wires these together: Logins talks to
 * FailingStore, which passes calls on to the real store or throws, while the tests look into the
 * real store directly. Audit entries and failure texts collect in vectors. Time moves only when a
 * test moves it, or by one second with each call of Panel::pin, so locks can be checked to the
 * second.
 */
#include "platform/accounts/Logins.h"

#include "platform/PlatformError.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dravon38;
using namespace dravon38::accounts;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Kind = LoginAnswer::Kind;

namespace {

// Small parameters keep the hashing quick, as nearly every login here makes or checks a verifier.
constexpr Argon2Parameters Cheap{1, 64, 1};
const TimePoint start = TimePoint{} + 24h * 19800;

// The store can be made to fail, as a full disk or a read-only file would.
class FailingStore final : public AccountStore {
public:
    // Only refers to the real store, which has to outlive this one.
    explicit FailingStore(AccountStore& real) : real_(real) {}
    // Looked at on every call, so a test can switch a failure on after the accounts have been
    // added.
    bool failWrites = false;
    bool failReads = false;

private:
    // Throws before the real store is touched, so a failed call leaves no trace in it. The same
    // goes for writing.
    template <class F> auto reading(F&& f)
    {
        if (failReads)
            throw PlatformError(3204, "cannot be read");
        return f();
    }
    template <class F> auto writing(F&& f)
    {
        if (failWrites)
            throw PlatformError(3203, "the disk is full");
        return f();
    }

public:
    std::vector<Account> accounts() override
    {
        return reading([&] { return real_.accounts(); });
    }
    std::optional<Account> account(std::string_view n) override
    {
        return reading([&] { return real_.account(n); });
    }
    std::optional<Account> accountWithBadge(std::string_view b) override
    {
        return reading([&] { return real_.accountWithBadge(b); });
    }
    std::optional<PinVerifier> verifier(std::string_view n) override
    {
        return reading([&] { return real_.verifier(n); });
    }
    LockoutState lockout(std::string_view n) override
    {
        return reading([&] { return real_.lockout(n); });
    }
    StoreResult add(const Account& a, const PinVerifier& v) override
    {
        return writing([&] { return real_.add(a, v); });
    }
    StoreResult update(const Account& a) override
    {
        return writing([&] { return real_.update(a); });
    }
    StoreResult setPin(std::string_view n, const PinVerifier& v, bool m) override
    {
        return writing([&] { return real_.setPin(n, v, m); });
    }
    // Counts as a write: with failWrites on, a wrong PIN can still be checked but its count cannot
    // be stored.
    StoreResult setLockout(std::string_view n, const LockoutState& s) override
    {
        return writing([&] { return real_.setLockout(n, s); });
    }
    StoreResult remove(std::string_view n) override
    {
        return writing([&] { return real_.remove(n); });
    }

private:
    AccountStore& real_;
};

// A panel with two accounts: anna, enabled, with a badge, and berta, disabled, without one. The
// callbacks hold this object's address, so it has to stay where it was built.
struct Panel {
    Panel()
    {
        Account anna;
        anna.name = "anna";
        anna.displayName = "Anna Weber";
        anna.level = 5;
        anna.badge = "4711";
        store.add(anna, makeVerifier(SecretText("2468"), Cheap));
        Account berta;
        berta.name = "berta";
        berta.level = 2;
        berta.enabled = false;
        store.add(berta, makeVerifier(SecretText("1357"), Cheap));
        Logins::Settings s;
        s.parameters = Cheap;
        // Reads the member on every call, so setting now moves the time for Logins at once.
        s.clock = [this] { return now; };
        s.record = [this](AuditEntry e) { entries.push_back(std::move(e)); };
        s.storeFailed = [this](const std::exception& e) { failures.push_back(e.what()); };
        logins = std::make_unique<Logins>(failing, std::move(s));
    }
    LoginAnswer pin(const char* name, const char* p)
    {
        // Moves first and asks then, so after the call now is still the time at which the PIN was
        // judged.
        now += 1s;
        return logins->withPin(name, SecretText(p));
    }

    // The order of the members matters: the store needs the folder, failing needs the store, and
    // logins, which uses all of them, is built last and destroyed first.
    test::TempFolder folder;
    SqliteAccountStore store{(folder.path() / "Users.db").string(), SqliteAccountStore::Mode::CreateOrOpen};
    FailingStore failing{store};
    TimePoint now = start;
    std::vector<AuditEntry> entries;
    std::vector<std::string> failures;
    std::unique_ptr<Logins> logins;
};

TEST(Logins, TheRightPinLetsTheOperatorInAndTheTrailSaysWho)
{
    Panel p;
    // Typed in capitals, yet the answer and the trail carry the name as the account has it.
    const LoginAnswer a = p.pin("ANNA", "2468");
    ASSERT_EQ(a.kind, Kind::Accepted);
    EXPECT_EQ(a.account.name, "anna");
    EXPECT_EQ(a.account.level, 5);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].action, AuditAction::Login);
    EXPECT_EQ(p.entries[0].outcome, AuditOutcome::Accepted);
    EXPECT_EQ(p.entries[0].operatorName, "anna");
    EXPECT_EQ(p.entries[0].operatorDisplay, "Anna Weber");
    EXPECT_EQ(p.entries[0].level, 5);
}

TEST(Logins, AWrongPinAnUnknownNameAndADisabledAccountAreRefusedAlike)
{
    Panel p;
    // The PIN for berta is the right one, so only her disabled account stands in the way. The
    // three answers are the same; the reason differs in the trail alone.
    for (const auto& [name, pin] : {std::pair{"anna", "2469"}, {"nobody", "2468"}, {"berta", "1357"}}) {
        const LoginAnswer a = p.pin(name, pin);
        EXPECT_EQ(a.kind, Kind::Refused) << name;
        EXPECT_EQ(a.account, Account{}) << "the answer tells nothing of the account";
    }
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[0].reason, "wrong PIN");
    EXPECT_EQ(p.entries[1].reason, "unknown name");
    EXPECT_EQ(p.entries[1].operatorName, "") << "what was typed as a name may be a PIN: it is kept nowhere";
    EXPECT_EQ(p.entries[2].reason, "account disabled");
    for (const AuditEntry& e : p.entries)
        EXPECT_EQ(e.outcome, AuditOutcome::Refused);
}

TEST(Logins, FiveWrongPinsLockTheAccountAndTheRightPinIsThenRefused)
{
    Panel p;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.pin("anna", "0000").kind, Kind::Refused);
    const LoginAnswer fifth = p.pin("anna", "0000");
    ASSERT_EQ(fifth.kind, Kind::Locked);
    // The fifth wrong PIN is itself answered with Locked, and its lock is counted from that very
    // attempt.
    EXPECT_EQ(fifth.lockedUntil, p.now + 5min);
    const LoginAnswer right = p.pin("anna", "2468");
    EXPECT_EQ(right.kind, Kind::Locked);
    // The right PIN one second later neither opens the lock nor lengthens it.
    EXPECT_EQ(right.lockedUntil, fifth.lockedUntil);
    EXPECT_EQ(p.entries.back().outcome, AuditOutcome::Locked);
    EXPECT_THAT(p.entries.back().reason, HasSubstr("locked until"));
    EXPECT_TRUE(lockedAt(p.store.lockout("anna"), p.now)) << "the lock is kept in the store";

    // The call of pin() adds a second, so this login comes one second after the end of the lock.
    // It also clears the stored state, and with it the doubling of the next lock.
    p.now = fifth.lockedUntil;
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Accepted);
    EXPECT_EQ(p.store.lockout("anna"), LockoutState{});
}

TEST(Logins, AnUnknownNameLocksLikeAnAccountSoThatTheLockTellsNothing)
{
    Panel p;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.pin("nobody", "1111").kind, Kind::Refused);
    EXPECT_EQ(p.pin("nobody", "1111").kind, Kind::Locked);
    // The sixth try is spelled in capitals and still meets the lock, so names without an account
    // are counted without regard to letter case too.
    EXPECT_EQ(p.pin("NOBODY", "2222").kind, Kind::Locked);
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Accepted) << "no other name is touched";
}

TEST(Logins, ABadgeLetsItsOperatorInAndAnUnknownOneIsRefusedAndCounted)
{
    Panel p;
    const LoginAnswer a = p.logins->withBadge("4711");
    ASSERT_EQ(a.kind, Kind::Accepted);
    EXPECT_EQ(a.account.name, "anna");
    EXPECT_EQ(p.entries.back().reason, "badge");
    // These calls do not go through pin(), so the clock stands still. The four numbers all differ
    // but share one count, unlike PINs, which are counted by name.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.logins->withBadge("1000" + std::to_string(i)).kind, Kind::Refused);
    for (const AuditEntry& e : p.entries)
        EXPECT_EQ(e.reason.find("1000"), std::string::npos) << "a badge number is a credential: kept nowhere";
    EXPECT_EQ(p.logins->withBadge("12x").kind, Kind::Locked) << "no badge number at all is the fifth wrong one";
    EXPECT_EQ(p.logins->withBadge("9999").kind, Kind::Locked) << "guessing badges stops after five";
    EXPECT_EQ(p.logins->withBadge("4711").kind, Kind::Locked) << "a good badge must not stand out among the guesses";
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Accepted) << "the account itself is not locked";
    // The badge lock began at the start time and lasts five minutes; the login by PIN has added a
    // second, so it is over now.
    p.now += 5min;
    EXPECT_EQ(p.logins->withBadge("4711").kind, Kind::Accepted);
}

TEST(Logins, ABadgeOfALockedAccountIsRefusedUntilTheLockEnds)
{
    Panel p;
    for (int i = 0; i < 5; ++i)
        p.pin("anna", "0000");
    // The badge is good and no badge has been guessed: what stops it is the lock that the wrong
    // PINs put on its account.
    EXPECT_EQ(p.logins->withBadge("4711").kind, Kind::Locked);
}

TEST(Logins, AWrongPinAtASignatureCountsAsAtALogin)
{
    Panel p;
    // A good signature comes first, so the count below starts from nothing: three wrong signatures
    // and one wrong login make four, and the next login locks.
    ASSERT_EQ(p.logins->signature("anna", SecretText("2468")).kind, Kind::Accepted);
    EXPECT_EQ(p.entries.back().action, AuditAction::Signature);
    EXPECT_EQ(p.entries.back().signedBy, "anna");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.logins->signature("anna", SecretText("0000")).kind, Kind::Refused);
    p.pin("anna", "0000");
    EXPECT_EQ(p.pin("anna", "0000").kind, Kind::Locked) << "three at signatures and two at logins";
}

TEST(Logins, AVerifierOfOlderParametersIsMadeAgainAtAGoodLogin)
{
    Panel p;
    const Argon2Parameters older{1, 32, 1};
    // Goes straight to the real store, as if the PIN had been set under other parameters. The PIN
    // itself is known only while a login is checked, so a good login is the time to make the
    // verifier again.
    p.store.setPin("anna", makeVerifier(SecretText("2468"), older), false);
    ASSERT_EQ(p.pin("anna", "2468").kind, Kind::Accepted);
    EXPECT_EQ(p.store.verifier("anna")->parameters, Cheap);
    // The second login runs against the new verifier and shows that it was made from the same PIN.
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Accepted);
}

TEST(Logins, ANewPinChosenAtLoginFollowsThePinRules)
{
    Panel p;
    EXPECT_THAT(p.logins->changePin("anna", SecretText("12")), HasSubstr("4 to 12 digits"));
    // An empty string means that the PIN was changed; otherwise the text says why not, also for a
    // name without an account.
    EXPECT_EQ(p.logins->changePin("anna", SecretText("97531")), "");
    EXPECT_EQ(p.pin("anna", "97531").kind, Kind::Accepted);
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Refused);
    EXPECT_NE(p.logins->changePin("nobody", SecretText("97531")), "");
}

TEST(Logins, ALockTheStoreCannotKeepIsKeptWhileThePanelRuns)
{
    Panel p;
    // Reads still work and show no wrong PINs, as none could be stored. The count that Logins
    // keeps itself has to win over what the store says, or the sixth try would be let in.
    p.failing.failWrites = true;
    for (int i = 0; i < 5; ++i)
        p.pin("anna", "0000");
    EXPECT_FALSE(p.failures.empty()) << "the failure is said";
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Locked);
}

TEST(Logins, AStoreThatCannotBeReadLetsNobodyIn)
{
    Panel p;
    p.failing.failReads = true;
    // The store's exception must not reach the caller: it becomes a refusal for PIN and badge
    // alike, even though both are right, and its text goes to storeFailed.
    EXPECT_EQ(p.pin("anna", "2468").kind, Kind::Refused);
    EXPECT_EQ(p.logins->withBadge("4711").kind, Kind::Refused);
    EXPECT_FALSE(p.failures.empty());
}

TEST(Logins, ALogoutIsAnEntryWithItsReason)
{
    Panel p;
    const LoginAnswer a = p.pin("anna", "2468");
    // Takes the account from the login's answer, which is where the entry gets the operator's
    // name.
    p.logins->loggedOut(a.account, "inactivity");
    EXPECT_EQ(p.entries.back().action, AuditAction::Logout);
    EXPECT_EQ(p.entries.back().outcome, AuditOutcome::Done);
    EXPECT_EQ(p.entries.back().reason, "inactivity");
    EXPECT_EQ(p.entries.back().operatorName, "anna");
}

} // namespace
