/*
 * Reads the recorded trend history and either prints one estimate line per bobbin or writes the
 * samples as CSV. run turns the words into one Arguments value, answers version and help itself
 * and passes the rest to timeToEmpty or exportCsv. Both find the path with trendFile, open it for
 * reading and pick the machines with machinesOf. Wrong use is thrown as WrongUse while parsing and
 * ends in status 2 with the usage text; failures inside a command are thrown as well and end in
 * status 1.
 */
#include "app/trend/TrendTool.h"

#include "app/common/FileBaseOptions.h"
#include "app/common/ToolArguments.h"
#include "app/common/UtcTimeArgument.h"
#include "app/common/ValueStateWords.h"
#include "platform/PlatformError.h"
#include "platform/files/Csv.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/SafeFileWriter.h"
#include "platform/trend/Estimates.h"
#include "platform/trend/TrendFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>

namespace dravon38::trendtool {

namespace {

using namespace dravon38::trend;
using tools::WrongUse;

constexpr const char* Usage =
    "usage: dravon38-trend [--base DIR | --state DIR] [--ocx NAME] time-to-empty [--machine N]\n"
    "       dravon38-trend [--base DIR | --state DIR] [--ocx NAME] export --csv FILE [--since T] [--machine N]\n"
    "       dravon38-trend --version | --help\n"
    "The history is NAME\\Trend.db below the panel's file base DIR, in its state (--state; installed:\n"
    "/var/lib/dravon38; --config and --data are taken as well; default: the installed one, else the\n"
    "current folder; NAME: Dravon38); it is read while a panel writes it.\n"
    "time-to-empty prints one line per bobbin: BOBBIN DIAMETER MINUTES \xC2\xB1UNCERTAINTY (diameter in mm;\n"
    "minutes until the minimum-diameter setpoint, '-' without uncertainty while the bobbin stands or\n"
    "nothing is known); with several machines in the history each one's lines follow a line\n"
    "'machine NR DESIGNATION'.\n"
    "export writes every sample as CSV (RFC 4180, UTF-8) with each value's state; FILE - writes to\n"
    "standard output. T is a UTC time, YYYY-MM-DD[THH[:MM[:SS]]]; N a machine number or designation.\n"
    "Exit status: 0 done, 1 refused, 2 wrong call.\n";

// The optional fields tell an option that was not given from one that was; parse and machinesOf
// decide by that.
struct Arguments {
    std::string command;
    tools::FileBaseChoice places;
    std::string ocx = "Dravon38";
    std::optional<std::string> csv;
    std::optional<std::int64_t> sinceMs;
    std::optional<std::string> machine;
    tools::ArgumentsRead read = tools::ArgumentsRead::All; // or where --version or --help stopped the reading
};

// The value v of option s, checked.
void take(Arguments& a, const std::string& s, const std::string& v)
{
    if (s == "--ocx") {
        // The name becomes one folder of the path in trendFile, so separators and the dot names
        // would lead elsewhere. The backslash counts too, because trendFile joins with it and
        // later turns it into a slash.
        if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos)
            throw WrongUse{"--ocx needs a plain file name, not '" + v + "'"};
        a.ocx = v;
    } else if (s == "--since") {
        a.sinceMs = tools::utcTimeArgument(s, v, false).msSince1970;
    } else if (s == "--machine") {
        // At most four digits keeps stoi here and the cast to int16 in machinesOf in range: 9999
        // passes, while 0 and 12345 are refused. Text with other characters is a designation and
        // is looked up later.
        if (v.empty() || (tools::allDigits(v) && (v.size() > 4 || std::stoi(v) < 1)))
            throw WrongUse{"--machine needs a machine number from 1 or a designation, not '" + v + "'"};
        a.machine = v;
    } else {
        // Only the four options listed in parse arrive here, so what remains is --csv.
        if (v.empty())
            throw WrongUse{"--csv needs a file name"};
        a.csv = v;
    }
}

Arguments parse(const std::vector<std::string>& args)
{
    Arguments a;
    a.read = tools::readArguments(args, {.places = &a.places,
                                         .options = {"--ocx", "--since", "--machine", "--csv"},
                                         .option = [&a](const std::string& s, const std::string& v) { take(a, s, v); },
                                         .command = &a.command});
    // After --version or --help the command may still be empty, and the checks below would refuse
    // it.
    if (a.read != tools::ArgumentsRead::All)
        return a;
    if (a.command != "time-to-empty" && a.command != "export")
        throw WrongUse{"unknown command '" + a.command + "'"};
    if (a.command == "export" && !a.csv)
        throw WrongUse{"export needs --csv FILE"};
    // With both options given, the message names --csv alone.
    if (a.command != "export" && (a.csv || a.sinceMs))
        throw WrongUse{std::string(a.csv ? "--csv" : "--since") + " belongs to export"};
    return a;
}

// The trend file, found as the panel finds it: the same path service, confined to the file base.
std::string trendFile(const Arguments& a, const FileBaseFolders& defaults)
{
    std::error_code ec;
    const FileBaseFolders folders = a.places.folders(defaults);
    // Only a folder named on the command line is tested. The error_code overload returns false
    // instead of throwing, so a path that cannot be examined gets the same message as one that is
    // no folder.
    if (a.places.given() && !std::filesystem::is_directory(folders.state, ec))
        throw PlatformError(trendError::CannotOpen, "The file base '" + folders.state.string() + "' is not a folder",
                            "dravon38-trend");
    FileBasePathService paths(folders, -1);
    std::string path = paths.PfadErmitteln(a.ocx + "\\Trend.db");
    // Backslashes left in the result would be ordinary characters of a file name on Linux, not
    // separators.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The machines asked for: one by number or designation, else all in the file.
std::vector<std::string> machinesOf(TrendFile& file, const Arguments& a)
{
    if (!a.machine)
        return file.machines();
    // Digits are always taken as a number, so a designation made of digits alone cannot be chosen
    // by this option. One number may yield several designations, and all of them are returned.
    if (tools::allDigits(*a.machine)) {
        auto found = file.machinesNumbered(static_cast<std::int16_t>(std::stoi(*a.machine)));
        if (found.empty())
            throw PlatformError(trendError::ReadFailed,
                                "No machine " + *a.machine + " in the trend file '" + file.path() + "'",
                                "dravon38-trend");
        return found;
    }
    // A designation must match exactly. Looking it up first turns a misspelt one into a refusal
    // instead of an output without samples.
    const auto all = file.machines();
    if (std::find(all.begin(), all.end(), *a.machine) == all.end())
        throw PlatformError(trendError::ReadFailed,
                            "No machine " + *a.machine + " in the trend file '" + file.path() + "'", "dravon38-trend");
    return {*a.machine};
}

// Formats with a fixed count of decimals, so 12.34 with one decimal gives 12.3. Text longer than
// the buffer is cut by snprintf, not written past its end.
std::string fixed(double v, int decimals)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Every machine is estimated for the same moment now, which the caller supplies.
int timeToEmpty(const Arguments& a, const FileBaseFolders& defaults, std::ostream& out, std::int64_t now)
{
    TrendFile file(trendFile(a, defaults), {TrendFile::Mode::Read});
    const auto machines = machinesOf(file, a);
    for (const std::string& machine : machines) {
        // The window starts EstimateFreshMs before the look-back and ends the same span after now,
        // so samples stamped slightly ahead of this clock are read as well.
        const auto samples = file.samples(machine, now - EstimateLookBackMs - EstimateFreshMs, now + EstimateFreshMs);
        // The number comes from the last sample of the window; a machine without samples there is
        // shown with 0.
        if (machines.size() > 1)
            out << "machine " << (samples.empty() ? 0 : samples.back().machineNr) << ' ' << machine << '\n';
        const auto estimates = estimatesOf(samples, now);
        for (std::size_t n = 0; n < 4; ++n) {
            // A bobbin the machine has not (no good diameter recently) gets no line.
            const bool seen = std::any_of(samples.begin(), samples.end(),
                                          [n](const TrendSample& s) { return s.bobbin[n].diameter.good(); });
            if (!seen)
                continue;
            const EmptyEstimate& e = estimates[n];
            // Bobbins count from 1 in the output. A line reads "2 412.5 37.0 ±1.5" while the
            // estimate runs and "2 412.5 -" otherwise; a diameter of zero or less is printed as a
            // dash.
            out << n + 1 << ' ' << (e.diameterMm > 0 ? fixed(e.diameterMm, 1) : std::string("-")) << ' ';
            if (e.running())
                out << fixed(e.minutes, 1) << " \xC2\xB1" << fixed(e.uncertainty, 1) << '\n';
            else
                out << "-\n";
        }
    }
    return 0;
}

// Writes milliseconds since 1970 as UTC text: 86400001 gives 1970-01-02T00:00:00.001Z. floor
// rounds towards the past, so -1 falls on 1969-12-31 at 23:59:59.999 and the time of day never
// becomes negative.
std::string utc(std::int64_t ms)
{
    const auto tp = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms));
    const auto day = std::chrono::floor<std::chrono::days>(tp);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss hms(tp - day);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), static_cast<int>(hms.subseconds().count()));
    return buffer;
}

