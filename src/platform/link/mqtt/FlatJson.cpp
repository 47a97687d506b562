/*
 * Reads one JSON object into a list of typed members and writes such objects back as text.
 * parseObject makes a Reader that walks the text once by a single position, shared by its helper
 * methods; a helper that fails notes the first cause in problem_ and returns false, and object()
 * turns that into the error text and an empty result. Nested objects and arrays are checked for
 * syntax, but their content is dropped. On the way out, ObjectWriter appends members to an
 * unclosed text, str() closes a copy of it, and quoted() does the escaping for names and texts
 * alike.
 */
#include "platform/link/mqtt/FlatJson.h"

#include "platform/PlatformError.h"
#include "platform/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dravon38::json {

namespace {

// Bounds the recursion of skipStructure, which takes a stack frame per level. The outer object is
// not counted: its direct nested values are level 1, so level 33 is the first one refused.
constexpr int MaxDepth = 32;

// Length of the UTF-8 sequence at text[i], 0 when it is malformed there.
std::size_t utf8Length(std::string_view text, std::size_t i) noexcept
{
    // The decoder moves its own copy of the position, so the distance covered is the length of the
    // sequence.
    std::size_t at = i;
    return nextCodePoint(text, at) ? at - i : 0;
}

// Good for a single parse, since the position is never set back. It only views the text, which
// must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}

    std::optional<FlatObject> object(std::string& error)
    {
        FlatObject result;
        skipBlanks();
        if (!eat('{'))
            return fail(error, at_ >= t_.size() ? "empty message" : "not a JSON object");
        skipBlanks();
        if (!eat('}')) {
            for (;;) {
                skipBlanks();
                Member m;
                if (peek() != '"' || !string(m.key))
                    return fail(error, problem_ ? problem_ : "a member needs a name in quotes");
                if (result.find(m.key))
                    return fail(error, "member \"" + m.key + "\" appears twice");
                skipBlanks();
                if (!eat(':'))
                    return fail(error, "':' missing after a member name");
                skipBlanks();
                if (peek() == '{' || peek() == '[') {
                    m.structured = true;
                    if (!skipStructure(1))
                        return fail(error, problem_ ? problem_ : "malformed nested value");
                } else if (!scalar(m.value)) {
                    return fail(error, problem_ ? problem_ : "malformed value");
                }
                result.members.push_back(std::move(m));
                skipBlanks();
                // After a comma the loop insists on another quoted name, which is how a trailing
                // comma gets refused.
                if (eat(','))
                    continue;
                if (eat('}'))
                    break;
                return fail(error, "',' or '}' expected");
            }
        }
        skipBlanks();
        // Blanks may follow the closing brace, but a second object or any other text makes the
        // whole message invalid.
        if (at_ != t_.size())
            return fail(error, "text after the object");
        return result;
    }

private:
    std::optional<FlatObject> fail(std::string& error, std::string text)
    {
        error = std::move(text);
        return std::nullopt;
    }

