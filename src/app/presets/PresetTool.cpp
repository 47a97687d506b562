/*
 * Runs one preset command from its arguments to an exit status, on either a SQLite preset file or
 * the PostgreSQL plant store. The arguments are parsed once, then --store decides the path: with
 * it runOnStore takes over, without it a handler finds its file through presetFile. Both paths
 * share the printing of rows, and the row functions are overloads chosen by the type of
 * connection. Imports look up the target of each row before the first write, so that a problem is
 * found while nothing has changed. A wrong call is thrown as WrongUse from any depth and becomes
 * status 2 in run.
 */
#include "app/presets/PresetTool.h"
#include "app/common/ToolStoreOptions.h"

#include "app/presets/CsvImport.h"
#include "app/presets/PresetRows.h"
#include "app/presets/StandardRows.h"
#include "app/presets/StoreRows.h"
#include "platform/PlatformError.h"
#include "platform/accounts/SqliteAccountStore.h"
#include "platform/audit/AuditFile.h"
#include "platform/files/Csv.h"
#include "platform/files/FileBasePathService.h"
#include "platform/sqlite/SqliteFile.h"
#include "platform/store/PgAccountStore.h"
#include "platform/store/PgAuditStore.h"
#include "platform/store/StoreSchema.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

namespace dravon38::presets {

namespace {

// How long a lock held by another process on a preset or audit file is waited for before the call
// fails.
constexpr std::chrono::milliseconds BusyTimeout{5000};

// Some limits stand here as plain text: 16 MB repeats MaxImportBytes (16u << 20), and the default
// NAME repeats Arguments::ocx. Change them together.
constexpr const char* Usage =
    "usage: dravon38-presets create DB\n"
    "       dravon38-presets seed DB --machine M [--ocx NAME]\n"
    "       dravon38-presets list DB [--machine M] [--ocx NAME]\n"
    "       dravon38-presets export DB [--machine M] [--ocx NAME]\n"
    "       dravon38-presets import DB FILE.csv [--ocx NAME]\n"
    "       dravon38-presets --store URL init\n"
    "       dravon38-presets --store URL seed|list|export [--machine M]\n"
    "       dravon38-presets --store URL import FILE.csv\n"
    "       dravon38-presets --store URL import-base DIR [--ocx NAME]\n"
    "       dravon38-presets --version\n"
    "DB is the preset file, or the panel's file base folder: then the file is NAME/NAME.mdb in it\n"
    "(NAME from --ocx, Dravon38 when not given). As the panel does, the tool refuses a link that leads\n"
    "out of that folder. Pass is 0 to 9, the access levels a panel gives.\n"
    "import reads a regular file of at most 16 MB (a FIFO, a device or a larger file is refused).\n"
    "--store URL (postgresql://USER@HOST:PORT/DB) works on the plant store instead of a preset file; the\n"
    "password comes from --password-file FILE (readable by its owner alone), never from the URL. init\n"
    "creates or upgrades the schema and the group roles dravon38_panel and dravon38_tool (run it as the\n"
    "store's owner); import-base moves the preset rows of a file base into the store once: rows the store\n"
    "has already stay as they are, so a second run changes nothing.\n";

constexpr const char* ToolName = "dravon38-presets";

// A wrong call: its text goes out with the usage, exit status 2.
struct WrongUse {
    std::string text;
};

// machine and store are optional so that "not given" stays distinct from a value: without a
// machine, list and export take every row while seed refuses to run.
struct Arguments {
    std::string command;
    // What follows the command and is neither an option nor its value, in the order given. Its
    // size is checked before an entry is used.
    std::vector<std::string> positional;
    std::optional<std::string> machine;
    // Names the folder and the file inside a file base, and the account and audit files too. It
    // has no effect when DB names a file directly.
    std::string ocx = "Dravon38";
    std::optional<std::string> store;
    std::string passwordFile;
};

// Options may stand before or after the command: the first word that is not an option becomes the
// command, later ones are positional. "--store URL import rows.csv" gives the command import and
// one positional, rows.csv. A repeated option keeps its last value. Which options a command
// accepts is left to its handler.
Arguments parse(const std::vector<std::string>& args)
{
    if (args.empty())
        throw WrongUse{"no command given"};
    Arguments a;
    bool commandSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--machine" || s == "--ocx" || s == "--store" || s == "--password-file") {
            if (i + 1 >= args.size())
                throw WrongUse{s + " needs a value"};
            // Stepping i over the value keeps the next round from taking it for a command. The
            // value is used as it stands, even when it begins with "--".
            const std::string& v = args[++i];
            if (s == "--store") {
                a.store = v;
            } else if (s == "--password-file") {
                if (v.empty())
                    throw WrongUse{"--password-file needs a file"};
                a.passwordFile = v;
            } else if (s == "--machine") {
                if (v.empty())
                    throw WrongUse{"--machine needs a machine designation"};
                a.machine = v;
            } else {
                // The name becomes both a folder and a file name, so a separator or a dot name
                // would lead to another place than NAME/NAME.mdb. Both kinds of slash are refused
                // on every platform.
                if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos)
                    throw WrongUse{"--ocx needs a plain file name, not '" + v + "'"};
                a.ocx = v;
            }
        } else if (s.starts_with("--") && (commandSeen || (s != "--help" && s != "--version"))) {
            // --help and --version get past this test only while no command is seen, and then
            // become the command themselves; in "list --help" the option is unknown.
            throw WrongUse{"unknown option '" + s + "'"};
        } else if (!commandSeen) {
            a.command = s;
            commandSeen = true;
        } else {
            a.positional.push_back(s);
        }
    }
    if (!commandSeen)
        throw WrongUse{"no command given"};
    return a;
}

