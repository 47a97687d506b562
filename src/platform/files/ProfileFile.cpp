/*
 * Reads a profile file into memory, indexes it in nested maps and answers string and integer
 * lookups from them. readProfileFile supplies the bytes, the ProfileParser constructor decodes and
 * splits them, and value does the search that string and integer build on. profileInt and
 * profileString go this whole way on every call, while ProfileFiles shares one parsed result per
 * path as long as a Keep is alive. Names are lower-cased both when stored and when searched, and
 * the two must stay alike.
 */
#include "platform/files/ProfileFile.h"

#include "platform/PlatformError.h"

#include <array>
#include <fstream>
#include <system_error>

namespace dravon38::profile {

namespace {

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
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
    // Independent of the locale; bytes above 0x7F are left alone and so must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view t)
{
    std::string l(t);
    for (char& c : l)
        c = lower(c);
    return l;
}

std::string_view withoutOuterQuotes(std::string_view v) noexcept
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Gives -1 for a digit the base does not have as well, so "0b102" stops at the '2' and reads 2.
int digitValue(char c, unsigned base) noexcept
{
    unsigned d = 0;
    if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
    else
        return -1;
    return d < base ? static_cast<int>(d) : -1;
}

// The base a prefix letter after a leading 0 stands for; 0 when it is none.
unsigned prefixBase(char c) noexcept
{
    switch (lower(c)) {
    case 'x':
        return 16;
    case 'o':
        return 8;
    case 'b':
        return 2;
    default:
        return 0;
    }
}

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16LeBom = "\xFF\xFE";
// A NUL ends a value as it ends the caller's buffer; a Ctrl-Z is the end-of-file mark of old editors.
constexpr std::string_view valueEnds{"\0\x1A", 2};
constexpr std::int32_t pathFileAccessError = 75; // "Path/File access error"

// A "Unicode" file as the single-byte functions see it: characters up to
// U+00FF as that byte, everything else (surrogate pairs included) as '?'. An
// odd last byte is no character.
std::string fromUtf16Le(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Without the casts a byte from 0x80 up could be sign-extended
        // and spoil the upper bits.
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const unsigned next = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3])
                                                                                 << 8;
            // Skipping the low half makes a surrogate pair one '?'. A high surrogate without its
            // partner gives its own '?', and the next unit is decoded normally.
            if (next >= 0xDC00 && next <= 0xDFFF)
                i += 2;
        }
        // The bytes E4 00 become the single byte E4, while AC 20 (U+20AC) becomes '?'.
        text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return text;
}

// Calls line(text) for every line: CR LF, LF and a lone CR each end one.
template <class Line> void forEachLine(std::string_view text, Line&& line)
{
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        line(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crLf ? 2 : 1));
    }
}

} // namespace

ProfileParser::ProfileParser(std::string_view bytes)
{
    // Must live until parsing ends, because bytes becomes a view into it for a UTF-16 file.
    std::string decoded;
    if (bytes.starts_with(utf16LeBom)) {
        decoded = fromUtf16Le(bytes.substr(utf16LeBom.size()));
        bytes = decoded;
    } else if (bytes.starts_with(utf8Bom)) {
        bytes.remove_prefix(utf8Bom.size());
    }

    // Only the first section of a name is searched: a later one of the same name adds nothing.
    Entries* section = nullptr;
    forEachLine(bytes, [&](std::string_view line) {
        line = withoutBlanks(line);
        if (line.empty() || line.front() == ';')
            return;
        if (line.front() == '[') {
            // Searching from the right lets a name contain ']': "[a]b] rest" opens section "a]b".
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos)
                return;
            const auto [it, first] = sections_.try_emplace(lowered(withoutBlanks(line.substr(1, close - 1))));
            // A repeated header sets this to null, so its entries are skipped until the next new
            // section. The pointer stays valid while sections are added, since std::map does not
            // move its nodes.
            section = first ? &it->second : nullptr;
            return;
        }
        if (!section)
            return;
        const std::size_t same = line.find('=');
        if (same == std::string_view::npos)
            return;
        const std::string_view name = withoutBlanks(line.substr(0, same));
        if (name.empty())
            return;
        std::string_view value = line.substr(same + 1);
        // Cut before trimming and unquoting: in a quoted value followed by Ctrl-Z, the closing
        // quote is then the last character and the pair can be removed.
        value = value.substr(0, value.find_first_of(valueEnds));
        section->try_emplace(lowered(name), withoutOuterQuotes(withoutBlanks(value)));
    });
}

std::optional<std::string> ProfileParser::value(std::string_view section, std::string_view key) const
{
    const auto s = sections_.find(lowered(section));
    if (s == sections_.end())
        return std::nullopt;
    const auto e = s->second.find(lowered(key));
    if (e == s->second.end())
        return std::nullopt;
    return e->second;
}

