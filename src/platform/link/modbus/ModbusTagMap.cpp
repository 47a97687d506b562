/*
 * Reads the tag map from CSV and answers with either a complete map or a list of problems.
 * loadTagMap() checks the file and passes its bytes to parseTagMap(), which resolves the header,
 * turns each row into a tag and then looks for overlaps between the tags. Problems are collected
 * instead of ending at the first one, and a single problem withholds the whole map. The finished
 * TagMap keeps its tags in row order, so an index names the same tag for planner and poller, and
 * finds names through a separate sorted index.
 */
#include "platform/link/modbus/ModbusTagMap.h"

#include "platform/Conversions.h"
#include "platform/files/Csv.h"
#include "platform/link/ScreenUse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace dravon38::modbus {

namespace {

// Indexes ColumnNames and the table of positions, not the fields of a row; the header decides
// where a column really stands.
enum Column : std::size_t { Name, Unit, TableColumn, Address, Type, Order, Scale, ColumnCount };
// Must list the names in the order of Column.
constexpr std::array<std::string_view, ColumnCount> ColumnNames = {"name", "unit",  "table", "address",
                                                                   "type", "order", "scale"};

// The largest unit id libmodbus addresses over TCP besides 255: 248 to 254 are
// reserved on a serial line and refused by the library.
constexpr int LastPlainUnit = 247;
constexpr int AnyUnit = 255;

// Changes ASCII letters only, independent of the locale.
std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return l;
}