// The count must match exactly, so a surplus argument is refused and not ignored. Call this before
// presetFile, which needs the first entry.
void expectPositional(const Arguments& a, std::size_t n, const char* what)
{
    if (a.positional.size() != n)
        throw WrongUse{a.command + " needs " + what};
}

// The preset file, found as the panel finds it: through the path service over
// the file base, or over the folder of a file named directly. A link that
// leads out of that folder, existing or not, is refused (76) as the panel
// refuses it, so the tool never writes where the panel would not.
std::string presetFile(const Arguments& a)
{
    const std::filesystem::path db = a.positional.at(0);
    // With an error_code the test gives false for a missing path instead of throwing, so a file
    // that create has yet to make is handled as one named directly.
    std::error_code ec;
    if (std::filesystem::is_directory(db, ec))
        return FileBasePathService(db, -1).PfadErmitteln(a.ocx + "\\" + a.ocx + ".mdb");
    // A bare name such as "test.mdb" has an empty parent path; "." then stands for the current
    // folder as the base of the path service.
    const std::filesystem::path folder = db.parent_path();
    return FileBasePathService(folder.empty() ? "." : folder, -1).PfadErmitteln(db.filename().string());
}

// Width of a UTF-8 text in characters.
std::size_t width(const std::string& t)
{
    // Counts every byte except UTF-8 continuation bytes (binary 10xxxxxx): "Ø" is stored as the
    // two bytes C3 98 and counts as 1.
    std::size_t n = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

int create(const Arguments& a, std::ostream& out)
{
    expectPositional(a, 1, "the preset file to create");
    if (a.machine)
        throw WrongUse{"create takes no --machine"};
    const std::string file = presetFile(a);
    sqlite::createPresetFile(file);
    out << "Created preset file '" << file << "' with an empty table PRESET_DEFS\n";
    return 0;
}

int seed(const Arguments& a, std::ostream& out)
{
    expectPositional(a, 1, "the preset file");
    if (!a.machine)
        throw WrongUse{"seed needs --machine M"};
    sqlite::Connection c(presetFile(a), BusyTimeout);
    // Lookups and inserts share one transaction, so the new rows appear together at the commit or
    // not at all.
    c.begin();
    int added = 0, present = 0;
    // Only machine, name and offset decide whether a row is present, so limits that were changed
    // since are kept. If 3 of 20 standard rows exist, 17 are added; a second run adds none.
    for (const CheckedRow& r : standardRows(*a.machine)) {
        if (!findRows(c, r.machine_type, r.var_name, r.offset_or_bitno).empty()) {
            ++present;
            continue;
        }
        insertRow(c, r);
        ++added;
    }
    c.commit();
    out << "Machine '" << *a.machine << "': added " << added << " rows";
    if (present > 0)
        out << ", " << present << " were present already and stay as they are";
    out << "\n";
    return 0;
}

int listRows(const std::vector<PresetRow>& rows, std::ostream& out)
{
    // The whole table is built as text first, because a column's width is known only once its
    // longest cell has been seen.
    std::vector<std::vector<std::string>> table;
    table.push_back({"id"});
    for (std::string_view col : Columns)
        table.back().emplace_back(col);
    for (const PresetRow& r : rows) {
        table.push_back({std::to_string(r.id)});
        // Null is spelled out because valueText gives an empty text for it, which would look the
        // same as a stored empty text.
        for (const Variant& v : r.values)
            table.back().push_back(v.isNull() ? "NULL" : valueText(v));
    }
    // Each line has one id and one cell per entry of Columns, as the heading has, so i stays
    // within widths.
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& line : table)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], width(line[i]));
    // Text columns (machine_type, var_name) align left, numbers right.
    for (const auto& line : table) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Padding counts characters and not bytes, so a name with an umlaut does not shift the
            // columns after it. A cell of 7 characters in a column of 10 gets 3 spaces. The id is
            // column 0, which puts the two text columns at 1 and 2.
            const std::string pad(widths[i] - width(line[i]), ' ');
            if (i > 0)
                text += "  ";
            text += (i == 1 || i == 2) ? line[i] + pad : pad + line[i];
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out << text << "\n";
    }
    out << rows.size() << (rows.size() == 1 ? " row\n" : " rows\n");
    return 0;
}