// Compares the files themselves, not the spelling of their paths, so a link or a relative path to
// the same file is recognised. A target that does not exist yet is not the same file, and an error
// counts as different.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::equivalent(a, b, ec);
}

int exportCsv(const Arguments& a, const FileBaseFolders& defaults, std::ostream& out)
{
    const std::string path = trendFile(a, defaults);
    TrendFile file(path, {TrendFile::Mode::Read});
    const std::string target = *a.csv;
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
    // All three names are compared before the writer for the target is created.
    for (const char* part : {"", "-wal", "-shm"})
        if (target != "-" && sameFile(target, path + part))
            throw PlatformError(trendError::CannotOpen, "The export would overwrite the trend itself: " + target,
                                "dravon38-trend");
    const auto machines = machinesOf(file, a);
    // Stays empty for the target "-", and the rows then go straight to out.
    std::optional<SafeFileWriter> f;
    if (target != "-")
        f.emplace(target);
    std::ostream* to = f ? &f->stream() : &out;
    std::vector<std::string> header = {"time", "machine_nr", "machine"};
    // The header must follow the order in which the rows are filled below: 3 leading columns, 4
    // bobbins with 4 values and their states (32), then lamps and splices with theirs (4), 39 in
    // all.
    for (int n = 1; n <= 4; ++n)
        for (const char* name : {"diameter_mm", "arm", "min_diameter_mm", "max_diameter_mm"}) {
            header.push_back(std::string(name) + "_" + std::to_string(n));
            header.push_back(std::string(name) + "_" + std::to_string(n) + "_state");
        }
    for (const char* name : {"lamps", "splices"}) {
        header.push_back(name);
        header.push_back(std::string(name) + "_state");
    }
    *to << csvLine(header);
    for (const std::string& machine : machines) {
        // Without --since the range begins at the smallest possible time and so takes in the whole
        // history.
        for (const TrendSample& s : file.samples(machine, a.sinceMs.value_or(INT64_MIN), INT64_MAX)) {
            std::vector<std::string> row = {utc(s.timeMs), std::to_string(s.machineNr), machine};
            // Adds a value and its state as two neighbouring cells. Diameters are held in tenths,
            // so 4125 is written as 412.5; the number is written whatever its state, and readers
            // must look at the state cell.
            const auto add = [&](const TrendValue& v, bool tenths) {
                row.push_back(tenths ? fixed(v.value / 10.0, 1) : std::to_string(v.value));
                row.push_back(tools::valueStateWord(v.state));
            };
            for (const BobbinSample& b : s.bobbin) {
                add(b.diameter, true);
                add(b.arm, false);
                add(b.minDiameter, false);
                add(b.maxDiameter, false);
            }
            add(s.lamps, false);
            add(s.splices, false);
            *to << csvLine(row);
        }
    }
    // Commit comes after the last row, so an exception while reading or writing leaves the
    // function without it.
    if (f)
        f->commit();
    else
        out.flush();
    return 0;
}