// Blanks around a number or keyword are a spreadsheet's, not the engineer's;
// a name is taken exactly as written.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole field must be the number: "12a", "1.0", "+5" and a blank field give nullopt. "-1" is a
// number here, and the range checks in readRow() turn it away.
std::optional<long> wholeNumber(std::string_view s)
{
    s = trimmed(s);
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<Table> tableOf(std::string_view s)
{
    const std::string l = lower(trimmed(s));
    if (l == "holding")
        return Table::Holding;
    if (l == "input")
        return Table::Input;
    if (l == "coil")
        return Table::Coil;
    if (l == "discrete")
        return Table::Discrete;
    return std::nullopt;
}

// Compares with typeName(), so file and messages share one spelling. A new type has to be added to
// this array as well.
std::optional<ValueType> typeOf(std::string_view s)
{
    const std::string l = lower(trimmed(s));
    static constexpr std::array<ValueType, 6> all = {ValueType::Int16,  ValueType::UInt16,  ValueType::Int32,
                                                     ValueType::UInt32, ValueType::Float32, ValueType::Bool};
    for (ValueType t : all) {
        if (l == typeName(t))
            return t;
    }
    return std::nullopt;
}

std::string quotedText(std::string_view s)
{
    std::string q = "'";
    return q.append(s).append("'");
}

std::string lineText(int line)
{
    return "line " + std::to_string(line) + ": ";
}

// Maps the header's columns to their positions; a problem text when a column
// is missing, doubled or unknown.
std::optional<std::string> readHeader(const CsvRecord& header, std::array<std::size_t, ColumnCount>& at)
{
    if (auto why = csvColumns(header, ColumnNames, at))
        return lineText(header.line) + *why + " (the columns are name,unit,table,address,type,order,scale)";
    return std::nullopt;
}

// One row into a tag; every problem of the row goes to problems.
std::optional<Tag> readRow(const CsvRecord& row, const std::array<std::size_t, ColumnCount>& at,
                           std::vector<std::string>& problems)
{
    const std::string where = lineText(row.line);
    // Has to come first: the positions in at are valid only for a row as wide as the header, and a
    // shorter one would be read past its end.
    if (row.fields.size() != ColumnCount) {
        problems.push_back(where + std::to_string(row.fields.size()) + " fields where the header has " +
                           std::to_string(ColumnCount));
        return std::nullopt;
    }
    // Goes through at, so the columns may stand in any order in the file.
    auto field = [&](Column c) -> const std::string& { return row.fields[at[c]]; };
    // The row is accepted only if this number is unchanged at the end; until then every check
    // runs, so one row can give several problems.
    const std::size_t before = problems.size();
    Tag tag;
    tag.line = row.line;
    tag.name = field(Name);
    // Derived from the name, not from a column. The read-only check below needs it, and the poller
    // uses it to choose how a write is confirmed.
    tag.use = screenUse(tag.name);
    if (trimmed(tag.name).empty())
        problems.push_back(where + "the name is empty");

    const auto unit = wholeNumber(field(Unit));
    // Passes 0 to 247 and 255, so the cast below cannot cut anything off; 248 is refused.
    if (!unit || *unit < 0 || (*unit > LastPlainUnit && *unit != AnyUnit))
        problems.push_back(where + "unit " + quotedText(field(Unit)) + " is not a unit id 0 to 247 or 255");
    else
        tag.unit = static_cast<std::uint8_t>(*unit);

    const auto table = tableOf(field(TableColumn));
    if (!table)
        problems.push_back(where + "unknown table " + quotedText(field(TableColumn)) +
                           " (holding, input, coil or discrete)");
    else
        tag.table = *table;

    const auto type = typeOf(field(Type));
    if (!type)
        problems.push_back(where + "unknown type " + quotedText(field(Type)) +
                           " (int16, uint16, int32, uint32, float32 or bool)");
    else
        tag.type = *type;

    // A blank field or "big" leaves the order a new tag starts with.
    const std::string order = lower(trimmed(field(Order)));
    if (order == "little")
        tag.order = WordOrder::Little;
    else if (!order.empty() && order != "big")
        problems.push_back(where + "unknown word order " + quotedText(field(Order)) + " (big or little)");

    const auto address = wholeNumber(field(Address));
    // Last register the value covers: a float32 at 65534 ends at 65535 and fits, one at 65535
    // would end at 65536. An unknown type counts as one register, so that the address is still
    // checked.
    const long last = address ? *address + (type ? width(*type) : 1) - 1 : 0;
    if (!address || *address < 0 || *address > 65535)
        problems.push_back(where + "address " + quotedText(field(Address)) +
                           " is not a protocol address 0 to 65535 (counted from 0)");
    else if (last > 65535)
        problems.push_back(where + "address " + std::to_string(*address) + " is out of range: the " +
                           std::string(type ? typeName(*type) : "value") + " would end at " + std::to_string(last) +
                           ", beyond 65535");
    else
        tag.address = static_cast<std::uint16_t>(*address);

    // A blank scale leaves the one a new tag starts with.
    if (!trimmed(field(Scale)).empty()) {
        const auto scale = convert::parseNumber(field(Scale));
        if (!scale || !std::isfinite(*scale) || *scale == 0)
            problems.push_back(where + "scale " + quotedText(field(Scale)) + " is not a finite number other than 0");
        else
            tag.scale = *scale;
    }

    // The checks across columns need both values, so an unknown word is reported once and not
    // again as a mismatch. A bool in a register table is allowed.
    if (table && type && isBitTable(*table) && *type != ValueType::Bool)
        problems.push_back(where + "a " + std::string(tableName(*table)) +
                           " holds one bit: its type must be bool, not " + std::string(typeName(*type)));
    // Tests the value and not the field, so a bool row may spell out a scale of 1.
    if (type && *type == ValueType::Bool && tag.scale != 1)
        problems.push_back(where + "a bool has no scale");
    if (table && !isWritable(*table) && screenWrites(tag.use))
        problems.push_back(where + "the screen writes " + quotedText(tag.name) + ", but the " +
                           std::string(tableName(*table)) + " table is read-only (map it to holding or coil)");

    if (problems.size() != before)
        return std::nullopt;
    return tag;
}

// Registers that two rows share, within one unit and table.
void findOverlaps(const std::vector<Tag>& tags, std::vector<std::pair<int, std::string>>& problems)
{
    // Pointers are sorted instead of the tags, whose order becomes the order of the map.
    std::vector<const Tag*> sorted;
    for (const Tag& t : tags)
        sorted.push_back(&t);
    std::sort(sorted.begin(), sorted.end(), [](const Tag* a, const Tag* b) {
        // The line breaks ties between equal addresses, so the same file gives the same messages
        // each time.
        return std::tuple(a->unit, a->table, a->address, a->line) < std::tuple(b->unit, b->table, b->address, b->line);
    });
    // Each tag against the one reaching furthest before it: tags are sorted by start.
    const Tag* reach = nullptr;
    for (const Tag* t : sorted) {
        if (reach && reach->unit == t->unit && reach->table == t->table &&
            reach->address + width(reach->type) > t->address) {
            // Filed under the row further down in the file, whichever of the two has the lower
            // address.
            const Tag& later = reach->line > t->line ? *reach : *t;
            const Tag& earlier = reach->line > t->line ? *t : *reach;
            problems.emplace_back(later.line, lineText(later.line) + placeText(later) + " overlaps " +
                                                  quotedText(earlier.name) + " on line " +
                                                  std::to_string(earlier.line) + " (" + placeText(earlier) + ")");
        }
        // Keeps the tag that ends last, not the one seen last. With a float32 at 10 and int16 tags
        // at 10 and 11, the float32 stays in reach and the tag at 11 is still caught; measured
        // against the int16 at 10 it would seem free.
        if (!reach || reach->unit != t->unit || reach->table != t->table ||
            t->address + width(t->type) > reach->address + width(reach->type))
            reach = t;
    }
}

} // namespace

