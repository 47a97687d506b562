#pragma once

#include "platform/accounts/AccountStore.h"
#include "platform/store/PgConnection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The operator accounts on the plant store: one set for every panel of the
// plant, behind the same contract as the account file. Wrong PINs are counted
// on the store in one step (the row locked while it is counted), so that tries
// on several panels add up and none resets another's count. Failures throw
// PlatformError with accountError numbers, naming the store, never a secret.
namespace dravon38::store {

class PgAccountStore final : public accounts::AccountStore {
public:
    static constexpr std::chrono::milliseconds RetryAfter{3000};

    explicit PgAccountStore(pg::ConnectOptions options);
    ~PgAccountStore() override;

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
    pg::Connection& connection();
    pg::Result exec(std::string_view sql, const std::vector<pg::Param>& params, std::int32_t failure);
    std::optional<accounts::Account> one(const char* column, std::string_view value);

    pg::ConnectOptions options_;
    std::unique_ptr<pg::Connection> c_;
    // After a failed connection the store is not asked again for a while: a
    // login while it is away costs one timeout, not one per question.
    std::optional<std::chrono::steady_clock::time_point> lastFailure_;
    std::string lastReason_;
};

} // namespace dravon38::store
