#include "platform/files/ProfileFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace dravon38::profile {

namespace {

bool istBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view ohneBlanks(std::string_view t) noexcept
{
    while (!t.empty() && istBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && istBlank(t.back()))
        t.remove_suffix(1);
    return t;
}

char klein(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool gleichOhneFall(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (klein(a[i]) != klein(b[i]))
            return false;
    return true;
}

std::string_view ohneAeussereAnfuehrung(std::string_view v) noexcept
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int ziffer(char c, unsigned basis) noexcept
{
    unsigned d = 0;
    if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
    else if (basis == 16 && c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
    else if (basis == 16 && c >= 'A' && c <= 'F')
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

    bool imAbschnitt = false;
    while (!rest.empty()) {
        const std::size_t ende = rest.find('\n');
        std::string_view zeile = rest.substr(0, ende);
        rest = ende == std::string_view::npos ? std::string_view{} : rest.substr(ende + 1);

        zeile = ohneBlanks(zeile);
        if (zeile.empty() || zeile.front() == ';')
            continue;
        if (zeile.front() == '[') {
            const std::size_t zu = zeile.find(']');
            if (zu == std::string_view::npos)
                continue;
            // Only the first section of that name is searched: the next header ends the search.
            if (imAbschnitt)
                return std::nullopt;
            imAbschnitt = gleichOhneFall(ohneBlanks(zeile.substr(1, zu - 1)), section);
            continue;
        }
        if (!imAbschnitt)
            continue;
        const std::size_t gleich = zeile.find('=');
        if (gleich == std::string_view::npos)
            continue;
        const std::string_view name = ohneBlanks(zeile.substr(0, gleich));
        if (name.empty() || !gleichOhneFall(name, key))
            continue;
        std::string_view wert = zeile.substr(gleich + 1);
        wert = wert.substr(0, wert.find('\0'));
        return std::string(ohneAeussereAnfuehrung(ohneBlanks(wert)));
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
    v = ohneBlanks(v);
    std::size_t i = 0;
    bool negativ = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negativ = v[i] == '-';
        ++i;
    }
    unsigned basis = 10;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        basis = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps modulo 2^32, which is what the 32-bit result shows.
    std::uint32_t summe = 0;
    for (; i < v.size(); ++i) {
        const int d = ziffer(v[i], basis);
        if (d < 0)
            break;
        summe = summe * basis + static_cast<std::uint32_t>(d);
    }
    if (negativ)
        summe = 0u - summe;
    return static_cast<std::int32_t>(summe);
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
