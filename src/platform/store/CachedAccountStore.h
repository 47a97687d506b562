#pragma once

#include "platform/accounts/AccountStore.h"

#include <memory>

// The plant's accounts with a copy, on this panel, of those that logged in
// here: their account and their PIN's verifier (Argon2id; never a PIN) in an
// account file of the panel's state, readable by its owner alone. While the
// plant store cannot be read, those operators log in from the copy and their
// wrong PINs are counted there; everyone else waits for the store. Changes of
// an account (a new PIN) go to the store only, and fail while it is away.
namespace dravon38::store {

class CachedAccountStore final : public accounts::AccountStore {
public:
    // plant: the store's accounts; copy: the panel's own file (an account file, made when missing).
    CachedAccountStore(std::unique_ptr<accounts::AccountStore> plant, std::unique_ptr<accounts::AccountStore> copy);

    std::vector<accounts::Account> accounts() override;
    std::optional<accounts::Account> account(std::string_view name) override;
    std::optional<accounts::Account> accountWithBadge(std::string_view badge) override;
    std::optional<accounts::PinVerifier> verifier(std::string_view name) override;
    accounts::LockoutState lockout(std::string_view name) override;
    accounts::StoreResult add(const accounts::Account& account, const accounts::PinVerifier& pin) override;
    accounts::StoreResult update(const accounts::Account& account) override;
    accounts::StoreResult setPin(std::string_view name, const accounts::PinVerifier& pin, bool mustChangePin) override;
    accounts::StoreResult setLockout(std::string_view name, const accounts::LockoutState& state) override;
    accounts::StoreResult remove(std::string_view name) override;
    accounts::LockoutState countWrongPin(std::string_view name, accounts::TimePoint now,
                                         const accounts::LockoutRules& rules) override;

private:
    // What the plant answers, or the copy's answer when the plant cannot be read.
    template <class Plant, class Copy> auto either(Plant&& plant, Copy&& copy);
    // The account as it logged in now, into the copy.
    void keep(std::string_view name);

    std::unique_ptr<accounts::AccountStore> plant_;
    std::unique_ptr<accounts::AccountStore> copy_;
};

} // namespace dravon38::store
