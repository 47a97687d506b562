#include "platform/files/ProfileFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace dravon38::profile {

namespace {

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view withoutBlanks(std::string_view t) noexcept
{
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

char lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string_view withoutOuterQuotes(std::string_view v) noexcept
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int digitValue(char c, unsigned base) noexcept
{
    unsigned d = 0;
    if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
    else
        return -1;
    return static_cast<int>(d);
}

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

} // namespace

std::optional<std::string> ProfileParser::value(std::string_view section, std::string_view key) const
{
    std::string_view rest = bytes_;
    if (rest.starts_with(utf8Bom))
        rest.remove_prefix(utf8Bom.size());

    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

        line = withoutBlanks(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            // Only the first section of that name is searched: the next header ends the search.
            if (inSection)
                return std::nullopt;
            inSection = sameIgnoringCase(withoutBlanks(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t same = line.find('=');
        if (same == std::string_view::npos)
            continue;
        const std::string_view name = withoutBlanks(line.substr(0, same));
        if (name.empty() || !sameIgnoringCase(name, key))
            continue;
        std::string_view value = line.substr(same + 1);
        value = value.substr(0, value.find('\0'));
        return std::string(withoutOuterQuotes(withoutBlanks(value)));
    }
    return std::nullopt;
}

std::string ProfileParser::string(std::string_view section, std::string_view key, std::string_view dflt,
                                  std::size_t bufferSize) const
{
    if (bufferSize == 0)
        return {};
    std::string text;
    if (auto v = value(section, key)) {
        text = std::move(*v);
    } else {
        while (!dflt.empty() && dflt.back() == ' ')
            dflt.remove_suffix(1);
        text = std::string(dflt);
    }
    if (text.size() > bufferSize - 1)
        text.resize(bufferSize - 1);
    return text;
}

std::int32_t ProfileParser::integer(std::string_view section, std::string_view key, std::int32_t dflt) const
{
    const auto v = value(section, key);
    if (!v || v->empty())
        return dflt;
    return readInteger(*v);
}

std::int32_t readInteger(std::string_view v) noexcept
{
    v = withoutBlanks(v);
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps modulo 2^32, which is what the 32-bit result shows.
    std::uint32_t sum = 0;
    for (; i < v.size(); ++i) {
        const int d = digitValue(v[i], base);
        if (d < 0)
            break;
        sum = sum * base + static_cast<std::uint32_t>(d);
    }
    if (negative)
        sum = 0u - sum;
    return static_cast<std::int32_t>(sum);
}

std::string readProfileFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (f.bad())
        return {};
    return bytes;
}

std::int32_t profileInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::int32_t dflt)
{
    return ProfileParser(readProfileFile(path)).integer(section, key, dflt);
}

std::string profileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view dflt, std::size_t bufferSize)
{
    return ProfileParser(readProfileFile(path)).string(section, key, dflt, bufferSize);
}

} // namespace dravon38::profile