int list(const Arguments& a, std::ostream& out)
{
    expectPositional(a, 1, "the preset file");
    sqlite::Connection c(presetFile(a), BusyTimeout);
    return listRows(readRows(c, a.machine), out);
}

int exportRows(const std::vector<PresetRow>& rows, std::ostream& out)
{
    // The id is left out: an import finds its rows by machine, name and offset. The header comes
    // from Columns, the names an import looks for.
    std::string text = csvLine(std::vector<std::string>(Columns.begin(), Columns.end()));
    for (const PresetRow& r : rows) {
        std::vector<std::string> fields;
        for (const Variant& v : r.values)
            fields.push_back(valueText(v));
        text += csvLine(fields);
    }
    out << text;
    return 0;
}

int exportCsv(const Arguments& a, std::ostream& out)
{
    expectPositional(a, 1, "the preset file");
    sqlite::Connection c(presetFile(a), BusyTimeout);
    return exportRows(readRows(c, a.machine), out);
}

int importCsv(const Arguments& a, std::ostream& out, std::ostream& err)
{
    expectPositional(a, 2, "the preset file and the CSV file");
    if (a.machine)
        throw WrongUse{"import takes no --machine; the rows name their machine"};
    const std::string& csvFile = a.positional[1];
    // Read before the preset file is opened, so an unreadable CSV file ends the command without
    // touching the database. Bad rows do not throw; their texts wait in check and are printed
    // together with the problems found below.
    ImportCheck check = readImportFile(csvFile);

    sqlite::Connection c(presetFile(a), BusyTimeout);
    c.begin();
    // targets[i] belongs to check.rows[i]: the id of the row to update, or nullopt for a row to
    // insert.
    std::vector<std::optional<std::int64_t>> targets;
    for (const ImportRow& r : check.rows) {
        const auto ids = findRows(c, r.row.machine_type, r.row.var_name, r.row.offset_or_bitno);
        if (ids.size() > 1)
            check.problems.push_back("line " + std::to_string(r.line) + ": matches " + std::to_string(ids.size()) +
                                     " rows of the preset file (ids " + std::to_string(ids[0]) + ", " +
                                     std::to_string(ids[1]) + "); it is not clear which one to update");
        // Pushed even for an ambiguous row, to keep the indexes of both lists in step. That entry
        // is not used, since the problem recorded for it ends the import.
        targets.push_back(ids.empty() ? std::nullopt : std::optional(ids.front()));
    }
    // All or nothing: one problem among 200 rows stops the other 199 too, after every problem has
    // been printed.
    if (!check.problems.empty()) {
        c.rollback();
        for (const std::string& p : check.problems)
            err << "dravon38-presets: " << csvFile << ", " << p << "\n";
        err << "dravon38-presets: nothing was imported\n";
        return 1;
    }
    int updated = 0, added = 0;
    for (std::size_t i = 0; i < check.rows.size(); ++i) {
        if (targets[i]) {
            updateRow(c, *targets[i], check.rows[i].row);
            ++updated;
        } else {
            insertRow(c, check.rows[i].row);
            ++added;
        }
    }
    c.commit();
    out << "Imported " << check.rows.size() << " rows: " << updated << " updated, " << added << " added\n";
    return 0;
}

