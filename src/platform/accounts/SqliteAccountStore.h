#pragma once

#include "platform/accounts/AccountStore.h"
#include "platform/sqlite/SqliteFile.h"

#include <chrono>
#include <string>

// The operator accounts in their own SQLite file, Dravon38\Users.db below the
// file base: beside the preset file, never inside it (other programs rely on
// the preset file's format). One STRICT table; the file has an application id
// of its own, so that neither a preset file nor an audit trail is taken for
// it. A new file is made readable by its owner alone (0600), as are the
// journals SQLite makes beside it. Stands on the house's SQLite wrapper.
namespace dravon38::accounts {

// The account file relative to the file base.
std::string accountFileName(std::string_view ownName);

class SqliteAccountStore final : public AccountStore {
public:
    enum class Mode {
        Existing,     // the file must be there (the panel never makes one)
        CreateOrOpen, // made, with its table, when missing (the account tool)
    };

    SqliteAccountStore(const std::string& path, Mode mode,
                       std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(5000));

    const std::string& path() const noexcept { return path_; }

    std::vector<Account> accounts() override;
    std::optional<Account> account(std::string_view name) override;
    std::optional<Account> accountWithBadge(std::string_view badge) override;
    std::optional<PinVerifier> verifier(std::string_view name) override;
    LockoutState lockout(std::string_view name) override;
    StoreResult add(const Account& account, const PinVerifier& pin) override;
    StoreResult update(const Account& account) override;
    StoreResult setPin(std::string_view name, const PinVerifier& pin, bool mustChangePin) override;
    StoreResult setLockout(std::string_view name, const LockoutState& state) override;
    StoreResult remove(std::string_view name) override;

private:
    void makeSchema();
    std::optional<Account> one(const char* where, std::string_view value);
    // Runs a change in one write transaction; a failure rolls it back and throws WriteFailed.
    template <class Work> StoreResult change(Work&& work);

    std::string path_;
    sqlite::Connection db_;
};

} // namespace dravon38::accounts
