#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 writes them: fields with a comma, a
// quote or a line break are quoted, quotes inside doubled, records end in
// CRLF. Reading also takes LF line ends and a leading UTF-8 byte-order mark.
namespace dravon38 {

struct CsvRecord {
    int line = 0; // line of the file on which the record starts (from 1)
    std::vector<std::string> fields;
};

struct CsvProblem {
    int line = 0;
    std::string reason;
};

struct CsvText {
    std::vector<CsvRecord> records;
    // The first malformed spot; records holds what came before it.
    std::optional<CsvProblem> problem;
};

// Splits text into records; empty lines are skipped. fileStart false: text
// from inside a file (read line by line), whose first bytes are no byte-order mark.
CsvText parseCsv(std::string_view text, bool fileStart = true);

// Where each of names stands in a header record, compared without regard to
// ASCII letter case: at[c] is the field of names[c] (at has names.size()
// entries). A reason when the header is unusable: "unknown column 'x'",
// "column 'x' appears twice", "column 'x' is missing".
std::optional<std::string> csvColumns(const CsvRecord& header, std::span<const std::string_view> names,
                                      std::span<std::size_t> at);

// One record with its CRLF.
std::string csvLine(const std::vector<std::string>& fields);

} // namespace dravon38
