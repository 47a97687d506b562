/*
 * Checks the text of a CSV import and sorts its records into rows ready to write and problems to
 * show. The header record fixes where each column stands, then every further record gets its own
 * RowCheck, which gathers all that is wrong with it into one message. A record ends up either in
 * rows or in problems, so one bad line does not stop the others from being checked. Nothing is
 * written to a database here.
 */
#include "app/presets/CsvImport.h"

#include "platform/Conversions.h"
#include "platform/files/Csv.h"

#include <dravon38/VariableNames.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace dravon38::presets {

namespace {

// The order must match Columns in PresetRows.h: a value indexes both that array, for the names in
// messages, and the table of field positions.
enum Column { Machine, Name, Offset, AbsMin, AbsMax, Min, Max, Pass };

// Reads the fields of one record by column and joins its problems with "; ". It keeps references
// to the fields and positions, so both must outlive it. A reader that fails still returns a value,
// so the caller must look at problems() before using the row.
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
        // Infinities and NaN are refused too: NaN would make every limit comparison false, and
        // neither is a usable limit.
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
        // The range is tested before the cast, so lo and hi must themselves fit 16 bits. For the
        // offset, 2.5 fails the floor test and 40000 fails against 32767; both give 0 and a
        // problem that keeps the row out.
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
    // No bounds check here: the caller compares the number of fields with Columns.size() first.
    const std::string& field(Column c) const { return f_[at_[c]]; }

    const std::vector<std::string>& f_;
    const std::array<std::size_t, Columns.size()>& at_;
    std::string problems_;
};

} // namespace

ImportCheck checkImport(std::string_view csv)
{
    ImportCheck result;
    const CsvText text = parseCsv(csv);
    // Text that breaks off before its first complete record is not called empty; it passes on to
    // the parser's own message at the end.
    if (text.records.empty() && !text.problem) {
        result.problems.push_back("line 1: the file is empty; it needs a header row of column names");
        return result;
    }
    std::array<std::size_t, Columns.size()> at{};
    if (!text.records.empty()) {
        if (auto why = csvColumns(text.records.front(), Columns, at)) {
            result.problems.push_back("line " + std::to_string(text.records.front().line) + ": " + *why);
            return result;
        }
    }

    std::map<std::tuple<std::string, std::string, std::int16_t>, int> seen;
    for (std::size_t r = 1; r < text.records.size(); ++r) {
        const CsvRecord& rec = text.records[r];
        const std::string where = "line " + std::to_string(rec.line) + ": ";
        if (rec.fields.size() != Columns.size()) {
            result.problems.push_back(where + "expected " + std::to_string(Columns.size()) + " fields, found " +
                                      std::to_string(rec.fields.size()));
            continue;
        }
        RowCheck check(rec.fields, at);
        CheckedRow row;
        row.machine_type = check.text(Machine);
        row.var_name = check.text(Name);
        row.offset_or_bitno = check.whole(Offset, -32768, 32767);
        const auto absMin = check.number(AbsMin), absMax = check.number(AbsMax), min = check.number(Min),
                   max = check.number(Max);
        // A level no operator has would put the setpoint out of everyone's reach.
        row.Pass = check.whole(Pass, 0, variables::HighestAccessLevel);
        // The order of the limits is tested only when all four are numbers, so a limit that failed
        // to parse is not reported a second time as out of order.
        if (absMin && absMax && min && max) {
            row.abs_min = *absMin, row.abs_max = *absMax, row.Min = *min, row.Max = *max;
            if (!(*absMin <= *min && *min <= *max && *max <= *absMax))
                check.problem("limits out of order: abs_min " + convert::formatNumber(*absMin) + ", Min " +
                              convert::formatNumber(*min) + ", Max " + convert::formatNumber(*max) + ", abs_max " +
                              convert::formatNumber(*absMax) + " (need abs_min <= Min <= Max <= abs_max)");
        }
        if (check.problems().empty()) {
            const auto [it, neu] = seen.try_emplace({row.machine_type, row.var_name, row.offset_or_bitno}, rec.line);
            if (!neu)
                check.problem("same machine_type, var_name and offset_or_bitno as line " + std::to_string(it->second));
        }
        if (!check.problems().empty())
            result.problems.push_back(where + check.problems());
        else
            result.rows.push_back({rec.line, std::move(row)});
    }
    if (text.problem)
        result.problems.push_back("line " + std::to_string(text.problem->line) + ": " + text.problem->reason +
                                  "; the rest of the file is not read");
    return result;
}

} // namespace dravon38::presets