std::string_view tableName(Table t) noexcept
{
    switch (t) {
    case Table::Holding:
        return "holding";
    case Table::Input:
        return "input";
    case Table::Coil:
        return "coil";
    case Table::Discrete:
        return "discrete";
    }
    return "?";
}

// typeOf() matches the file's type column against these words after lowering it, so they must stay
// lower case, and changing one changes which maps are accepted.
std::string_view typeName(ValueType t) noexcept
{
    switch (t) {
    case ValueType::Int16:
        return "int16";
    case ValueType::UInt16:
        return "uint16";
    case ValueType::Int32:
        return "int32";
    case ValueType::UInt32:
        return "uint32";
    case ValueType::Float32:
        return "float32";
    case ValueType::Bool:
        return "bool";
    }
    return "?";
}

// Gives "unit 1 holding 10" for one register and "unit 1 holding 10..11" for a value of two.
std::string placeText(const Tag& tag)
{
    std::string s = "unit " + std::to_string(tag.unit) + " " + std::string(tableName(tag.table)) + " " +
                    std::to_string(tag.address);
    if (width(tag.type) > 1)
        s.append("..").append(std::to_string(tag.address + width(tag.type) - 1));
    return s;
}

// byName_ holds indexes, not pointers, so it stays right when the map is copied or moved. Names
// are expected to be unique, which parseTagMap() checks; with a duplicate, find() would return
// either one.
TagMap::TagMap(std::vector<Tag> tags) : tags_(std::move(tags))
{
    byName_.resize(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i)
        byName_[i] = i;
    std::sort(byName_.begin(), byName_.end(),
              [&](std::size_t a, std::size_t b) { return tags_[a].name < tags_[b].name; });
}

// Binary search over byName_ for the exact name, case and blanks included. The pointer leads into
// tags_ and is valid only as long as this map is.
const Tag* TagMap::find(std::string_view name) const noexcept
{
    const auto it = std::lower_bound(byName_.begin(), byName_.end(), name,
                                     [&](std::size_t i, std::string_view n) { return tags_[i].name < n; });
    // lower_bound() gives the first name not less than the one sought, which may be a different
    // name.
    if (it == byName_.end() || tags_[*it].name != name)
        return nullptr;
    return &tags_[*it];
}

