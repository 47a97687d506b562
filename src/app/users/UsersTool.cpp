/*
 * Adds, changes, removes and lists operator accounts, held in a SQLite file below the file base or
 * in the PostgreSQL store named by --store. run first parses all words into Arguments; list then
 * only reads, while change obtains the PIN, opens the account store, opens the Trail, and only
 * after that alters an account and records it. The trail lies below the file base in both cases.
 * Wrong use, refusals and platform errors travel as exceptions up to run, which turns them into a
 * message and exit status 2 or 1.
 */
#include "app/users/UsersTool.h"
#include "app/common/ToolStoreOptions.h"

#include "app/common/FileBaseOptions.h"
#include "app/common/ToolArguments.h"
#include "component/DefaultAuditTrail.h"
#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/audit/AuditFile.h"
#include "platform/files/FileBasePathService.h"
#include "platform/store/PgAccountStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace dravon38::userstool {

namespace {

using namespace dravon38::accounts;
using tools::WrongUse;

// Named as the origin in the errors pinFromFile throws.
constexpr const char* Source = "dravon38-users";
// Both the account file and the audit file take their names from this, so list and change look in
// the same place.
constexpr const char* OwnName = "Dravon38";

constexpr const char* Usage =
    "usage: dravon38-users [--base DIR | --state DIR] [--by NAME] add NAME --level N [--display TEXT] [--badge "
    "NUMBER]\n"
    "                                     [--pin-file FILE] [--must-change]\n"
    "       dravon38-users [--base DIR] [--by NAME] set-level NAME N\n"
    "       dravon38-users [--base DIR] [--by NAME] set-pin NAME [--pin-file FILE] [--must-change]\n"
    "       dravon38-users [--base DIR] [--by NAME] set-badge NAME NUMBER|none\n"
    "       dravon38-users [--base DIR] [--by NAME] disable|enable|unlock|remove NAME\n"
    "       dravon38-users [--base DIR] list\n"
    "       dravon38-users --version\n"
    "With --store URL (postgresql://USER@HOST:PORT/DB) the accounts are the plant store's, shared by every\n"
    "panel of the plant; the password comes from --password-file FILE, never from the URL.\n"
    "The accounts are Dravon38\\Users.db below the panel's file base DIR, in its state (--state;\n"
    "installed: /var/lib/dravon38; default: the file base installed beside the tool, else the\n"
    "current folder), made by the first add, readable by its owner alone. NAME is 1 to 32 printable\n"
    "characters without blanks, found in any letter case; N an access level 0 to 9; a PIN 4 to 12\n"
    "digits, typed twice without echo, or the first line of FILE, which group and others may\n"
    "neither read nor write; a badge number 3 to 32 digits. --must-change: the operator chooses\n"
    "a new PIN at the next login. Every change is an entry of Dravon38\\Audit.db naming who made\n"
    "it: --by NAME, else the system user. list shows no PIN and no badge number.\n"
    "Exit status: 0 done, 1 refused, 2 wrong call.\n";

// A refusal: its text goes out alone, exit status 1.
struct Refused {
    std::string text;
};

// The optional fields keep "not given" apart from a real value: level 0 is valid, and parse must
// know whether an option was used to refuse it with the wrong command.
struct Arguments {
    std::string command;
    std::vector<std::string> operands;
    tools::FileBaseChoice places;
    std::optional<std::string> by;
    std::optional<std::int16_t> level;
    std::optional<std::string> display;
    std::optional<std::string> badge;
    std::optional<std::string> pinFile;
    bool mustChange = false;
    std::optional<std::string> store;
    std::string passwordFile;
    tools::ArgumentsRead read = tools::ArgumentsRead::All; // or where --version or --help stopped the reading
};

// Converts a level or throws WrongUse, with what naming the option or command in the message. The
// length test runs before stoi, which therefore cannot overflow: 07 becomes 7, 123 is refused at
// once, and 12 is left to levelProblem.
std::int16_t levelOf(const std::string& text, const std::string& what)
{
    const bool digits = !text.empty() && text.size() <= 2 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || !levelProblem(std::stoi(text)).empty())
        throw WrongUse{what + " takes an access level 0 to 9, not '" + text + "'"};
    return static_cast<std::int16_t>(std::stoi(text));
}