    // At the end of the text this gives a NUL, which matches none of the characters the callers
    // test for, so they need no bounds check of their own.
    char peek() const noexcept { return at_ < t_.size() ? t_[at_] : '\0'; }
    bool eat(char c) noexcept
    {
        if (at_ < t_.size() && t_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void skipBlanks() noexcept
    {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r'))
            ++at_;
    }
    // Needs at_ to be no greater than the text size: substr throws beyond that, and this function
    // is noexcept. A text shorter than the word simply compares unequal, and the position moves
    // only on a match.
    bool literal(std::string_view word) noexcept
    {
        if (t_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // Takes exactly four hex digits, the highest first. On a bad digit the position has already
    // moved, which does no harm because the failure ends the parse.
    bool hex4(std::uint32_t& v) noexcept
    {
        if (at_ + 4 > t_.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // A string at the opening quote; out holds its UTF-8 text.
    bool string(std::string& out)
    {
        ++at_;
        for (;;) {
            if (at_ >= t_.size())
                return problem("unterminated string");
            const char c = t_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            // The cast matters where char is signed: the bytes of a multi-byte UTF-8 sequence
            // would be negative there and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return problem("control character in a string");
            if (c != '\\') {
                const std::size_t n = utf8Length(t_, at_);
                if (n == 0)
                    return problem("string is not UTF-8");
                out.append(t_.substr(at_, n));
                at_ += n;
                continue;
            }
            ++at_;
            // If the text ends right after the backslash, peek gives NUL and the default case
            // refuses it. The position is then past the end, so nothing may be read after that
            // failure.
            const char e = peek();
            ++at_;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return problem("malformed \\u escape");
                // A low half may only follow a high half, and the branch below consumes it there;
                // one met here has no partner.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return problem("lone surrogate in a string");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return problem("lone surrogate in a string");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return problem("unknown escape in a string");
            }
        }
    }

    // Checks the JSON grammar by hand first and converts afterwards, because from_chars alone
    // would accept forms JSON forbids, such as 007. There only the first 0 is taken here, and the
    // caller then fails on the digit that follows it.
    bool number(Variant& out)
    {
        const std::size_t start = at_;
        eat('-');
        if (eat('0')) {
            // A leading zero stands alone.
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++at_;
        } else {
            return problem("malformed number");
        }
        bool integral = true;
        if (eat('.')) {
            integral = false;
            if (!(peek() >= '0' && peek() <= '9'))
                return problem("malformed number");
            while (peek() >= '0' && peek() <= '9')
                ++at_;
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++at_;
            // Only one sign is taken: 1e+-5 fails at the digit check below.
            if (!eat('+'))
                eat('-');
            if (!(peek() >= '0' && peek() <= '9'))
                return problem("malformed number");
            while (peek() >= '0' && peek() <= '9')
                ++at_;
        }
        const char* first = t_.data() + start;
        const char* last = t_.data() + at_;
        // The smallest fitting type wins: 650 becomes 16-bit, 40000 becomes 32-bit, 3000000000 a
        // double. An integer too long even for 64 bits, such as 12345678901234567890, makes
        // from_chars fail and falls through to the double conversion below.
        if (integral) {
            std::int64_t v = 0;
            const auto r = std::from_chars(first, last, v);
            if (r.ec == std::errc{} && r.ptr == last) {
                if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
                    out = Variant(static_cast<std::int16_t>(v));
                else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                    out = Variant(static_cast<std::int32_t>(v));
                else
                    out = Variant(static_cast<double>(v));
                return true;
            }
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        // A number such as 1e999 is refused here, so an infinity never gets into a variant.
        if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(d))
            return problem("number out of range");
        out = Variant(d);
        return true;
    }

    // The first character decides the kind. A word with more letters behind it, such as truex,
    // passes here and is refused by the caller, which expects a comma or a closing bracket next.
    bool scalar(Variant& out)
    {
        const char c = peek();
        if (c == '"') {
            std::string s;
            if (!string(s))
                return false;
            out = Variant(std::move(s));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        if (literal("true")) {
            out = Variant(true);
            return true;
        }
        if (literal("false")) {
            out = Variant(false);
            return true;
        }
        if (literal("null")) {
            out = Variant(Null{});
            return true;
        }
        return problem("malformed value");
    }

    // Checks a nested object or array at its opening bracket and steps over it.
    bool skipStructure(int depth)
    {
        if (depth > MaxDepth)
            return problem("nested too deeply");
        const char close = t_[at_] == '{' ? '}' : ']';
        const bool isObject = close == '}';
        ++at_;
        skipBlanks();
        if (eat(close))
            return true;
        // Strings and numbers inside are fully parsed and then discarded, so a bracket within a
        // string can't end the structure early, and a malformed value deep inside still refuses
        // the whole message.
        for (;;) {
            skipBlanks();
            if (isObject) {
                std::string k;
                // Keeps the more exact cause that string() may have noted, instead of covering it
                // with the general text.
                if (peek() != '"' || !string(k))
                    return problem(problem_ ? problem_ : "a member needs a name in quotes");
                skipBlanks();
                if (!eat(':'))
                    return problem("':' missing after a member name");
                skipBlanks();
            }
            if (peek() == '{' || peek() == '[') {
                if (!skipStructure(depth + 1))
                    return false;
            } else {
                Variant ignored;
                if (!scalar(ignored))
                    return false;
            }
            skipBlanks();
            if (eat(','))
                continue;
            if (eat(close))
                return true;
            return problem("malformed nested value");
        }
    }

    // Stores the pointer only, so the text must be a string literal or live as long as the reader.
    // Returning false lets a caller note the cause and fail in one statement.
    bool problem(const char* text) noexcept
    {
        problem_ = text;
        return false;
    }

    std::string_view t_;
    std::size_t at_ = 0;
    const char* problem_ = nullptr;
};

[[noreturn]] void cannotCarry(const std::string& what)
{
    throw PlatformError(errorNumber::TypeMismatch, what + " can not be sent to the machine", "MachineLink");
}

} // namespace

// The pointer leads into the members vector and is no longer valid once that grows or goes away.
const Member* FlatObject::find(std::string_view key) const noexcept
{
    for (const Member& m : members)
        if (m.key == key)
            return &m;
    return nullptr;
}

std::optional<FlatObject> parseObject(std::string_view text, std::string& error)
{
    return Reader(text).object(error);
}

bool isUtf8(std::string_view text) noexcept
{
    // A valid sequence has at least one byte, so the loop always advances. An empty text counts as
    // valid.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string quoted(std::string_view text)
{
    if (!isUtf8(text))
        cannotCarry("A text that is not UTF-8");
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20) {
            out += "\\u00";
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

void ObjectWriter::key(std::string_view k)
{
    // An empty buffer marks the first member, which opens the object; later ones get a comma. The
    // closing brace is left to str().
    out_ += out_.empty() ? "{" : ",";
    out_ += quoted(k);
    out_ += ':';
}

ObjectWriter& ObjectWriter::value(std::string_view k, const Variant& value)
{
    // The value's text is complete before the name is written, so a value that can't be carried
    // throws while the object is still unchanged.
    std::string v;
    const Variant::Storage& s = value.storage();
    if (std::holds_alternative<Empty>(s) || std::holds_alternative<Null>(s)) {
        v = "null";
    } else if (const bool* b = value.get<bool>()) {
        v = *b ? "true" : "false";
    } else if (const std::int16_t* i = value.get<std::int16_t>()) {
        v = std::to_string(*i);
    } else if (const std::int32_t* l = value.get<std::int32_t>()) {
        v = std::to_string(*l);
    } else if (const double* d = value.get<double>()) {
        if (!std::isfinite(*d))
            cannotCarry("A number that is not finite");
        char buffer[64];
        // Gives the shortest text that reads back as the same double, at most 24 characters. It
        // may pick the exponent form: 100000.0 becomes 1e+05, which the reader already takes as a
        // double.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, *d);
        v.assign(buffer, r.ptr);
        // Written without a point, 5.0 would come back as the integer 5.
        if (v.find_first_of(".eE") == std::string::npos)
            v += ".0";
    } else if (const std::string* t = value.get<std::string>()) {
        v = quoted(*t);
    } else {
        cannotCarry("A binary value");
    }
    key(k);
    out_ += v;
    return *this;
}

ObjectWriter& ObjectWriter::text(std::string_view k, std::string_view text)
{
    // Quoted ahead of key() for the same reason as in value(): a refused text leaves no name
    // without a value behind.
    std::string v = quoted(text);
    key(k);
    out_ += v;
    return *this;
}

// Writes a one-member object and cuts the value out, so both ways of writing follow the same
// rules. For 650 the object {"v":650} has 9 characters; 5 before the value and 1 after it leave 3.
std::string valueText(const Variant& value)
{
    const std::string o = ObjectWriter{}.value("v", value).str();
    return o.substr(5, o.size() - 6); // between {"v": and }
}

std::string ObjectWriter::str() const
{
    // Closes a copy, so more members can still be added afterwards.
    return out_.empty() ? "{}" : out_ + "}";
}

} // namespace dravon38::json
