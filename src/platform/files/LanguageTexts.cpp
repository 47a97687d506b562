/*
 * Turns an INI-like text into nested maps of tables and keys and looks texts up in them. load
 * reads a file and hands its bytes to parse; text and footerText both search through find and fall
 * back to something that can be shown. Names are upper-cased on storing and again on searching,
 * and both sides must do so for a match. Malformed lines and unreadable files lead to missing
 * texts, not to errors.
 */
#include "platform/files/LanguageTexts.h"

#include "platform/Conversions.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace dravon38 {

namespace {

// Language files are written by hand; anything larger is not one of ours.
constexpr std::uintmax_t maxFileBytes = 8u * 1024u * 1024u;

std::string_view trim(std::string_view s)
{
    // The carriage return counts as blank, so files with Windows line ends parse the same.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

LanguageTexts LanguageTexts::parse(std::string_view utf8)
{
    LanguageTexts result;
    // With the UTF-8 byte order mark left on, a section header in the first line would not start
    // with "[" and its entries would be lost.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    // The pointer stays valid while further sections are added, because std::map does not move its
    // elements.
    Table* table = nullptr;
    while (!utf8.empty()) {
        const auto end = utf8.find('\n');
        std::string_view line = trim(utf8.substr(0, end));
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            const std::string_view name =
                close == std::string_view::npos ? std::string_view{} : trim(line.substr(1, close - 1));
            // A header without "]" or without a name clears the table, so the entries below it are
            // skipped instead of landing in the section before. A section that appears twice
            // continues its first table.
            table = name.empty() ? nullptr : &result.tables_[convert::upper(name)];
            continue;
        }
        // Only the first "=" divides the line: "M1 = a=b" gives key "M1" and value "a=b".
        const auto eq = line.find('=');
        if (!table || eq == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        // One pair of quotes is removed after trimming, so quotes keep blanks at the ends of a
        // text. The length test leaves a lone quote as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!key.empty())
            table->emplace(convert::upper(key), std::string(value));
    }
    return result;
}

LanguageTexts LanguageTexts::load(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size is asked before reading, so an oversized file is never loaded into memory.
    if (ec || size > maxFileBytes)
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(bytes);
}

std::vector<std::string> LanguageTexts::allTexts() const
{
    std::vector<std::string> all;
    for (const auto& [name, table] : tables_)
        for (const auto& [key, text] : table)
            all.push_back(text);
    return all;
}

std::optional<std::string> LanguageTexts::find(std::string_view table, std::string_view key) const
{
    const auto t = tables_.find(convert::upper(table));
    if (t == tables_.end())
        return std::nullopt;
    const auto e = t->second.find(convert::upper(key));
    if (e == t->second.end())
        return std::nullopt;
    return e->second;
}

std::string LanguageTexts::text(std::string_view textKey) const
{
    std::string_view key = textKey;
    if (!key.empty() && key.front() == '@')
        key.remove_prefix(1);
    const auto dot = key.find('.');
    // The dot needs text on both sides; "@.5" or "Standard." is not looked up and comes back
    // unchanged, including any "@".
    if (dot != std::string_view::npos && dot > 0 && dot + 1 < key.size()) {
        if (auto t = find(key.substr(0, dot), key.substr(dot + 1)))
            return *t;
    }
    return std::string(textKey);
}

std::string LanguageTexts::footerText(int number, int key) const
{
    const std::string n = std::to_string(number);
    // For number 12 and key 3 this tries "12.3", then "12", and finally returns "12" itself.
    if (auto t = find("Footer", n + "." + std::to_string(key)))
        return *t;
    if (auto t = find("Footer", n))
        return *t;
    return n;
}

} // namespace dravon38