// The problem functions return an empty text when the value is good, otherwise the reason shown to
// the user.
void checkName(const std::string& name, const std::string& what)
{
    if (const std::string problem = nameProblem(name); !problem.empty())
        throw WrongUse{what + " '" + name + "': " + problem};
}

// The value v of option s, checked.
void take(Arguments& a, const std::string& s, const std::string& v)
{
    // The URL is only stored here; plantAccounts examines it when a command opens the store.
    if (s == "--store") {
        a.store = v;
    } else if (s == "--password-file") {
        a.passwordFile = v;
    } else if (s == "--by") {
        checkName(v, "--by");
        a.by = v;
    } else if (s == "--level") {
        a.level = levelOf(v, "--level");
    } else if (s == "--display") {
        if (const std::string problem = displayNameProblem(v); !problem.empty())
            throw WrongUse{"--display: " + problem};
        a.display = v;
    } else if (s == "--badge") {
        if (const std::string problem = badgeProblem(v); !problem.empty())
            throw WrongUse{"--badge: " + problem};
        a.badge = v;
    } else {
        // The options listed in parse leave only --pin-file for this branch.
        if (v.empty())
            throw WrongUse{"--pin-file needs a file name"};
        a.pinFile = v;
    }
}

Arguments parse(const std::vector<std::string>& args)
{
    Arguments a;
    // The words after the command are its operands; a lone "-" is one of them.
    a.read = tools::readArguments(
        args, {.places = &a.places,
               .options = {"--by", "--level", "--display", "--badge", "--pin-file", "--store", "--password-file"},
               .flags = {"--must-change"},
               .dashIsWord = true,
               .option = [&a](const std::string& s, const std::string& v) { take(a, s, v); },
               .flag = [&a](const std::string&) { a.mustChange = true; },
               .command = &a.command,
               .word = [&a](const std::string& w) { a.operands.push_back(w); }});
    // After --version or --help the command and its operands may be incomplete, so none of the
    // checks below apply.
    if (a.read != tools::ArgumentsRead::All)
        return a;
    struct Shape {
        const char* command;
        std::size_t operands;
    };
    // The empty last entry stands for "not found". The search stops before it, so even an empty
    // command ends there and is refused. A new command needs its line above it, and a branch in
    // change.
    static constexpr std::array<Shape, 10> shapes{{{"add", 1},
                                                   {"set-level", 2},
                                                   {"set-pin", 1},
                                                   {"set-badge", 2},
                                                   {"disable", 1},
                                                   {"enable", 1},
                                                   {"unlock", 1},
                                                   {"remove", 1},
                                                   {"list", 0},
                                                   {"", 0}}};
    const auto shape =
        std::find_if(shapes.begin(), shapes.end() - 1, [&](const Shape& sh) { return a.command == sh.command; });
    if (shape == shapes.end() - 1)
        throw WrongUse{"unknown command '" + a.command + "'"};
    // The count must match exactly: set-level with a name alone is refused as taking NAME and a
    // value, not 1 arguments. Later code indexes the operands without checking again.
    if (a.operands.size() != shape->operands)
        throw WrongUse{a.command + " takes " +
                       (shape->operands == 0   ? std::string("no name")
                        : shape->operands == 1 ? std::string("NAME")
                                               : std::string("NAME and a value")) +
                       ", not " + std::to_string(a.operands.size()) + " arguments"};
    if (!a.operands.empty())
        checkName(a.operands[0], "NAME");
    // change reads the level of a new account without testing that it is there.
    if (a.command == "add" && !a.level)
        throw WrongUse{"add needs --level N"};
    if (a.command != "add" && (a.level || a.display || a.badge))
        throw WrongUse{"--level, --display and --badge belong to add"};
    if (a.command != "add" && a.command != "set-pin" && (a.pinFile || a.mustChange))
        throw WrongUse{"--pin-file and --must-change belong to add and set-pin"};
    // Called only for its refusal, so a wrong level ends as wrong use before a store is opened;
    // change converts the text again.
    if (a.command == "set-level")
        (void)levelOf(a.operands[1], "set-level");
    // The word none removes the badge and is no number, so it skips the check.
    if (a.command == "set-badge" && a.operands[1] != "none")
        if (const std::string problem = badgeProblem(a.operands[1]); !problem.empty())
            throw WrongUse{"set-badge: " + problem + " (or none)"};
    return a;
}

