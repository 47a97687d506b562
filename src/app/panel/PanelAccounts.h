#pragma once

#include <dravon38/ScreenOperator.h>

#include "platform/AuditTrail.h"
#include "platform/accounts/Logins.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/accounts/UsersSettings.h"
#include "platform/files/FileBaseFolders.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dravon38::panel {

// The operators of the panel: the accounts of its file base
// (Dravon38\Users.db), its settings for them (Parameter\Users.ini), who is
// logged in, and the audit trail's entries of every login, logout and
// signature. A file base without accounts has none of it: the panel then
// works at the level it was started with.
class PanelAccounts {
public:
    struct Place {
        FileBaseFolders folders; // the file base
        std::string panelId;     // the panel's id in the trail
        int machineNr = 0;       // the machine on the screen, for the entries
        std::string machine;     // its designation
    };

    // The accounts of the file base; nothing when it has no account file or
    // the file holds no account. A file that cannot be read is said on log
    // and counts as none, as does a settings file's wrong value (the default is taken).
    static std::unique_ptr<PanelAccounts> open(const Place& place, std::ostream& log,
                                               accounts::Logins::Settings logins = {});
    // On a store and a trail of the caller's (tests).
    PanelAccounts(std::unique_ptr<accounts::AccountStore> store, std::unique_ptr<AuditTrail> trail,
                  accounts::UsersSettings settings, Place place, std::ostream& log,
                  accounts::Logins::Settings logins = {});
    PanelAccounts(const PanelAccounts&) = delete;
    PanelAccounts& operator=(const PanelAccounts&) = delete;
    ~PanelAccounts();

    const accounts::UsersSettings& settings() const noexcept { return settings_; }
    // The machine on the screen, named in the entries from now on.
    void setMachine(int machineNr, const std::string& designation);
    // The enabled accounts, by name, as the login view lists them.
    std::vector<accounts::Account> listed();

    // Who the screen acts for now: the account logged in, else nobody at the default level.
    ScreenOperator screenOperator() const;
    const std::optional<accounts::Account>& loggedIn() const noexcept { return loggedIn_; }

    // The rules of a login, for the view's answers; an accepted one is not
    // logged in yet (a new PIN may be asked for first): logIn makes it so.
    accounts::LoginAnswer withPin(const std::string& name, const accounts::SecretText& pin);
    accounts::LoginAnswer withBadge(const std::string& badge);
    // The logged-in operator's PIN again, for a signature; Refused when nobody is logged in.
    accounts::LoginAnswer signature(const accounts::SecretText& pin);
    std::string changePin(const std::string& name, const accounts::SecretText& newPin);
    void logIn(const accounts::Account& account);
    // Nobody is logged in any more; why for the trail ("inactivity"; empty: by key).
    void logOut(const std::string& why);

private:
    void record(AuditEntry e);

    std::unique_ptr<accounts::AccountStore> store_;
    std::unique_ptr<AuditTrail> trail_;
    accounts::UsersSettings settings_;
    Place place_;
    std::ostream& log_;
    std::unique_ptr<accounts::Logins> logins_;
    std::optional<accounts::Account> loggedIn_;
};

} // namespace dravon38::panel
