/*
 * Turns variants into integers, doubles, Booleans and text, and numbers into their display forms.
 * The numeric conversions share asNumber, which maps each kind of value it knows to a double and
 * hands text to textNumber and so to parseNumber; the integer ones then round and check the range
 * in wholeNumber. Text goes the other way through formatNumber, on which toText and limitText
 * rest. Failures leave through three small helpers that throw PlatformError, while parseNumber
 * reports bad text as nullopt and leaves the decision to its caller.
 */
#include "platform/Conversions.h"

#include "platform/PlatformError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace dravon38::convert {

namespace {

[[noreturn]] void typeMismatch()
{
    throw PlatformError(errorNumber::TypeMismatch, "Type mismatch");
}

[[noreturn]] void overflow()
{
    throw PlatformError(errorNumber::Overflow, "Overflow");
}

[[noreturn]] void nullValue()
{
    throw PlatformError(errorNumber::InvalidUseOfNull, "Invalid use of Null");
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i]))
            return false;
    }
    return true;
}

std::string_view withoutBlanks(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// A number, or a Boolean word, as a double; what CInt and CDbl accept from text.
double textNumber(std::string_view t)
{
    // Numbers are tried first; the words are compared only when that fails, and they give the same
    // -1 and 0 that asNumber gives for a real Boolean.
    if (auto n = parseNumber(t))
        return *n;
    const auto w = withoutBlanks(t);
    if (sameIgnoringCase(w, "true"))
        return -1;
    if (sameIgnoringCase(w, "false"))
        return 0;
    typeMismatch();
}

// Empty counts as 0 and True as -1, while Null is an error of its own and any kind not listed ends
// as a type mismatch.
double asNumber(const Variant& v)
{
    const auto& s = v.storage();
    if (std::holds_alternative<Empty>(s))
        return 0;
    if (std::holds_alternative<Null>(s))
        nullValue();
    if (const bool* b = v.get<bool>())
        return *b ? -1 : 0;
    if (const auto* i = v.get<std::int16_t>())
        return *i;
    if (const auto* l = v.get<std::int32_t>())
        return *l;
    if (const double* d = v.get<double>())
        return *d;
    if (const std::string* t = v.get<std::string>())
        return textNumber(*t);
    typeMismatch();
}

template <class Int> Int wholeNumber(const Variant& v)
{
    // A 16-bit value fits either target type, so it needs no rounding or range check.
    if (const auto* i = v.get<std::int16_t>())
        return static_cast<Int>(*i);
    const double d = roundHalfEven(asNumber(v));
    // The range is checked after rounding: for 16 bits 32767.4 becomes 32767 and passes, 32767.5
    // becomes 32768 and overflows. The check must precede the cast, which is undefined for NaN,
    // infinity or a value out of range.
    if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<Int>::min()) ||
        d > static_cast<double>(std::numeric_limits<Int>::max()))
        overflow();
    return static_cast<Int>(d);
}

} // namespace

double roundHalfEven(double v) noexcept
{
    if (!std::isfinite(v))
        return v;
    // floor goes towards minus infinity, so rest lies from 0 up to 1 for negative values too: -2.5
    // gives lowest -3 and rest 0.5, and as -3 is odd the result is -2.
    const double lowest = std::floor(v);
    const double rest = v - lowest;
    if (rest < 0.5)
        return lowest;
    if (rest > 0.5)
        return lowest + 1;
    return std::fmod(lowest, 2.0) == 0 ? lowest : lowest + 1;
}

std::int16_t toInteger(const Variant& v)
{
    return wholeNumber<std::int16_t>(v);
}

std::int32_t toLong(const Variant& v)
{
    return wholeNumber<std::int32_t>(v);
}

bool toBoolean(const Variant& v)
{
    if (const bool* b = v.get<bool>())
        return *b;
    // The number is tested unrounded, so 0.4 is True although toInteger makes it 0.
    return asNumber(v) != 0;
}

double toDouble(const Variant& v)
{
    return asNumber(v);
}