// Turns a name relative to the file base into a path usable on this system. A folder named on the
// command line must exist; a default one is not tested here.
std::string below(const Arguments& a, const Environment& env, std::string_view relative)
{
    std::error_code ec;
    const FileBaseFolders folders = a.places.folders(env.places);
    // A path that cannot be examined counts as no folder, because the error_code overload returns
    // false instead of throwing.
    if (a.places.given() && !std::filesystem::is_directory(folders.state, ec))
        throw Refused{"the file base '" + folders.state.string() + "' is not a folder"};
    FileBasePathService paths(folders, -1);
    std::string path = paths.PfadErmitteln(relative);
    // Backslashes left in the result would be part of a file name on Linux, not separators.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The PIN of add and set-pin: from the file, or typed twice alike.
SecretText newPin(const Arguments& a, const Environment& env)
{
    SecretText pin;
    if (a.pinFile) {
        pin = pinFromFile(*a.pinFile);
    } else {
        // Without a prompt function, or when a prompt yields nothing, the value stays empty and
        // the command is refused. Both prompts are made before either answer is looked at.
        std::optional<SecretText> first = env.pins ? env.pins("PIN") : std::nullopt;
        std::optional<SecretText> second = env.pins ? env.pins("PIN again") : std::nullopt;
        if (!first || !second)
            throw Refused{"no PIN was typed (twice, one line each)"};
        if (first->reveal() != second->reveal())
            throw Refused{"the two PINs typed differ; nothing was changed"};
        pin = std::move(*first);
    }
    // The same rules hold for a typed PIN and for one from a file; an empty file is caught here
    // too.
    if (const std::string problem = pinProblem(pin.reveal()); !problem.empty())
        throw Refused{"the PIN is not taken: " + problem};
    return pin;
}

std::string yesNo(bool b)
{
    return b ? "yes" : "no";
}

// One line of an account's state for the audit trail. The badge appears only as set or none, so
// its number does not reach the trail: display=;level=3;badge=none;enabled=yes;must-change-pin=no.
std::string summary(const Account& a)
{
    return "display=" + a.displayName + ";level=" + std::to_string(a.level) +
           ";badge=" + (a.badge.empty() ? "none" : "set") + ";enabled=" + yesNo(a.enabled) +
           ";must-change-pin=" + yesNo(a.mustChangePin);
}

// 19 characters are the length of a date and time down to the second; whatever follows them in the
// text is replaced by Z.
std::string utc(TimePoint t)
{
    return audit::utcText(t).substr(0, 19) + "Z";
}

// The trail of the file base, opened before anything is changed: a change that
// could not be recorded is not made.
class Trail {
public:
    Trail(const Arguments& a, const Environment& env, AccountStore* store)
        : file_(below(a, env, audit::auditFileName(OwnName)), audit::AuditFile::Mode::Append, std::chrono::seconds(5))
    {
        // The name from --by is recorded as given. Its display name is filled in only if the store
        // holds such an account and stays empty otherwise. Without --by the system user is
        // recorded and marked as such.
        if (a.by) {
            who_ = *a.by;
            if (store)
                if (const auto account = store->account(*a.by))
                    whoShown_ = account->displayName;
        } else {
            who_ = env.systemUser;
            whoShown_ = "system user";
        }
    }

    // Writes one entry with the outcome Stored, so it may be called only after the store has
    // accepted the change; in change the preceding done call ensures that by throwing on a
    // refusal.
    void record(AuditAction action, const Account& account, std::string oldValue, std::string newValue,
                std::string reason = {})
    {
        AuditEntry e;
        e.action = action;
        e.outcome = AuditOutcome::Stored;
        // The level is that of the account passed in. After set-level this is already the new one,
        // while a removal passes the account as it was.
        e.level = account.level;
        e.variable = "account:" + account.name;
        e.oldValue = std::move(oldValue);
        e.newValue = std::move(newValue);
        e.reason = std::move(reason);
        e.operatorName = who_;
        e.operatorDisplay = whoShown_;
        // append takes a batch, here with a single record stamped with the current time and this
        // host's name.
        std::vector<audit::AuditRecord> one{
            audit::recordOf(e, audit::utcText(std::chrono::system_clock::now()), localHostName(), "")};
        file_.append(one);
    }

private:
    audit::AuditFile file_;
    std::string who_, whoShown_;
};

// Returns a copy, so the caller can alter it freely and nothing changes until it is handed to
// update.
Account existing(AccountStore& store, const std::string& name)
{
    const auto a = store.account(name);
    if (!a)
        throw Refused{"there is no account '" + name + "'"};
    return *a;
}

// Lets a successful result pass and turns the others into a refusal, so code after the call may
// rely on the change being stored. badge serves only the text about a taken number, and callers
// that set a badge pass it.
void done(StoreResult r, const std::string& name, const std::string& badge = {})
{
    switch (r) {
    case StoreResult::Done:
        return;
    case StoreResult::NoSuchAccount:
        throw Refused{"there is no account '" + name + "'"};
    case StoreResult::NameTaken:
        throw Refused{"an account '" + name + "' exists already (names are compared in any letter case)"};
    case StoreResult::BadgeTaken:
        throw Refused{"the badge number " + badge + " belongs to another account"};
    }
}

// The accounts of the plant store named by --store, connected with a tool's patience.
std::unique_ptr<AccountStore> plantAccounts(const Arguments& a)
{
    // The caller must have checked that --store was given, as the option is read here without a
    // test.
    std::string error;
    auto options = tools::toolStoreOptions(*a.store, a.passwordFile, std::chrono::seconds(60), "dravon38-users", error);
    // Options that cannot be built from the URL and password file count as wrong use and end in
    // status 2, not 1.
    if (!options)
        throw WrongUse{"--store: " + error};
    return std::make_unique<store::PgAccountStore>(*options);
}

// Shows the accounts with their lockout, one per line and separated by tabs. Nothing is altered,
// so no trail is opened.
int list(const Arguments& a, const Environment& env, std::ostream& out)
{
    std::unique_ptr<AccountStore> held;
    if (a.store) {
        held = plantAccounts(a);
    } else {
        const std::string path = below(a, env, accountFileName(OwnName));
        std::error_code ec;
        // Without an account file the list is simply empty: the command says so and ends with
        // status 0, and the file is not created.
        if (!std::filesystem::exists(path, ec)) {
            out << "No accounts: there is no " << path << "\n";
            return 0;
        }
        held = std::make_unique<SqliteAccountStore>(path, SqliteAccountStore::Mode::Existing);
    }
    AccountStore& store = *held;
    const auto accounts = store.accounts();
    // Taken once, so that all rows are judged by the same moment.
    const TimePoint now = Clock::now();
    out << "name\tdisplay name\tlevel\tbadge\tenabled\tnew PIN at login\tlocked\n";
    for (const Account& acc : accounts) {
        const LockoutState l = store.lockout(acc.name);
        // A badge is shown as yes, never by its number, and the lock only while it still runs at
        // the time taken above.
        out << acc.name << '\t' << acc.displayName << '\t' << acc.level << '\t' << (acc.badge.empty() ? "-" : "yes")
            << '\t' << yesNo(acc.enabled) << '\t' << yesNo(acc.mustChangePin) << '\t'
            << (lockedAt(l, now) ? "until " + utc(l.lockedUntil) : std::string("-")) << '\n';
    }
    out << accounts.size() << (accounts.size() == 1 ? " account\n" : " accounts\n");
    return 0;
}

int change(const Arguments& a, const Environment& env, std::ostream& out)
{
    // parse guarantees this operand: every command except list takes at least a name.
    const std::string name = a.operands[0];
    const bool adding = a.command == "add";
    const std::string path = below(a, env, accountFileName(OwnName));
    std::error_code ec;
    // Only add may create the account file. Testing here refuses the other commands before a PIN
    // is asked for in vain.
    if (!a.store && !adding && !std::filesystem::exists(path, ec))
        throw Refused{"there is no account '" + name + "' (there is no " + path + ")"};
    // Everything the operator types is asked before any file is touched.
    std::optional<SecretText> pin;
    // The branches for add and set-pin read the PIN without a test, so this condition must cover
    // every command that uses it.
    if (adding || a.command == "set-pin")
        pin = newPin(a, env);

    std::unique_ptr<AccountStore> held;
    if (a.store)
        held = plantAccounts(a);
    else
        held = std::make_unique<SqliteAccountStore>(path, adding ? SqliteAccountStore::Mode::CreateOrOpen
                                                                 : SqliteAccountStore::Mode::Existing);
    AccountStore& store = *held;
    // Opened after the store, where the name from --by is looked up, and before the first change.
    // An operator who removes their own account is therefore still recorded with their display
    // name.
    Trail trail(a, env, &store);
    if (adding) {
        Account acc;
        acc.name = name;
        acc.displayName = a.display.value_or("");
        acc.level = *a.level;
        acc.badge = a.badge.value_or("");
        acc.mustChangePin = a.mustChange;
        // The store receives a verifier made from the PIN, not the PIN itself. A taken name or
        // badge throws here, so neither the entry nor the message below is reached.
        done(store.add(acc, makeVerifier(*pin)), name, acc.badge);
        trail.record(AuditAction::AccountAdd, acc, "", summary(acc));
        out << "Added '" << name << "' at level " << acc.level << "\n";
        return 0;
    }
    // From here on acc.name is the name as the store returned it, which may differ in letter case
    // from the one typed; messages and entries use the stored form.
    Account acc = existing(store, name);
    // Keeps the old values for the trail, since acc is altered below.
    const Account before = acc;
    if (a.command == "set-level") {
        acc.level = levelOf(a.operands[1], "set-level");
        done(store.update(acc), name);
        trail.record(AuditAction::AccountLevel, acc, std::to_string(before.level), std::to_string(acc.level));
        out << "'" << acc.name << "' is at level " << acc.level << " now\n";
    } else if (a.command == "set-pin") {
        done(store.setPin(name, makeVerifier(*pin), a.mustChange), name);
        // A new PIN is a fresh start: the wrong ones before it count no more.
        done(store.setLockout(name, afterGoodPin()), name);
        // Old and new value stay empty because a PIN is not put in the trail; only the duty to
        // change it is noted.
        trail.record(AuditAction::AccountPin, acc, "", "", a.mustChange ? "to be changed at the next login" : "");
        out << "'" << acc.name << "' has a new PIN\n";
    } else if (a.command == "set-badge") {
        // An empty text is how an account without a badge is held.
        acc.badge = a.operands[1] == "none" ? "" : a.operands[1];
        done(store.update(acc), name, acc.badge);
        // Replacing one badge by another is recorded as set to set, without either number.
        trail.record(AuditAction::AccountBadge, acc, before.badge.empty() ? "none" : "set",
                     acc.badge.empty() ? "none" : "set");
        out << "'" << acc.name << "' " << (acc.badge.empty() ? "has no badge now\n" : "has a new badge\n");
    } else if (a.command == "disable" || a.command == "enable") {
        acc.enabled = a.command == "enable";
        done(store.update(acc), name);
        // An account that already was in the wanted state is still updated and recorded, with the
        // same word as old and new value.
        trail.record(acc.enabled ? AuditAction::AccountEnable : AuditAction::AccountDisable, acc,
                     before.enabled ? "enabled" : "disabled", acc.enabled ? "enabled" : "disabled");
        out << "'" << acc.name << "' is " << (acc.enabled ? "enabled" : "disabled") << " now\n";
    } else if (a.command == "unlock") {
        // Read before the reset, which overwrites it, so the trail can tell what was lifted: three
        // failures without a running lock become "3 wrong PINs, not locked".
        const LockoutState l = store.lockout(name);
        done(store.setLockout(name, afterGoodPin()), name);
        const std::string was = lockedAt(l, Clock::now()) ? "locked until " + utc(l.lockedUntil)
                                                          : std::to_string(l.failures) + " wrong PINs, not locked";
        trail.record(AuditAction::AccountUnlock, acc, was, "not locked");
        out << "'" << acc.name << "' is not locked\n";
    } else {
        // parse leaves only remove for this branch. The entry carries the full summary as old
        // value, since the account can no longer be read afterwards.
        done(store.remove(name), name);
        trail.record(AuditAction::AccountRemove, before, summary(before), "");
        out << "Removed '" << before.name << "'\n";
    }
    return 0;
}

} // namespace

