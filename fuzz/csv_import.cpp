// The check of a preset import on any bytes: every row it takes is one the
// panel can use (limits in order, a level an operator has, names, one row per
// key), every row it refuses is named by its line, the file read line by line
// as the tool reads it finds exactly what the whole text gives, and what the
// CSV writer writes the reader reads back unchanged.
#include "FuzzContract.h"

#include "app/presets/CsvImport.h"
#include "platform/files/Csv.h"

#include <dravon38/VariableNames.h>

#include <cmath>
#include <set>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>

using namespace dravon38;
using namespace dravon38::presets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const ImportCheck check = checkImport(input);
    std::set<std::tuple<std::string, std::string, std::int16_t>> keys;
    for (const ImportRow& r : check.rows) {
        const CheckedRow& row = r.row;
        fuzz::expect(r.line >= 2, "a row comes after the header");
        fuzz::expect(std::isfinite(row.abs_min) && std::isfinite(row.abs_max) && std::isfinite(row.Min) &&
                         std::isfinite(row.Max),
                     "limits are numbers");
        fuzz::expect(row.abs_min <= row.Min && row.Min <= row.Max && row.Max <= row.abs_max, "limits are in order");
        fuzz::expect(row.Pass >= 0 && row.Pass <= variables::HighestAccessLevel, "the level is one an operator has");
        fuzz::expect(!row.machine_type.empty() && !row.var_name.empty(), "a row names its machine and variable");
        fuzz::expect(keys.emplace(row.machine_type, row.var_name, row.offset_or_bitno).second, "one row per key");
    }
    for (const std::string& p : check.problems)
        fuzz::expect(p.starts_with("line "), "a problem names its line");

    // The same bytes as a file, in memory: read as they stream in.
    const int fd = ::memfd_create("import.csv", MFD_CLOEXEC);
    if (fd >= 0) {
        const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
        if (written) {
            const ImportCheck streamed = readImportFile("/proc/self/fd/" + std::to_string(fd));
            fuzz::expect(streamed.problems == check.problems, "streamed, the same problems");
            fuzz::expect(streamed.rows.size() == check.rows.size(), "streamed, the same rows");
            for (std::size_t i = 0; i < streamed.rows.size() && i < check.rows.size(); ++i)
                fuzz::expect(streamed.rows[i].line == check.rows[i].line &&
                                 streamed.rows[i].row.var_name == check.rows[i].row.var_name &&
                                 streamed.rows[i].row.Min == check.rows[i].row.Min,
                             "streamed, each row on its line");
        }
        ::close(fd);
    }

    const CsvText parsed = parseCsv(input);
    for (const CsvRecord& rec : parsed.records) {
        const CsvText again = parseCsv(csvLine(rec.fields));
        fuzz::expect(!again.problem && again.records.size() == 1 && again.records[0].fields == rec.fields,
                     "what the writer writes the reader reads back");
    }
    return 0;
}