// The plant store of --store, connected with the tool's patience (a commissioning
// engineer waits longer than a panel's screen may).
std::unique_ptr<pg::Connection> storeConnection(const Arguments& a)
{
    // Only runOnStore leads here, and run calls it only when store is set, so *a.store holds a
    // value. Options that cannot be made from the URL and password file count as a wrong call,
    // with the reason in error.
    std::string error;
    auto options = tools::toolStoreOptions(*a.store, a.passwordFile, std::chrono::seconds(120), ToolName, error);
    if (!options)
        throw WrongUse{"--store: " + error};
    return std::make_unique<pg::Connection>(*options);
}

// The store replaces the DB argument, so counts are one lower than for a preset file: import takes
// two arguments there and one here.
void noPositional(const Arguments& a, std::size_t n, const char* what)
{
    if (a.positional.size() != n)
        throw WrongUse{"with --store, " + a.command + " takes " + what};
}

// Writes checked rows to the store in one transaction: a row of the same
// machine, name and offset is updated, any other added.
int importStoreRows(pg::Connection& c, ImportCheck check, const std::string& source, std::ostream& out,
                    std::ostream& err, bool keepPresent)
{
    // Begun outside the try block, so the rollback in the handler applies to a transaction that
    // was started. check is taken by value because problems are added to it.
    c.begin();
    try {
        std::vector<std::optional<std::int64_t>> targets;
        for (const ImportRow& r : check.rows) {
            const auto ids = findRows(c, r.row.machine_type, r.row.var_name, r.row.offset_or_bitno);
            // An ambiguous key is refused with keepPresent as well, although no row would be
            // updated then.
            if (ids.size() > 1)
                check.problems.push_back("line " + std::to_string(r.line) + ": matches " + std::to_string(ids.size()) +
                                         " rows of the store (ids " + std::to_string(ids[0]) + ", " +
                                         std::to_string(ids[1]) + "); it is not clear which one to update");
            targets.push_back(ids.empty() ? std::nullopt : std::optional(ids.front()));
        }
        if (!check.problems.empty()) {
            c.rollback();
            for (const std::string& p : check.problems)
                err << ToolName << ": " << source << ", " << p << "\n";
            err << ToolName << ": nothing was imported\n";
            return 1;
        }
        int updated = 0, added = 0, kept = 0;
        for (std::size_t i = 0; i < check.rows.size(); ++i) {
            // This case must come before the update, or keepPresent would have no effect. With 20
            // rows of which 5 match, keepPresent gives 15 added and 5 kept; without it 5 are
            // updated and 15 added.
            if (targets[i] && keepPresent) {
                ++kept;
            } else if (targets[i]) {
                updateRow(c, *targets[i], check.rows[i].row, ToolName);
                ++updated;
            } else {
                insertRow(c, check.rows[i].row, ToolName);
                ++added;
            }
        }
        c.commit();
        if (keepPresent)
            out << "Moved " << added << " preset rows from '" << source << "' into the store; " << kept
                << " were there already and stay as they are\n";
        else
            out << "Imported " << check.rows.size() << " rows: " << updated << " updated, " << added << " added\n";
        return 0;
    } catch (...) {
        // Takes back the rows written so far, then hands the same exception on to run for its
        // message and exit status.
        c.rollback();
        throw;
    }
}

