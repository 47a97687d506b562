/*
 * Checks a CSV table of setpoint limits and yields the good rows along with a list of problems by
 * line. Text in memory is parsed in one go, while a file is read in blocks and cut into records;
 * both feed an ImportChecker, whose first record is the header that settles where each column is.
 * Records go through add, a parse error through malformed, and finish comes last because it moves
 * the result out. Bad content ends up in the result, whereas a file that cannot be opened or read,
 * or is too large, throws.
 */
#include "app/presets/CsvImport.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/files/Descriptor.h"

#include <dravon38/VariableNames.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38::presets {

namespace {

// The values index both Columns and the position table at_, so their order must be that of
// Columns.
enum Column { Machine, Name, Offset, AbsMin, AbsMax, Min, Max, Pass };

// Reads one record's fields by column and joins its complaints into one string, so a row with
// three mistakes gives one entry naming all three. It keeps references only: the record and the
// position table must outlive it.
class RowCheck {
public:
    explicit RowCheck(const std::vector<std::string>& f, const std::array<std::size_t, Columns.size()>& at)
        : f_(f), at_(at)
    {
    }

    std::string text(Column c)
    {
        const std::string& t = field(c);
        if (t.empty())
            problem(std::string(Columns[c]) + " is empty");
        return t;
    }

    std::optional<double> number(Column c)
    {
        const std::string& t = field(c);
        auto v = convert::parseNumber(t);
        // Infinity is refused as well, because an abs_min of minus infinity would pass the later
        // order check.
        if (!v || !std::isfinite(*v)) {
            problem(std::string(Columns[c]) + " '" + t + "' is not a number");
            return std::nullopt;
        }
        return v;
    }

    std::int16_t whole(Column c, double lo, double hi)
    {
        const auto v = number(c);
        if (!v)
            return 0;
        // The range is tested on the double, before the cast, so lo and hi must themselves fit 16
        // bits. For an offset, 2.5 and 40000 are both refused; the 0 returned then goes no
        // further, as a row with a problem is dropped.
        if (*v != std::floor(*v) || *v < lo || *v > hi) {
            problem(std::string(Columns[c]) + " " + convert::formatNumber(*v) + " is not a whole number from " +
                    convert::formatNumber(lo) + " to " + convert::formatNumber(hi));
            return 0;
        }
        return static_cast<std::int16_t>(*v);
    }

    void problem(std::string p)
    {
        if (!problems_.empty())
            problems_ += "; ";
        problems_ += p;
    }
    const std::string& problems() const { return problems_; }

private:
    // at_ gives the column's place in this file: with Pass as the first column, at_[Pass] is 0.
    // There is no bounds check, so the caller must have compared the field count first.
    const std::string& field(Column c) const { return f_[at_[c]]; }

    const std::vector<std::string>& f_;
    const std::array<std::size_t, Columns.size()>& at_;
    std::string problems_;
};

} // namespace

void ImportChecker::add(const CsvRecord& rec)
{
    // Without a good header the column positions mean nothing, so the records after a bad one are
    // skipped without a message each.
    if (malformed_ || headerBad_)
        return;
    if (!header_) {
        // Set before the header is checked, so that finish does not also call a file with a bad
        // header empty.
        header_ = true;
        if (auto why = csvColumns(rec, Columns, at_)) {
            result_.problems.push_back("line " + std::to_string(rec.line) + ": " + *why);
            headerBad_ = true;
        }
        return;
    }
    const std::string where = "line " + std::to_string(rec.line) + ": ";
    if (rec.fields.size() != Columns.size()) {
        result_.problems.push_back(where + "expected " + std::to_string(Columns.size()) + " fields, found " +
                                   std::to_string(rec.fields.size()));
        return;
    }
    RowCheck check(rec.fields, at_);
    CheckedRow row;
    row.machine_type = check.text(Machine);
    row.var_name = check.text(Name);
    row.offset_or_bitno = check.whole(Offset, -32768, 32767);
    const auto absMin = check.number(AbsMin), absMax = check.number(AbsMax), min = check.number(Min),
               max = check.number(Max);
    // A level no operator has would put the setpoint out of everyone's reach.
    row.Pass = check.whole(Pass, 0, variables::HighestAccessLevel);
    // The order is checked only when all four limits were read; a missing one has already been
    // reported. 0, 10, 90, 100 as abs_min, Min, Max, abs_max passes, while 0, 10, 120, 100 fails
    // because Max exceeds abs_max.
    if (absMin && absMax && min && max) {
        row.abs_min = *absMin, row.abs_max = *absMax, row.Min = *min, row.Max = *max;
        if (!(*absMin <= *min && *min <= *max && *max <= *absMax))
            check.problem("limits out of order: abs_min " + convert::formatNumber(*absMin) + ", Min " +
                          convert::formatNumber(*min) + ", Max " + convert::formatNumber(*max) + ", abs_max " +
                          convert::formatNumber(*absMax) + " (need abs_min <= Min <= Max <= abs_max)");
    }
    if (check.problems().empty()) {
        const auto [it, neu] = seen_.try_emplace({row.machine_type, row.var_name, row.offset_or_bitno}, rec.line);
        if (!neu)
            check.problem("same machine_type, var_name and offset_or_bitno as line " + std::to_string(it->second));
    }
    if (!check.problems().empty())
        result_.problems.push_back(where + check.problems());
    else
        result_.rows.push_back({rec.line, std::move(row)});
}

