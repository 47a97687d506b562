/*
 * Reads and writes CSV text held in memory. The parser walks the text once with one shared index,
 * building each record field by field, and returns at the first malformed spot, so a caller must
 * look at the problem as well as the records. The column lookup turns a parsed header into indices
 * that pick fields out of later records. The writer quotes what the parser would otherwise split,
 * skip or refuse.
 */
#include "platform/files/Csv.h"

#include <algorithm>

namespace dravon38 {

namespace {

bool needsQuotes(std::string_view f)
{
    return f.find_first_of(",\"\r\n") != std::string_view::npos;
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

CsvText parseCsv(std::string_view text, bool fileStart)
{
    CsvText result;
    if (fileStart && text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // A carriage return without a line feed after it is no line end: it stays in the field as
    // data.
    auto lineEnd = [&](std::size_t at) {
        return text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n');
    };
    auto skipLineEnd = [&] {
        if (text[i] == '\r')
            ++i;
        ++i;
        ++line;
    };

    while (i < n) {
        if (lineEnd(i)) {
            skipLineEnd();
            continue;
        }
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                // Line breaks inside the quotes move the line count on, so an unclosed quote is
                // reported where it opened, not at the end of the text.
                const int start = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        result.problem = CsvProblem{start, "a quoted field is not closed"};
                        return result;
                    }
                    if (text[i] == '"') {
                        // A doubled quote stands for one and the field goes on: "a""b" in the text
                        // gives a"b.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Counting only the line feed makes a quoted CRLF count once.
                    if (text[i] == '\n')
                        ++line;
                    field += text[i++];
                }
                if (i < n && text[i] != ',' && !lineEnd(i)) {
                    result.problem = CsvProblem{line, "text after the closing quote of a field"};
                    return result;
                }
            } else {
                while (i < n && text[i] != ',' && !lineEnd(i)) {
                    if (text[i] == '"') {
                        result.problem = CsvProblem{line, "a quote inside a field that does not start with one"};
                        return result;
                    }
                    field += text[i++];
                }
            }
            record.fields.push_back(std::move(field));
            // After a comma another field is read even at the end of the text, so "a," gives two
            // fields, the second empty.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        result.records.push_back(std::move(record));
        // The field loops stop only at a comma, a line end or the end of the text, so here the
        // index stands on a line end.
        if (i < n)
            skipLineEnd();
    }
    return result;
}

std::optional<std::string> csvColumns(const CsvRecord& header, std::span<const std::string_view> names,
                                      std::span<std::size_t> at)
{
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::fill(at.begin(), at.end(), None);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        std::size_t c = 0;
        while (c < names.size() && !sameIgnoringCase(names[c], header.fields[i]))
            ++c;
        if (c == names.size())
            return "unknown column '" + header.fields[i] + "'";
        // An index already set means a repeat: for the name "id", the header "ID,id" fails at its
        // second field.
        if (at[c] != None)
            return "column '" + header.fields[i] + "' appears twice";
        at[c] = i;
    }
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (at[c] == None)
            return "column '" + std::string(names[c]) + "' is missing";
    }
    return std::nullopt;
}

std::string csvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& f = fields[i];
        // A record of one empty field would be an empty line, which the
        // reader skips; a byte-order mark at the start of a file would be
        // taken for one. Quoted, both are read back as written.
        const bool quote = needsQuotes(f) || (fields.size() == 1 && f.empty()) || f.starts_with("\xEF\xBB\xBF");
        if (!quote) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

} // namespace dravon38
