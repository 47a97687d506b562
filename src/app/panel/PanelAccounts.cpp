/*
 * Finds the panel's operator accounts, in a plant store with a local copy or in the panel's own
 * file, and keeps track of who is logged in. open() chooses the source and returns nothing when
 * the panel is to run without accounts. The login rules are handed two callbacks into this object,
 * so their audit entries pass through record(), which adds the machine on the screen. Checking a
 * PIN or badge does not set the operator: the caller follows with logIn(), and screenOperator(),
 * signature() and logOut() then work on that account.
 */
#include "PanelAccounts.h"

#include "component/DefaultAuditTrail.h"
#include "component/DefaultPlatform.h"
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/store/CachedAccountStore.h"
#include "platform/store/PgAccountStore.h"

#include <algorithm>
#include <filesystem>

namespace dravon38::panel {

namespace {

constexpr const char* OwnName = "Dravon38";

// On Linux a backslash is an ordinary character in a file name, so paths written with it must be
// converted before the file system sees them.
std::string slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

std::unique_ptr<PanelAccounts> PanelAccounts::open(const Place& place, std::ostream& log,
                                                   accounts::Logins::Settings logins)
{
    FileBasePathService paths(place.folders, -1);
    std::unique_ptr<accounts::AccountStore> store;
    // On the plant store the accounts are the plant's: a store away does not
    // open the panel to anyone, its logins fail until it answers again.
    std::vector<std::string> problems;
    DefaultSettings chosen;
    chosen.folders = place.folders;
    if (const auto plant = chosenStore(chosen, place.folders, problems)) {
        try {
            // Those who logged in here before log in from the panel's own copy while the store is away.
            const std::string copy = slashes(paths.PfadErmitteln("Dravon38\\UsersCopy.db"));
            // Two try blocks keep two failures apart. A store that cannot be read is logged and
            // still used, with the copy behind it; a failure to set up the store or its copy
            // leaves the panel without accounts.
            auto onStore = std::make_unique<store::PgAccountStore>(store::connectOptions(*plant));
            // A plant without accounts: the panel works at its level. A store away is no such plant.
            try {
                if (onStore->accounts().empty())
                    return nullptr;
            } catch (const PlatformError& e) {
                log << "dravon38-panel: " << e.description()
                    << "; only operators who logged in here before can log in until the store answers\n";
            }
            store = std::make_unique<store::CachedAccountStore>(
                std::move(onStore),
                std::make_unique<accounts::SqliteAccountStore>(copy, accounts::SqliteAccountStore::Mode::CreateOrOpen));
        } catch (const PlatformError& e) {
            log << "dravon38-panel: " << e.description() << "; the panel runs without operator accounts\n";
            return nullptr;
        }
    }
    std::string file;
    try {
        file = slashes(paths.PfadErmitteln(accounts::accountFileName(OwnName)));
    } catch (const PlatformError& e) {
        log << "dravon38-panel: " << e.description() << "; the panel runs without operator accounts\n";
        return nullptr;
    }
    std::error_code ec;
    // The panel never makes an account file: that is the account tool's.
    if (!store && !std::filesystem::exists(file, ec))
        return nullptr;
    if (!store) {
        try {
            store = std::make_unique<accounts::SqliteAccountStore>(file, accounts::SqliteAccountStore::Mode::Existing);
            // Reading the accounts here also brings out an unreadable file now, while the panel
            // can still start without accounts.
            if (store->accounts().empty())
                return nullptr;
        } catch (const PlatformError& e) {
            log << "dravon38-panel: " << e.description() << "; the panel runs without operator accounts\n";
            return nullptr;
        }
    }
    accounts::UsersSettings settings;
    try {
        settings = accounts::readUsersSettings(slashes(paths.PfadErmitteln(accounts::UsersSettingsFile)));
    } catch (const PlatformError& e) {
        // Whatever was wrong, the panel keeps its accounts and goes on with default settings. The
        // line break is added here because the log statement below writes none.
        settings.problems = e.description() + "\n";
    }
    if (!settings.problems.empty())
        log << "dravon38-panel: " << settings.problems;
    return std::make_unique<PanelAccounts>(std::move(store), defaultAuditTrail(paths, OwnName, place.panelId), settings,
                                           place, log, std::move(logins));
}

PanelAccounts::PanelAccounts(std::unique_ptr<accounts::AccountStore> store, std::unique_ptr<AuditTrail> trail,
                             accounts::UsersSettings settings, Place place, std::ostream& log,
                             accounts::Logins::Settings logins)
    : store_(std::move(store)), trail_(std::move(trail)), settings_(std::move(settings)), place_(std::move(place)),
      log_(log)
{
    // Both callbacks hold this, so the object must stay at one address; the header deletes
    // copying. They replace any the caller put into these settings.
    logins.record = [this](AuditEntry e) { record(std::move(e)); };
    logins.storeFailed = [this](const std::exception& e) { log_ << "dravon38-panel: " << e.what() << '\n'; };
    // Built from *store_, which the initializer list has already filled. logins_ is declared after
    // store_ and trail_, so it is destroyed before them.
    logins_ = std::make_unique<accounts::Logins>(*store_, std::move(logins));
}

PanelAccounts::~PanelAccounts() = default;

// The machine is filled in when the entry is made, so it is the one last given to setMachine(). A
// trail that fails is logged and does not stop the login or logout that caused the entry.
void PanelAccounts::record(AuditEntry e)
{
    e.machineNr = static_cast<std::int16_t>(place_.machineNr);
    e.machine = place_.machine;
    e.variable = "Dravon38\\Users.db";
    try {
        if (trail_)
            trail_->record(e);
    } catch (const PlatformError& failure) {
        log_ << "dravon38-panel: " << failure.description() << '\n';
    }
}

void PanelAccounts::setMachine(int machineNr, const std::string& designation)
{
    place_.machineNr = machineNr;
    place_.machine = designation;
}

std::vector<accounts::Account> PanelAccounts::listed()
{
    // If the store fails, the failure is logged and the list comes back empty, so the login view
    // needs no error handling for it.
    std::vector<accounts::Account> shown;
    try {
        for (accounts::Account& a : store_->accounts())
            if (a.enabled)
                shown.push_back(std::move(a));
    } catch (const PlatformError& e) {
        log_ << "dravon38-panel: " << e.description() << '\n';
    }
    return shown;
}

ScreenOperator PanelAccounts::screenOperator() const
{
    if (!loggedIn_)
        return {{}, {}, settings_.defaultLevel};
    return {loggedIn_->name, loggedIn_->displayName, loggedIn_->level};
}

accounts::LoginAnswer PanelAccounts::withPin(const std::string& name, const accounts::SecretText& pin)
{
    return logins_->withPin(name, pin);
}

accounts::LoginAnswer PanelAccounts::withBadge(const std::string& badge)
{
    return logins_->withBadge(badge);
}

accounts::LoginAnswer PanelAccounts::signature(const accounts::SecretText& pin)
{
    if (!loggedIn_)
        return {};
    // The name comes from the logged-in account, not from the caller, so nobody can sign with
    // another operator's PIN.
    return logins_->signature(loggedIn_->name, pin);
}

std::string PanelAccounts::changePin(const std::string& name, const accounts::SecretText& newPin)
{
    return logins_->changePin(name, newPin);
}

void PanelAccounts::logIn(const accounts::Account& account)
{
    // This is a copy: a level changed in the store later does not reach the screen until the next
    // login.
    loggedIn_ = account;
    // Who works at the panel goes to its log too (the journal of a kiosk), never how they got in.
    log_ << "dravon38-panel: " << accounts::shownName(account) << " (" << account.name << ") logged in at level "
         << account.level << '\n';
}

void PanelAccounts::logOut(const std::string& why)
{
    // A second logout, say by key just after the inactivity time ran out, writes no second entry.
    if (!loggedIn_)
        return;
    // The entry and the log line both need the account, so it is cleared last. With "inactivity"
    // as the reason the log reads "logged out (inactivity)"; with an empty one the brackets are
    // left out.
    logins_->loggedOut(*loggedIn_, why);
    log_ << "dravon38-panel: " << accounts::shownName(*loggedIn_) << " (" << loggedIn_->name << ") logged out"
         << (why.empty() ? std::string() : " (" + why + ")") << "; the panel is at level " << settings_.defaultLevel
         << '\n';
    loggedIn_.reset();
}

} // namespace dravon38::panel