void ImportChecker::malformed(const CsvProblem& problem)
{
    if (!malformed_)
        malformed_ = problem;
}

ImportCheck ImportChecker::finish()
{
    if (!header_ && !malformed_)
        result_.problems.push_back("line 1: the file is empty; it needs a header row of column names");
    // Comes after the problems of the rows read before it, and is left out when the header was
    // already refused.
    if (malformed_ && !headerBad_)
        result_.problems.push_back("line " + std::to_string(malformed_->line) + ": " + malformed_->reason +
                                   "; the rest of the file is not read");
    return std::move(result_);
}

ImportCheck checkImport(std::string_view csv)
{
    const CsvText text = parseCsv(csv);
    ImportChecker checker;
    for (const CsvRecord& rec : text.records)
        checker.add(rec);
    if (text.problem)
        checker.malformed(*text.problem);
    return checker.finish();
}

namespace {

[[noreturn]] void unreadable(const std::string& path, const std::string& why)
{
    throw PlatformError(errorNumber::InvalidCall, "cannot read '" + path + "': " + why, "dravon38-presets");
}

std::string megabytes(std::uintmax_t bytes)
{
    // Multiplying and dividing by 10 around the rounding keeps one decimal: 1572864 bytes become
    // 1.5 MB.
    return convert::formatNumber(std::round(static_cast<double>(bytes) / (1 << 20) * 10) / 10) + " MB";
}

// Opens path for reading, a regular file only: O_NONBLOCK so that a FIFO
// without a writer cannot hold the tool, then the kind checked on what was
// opened (never on a name that may change in between).
int openRegular(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        unreadable(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno before the message is made.
        const int error = errno;
        ::close(fd);
        unreadable(path, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        unreadable(path, S_ISFIFO(st.st_mode)                         ? "it is a FIFO, not a regular file"
                         : S_ISDIR(st.st_mode)                        ? "it is a folder, not a regular file"
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device, not a regular file"
                                                                      : "it is not a regular file");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        unreadable(path, "it has " + megabytes(static_cast<std::uintmax_t>(st.st_size)) + "; an import reads " +
                             megabytes(maxBytes) + " at most");
    }
    // Reading a regular file never blocks for long; the flag only kept the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

ImportCheck readImportFile(const std::string& path, std::size_t maxBytes)
{
    const Descriptor fd(openRegular(path, maxBytes));
    ImportChecker checker;
    // A record is complete at a line end once its quotes are balanced: a
    // quoted field may hold line breaks. Lines are gathered to that point and
    // parsed one record at a time.
    std::string pending;
    int pendingLine = 1; // the file's line on which pending starts
    int lines = 0;       // line ends read so far
    // Only odd or even matters: a doubled quote inside a field adds two and changes nothing.
    std::size_t quotes = 0;
    std::size_t total = 0;
    bool atStart = true; // a byte-order mark counts at the start of the file only
    bool stopped = false;
    // Hands the gathered text to the parser and starts afresh; after a parse error it does
    // nothing.
    auto flush = [&] {
        if (pending.empty() || stopped)
            return;
        CsvText text = parseCsv(pending, atStart);
        atStart = false;
        for (CsvRecord& rec : text.records) {
            rec.line += pendingLine - 1;
            checker.add(rec);
        }
        if (text.problem) {
            checker.malformed({text.problem->line + pendingLine - 1, text.problem->reason});
            stopped = true;
        }
        pending.clear();
        quotes = 0;
    };
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            unreadable(path, std::strerror(errno));
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
        // The file may grow while it is read.
        if (total > maxBytes)
            unreadable(path, "it has more than " + megabytes(maxBytes) + "; an import reads " + megabytes(maxBytes) +
                                 " at most");
        for (std::string_view chunk(buffer.data(), static_cast<std::size_t>(n)); !chunk.empty();) {
            const std::size_t end = chunk.find('\n');
            // A piece runs through its line end or, where the block stops in mid-line, to the end
            // of the block; the next read then continues the same line.
            const std::string_view piece = chunk.substr(0, end == std::string_view::npos ? chunk.size() : end + 1);
            pending.append(piece);
            quotes += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '"'));
            chunk.remove_prefix(piece.size());
            if (end != std::string_view::npos) {
                ++lines;
                // After a line holding a,"x the count is 1 and the text is kept; the next line,
                // y",b, makes it 2, and both are parsed as one record numbered by the first line.
                if (quotes % 2 == 0) {
                    flush();
                    pendingLine = lines + 1;
                }
            }
        }
        if (stopped)
            break;
    }
    // A last line without a line end, or a quote never closed, is still in pending and reaches the
    // parser only here.
    flush();
    return checker.finish();
}

} // namespace dravon38::presets