std::string ProfileParser::string(std::string_view section, std::string_view key, std::string_view dflt,
                                  std::size_t bufferSize) const
{
    // Must come first, as bufferSize - 1 would wrap to the largest size and cut nothing.
    if (bufferSize == 0)
        return {};
    std::string text;
    if (auto v = value(section, key)) {
        text = std::move(*v);
    } else {
        // Only the default loses its trailing spaces here; a stored value keeps those that stood
        // inside its quotes.
        while (!dflt.empty() && dflt.back() == ' ')
            dflt.remove_suffix(1);
        text = std::string(dflt);
    }
    // One place is left for the terminating NUL of the caller's buffer: with bufferSize 5,
    // "Dravon" becomes "Drav".
    if (text.size() > bufferSize - 1)
        text.resize(bufferSize - 1);
    return text;
}

std::int32_t ProfileParser::integer(std::string_view section, std::string_view key, std::int32_t dflt) const
{
    const auto v = value(section, key);
    // Only an empty value falls back to dflt; a text without digits, such as "abc", goes on to
    // readInteger and gives 0.
    if (!v || v->empty())
        return dflt;
    return readInteger(*v);
}

std::int32_t readInteger(std::string_view v) noexcept
{
    v = withoutBlanks(v);
    std::size_t i = 0;
    bool negative = false;
    // The sign stands before the prefix, so "-0x10" reads -16. A blank after the sign ends the
    // number, so "- 5" reads 0.
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // A leading 0 alone does not change the base: "010" reads 10, not 8.
    if (i + 1 < v.size() && v[i] == '0' && prefixBase(v[i + 1]) != 0) {
        base = prefixBase(v[i + 1]);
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
    // Values beyond the signed range wrap: "4294967295" gives -1 and "4294967296" gives 0.
    return static_cast<std::int32_t>(sum);
}

std::string readProfileFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // Checked before opening, since opening a FIFO could wait for a writer. With ec, a failed
    // check counts as not regular and does not throw.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    // Reading stops once more than allowed has come, so a file that grows while it is read is refused too.
    std::string bytes;
    std::array<char, 64 * 1024> chunk{};
    // The last, short chunk sets the stream's fail state but still has a count above 0, so it is
    // appended; the read after it counts 0 and ends the loop.
    while (bytes.size() <= maxProfileFileBytes && f.read(chunk.data(), chunk.size()).gcount() > 0)
        bytes.append(chunk.data(), static_cast<std::size_t>(f.gcount()));
    // Tests bad and not fail, because reaching the end of the file also sets the fail state. After
    // a real read error the partial content is discarded.
    if (f.bad())
        return {};
    if (bytes.size() > maxProfileFileBytes) {
        // Asked only for the message; if it fails, the text names the limit as a lower bound.
        const auto size = std::filesystem::file_size(path, ec);
        throw PlatformError(pathFileAccessError,
                            "Profile file '" + path.string() + "' has " +
                                (ec ? "more than " + std::to_string(maxProfileFileBytes) : std::to_string(size)) +
                                " bytes, more than the " + std::to_string(maxProfileFileBytes) +
                                " a profile file may have; it is not read",
                            "ProfileFile");
    }
    return bytes;
}

// Holds a reference, so the ProfileFiles object must outlive its Keeps.
ProfileFiles::Keep::Keep(ProfileFiles& files) noexcept : files_(files)
{
    ++files_.keeps_;
}

ProfileFiles::Keep::~Keep()
{
    // Only the outermost of nested Keeps brings the count to 0. Parsers already handed out stay
    // valid through their shared_ptr.
    if (--files_.keeps_ == 0)
        files_.clear();
}

std::shared_ptr<const ProfileParser> ProfileFiles::file(const std::filesystem::path& path)
{
    // Nothing is stored here, as no Keep would later clear it.
    if (keeps_ == 0)
        return std::make_shared<const ProfileParser>(readProfileFile(path));
    const std::string key = path.string();
    if (const auto it = kept_.find(key); it != kept_.end())
        return it->second;
    // A refused file is kept as one without entries before the failure goes out.
    auto& slot = kept_[key];
    slot = std::make_shared<const ProfileParser>();
    slot = std::make_shared<const ProfileParser>(readProfileFile(path));
    return slot;
}

void ProfileFiles::clear() noexcept
{
    kept_.clear();
}

std::int32_t profileInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::int32_t dflt)
{
    // A missing file reads as empty content, so the lookup finds no key and dflt comes back.
    return ProfileParser(readProfileFile(path)).integer(section, key, dflt);
}

std::string profileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view dflt, std::size_t bufferSize)
{
    // The default is also subject to bufferSize, even when the file is missing.
    return ProfileParser(readProfileFile(path)).string(section, key, dflt, bufferSize);
}

} // namespace dravon38::profile