TagMapRead parseTagMap(std::string_view bytes)
{
    TagMapRead result;
    const CsvText text = parseCsv(bytes);
    // Text without records but with a CSV problem goes on, so that the problem itself is reported
    // and not an empty map.
    if (text.records.empty() && !text.problem) {
        result.problems.push_back("the map is empty: it needs the header name,unit,table,address,type,order,scale");
        return result;
    }
    // Problems are listed by line, whichever check found them.
    std::vector<std::pair<int, std::string>> problems;
    std::array<std::size_t, ColumnCount> at{};
    // Without a valid header the positions are unknown, so the rows are skipped and not reported
    // one by one.
    bool headerRead = false;
    if (!text.records.empty()) {
        if (auto p = readHeader(text.records.front(), at))
            problems.emplace_back(text.records.front().line, *p);
        else
            headerRead = true;
    }

    std::vector<Tag> tags;
    std::map<std::string, int, std::less<>> lineOfName;
    for (std::size_t r = 1; headerRead && r < text.records.size(); ++r) {
        const CsvRecord& row = text.records[r];
        std::vector<std::string> rowProblems;
        auto tag = readRow(row, at, rowProblems);
        for (auto& p : rowProblems)
            problems.emplace_back(row.line, std::move(p));
        // The name is noted even if the row had other problems, so a second row with that name is
        // reported in the same pass.
        if (row.fields.size() == ColumnCount) {
            const std::string& name = row.fields[at[Name]];
            // emplace() leaves an existing entry alone, so a third row with the name also refers
            // to the first line.
            const auto [it, fresh] = lineOfName.emplace(name, row.line);
            if (!fresh && !trimmed(name).empty()) {
                problems.emplace_back(row.line, lineText(row.line) + quotedText(name) + " is already mapped on line " +
                                                    std::to_string(it->second));
                // Dropped so that a doubled row is not reported again as an overlap with its twin.
                tag.reset();
            }
        }
        if (tag)
            tags.push_back(std::move(*tag));
    }
    if (text.problem)
        problems.emplace_back(text.problem->line, lineText(text.problem->line) + text.problem->reason);
    // Sees only the rows that passed on their own; a refused row may have no usable address or
    // width.
    findOverlaps(tags, problems);
    if (headerRead && text.records.size() == 1 && problems.empty())
        problems.emplace_back(text.records.front().line, "the map has a header but no variable");

    // Stable, so problems of one line keep the order in which the checks found them.
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& p : problems)
        result.problems.push_back(std::move(p.second));
    // One problem anywhere leaves map empty, so a caller never gets part of a file.
    if (result.problems.empty())
        result.map.emplace(std::move(tags));
    return result;
}

TagMapRead loadTagMap(const std::filesystem::path& path)
{
    std::error_code ec;
    // With the error code a missing or unreachable path gives false instead of an exception.
    if (!std::filesystem::is_regular_file(path, ec)) {
        TagMapRead r;
        r.problems.push_back("the tag map " + path.string() + " is missing or not a file");
        return r;
    }
    // A map is a few hundred rows; a file of megabytes is something else put there.
    constexpr std::uintmax_t Largest = 4 * 1024 * 1024;
    // If the size cannot be had, the check is passed over and reading the file decides.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > Largest) {
        TagMapRead r;
        r.problems.push_back("the tag map " + path.string() + " is larger than 4 MB");
        return r;
    }
    std::ifstream f(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << f.rdbuf();
    // A failed open shows here. An empty file sets the fail bit on bytes, not on f, so it goes on
    // to parseTagMap(), which reports it as empty.
    if (!f.good() && !f.eof()) {
        TagMapRead r;
        r.problems.push_back("the tag map " + path.string() + " cannot be read");
        return r;
    }
    TagMapRead r = parseTagMap(bytes.str());
    for (auto& p : r.problems)
        p = path.filename().string() + ", " + p;
    return r;
}

} // namespace dravon38::modbus