// Reads the first line of a file as the PIN. Each refusal is a PlatformError, which run reports
// with status 1; whether the text is a valid PIN is for newPin to decide.
SecretText pinFromFile(const std::string& path)
{
    // O_NOFOLLOW makes open fail with ELOOP if the path ends in a symbolic link. O_NONBLOCK keeps
    // a named pipe from holding the tool until a writer appears, so the test for a regular file
    // below can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw PlatformError(accountError::CannotOpen,
                            "The PIN file '" + path + "' cannot be opened: " + std::strerror(errno) +
                                (errno == ELOOP ? " (a symbolic link is not taken)" : ""),
                            Source);
    // Closes the descriptor on every way out, including the exceptions thrown below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor, not the path, so the answers concern the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw PlatformError(accountError::CannotOpen, "The PIN file '" + path + "' is not a regular file", Source);
    // The mask covers all rights of group and others: 0640 leaves 040 and is refused, 0600 leaves
    // 0 and passes.
    if ((st.st_mode & 077) != 0)
        throw PlatformError(accountError::CannotOpen,
                            "The PIN file '" + path + "' may be read or written by group or others; chmod 600 it",
                            Source);
    // Room for far more than the 12 digits of the longest PIN and its line end. A longer first
    // line is cut at 64 bytes.
    std::string bytes(64, '\0');
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    if (n < 0) {
        wipeBytes(bytes);
        throw PlatformError(accountError::CannotOpen, "The PIN file '" + path + "' cannot be read", Source);
    }
    // Without this the unread zero bytes would become part of a PIN that has no line end after it.
    bytes.resize(static_cast<std::size_t>(n));
    // Either character ends the line, so 1234 followed by CR LF gives 1234. If neither is found,
    // the whole text is taken.
    const auto end = bytes.find_first_of("\r\n");
    SecretText pin(std::string_view(bytes).substr(0, end));
    // Wiped because the buffer still holds the PIN in plain form.
    wipeBytes(bytes);
    return pin;
}

int run(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err)
{
    try {
        const Arguments a = parse(args);
        if (a.read == tools::ArgumentsRead::Version) {
            out << "dravon38-users " DRAVON38_VERSION "\n";
            return 0;
        }
        if (a.read == tools::ArgumentsRead::Help) {
            out << Usage;
            return 0;
        }
        if (a.command == "list")
            return list(a, env, out);
        return change(a, env, out);
    } catch (const WrongUse& w) {
        err << "dravon38-users: " << w.text << '\n' << Usage;
        return 2;
    } catch (const Refused& r) {
        err << "dravon38-users: " << r.text << '\n';
        return 1;
    } catch (const PlatformError& e) {
        err << "dravon38-users: " << e.description() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "dravon38-users: " << e.what() << '\n';
        return 1;
    }
}

} // namespace dravon38::userstool
