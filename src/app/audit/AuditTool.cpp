/*
 * Lists, exports as CSV or verifies an audit trail, either the panel's own trail file or, with
 * --store, the trails of the panels on the plant store. run has the arguments read into one
 * Arguments value, which take fills option by option and parse checks as a whole, and passes it to
 * one command function. The file commands locate the trail with trailFile and read it through
 * AuditFile; the store commands read over a connection from storeConnection. Both exports share
 * exportCells, so their entry columns agree. Failures travel as exceptions to run, which turns
 * them into exit statuses; a broken chain is a returned status instead.
 */
#include "app/audit/AuditTool.h"
#include "app/common/ToolStoreOptions.h"

#include "app/common/FileBaseOptions.h"
#include "app/common/ToolArguments.h"
#include "app/common/UtcTimeArgument.h"
#include "platform/PlatformError.h"
#include "platform/audit/AuditAnchor.h"
#include "platform/audit/AuditErrors.h"
#include "platform/audit/AuditFile.h"
#include "platform/files/Csv.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/SafeFileWriter.h"
#include "platform/store/PgAuditStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

namespace dravon38::audittool {

namespace {

using namespace dravon38::audit;
using tools::WrongUse;

// Shared by list, export and verify, so that the three open the trail file with the same patience.
constexpr std::chrono::milliseconds BusyTimeout{5000};

// Printed to the normal output for --help, and to the error output after wrong use. The option
// names here, in parse's list and in take's branches have to be kept in step by hand.
constexpr const char* Usage =
    "usage: dravon38-audit [--base DIR | --state DIR] [--ocx NAME] list [--since T] [--machine N] [--field K]\n"
    "                      [--operator ACCOUNT]\n"
    "       dravon38-audit [--base DIR | --state DIR] [--ocx NAME] export --csv FILE [--since T] [--machine N] "
    "[--field K]\n"
    "                      [--operator ACCOUNT]\n"
    "       dravon38-audit [--base DIR | --state DIR] [--ocx NAME] verify [--expect-at-least N]\n"
    "       dravon38-audit --store URL [--password-file FILE] verify|list [--panel ID]\n"
    "       dravon38-audit --store URL [--password-file FILE] export --csv FILE [--panel ID]\n"
    "       dravon38-audit --version\n"
    "The trail is NAME\\Audit.db below the panel's file base DIR, in its state (--state; installed:\n"
    "/var/lib/dravon38; --config and --data are taken as well; default: the installed one, else the current folder;\n"
    "NAME: Dravon38). T is a UTC time, YYYY-MM-DD[THH[:MM[:SS[.mmm]]]]; N a machine number or\n"
    "designation; K a setpoint field index; ACCOUNT an operator's account name, in any letter case (the\n"
    "entries that name that operator as the one who made them). Every entry shows its operator: the\n"
    "account name, the display name and the account that signed it (empty where none was named).\n"
    "FILE - writes to standard output.\n"
    "verify exits with 0 when the chain holds, 1 with the first broken entry named; the trail must\n"
    "also reach the newest anchor the panel wrote to its log (NAME.log in the state, and .1 to .3) and,\n"
    "with --expect-at-least, entry N (the last entry an earlier verify named).\n"
    "--store URL (postgresql://USER@HOST:PORT/DB) reads the plant store's trail of every panel instead:\n"
    "each panel's entries are a chain of their own (ID: the panel's id, or its host name), verified\n"
    "alone; --panel takes one of them.\n";

// What the command line asked for. An empty optional means the option was not given, which the
// checks in parse and run rely on, so a default value must not be put into one of them. csv may
// hold "-", which stands for standard output rather than a file.
struct Arguments {
    std::string command;
    tools::FileBaseChoice places;
    FileBaseFolders defaults; // without file-base options
    std::string ocx = "Dravon38";
    std::optional<std::string> csv;
    std::optional<std::int64_t> atLeast;
    std::optional<std::string> store;
    std::string passwordFile;
    std::optional<std::string> panel;
    AuditQuery query;
    tools::ArgumentsRead read = tools::ArgumentsRead::All; // or where --version or --help stopped the reading
};

// Reads an optional minus sign and up to nine digits, else gives nothing: "-12" becomes -12, while
// "--4" and "1234567890" are refused.
std::optional<std::int64_t> wholeNumber(std::string_view t)
{
    // Only one minus sign is taken off before the digits are checked, so a second one fails the
    // check. The limit of nine digits keeps the number within even a 32-bit integer, so std::stoll
    // cannot throw for overflow.
    const std::string_view d = !t.empty() && t.front() == '-' ? t.substr(1) : t;
    if (!tools::allDigits(d) || d.size() > 9)
        return std::nullopt;
    return std::stoll(std::string(t));
}

// The value v of option s, checked.
void take(Arguments& a, const std::string& s, const std::string& v)
{
    if (s == "--store") {
        a.store = v;
    } else if (s == "--password-file") {
        a.passwordFile = v;
    } else if (s == "--panel") {
        if (v.empty())
            throw WrongUse{"--panel needs a panel's id"};
        a.panel = v;
    } else if (s == "--ocx") {
        // The name becomes part of the trail's and the log's file names, so a folder separator,
        // "." or ".." is refused before it can name another place.
        if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos)
            throw WrongUse{"--ocx needs a plain file name, not '" + v + "'"};
        a.ocx = v;
    } else if (s == "--since") {
        // A time as the trail writes it, cut anywhere after the day: compared
        // as text, it selects the entries at or after it.
        a.query.since = tools::utcTimeArgument(s, v, true).text;
    } else if (s == "--machine") {
        if (v.empty())
            throw WrongUse{"--machine needs a machine number or designation"};
        // Digits select by machine number and other text by designation: "3" sets machineNr, "WR1"
        // sets machine.
        if (tools::allDigits(v))
            a.query.machineNr = wholeNumber(v);
        else
            a.query.machine = v;
        // Digits that wholeNumber did not take, such as a ten-digit number, leave machineNr empty.
        // Without this check the filter would silently be absent and the entries of every machine
        // would be selected.
        if (tools::allDigits(v) && !a.query.machineNr)
            throw WrongUse{"--machine " + v + " is no machine number"};
    } else if (s == "--expect-at-least") {
        // Entry numbers may be longer than machine numbers: 18 digits still fit a signed 64-bit
        // integer, whose largest value has 19, so std::stoll cannot overflow here. Zero is refused
        // below because the option counts from entry 1.
        const auto n = tools::allDigits(v) && v.size() <= 18 ? std::optional(std::stoll(v)) : std::nullopt;
        if (!n || *n < 1)
            throw WrongUse{"--expect-at-least needs an entry number from 1, not '" + v + "'"};
        a.atLeast = n;
    } else if (s == "--operator") {
        if (v.empty())
            throw WrongUse{"--operator needs an operator's account name"};
        a.query.operatorName = v;
    } else if (s == "--field") {
        a.query.field = wholeNumber(v);
        if (!a.query.field)
            throw WrongUse{"--field needs a field index, not '" + v + "'"};
    } else {
        // The last branch stands for --csv without testing the name. An option added to parse's
        // list but not given a branch of its own above would end up here and be taken as the
        // export's file name.
        if (v.empty())
            throw WrongUse{"--csv needs a file name"};
        a.csv = v;
    }
}

// Reads the arguments through tools::readArguments, then checks what a single option cannot know:
// whether the command exists and whether the options given belong to it. Throws WrongUse for a
// combination that makes no sense.
Arguments parse(const std::vector<std::string>& args)
{
    Arguments a;
    // The pointers and the lambda refer to the local a, so they are good only during this call;
    // nothing may keep them after parse returns.
    a.read = tools::readArguments(args,
                                  {.places = &a.places,
                                   .options = {"--ocx", "--since", "--machine", "--field", "--csv", "--expect-at-least",
                                               "--operator", "--store", "--password-file", "--panel"},
                                   .option = [&a](const std::string& s, const std::string& v) { take(a, s, v); },
                                   .command = &a.command});
    // With --version or --help the reading stopped early and a command may not have been read, so
    // the checks below would wrongly refuse the line.
    if (a.read != tools::ArgumentsRead::All)
        return a;
    if (a.command != "list" && a.command != "export" && a.command != "verify")
        throw WrongUse{"unknown command '" + a.command + "'"};
    if (a.command == "export" && !a.csv)
        throw WrongUse{"export needs --csv FILE"};
    if (a.command != "export" && a.csv)
        throw WrongUse{"--csv belongs to export"};
    // Each entry's place in the chain depends on the one before it, so a selection of entries
    // could not be verified. A filter is therefore refused with verify rather than ignored, which
    // would suggest that only part was checked.
    const bool filtered =
        a.query.since || a.query.machineNr || a.query.machine || a.query.field || a.query.operatorName;
    if (a.command == "verify" && filtered)
        throw WrongUse{"verify checks the whole trail and takes no filter"};
    if (a.command != "verify" && a.atLeast)
        throw WrongUse{"--expect-at-least belongs to verify"};
    return a;
}

// The panel's log, where its anchors are: as the panel names it, in the file base's state.
std::filesystem::path logFile(const Arguments& a)
{
    // Uses the same folders and base name as trailFile, so that log and trail belong to the same
    // panel. It does not check the folder itself; verify calls trailFile first, which does.
    FileBasePathService paths(a.places.folders(a.defaults), -1);
    std::string path = paths.PfadErmitteln(a.ocx + ".log");
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The trail's file, found as the panel finds it: the same path service, with
// its confinement to the file base.
std::string trailFile(const Arguments& a)
{
    std::error_code ec;
    const FileBaseFolders folders = a.places.folders(a.defaults);
    // Only a folder named on the command line is checked here, so that a mistyped one is reported
    // as such. The error_code form makes a missing or unreadable path count as "not a folder"
    // instead of throwing a filesystem error.
    if (a.places.given() && !std::filesystem::is_directory(folders.state, ec))
        throw PlatformError(auditError::CannotOpen, "The file base '" + folders.state.string() + "' is not a folder",
                            "dravon38-audit");
    FileBasePathService paths(folders, -1);
    std::string path = paths.PfadErmitteln(auditFileName(a.ocx));
    // The path service works with backslashes, as in NAME\Audit.db; forward slashes are understood
    // as separators on both Windows and Linux.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// One line per entry whatever its texts hold: control characters are written as escapes.
std::string oneLine(const std::string& t)
{
    std::string out;
    // The bytes are taken as unsigned: with a signed char, the bytes of UTF-8 letters from 0x80 up
    // would be negative, fall below 0x20 and be escaped. As it is, they pass through unchanged.
    for (unsigned char c : t) {
        // The backslash is doubled so that the escapes stay unambiguous: a real line break prints
        // as \n, while a backslash followed by the letter n prints as \\n.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            // Writes the high four bits, then the low four: 0x1B gives index 1 and index 11, so
            // \x1b.
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// A missing number becomes an empty cell, which keeps it apart from a real 0.
std::string number(const std::optional<std::int64_t>& n)
{
    return n ? std::to_string(*n) : std::string();
}

// What a reading of the trail misses (a read-only copy whose log cannot be read) is said before what it found.
void sayNote(const AuditFile& file, std::ostream& err)
{
    if (!file.note().empty())
        err << "dravon38-audit: note: " << file.note() << '\n';
}

// Prints one tab-separated line per selected entry, under a header whose 19 columns must stay in
// the order of the values below. A field or key of 0 is left blank. The status is 0 even when a
// row carries a problem; judging the chain is verify's task.
int list(const Arguments& a, std::ostream& out, std::ostream& err)
{
    AuditFile file(trailFile(a), AuditFile::Mode::Read, BusyTimeout);
    sayNote(file, err);
    out << "seq\ttime (UTC)\thost\tpanel\tmachine\tlevel\taction\tfield\tcaption\tkey\tvariable\told\tnew\toutcome\t"
           "reason\tcount\toperator\tdisplay name\tsigned by\n";
    std::int64_t n = 0;
    file.forEach(a.query, [&](const StoredRow& row) {
        const AuditRecord& r = row.record;
        out << r.seq << '\t' << oneLine(r.time) << '\t' << oneLine(r.host) << '\t' << oneLine(r.panel) << '\t'
            << r.machineNr << ' ' << oneLine(r.machine) << '\t' << r.level << '\t' << oneLine(r.action) << '\t'
            << (r.field ? std::to_string(r.field) : "") << '\t' << oneLine(r.caption) << '\t'
            << (r.footerKey ? std::to_string(r.footerKey) : "") << '\t' << oneLine(r.variable) << '\t'
            << oneLine(r.oldValue) << '\t' << oneLine(r.newValue) << '\t' << oneLine(r.outcome) << '\t'
            << oneLine(r.reason) << '\t' << number(r.count) << '\t' << oneLine(r.operatorName) << '\t'
            << oneLine(r.operatorDisplay) << '\t' << oneLine(r.signedBy);
        // A problem found with this row follows as an extra column after "signed by", so the
        // columns before it stay aligned.
        if (!row.problem.empty())
            out << "\t(" << oneLine(row.problem) << ")";
        out << '\n';
        ++n;
    });
    out << n << (n == 1 ? " entry\n" : " entries\n");
    return 0;
}

// A text cell a spreadsheet would take for a formula gets a leading apostrophe;
// numbers ("-3") stay as they are.
std::string cell(const std::string& t)
{
    // Only the first character decides whether a spreadsheet would see a formula, so text such as
    // "a=b" and empty text go out unchanged.
    if (t.empty() || std::string_view("=+-@\t\r").find(t.front()) == std::string_view::npos)
        return t;
    // A sign followed only by digits and points counts as a number: "-3" and "+1.5" stay, while
    // "-3+4" fails at the second sign and becomes "'-3+4". A lone "-" has nothing after it and
    // gets the apostrophe as well. The exported cell then differs from the text in the trail by
    // that character.
    const bool numeric = t.size() > 1 && (t.front() == '-' || t.front() == '+') &&
                         std::all_of(t.begin() + 1, t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return numeric ? t : "'" + t;
}

// Compares the files themselves rather than their names, so a relative path, a symbolic link or a
// hard link to the trail is recognised too. An export target that does not exist yet is the normal
// case and gives false, as does an error from either call.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::equivalent(a, b, ec);
}

// The columns of an exported entry, and (exportCells) its cells in that order:
// the file's export and the store's (which puts the panel's chain in front) alike.
constexpr const auto& ExportColumns = audit::EntryColumns;

// The order must match EntryColumns, since nothing ties a cell to its column name; a new column
// needs its cell at the same position here. Unlike in list, a field or key of 0 is written as 0.
// Texts go through cell, while numbers are written directly.
std::vector<std::string> exportCells(const AuditRecord& r)
{
    return {std::to_string(r.seq),
            cell(r.time),
            cell(r.host),
            cell(r.panel),
            std::to_string(r.machineNr),
            cell(r.machine),
            std::to_string(r.level),
            cell(r.action),
            std::to_string(r.field),
            cell(r.caption),
            std::to_string(r.footerKey),
            cell(r.variable),
            cell(r.oldValue),
            cell(r.newValue),
            cell(r.outcome),
            cell(r.reason),
            number(r.count),
            number(r.anchorSeq),
            cell(r.anchorHash),
            cell(r.prevHash),
            cell(r.hash),
            cell(r.operatorName),
            cell(r.operatorDisplay),
            cell(r.signedBy),
            std::to_string(r.formVersion)};
}

int exportCsv(const Arguments& a, std::ostream& out, std::ostream& err)
{
    const std::string path = trailFile(a);
    AuditFile file(path, AuditFile::Mode::Read, BusyTimeout);
    sayNote(file, err);
    const std::string target = *a.csv;
    // The side files a SQLite database keeps next to it are part of the trail as well: replacing
    // the -wal file could lose entries not yet moved into the main file. This check has to come
    // before the writer is created for the target.
    for (const char* part : {"", "-wal", "-shm"}) {
        if (target != "-" && sameFile(target, path + part))
            throw PlatformError(auditError::CannotOpen, "The export would overwrite the trail itself: " + target,
                                "dravon38-audit");
    }

    // The file is written beside its name and renamed when complete; only a
    // regular file (or nothing) is ever replaced.
    std::optional<SafeFileWriter> f;
    // For "-" no writer is made and the rows go to out.
    if (target != "-")
        f.emplace(target);
    std::ostream* to = f ? &f->stream() : &out;
    *to << csvLine(std::vector<std::string>(ExportColumns.begin(), ExportColumns.end()));
    std::int64_t n = 0;
    file.forEach(a.query, [&](const StoredRow& row) {
        const AuditRecord& r = row.record;
        *to << csvLine(exportCells(r));
        ++n;
    });
    // commit comes after the last row, so an exception while reading leaves the earlier export in
    // place. The closing message is printed only for a file; on standard output it would end up
    // among the CSV rows.
    if (f) {
        f->commit();
        out << "Exported " << n << (n == 1 ? " entry" : " entries") << " to '" << target << "'\n";
    }
    return 0;
}

// Checks the chain inside the file and also against heads known from elsewhere. A chain whose last
// entries were cut off can still be consistent in itself; only a head from outside shows that it
// once reached further.
int verify(const Arguments& a, std::ostream& out, std::ostream& err)
{
    const std::string path = trailFile(a);
    const AuditFile file(path, AuditFile::Mode::Read, BusyTimeout);
    sayNote(file, err);
    // The heads the trail must reach, known from outside its file.
    std::vector<ExpectedHead> expected;
    const std::filesystem::path log = logFile(a);
    // The anchor is optional: without one in the logs, the chain is still checked, and the closing
    // line says that there was nothing to hold it against unless another head was reached.
    const auto anchor = newestAnchor(log, auditFileName(a.ocx));
    if (anchor)
        expected.push_back({anchor->anchor.seq, anchor->anchor.hash,
                            "the log's anchor of " + anchor->time + " in '" + anchor->where + "'"});
    if (a.atLeast)
        expected.push_back({*a.atLeast, "", "--expect-at-least"});
    const Verification v = file.verify(expected);
    if (!v.holds) {
        err << "dravon38-audit: the chain of '" << path << "' is broken at " << oneLine(v.problem) << '\n';
        return 1;
    }
    out << "The chain of '" << path << "' holds: " << v.entries << (v.entries == 1 ? " entry" : " entries");
    if (v.entries > 0)
        out << ", the last is " << v.headSeq << " with hash " << v.headHash;
    if (!v.reached.empty())
        out << "; it reaches " << oneLine(v.reached);
    else
        out << "; no anchor in '" << log.string() << "' to hold it against";
    out << '\n';
    return 0;
}

// The plant store of --store, with a tool's patience.
std::unique_ptr<pg::Connection> storeConnection(const Arguments& a)
{
    // Expects a.store to be set, which run ensures. Options that cannot be used are reported as
    // wrong use, so they end with the usage text and status 2, not with status 1 like a failure
    // while reading.
    std::string error;
    auto options =
        tools::toolStoreOptions(*a.store, a.passwordFile, std::chrono::seconds(300), "dravon38-audit", error);
    if (!options)
        throw WrongUse{"--store: " + error};
    return std::make_unique<pg::Connection>(*options);
}

// A panel named with --panel is taken as given, without asking whether the store knows it;
// verifyStore notices that by finding no entries.
std::vector<std::string> chainsToRead(const Arguments& a, pg::Connection& c)
{
    if (a.panel)
        return {*a.panel};
    return store::storedChains(c);
}

// Verifies each chain on its own and adds up their entries, a broken chain's count included.
int verifyStore(const Arguments& a, std::ostream& out, std::ostream& err)
{
    auto c = storeConnection(a);
    int status = 0;
    std::int64_t total = 0;
    const auto chains = chainsToRead(a, *c);
    for (const std::string& chain : chains) {
        const Verification v = store::verifyChain(*c, chain);
        total += v.entries;
        if (!v.holds) {
            err << "dravon38-audit: the chain of panel '" << chain << "' on the store is broken at "
                << oneLine(v.problem) << '\n';
            // The loop goes on after a broken chain so that one run names every broken panel;
            // status keeps the 1 whatever the later chains give.
            status = 1;
            continue;
        }
        out << "The chain of panel '" << chain << "' holds: " << v.entries << (v.entries == 1 ? " entry" : " entries");
        if (v.entries > 0)
            out << ", the last is " << v.headSeq << " with hash " << v.headHash;
        out << '\n';
    }
    // A mistyped panel id has no entries in which a break could be found, so without this it would
    // end as a chain that holds, with status 0.
    if (a.panel && total == 0) {
        err << "dravon38-audit: the store holds no entry of panel '" << *a.panel << "'\n";
        return 1;
    }
    out << chains.size() << (chains.size() == 1 ? " panel, " : " panels, ") << total
        << (total == 1 ? " entry" : " entries") << (status == 0 ? "; every chain holds" : "") << '\n';
    return status;
}

// Shows fewer columns than list, with the panel's chain first because entries of several panels
// can follow one another and their seq numbers repeat between chains. Without --panel the empty
// optional is passed on and no single panel is selected.
int listStore(const Arguments& a, std::ostream& out)
{
    auto c = storeConnection(a);
    std::int64_t n = 0;
    out << "panel\tseq\ttime\tmachine\taction\tfield\told\tnew\toutcome\treason\toperator\n";
    store::forEachStored(*c, a.panel, [&](const AuditRecord& r) {
        out << store::chainOf(r) << '\t' << r.seq << '\t' << r.time << '\t' << r.machine << '\t' << r.action << '\t'
            << r.field << '\t' << oneLine(r.oldValue) << '\t' << oneLine(r.newValue) << '\t' << r.outcome << '\t'
            << oneLine(r.reason) << '\t' << r.operatorName << '\n';
        ++n;
    });
    out << n << (n == 1 ? " entry\n" : " entries\n");
    return 0;
}

// Works like exportCsv but needs no check against overwriting the trail file, as it reads from the
// database. The extra first column, panel_chain, needs its cell in front of each row too, or the
// remaining cells would shift against their headings.
int exportStore(const Arguments& a, std::ostream& out)
{
    auto c = storeConnection(a);
    const std::string target = *a.csv;
    std::optional<SafeFileWriter> f;
    if (target != "-")
        f.emplace(target);
    std::ostream* to = f ? &f->stream() : &out;
    std::vector<std::string> columns{"panel_chain"};
    columns.insert(columns.end(), ExportColumns.begin(), ExportColumns.end());
    *to << csvLine(columns);
    std::int64_t n = 0;
    store::forEachStored(*c, a.panel, [&](const AuditRecord& r) {
        std::vector<std::string> cells{cell(store::chainOf(r))};
        const std::vector<std::string> entry = exportCells(r);
        cells.insert(cells.end(), entry.begin(), entry.end());
        *to << csvLine(cells);
        ++n;
    });
    if (f) {
        f->commit();
        out << "Exported " << n << (n == 1 ? " entry" : " entries") << " to '" << target << "'\n";
    }
    return 0;
}

} // namespace

// Returns 0 when the command succeeded, 1 for a broken chain or a failure, and 2 for wrong use,
// which also prints the usage. Exceptions derived from std::exception do not leave it, so a caller
// can use the result as the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const FileBaseFolders& defaults)
{
    try {
        Arguments a = parse(args);
        // Set after parse, which returns a fresh Arguments; trailFile and logFile need it to find
        // the folders when no file-base option was given.
        a.defaults = defaults;
        if (a.read == tools::ArgumentsRead::Version) {
            out << "dravon38-audit " DRAVON38_VERSION "\n";
            return 0;
        }
        if (a.read == tools::ArgumentsRead::Help) {
            out << Usage;
            return 0;
        }
        if (a.store) {
            if (a.command == "list")
                return listStore(a, out);
            if (a.command == "export")
                return exportStore(a, out);
            return verifyStore(a, out, err);
        }
        // Checked here, after the store branch has returned, so it applies to the file commands
        // alone; ignoring the option would show the local trail as if it were that panel's.
        if (a.panel)
            throw WrongUse{"--panel reads the plant store's trail: --store URL"};
        if (a.command == "list")
            return list(a, out, err);
        if (a.command == "export")
            return exportCsv(a, out, err);
        return verify(a, out, err);
    } catch (const WrongUse& w) {
        err << "dravon38-audit: " << w.text << '\n' << Usage;
        return 2;
    } catch (const PlatformError& e) {
        err << "dravon38-audit: " << e.description() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "dravon38-audit: " << e.what() << '\n';
        return 1;
    }
}

} // namespace dravon38::audittool
