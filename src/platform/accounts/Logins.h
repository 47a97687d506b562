#pragma once

#include "platform/AuditTrail.h"
#include "platform/accounts/AccountStore.h"
#include "platform/accounts/Lockout.h"
#include "platform/accounts/PinVerifier.h"
#include "platform/accounts/SecretText.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The rules of logging in at the panel, on an account store: a name with its
// PIN, or a badge number alone; a signature (the logged-in operator's PIN
// asked again) counts like a login. What the operator is told never shows
// whether a name exists: an unknown or disabled name, a wrong PIN and an
// unknown badge all get Refused, take the time of a PIN check, and lock
// like a real account after as many tries. Every attempt is handed to the
// trail as one entry, never with the PIN. Time is injected.
namespace dravon38::accounts {

struct LoginAnswer {
    enum class Kind {
        Accepted, // the right PIN, or a known badge
        Refused,  // wrong name, PIN or badge, or a disabled account: said alike
        Locked,   // too many wrong PINs: refused until lockedUntil, whatever PIN is given
    };
    Kind kind = Kind::Refused;
    Account account;         // Accepted: who it is
    TimePoint lockedUntil{}; // Locked: until when
};

class Logins {
public:
    struct Settings {
        Argon2Parameters parameters = PinParameters; // of new verifiers and of the check for an unknown name
        LockoutRules rules;
        std::function<TimePoint()> clock; // empty: the system clock
        // Each attempt as an entry for the trail (action, outcome, reason,
        // operator, level); the host adds where it happened. Empty: none.
        std::function<void(AuditEntry)> record;
        // A store that cannot be read or written, said as it happens (the
        // attempt still gets its answer, and a lock is kept in memory). Empty: dropped.
        std::function<void(const std::exception&)> storeFailed;
    };

    Logins(AccountStore& store, Settings settings);

    LoginAnswer withPin(std::string_view name, const SecretText& pin);
    LoginAnswer withBadge(std::string_view badge);
    // The logged-in operator's PIN asked again for a change; a wrong one counts as at a login.
    LoginAnswer signature(std::string_view name, const SecretText& pin);
    // A new PIN of the operator who was just let in and had to choose one.
    // Empty when taken; else why not (the PIN's rule, the store).
    std::string changePin(std::string_view name, const SecretText& newPin);
    // The operator's logout, for the trail: why ("inactivity"; empty: by key).
    void loggedOut(const Account& account, std::string_view why);

private:
    LoginAnswer check(AuditAction action, std::string_view name, const SecretText& pin);
    TimePoint now() const;
    // The lock state of a known account or of a name or badge nobody has.
    LockoutState stateOf(const std::string& key, bool known);
    // One more wrong PIN at t: counted by the store for a known account, here for the others.
    LockoutState countWrongPin(const std::string& key, bool known, const LockoutState& before, TimePoint t);
    void keepState(const std::string& key, bool known, const LockoutState& s);
    void record(AuditAction action, AuditOutcome outcome, const Account* who, std::string reason,
                std::string signer = {});
    // Spends the time of a PIN check on a verifier nobody has.
    void standInCheck(const SecretText& pin);
    void failed(const std::exception& e);

    AccountStore& store_;
    Settings settings_;
    // Wrong tries of names and badges that belong to no enabled account, and
    // lock states of accounts the store could not keep, by name key.
    std::map<std::string, LockoutState> unknown_;
    std::map<std::string, LockoutState> unstored_;
    std::optional<PinVerifier> standIn_;
};

} // namespace dravon38::accounts
