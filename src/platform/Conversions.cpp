#include "platform/Conversions.h"

#include "platform/PlatformError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace dravon38::convert {

namespace {

[[noreturn]] void typkonflikt()
{
    throw PlatformError(fehlernummer::Typkonflikt, "Type mismatch");
}

[[noreturn]] void ueberlauf()
{
    throw PlatformError(fehlernummer::Ueberlauf, "Overflow");
}

[[noreturn]] void nullWert()
{
    throw PlatformError(fehlernummer::UngueltigeNullVerwendung, "Invalid use of Null");
}

bool gleichOhneFall(std::string_view a, std::string_view b)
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

std::string_view ohneBlanks(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// A number, or a Boolean word, as a double; what CInt and CDbl accept from text.
double textZahl(std::string_view t)
{
    if (auto n = parseNumber(t))
        return *n;
    const auto w = ohneBlanks(t);
    if (gleichOhneFall(w, "true"))
        return -1;
    if (gleichOhneFall(w, "false"))
        return 0;
    typkonflikt();
}

double alsZahl(const Variant& v)
{
    const auto& s = v.storage();
    if (std::holds_alternative<Empty>(s))
        return 0;
    if (std::holds_alternative<Null>(s))
        nullWert();
    if (const bool* b = v.get<bool>())
        return *b ? -1 : 0;
    if (const auto* i = v.get<std::int16_t>())
        return *i;
    if (const auto* l = v.get<std::int32_t>())
        return *l;
    if (const double* d = v.get<double>())
        return *d;
    if (const std::string* t = v.get<std::string>())
        return textZahl(*t);
    typkonflikt();
}

template <class Int> Int ganzzahl(const Variant& v)
{
    if (const auto* i = v.get<std::int16_t>())
        return static_cast<Int>(*i);
    const double d = roundHalfEven(alsZahl(v));
    if (!std::isfinite(d) || d < static_cast<double>(std::numeric_limits<Int>::min()) ||
        d > static_cast<double>(std::numeric_limits<Int>::max()))
        ueberlauf();
    return static_cast<Int>(d);
}

} // namespace

double roundHalfEven(double v) noexcept
{
    if (!std::isfinite(v))
        return v;
    const double unten = std::floor(v);
    const double rest = v - unten;
    if (rest < 0.5)
        return unten;
    if (rest > 0.5)
        return unten + 1;
    return std::fmod(unten, 2.0) == 0 ? unten : unten + 1;
}

std::int16_t toInteger(const Variant& v)
{
    return ganzzahl<std::int16_t>(v);
}

std::int32_t toLong(const Variant& v)
{
    return ganzzahl<std::int32_t>(v);
}

bool toBoolean(const Variant& v)
{
    if (const bool* b = v.get<bool>())
        return *b;
    return alsZahl(v) != 0;
}

double toDouble(const Variant& v)
{
    return alsZahl(v);
}

std::string toText(const Variant& v)
{
    const auto& s = v.storage();
    if (std::holds_alternative<Empty>(s))
        return {};
    if (std::holds_alternative<Null>(s))
        nullWert();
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
    typkonflikt();
}

std::optional<double> parseNumber(std::string_view text) noexcept
{
    std::string_view t = ohneBlanks(text);
    if (t.empty())
        return std::nullopt;
    bool negativ = false;
    if (t.front() == '+' || t.front() == '-') {
        negativ = t.front() == '-';
        t.remove_prefix(1);
    }
    // from_chars takes neither a leading '+' nor a lone leading point; both are
    // ordinary in panel values (".5"), so the sign is handled here.
    std::string puffer;
    if (!t.empty() && t.front() == '.') {
        puffer = "0";
        puffer.append(t);
        t = puffer;
    }
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9')))
        return std::nullopt;
    double wert = 0;
    const auto [ende, fehler] = std::from_chars(t.data(), t.data() + t.size(), wert, std::chars_format::general);
    if (fehler != std::errc() || ende != t.data() + t.size())
        return std::nullopt;
    return negativ ? -wert : wert;
}

std::string formatNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return "0"; // -0 too; NaN and infinity have no digits to show
    // Fifteen significant digits as VB shows them, laid out in plain decimal
    // digits while the exponent allows it (0.00001, not 1e-05).
    char puffer[64];
    const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, v, std::chars_format::scientific, 14);
    if (fehler != std::errc())
        return "0";
    const std::string_view t(puffer, static_cast<std::size_t>(ende - puffer));
    const std::size_t e = t.find('e');
    const bool negativ = t.front() == '-';
    std::string ziffern;
    for (char c : t.substr(negativ ? 1 : 0, e - (negativ ? 1 : 0)))
        if (c != '.')
            ziffern.push_back(c);
    while (ziffern.size() > 1 && ziffern.back() == '0')
        ziffern.pop_back();
    int exponent = 0;
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exponent);

    if (exponent >= 15 || exponent < -15) {
        const auto [ende2, fehler2] = std::to_chars(puffer, puffer + sizeof puffer, v, std::chars_format::general, 15);
        return fehler2 == std::errc() ? std::string(puffer, ende2) : std::string("0");
    }
    std::string r = negativ ? "-" : "";
    if (exponent < 0) {
        r += "0.";
        r.append(static_cast<std::size_t>(-exponent - 1), '0');
        r += ziffern;
    } else {
        const auto ganz = static_cast<std::size_t>(exponent) + 1;
        if (ziffern.size() <= ganz) {
            r += ziffern;
            r.append(ganz - ziffern.size(), '0');
        } else {
            r.append(ziffern, 0, ganz);
            r += '.';
            r.append(ziffern, ganz);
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
    const int w = tenths;
    const int betrag = w < 0 ? -w : w;
    std::string t = w < 0 ? "-" : "";
    t += std::to_string(betrag / 10);
    t += decimalSeparator;
    t += static_cast<char>('0' + betrag % 10);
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
            if (n == 0xA4 || n == 0xB6 || n == 0xBC)
                n = static_cast<unsigned char>(n - 0x20);
            ++i;
        }
    }
    return t;
}

} // namespace dravon38::convert