std::int64_t clockNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const FileBaseFolders& defaults,
        std::function<std::int64_t()> now)
{
    // Declared outside the try block because the code after parsing still needs it.
    Arguments a;
    try {
        a = parse(args);
    } catch (const WrongUse& w) {
        err << "dravon38-trend: " << w.text << '\n' << Usage;
        return 2;
    }
    if (a.read == tools::ArgumentsRead::Version) {
        out << "dravon38-trend " << DRAVON38_VERSION << '\n';
        return 0;
    }
    if (a.read == tools::ArgumentsRead::Help) {
        out << "dravon38-trend: the time to empty of every bobbin from the history the panel records, and its "
               "export.\n\n"
            << Usage << "\nOptions:\n"
            << tools::FileBaseChoice::usage()
            << "  --ocx NAME          the component's name, whose folder holds Trend.db (Dravon38)\n"
               "  --machine N         one machine, by number or designation\n"
               "  --csv FILE          export: the file written (- for standard output)\n"
               "  --since T           export: only samples at or after T (UTC)\n"
               "  --version           the version\n"
               "  --help              this text\n";
        return 0;
    }
    try {
        // An empty function object means the system clock. It is asked once, before the file is
        // opened.
        if (a.command == "time-to-empty")
            return timeToEmpty(a, defaults, out, now ? now() : clockNow());
        // parse lets only two commands through, so this one is export.
        return exportCsv(a, defaults, out);
    } catch (const PlatformError& e) {
        err << "dravon38-trend: " << e.description() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "dravon38-trend: " << e.what() << '\n';
        return 1;
    }
}

} // namespace dravon38::trendtool
