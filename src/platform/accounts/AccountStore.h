#pragma once

#include "platform/accounts/Account.h"
#include "platform/accounts/Lockout.h"
#include "platform/accounts/PinVerifier.h"

#include <optional>
#include <string_view>
#include <vector>

// Where the operator accounts are kept: the contract the panel and the
// account tool work on, whatever stands behind it (the SQLite file below the
// file base by default; a plant's server later). Names are found in any
// letter case. What is expected (no such account, a name or badge already
// taken) is a result; a store that cannot be read or written throws
// PlatformError (accountError numbers) saying why.
namespace dravon38::accounts {

enum class StoreResult {
    Done,
    NoSuchAccount,
    NameTaken,  // another account has this name, in some letter case
    BadgeTaken, // another account has this badge number
};

class AccountStore {
public:
    AccountStore() = default;
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;
    virtual ~AccountStore() = default;

    // Every account, by name; no secret among them.
    virtual std::vector<Account> accounts() = 0;
    // The account of that name in any letter case; nothing when there is none.
    virtual std::optional<Account> account(std::string_view name) = 0;
    // The account whose badge number this is; nothing for an empty or unknown number.
    virtual std::optional<Account> accountWithBadge(std::string_view badge) = 0;
    // The PIN's verifier of the account, for a check; nothing when there is no such account.
    virtual std::optional<PinVerifier> verifier(std::string_view name) = 0;
    // How many wrong PINs and locks the account has had (a fresh state for an unknown name).
    virtual LockoutState lockout(std::string_view name) = 0;

    // A new account with its PIN's verifier. The account's fields are the caller's to check (Account.h).
    virtual StoreResult add(const Account& account, const PinVerifier& pin) = 0;
    // The display name, level, badge, enabled and mustChangePin of the account named account.name.
    virtual StoreResult update(const Account& account) = 0;
    // A new verifier; mustChangePin as given.
    virtual StoreResult setPin(std::string_view name, const PinVerifier& pin, bool mustChangePin) = 0;
    virtual StoreResult setLockout(std::string_view name, const LockoutState& state) = 0;
    // Counts one more wrong PIN of the account at now by rules and returns the
    // state after it. A store that panels share does it in one step on the
    // store, so that a try on another panel at the same time is counted too;
    // this default reads, counts and writes.
    virtual LockoutState countWrongPin(std::string_view name, TimePoint now, const LockoutRules& rules)
    {
        const LockoutState after = afterWrongPin(lockout(name), now, rules);
        setLockout(name, after);
        return after;
    }
    virtual StoreResult remove(std::string_view name) = 0;
};

} // namespace dravon38::accounts