// A file base's preset rows as an import would read them: only rows that are whole and valid move.
ImportCheck baseRows(const Arguments& a, std::ostream& err)
{
    const std::filesystem::path base = a.positional.at(0);
    std::error_code ec;
    // A file named directly is not accepted here, because the accounts and the audit trail are
    // looked for in the same folder afterwards.
    if (!std::filesystem::is_directory(base, ec))
        throw WrongUse{"import-base needs the file base folder"};
    const std::string file = FileBasePathService(base, -1).PfadErmitteln(a.ocx + "\\" + a.ocx + ".mdb");
    sqlite::checkFile(file);
    // Opened read-only: the move copies, and the file base keeps its rows.
    sqlite::Connection c(file, sqlite::OpenOptions{sqlite::OpenMode::ReadOnly, BusyTimeout, {}});
    // The rows go through CSV text so that checkImport applies the same rules to them as to an
    // import file. A line named in a problem is therefore a line of this text, not a row id.
    std::string csv = csvLine(std::vector<std::string>(Columns.begin(), Columns.end()));
    int skipped = 0;
    for (const PresetRow& r : readRows(c, std::nullopt)) {
        std::vector<std::string> fields;
        bool whole = true;
        for (const Variant& v : r.values) {
            whole = whole && !v.isNull();
            fields.push_back(valueText(v));
        }
        // A Null would become an empty field, which the check reports, and one problem stops the
        // whole move. Leaving the row out lets the others go on. A whole row with bad limits, such
        // as Min 900 above Max 800, still stops everything.
        if (!whole) {
            ++skipped;
            err << ToolName << ": " << file << ": row " << r.id << " has an empty column and stays behind\n";
            continue;
        }
        csv += csvLine(fields);
    }
    ImportCheck check = checkImport(csv);
    if (skipped > 0)
        err << ToolName << ": " << skipped << " rows of '" << file << "' are not whole and stay behind\n";
    return check;
}

// The file base's operator accounts, with their verifiers, into the store's:
// an account the store has already (by name) stays as the store has it.
void moveAccounts(const Arguments& a, pg::Connection& c, std::ostream& out)
{
    const std::filesystem::path base = a.positional.at(0);
    const std::string file = FileBasePathService(base, -1).PfadErmitteln(accounts::accountFileName(a.ocx));
    std::error_code ec;
    // A file base without accounts is no failure: the move goes on with the audit trail.
    if (!std::filesystem::exists(file, ec)) {
        out << "No accounts in '" << base.string() << "' to move\n";
        return;
    }
    accounts::SqliteAccountStore from(file, accounts::SqliteAccountStore::Mode::Existing);
    // Made from the options of c and not from c itself; the preset rows are already committed by
    // now.
    store::PgAccountStore to(c.options());
    int moved = 0, kept = 0;
    for (const accounts::Account& acc : from.accounts()) {
        const auto verifier = from.verifier(acc.name);
        if (!verifier || to.add(acc, *verifier) != accounts::StoreResult::Done) {
            ++kept;
            continue;
        }
        // Set only after add reported Done, so the lockout of an account the store already had is
        // not overwritten.
        to.setLockout(acc.name, from.lockout(acc.name));
        ++moved;
    }
    out << "Moved " << moved << " accounts into the store; " << kept << " were there already and stay as they are\n";
}

// The file base's audit trail into the store's, each entry under its panel's
// chain exactly as the file holds it: entries the store has already stay.
void moveTrail(const Arguments& a, pg::Connection& c, std::ostream& out)
{
    const std::filesystem::path base = a.positional.at(0);
    const std::string file = FileBasePathService(base, -1).PfadErmitteln(audit::auditFileName(a.ocx));
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        out << "No audit trail in '" << base.string() << "' to move\n";
        return;
    }
    const audit::AuditFile trail(file, audit::AuditFile::Mode::Read, BusyTimeout);
    std::vector<audit::AuditRecord> batch;
    std::int64_t read = 0, moved = 0;
    trail.forEach({}, [&](const audit::StoredRow& row) {
        batch.push_back(row.record);
        ++read;
        // Entries are stored in blocks of 1000, so memory use does not grow with the length of the
        // trail.
        if (batch.size() >= 1000) {
            moved += store::storeEntries(c, batch);
            batch.clear();
        }
    });
    // Stores the rest that did not fill a block: of 2500 entries the loop stores 2000 and this
    // call 500. For exactly 2000 the batch is empty here.
    moved += store::storeEntries(c, batch);
    out << "Moved " << moved << " audit entries into the store; " << (read - moved)
        << " were there already and stay as they are\n";
}

