/*
 * Decides logins by name and PIN or by badge, and PIN checks for signatures. withPin and signature
 * share the path in check: read the account, look at its lock, verify the PIN, clear or raise the
 * count, hand one entry to the trail; withBadge goes a similar way with no PIN. Lock states of
 * enabled accounts live in the store, with unstored_ standing in when it cannot take them; the
 * others live in unknown_ and end with this object. A PlatformError from the store goes to
 * storeFailed and the caller still gets an answer. No mutex guards the maps, so calls on one
 * object must not overlap.
 */
#include "platform/accounts/Logins.h"

#include "platform/PlatformError.h"

#include <ctime>

namespace dravon38::accounts {

namespace {

// The key under which unknown badges are counted: no name key can be it.
const std::string BadgeKey = "\x01"
                             "badge";
// Reached only by new keys: keepState makes room before it adds one, while a key already in
// unknown_ is updated in place.
constexpr std::size_t UnknownKept = 512;

std::string utc(TimePoint t)
{
    const std::time_t tt = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    const auto n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(text, n);
}

} // namespace

Logins::Logins(AccountStore& store, Settings settings) : store_(store), settings_(std::move(settings)) {}

TimePoint Logins::now() const
{
    return settings_.clock ? settings_.clock() : Clock::now();
}

void Logins::failed(const std::exception& e)
{
    if (settings_.storeFailed)
        settings_.storeFailed(e);
}

LockoutState Logins::stateOf(const std::string& key, bool known)
{
    if (!known) {
        const auto it = unknown_.find(key);
        return it == unknown_.end() ? LockoutState{} : it->second;
    }
    // An entry here is newer than what the store holds, because the store failed to take it, so it
    // has to win.
    if (const auto it = unstored_.find(key); it != unstored_.end())
        return it->second;
    try {
        return store_.lockout(key);
    } catch (const PlatformError& e) {
        failed(e);
        return {};
    }
}

void Logins::keepState(const std::string& key, bool known, const LockoutState& s)
{
    if (!known) {
        // stateOf reads a missing key as a fresh state, so a fresh one is erased instead of taking
        // up room.
        if (s == LockoutState{}) {
            unknown_.erase(key);
            return;
        }
        // Names tried at random must not fill the memory: the oldest go first,
        // a running lock last.
        if (unknown_.size() >= UnknownKept && !unknown_.contains(key)) {
            const TimePoint t = now();
            std::erase_if(unknown_, [&](const auto& kv) { return !lockedAt(kv.second, t); });
            if (unknown_.size() >= UnknownKept)
                unknown_.erase(unknown_.begin());
        }
        unknown_[key] = s;
        return;
    }
    try {
        store_.setLockout(key, s);
        // Dropped only after the write went through; from then on stateOf reads the store again.
        unstored_.erase(key);
    } catch (const PlatformError& e) {
        // A lock the file cannot keep is kept here, for as long as the panel runs.
        unstored_[key] = s;
        failed(e);
    }
}

LockoutState Logins::countWrongPin(const std::string& key, bool known, const LockoutState& before, TimePoint t)
{
    // The store counts a known account's wrong PIN itself, so that panels sharing it count every try.
    if (known && !unstored_.contains(key)) {
        // An account with an entry in unstored_ skips this, since the store would count on from an
        // older state. It is counted from before instead, and keepState then tries the store
        // again. A throw here ends on that same path, so the try is still counted.
        try {
            return store_.countWrongPin(key, t, settings_.rules);
        } catch (const PlatformError& e) {
            failed(e);
        }
    }
    const LockoutState after = afterWrongPin(before, t, settings_.rules);
    keepState(key, known, after);
    return after;
}

void Logins::record(AuditAction action, AuditOutcome outcome, const Account* who, std::string reason,
                    std::string signer)
{
    if (!settings_.record)
        return;
    AuditEntry e;
    e.action = action;
    e.outcome = outcome;
    e.reason = std::move(reason);
    if (who) {
        e.operatorName = who->name;
        e.operatorDisplay = who->displayName;
        e.level = who->level;
    }
    e.signedBy = std::move(signer);
    settings_.record(std::move(e));
}

void Logins::standInCheck(const SecretText& pin)
{
    try {
        // Made once, with the parameters of new verifiers, so that its check costs as much as one
        // against an up-to-date account. The result is thrown away: only the time spent matters.
        if (!standIn_) {
            const SecretText nobody("no-one-has-this-pin");
            standIn_ = makeVerifier(nobody, settings_.parameters);
        }
        (void)matches(*standIn_, pin);
    } catch (const PlatformError&) {
        // Without the stand-in the answer comes sooner; it is still Refused.
    }
}

LoginAnswer Logins::check(AuditAction action, std::string_view name, const SecretText& pin)
{
    const TimePoint t = now();
    const std::string key = nameKey(name);
    std::optional<Account> account;
    std::optional<PinVerifier> verifier;
    try {
        if (nameProblem(name).empty()) {
            account = store_.account(name);
            if (account && account->enabled)
                verifier = store_.verifier(name);
        }
    } catch (const PlatformError& e) {
        failed(e);
        // The account may already be filled when reading the verifier throws; without the reset it
        // would be half known.
        account.reset();
    }
    // A disabled account counts as not known, so its tries are kept in unknown_ and never touch
    // its state in the store. The trail still names it through who, while the answer does not.
    const bool known = account && account->enabled && verifier;
    const Account* who = account ? &*account : nullptr;
    LockoutState state = stateOf(key, known);
    // Looked at before the PIN, so that a right PIN during a lock gets the same answer as a wrong
    // one, and neither is counted.
    if (lockedAt(state, t)) {
        record(action, AuditOutcome::Locked, who, "locked until " + utc(state.lockedUntil));
        return {LoginAnswer::Kind::Locked, {}, state.lockedUntil};
    }

    bool good = false;
    if (known)
        good = matches(*verifier, pin);
    else
        standInCheck(pin);
    if (good) {
        keepState(key, true, afterGoodPin());
        // A verifier made with weaker parameters than today's is made again, now that the PIN is known to be right.
        if (verifier->parameters != settings_.parameters) {
            // The PIN has already matched, so a failure to renew the verifier is reported and the
            // login stands. mustChangePin is passed on unchanged, because the operator has chosen
            // no new PIN here.
            try {
                store_.setPin(account->name, makeVerifier(pin, settings_.parameters), account->mustChangePin);
            } catch (const PlatformError& e) {
                failed(e);
            }
        }
        record(action, AuditOutcome::Accepted, who, {}, action == AuditAction::Signature ? account->name : "");
        return {LoginAnswer::Kind::Accepted, *account, {}};
    }

    state = countWrongPin(key, known, state, t);
    std::string reason = !account ? "unknown name" : !account->enabled ? "account disabled" : "wrong PIN";
    // The try that reaches the limit is itself answered with Locked: by the default rules that is
    // the fifth wrong PIN within ten minutes, not the sixth.
    if (lockedAt(state, t)) {
        record(action, AuditOutcome::Locked, who, reason + "; locked until " + utc(state.lockedUntil));
        return {LoginAnswer::Kind::Locked, {}, state.lockedUntil};
    }
    record(action, AuditOutcome::Refused, who, reason);
    return {};
}

LoginAnswer Logins::withPin(std::string_view name, const SecretText& pin)
{
    return check(AuditAction::Login, name, pin);
}

LoginAnswer Logins::signature(std::string_view name, const SecretText& pin)
{
    return check(AuditAction::Signature, name, pin);
}

LoginAnswer Logins::withBadge(std::string_view badge)
{
    const TimePoint t = now();
    std::optional<Account> account;
    try {
        // A number outside the badge rule, the empty one included, never reaches the store but
        // still counts as a wrong try.
        if (badgeProblem(badge).empty())
            account = store_.accountWithBadge(badge);
    } catch (const PlatformError& e) {
        failed(e);
    }
    const bool known = account && account->enabled;
    // Unknown badges and those of disabled accounts share one count, whichever numbers were tried.
    // A known badge uses its account's name key, so a lock earned by wrong PINs holds for the
    // badge too.
    const std::string key = known ? nameKey(account->name) : BadgeKey;
    const Account* who = account ? &*account : nullptr;
    // While guessed badges are locked out, every badge is: otherwise the one
    // that still lets its operator in would stand out among the guesses.
    LockoutState state = stateOf(BadgeKey, false);
    if (!lockedAt(state, t))
        state = stateOf(key, known);
    if (lockedAt(state, t)) {
        record(AuditAction::Login, AuditOutcome::Locked, who, "badge; locked until " + utc(state.lockedUntil));
        return {LoginAnswer::Kind::Locked, {}, state.lockedUntil};
    }
    if (known) {
        // Clears the account's wrong PINs and earlier locks as a good PIN does, but leaves the
        // count under BadgeKey alone.
        keepState(key, true, afterGoodPin());
        record(AuditAction::Login, AuditOutcome::Accepted, who, "badge");
        return {LoginAnswer::Kind::Accepted, *account, {}};
    }
    // The number itself is a credential: it goes into no entry.
    state = afterWrongPin(state, t, settings_.rules);
    // The key can only be BadgeKey here, so this count stays in memory and is not shared through
    // the store.
    keepState(key, false, state);
    const std::string reason = account ? "badge of a disabled account" : "unknown badge";
    if (lockedAt(state, t)) {
        record(AuditAction::Login, AuditOutcome::Locked, who, reason + "; locked until " + utc(state.lockedUntil));
        return {LoginAnswer::Kind::Locked, {}, state.lockedUntil};
    }
    record(AuditAction::Login, AuditOutcome::Refused, who, reason);
    return {};
}

std::string Logins::changePin(std::string_view name, const SecretText& newPin)
{
    if (std::string problem = pinProblem(newPin.reveal()); !problem.empty())
        return problem;
    try {
        const std::optional<Account> account = store_.account(name);
        // The false ends the demand for a new PIN. The account may vanish between the read and
        // setPin, so both results are checked.
        if (!account || store_.setPin(name, makeVerifier(newPin, settings_.parameters), false) != StoreResult::Done)
            return "no such account";
        record(AuditAction::AccountPin, AuditOutcome::Stored, &*account, "chosen at login");
        return {};
    } catch (const PlatformError& e) {
        failed(e);
        return e.description();
    }
}

void Logins::loggedOut(const Account& account, std::string_view why)
{
    record(AuditAction::Logout, AuditOutcome::Done, &account, std::string(why));
}

} // namespace dravon38::accounts