std::string toText(const Variant& v)
{
    const auto& s = v.storage();
    if (std::holds_alternative<Empty>(s))
        return {};
    if (std::holds_alternative<Null>(s))
        nullValue();
    if (const bool* b = v.get<bool>())
        return *b ? "True" : "False";
    if (const auto* i = v.get<std::int16_t>())
        return std::to_string(*i);
    if (const auto* l = v.get<std::int32_t>())
        return std::to_string(*l);
    if (const double* d = v.get<double>())
        return formatNumber(*d);
    if (const std::string* t = v.get<std::string>())
        return *t;
    typeMismatch();
}

std::optional<double> parseNumber(std::string_view text) noexcept
{
    std::string_view t = withoutBlanks(text);
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // from_chars takes neither a leading '+' nor a lone leading point; both are
    // ordinary in panel values (".5"), so the sign is handled here.
    std::string buffer;
    if (!t.empty() && t.front() == '.') {
        buffer = "0";
        buffer.append(t);
        t = buffer;
    }
    // Requiring a digit here keeps out a second sign and the words "inf" and "nan", which
    // from_chars would accept.
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9')))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // Stopping before the end means trailing characters, as in "12 mm" or "2,5"; a number outside
    // the range of double sets error. Both give nullopt.
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::string formatNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return "0"; // -0 too; NaN and infinity have no digits to show
    // Fifteen significant digits as VB shows them, laid out in plain decimal
    // digits while the exponent allows it (0.00001, not 1e-05).
    char buffer[64];
    // One digit before the point and 14 after it make the fifteen. Rounding happens here, so the
    // exponent read below already belongs to the rounded number.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    if (error != std::errc())
        return "0";
    const std::string_view t(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = t.find('e');
    const bool negative = t.front() == '-';
    std::string digits;
    for (char c : t.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so the plus of "e+02" is skipped.
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exponent);

    // From exponent 15 on, the whole part would need more than the fifteen digits at hand, so very
    // large and very small numbers stay in exponent form.
    if (exponent >= 15 || exponent < -15) {
        const auto [end2, error2] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
        return error2 == std::errc() ? std::string(buffer, end2) : std::string("0");
    }
    std::string r = negative ? "-" : "";
    if (exponent < 0) {
        r += "0.";
        // The exponent counts the first digit's place after the point: -5 puts four zeros before
        // it, giving 0.00001.
        r.append(static_cast<std::size_t>(-exponent - 1), '0');
        r += digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // 120 arrives as digits "12" with exponent 2, so whole is 3 and one zero is added back;
        // 12.5 arrives as "125" with exponent 1 and is split after two digits.
        if (digits.size() <= whole) {
            r += digits;
            r.append(whole - digits.size(), '0');
        } else {
            r.append(digits, 0, whole);
            r += '.';
            r.append(digits, whole);
        }
    }
    return r;
}

std::string limitText(double v)
{
    std::string t = formatNumber(v);
    if (t.front() != '-')
        t.insert(t.begin(), ' ');
    return t;
}

std::string tenthsText(std::int16_t tenths, std::string_view decimalSeparator)
{
    // Widening to int first lets -32768 be negated. The sign is written separately because the
    // division loses it for small values: -5 has whole part 0 and must still read "-0.5".
    const int w = tenths;
    const int magnitude = w < 0 ? -w : w;
    std::string t = w < 0 ? "-" : "";
    t += std::to_string(magnitude / 10);
    t += decimalSeparator;
    t += static_cast<char>('0' + magnitude % 10);
    return t;
}

std::string upper(std::string_view text)
{
    std::string t(text);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= 'a' && c <= 'z') {
            t[i] = static_cast<char>(c - 'a' + 'A');
        } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < t.size()) {
            // ä ö ü in UTF-8 (C3 A4, C3 B6, C3 BC) to Ä Ö Ü (C3 84, C3 96, C3 9C).
            auto& n = reinterpret_cast<unsigned char&>(t[i + 1]);
            // Other characters led by C3, such as ß, keep their bytes.
            if (n == 0xA4 || n == 0xB6 || n == 0xBC)
                n = static_cast<unsigned char>(n - 0x20);
            // The second byte has been dealt with, so the loop steps over it.
            ++i;
        }
    }
    return t;
}

} // namespace dravon38::convert