int runOnStore(const Arguments& a, std::ostream& out, std::ostream& err)
{
    // Handled before requireSchema, because init is what creates the schema that the other
    // commands need.
    if (a.command == "init") {
        noPositional(a, 0, "no file");
        auto c = storeConnection(a);
        const store::SchemaReport r = store::initSchema(*c);
        for (const std::string& step : r.steps)
            out << step << "\n";
        out << "Schema at version " << r.to;
        if (r.from == r.to)
            out << " (it was already)";
        out << "\n";
        return 0;
    }
    auto c = storeConnection(a);
    store::requireSchema(*c);
    if (a.command == "list" || a.command == "export") {
        noPositional(a, 0, "no file");
        const auto rows = readRows(*c, a.machine);
        return a.command == "list" ? listRows(rows, out) : exportRows(rows, out);
    }
    if (a.command == "seed") {
        noPositional(a, 0, "no file");
        if (!a.machine)
            throw WrongUse{"seed needs --machine M"};
        // Wrapped as an import to share its lookup and transaction. The line is 0 because these
        // rows come from no file, and true keeps rows already in the store unchanged.
        ImportCheck check;
        for (const CheckedRow& r : standardRows(*a.machine))
            check.rows.push_back(ImportRow{0, r});
        return importStoreRows(*c, std::move(check), "the standard rows", out, err, true);
    }
    if (a.command == "import") {
        noPositional(a, 1, "the CSV file");
        if (a.machine)
            throw WrongUse{"import takes no --machine; the rows name their machine"};
        // The file is read and checked completely before importStoreRows begins its transaction.
        return importStoreRows(*c, readImportFile(a.positional[0]), a.positional[0], out, err, false);
    }
    if (a.command == "import-base") {
        noPositional(a, 1, "the file base folder");
        // Rows go first, and if they are refused neither accounts nor trail are moved. Should a
        // later step fail, the rows stay committed and the next run counts them as kept.
        const int rows = importStoreRows(*c, baseRows(a, err), a.positional[0], out, err, true);
        if (rows != 0)
            return rows;
        moveAccounts(a, *c, out);
        moveTrail(a, *c, out);
        return 0;
    }
    throw WrongUse{"unknown command '" + a.command + "' with --store"};
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        const Arguments a = parse(args);
        if (a.store)
            return runOnStore(a, out, err);
        // Both are real commands that lack their store, so the message names the missing option
        // instead of calling them unknown.
        if (a.command == "import-base" || a.command == "init")
            throw WrongUse{a.command + " works on the plant store: --store URL"};
        if (a.command == "create")
            return create(a, out);
        if (a.command == "seed")
            return seed(a, out);
        if (a.command == "list")
            return list(a, out);
        if (a.command == "export")
            return exportCsv(a, out);
        if (a.command == "import")
            return importCsv(a, out, err);
        if (a.command == "--help" || a.command == "help") {
            out << Usage;
            return 0;
        }
        if (a.command == "--version") {
            out << "dravon38-presets " DRAVON38_VERSION "\n";
            return 0;
        }
        throw WrongUse{"unknown command '" + a.command + "'"};
    } catch (const WrongUse& w) {
        // WrongUse does not derive from std::exception, so without this handler it would leave run
        // uncaught.
        err << "dravon38-presets: " << w.text << " (see 'dravon38-presets help')\n";
        return 2;
    } catch (const PlatformError& e) {
        err << "dravon38-presets: " << e.description() << "\n";
    } catch (const std::exception& e) {
        err << "dravon38-presets: " << e.what() << "\n";
    }
    // Both failure handlers above end here; a wrong use has already returned 2.
    return 1;
}

} // namespace dravon38::presets
