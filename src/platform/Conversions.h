#pragma once

#include <dravon38/Variant.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The conversions the component applies to variants, VB style. None of them
// uses the C locale: a Qt application switches it to the user's, and German
// settings would then read "2.5" as 2. All of them throw PlatformError on a
// value they cannot convert (13 type mismatch, 6 overflow, 94 Null).
namespace dravon38::convert {

// Round to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v) noexcept;

// To a 16-bit integer: rounds half to even, fails outside -32768..32767.
std::int16_t toInteger(const Variant& v);
// To a 32-bit integer, the same rules.
std::int32_t toLong(const Variant& v);
// To a Boolean: numbers are True when not 0, texts "True"/"False" in any case or a number.
bool toBoolean(const Variant& v);
// To a double: numbers as they are, texts with a point as decimal separator.
double toDouble(const Variant& v);
// To text: numbers in plain decimal with a point, Booleans "True"/"False", Empty "".
std::string toText(const Variant& v);

// Parses a number the way the component reads numeric text: optional blanks,
// sign, digits, optional point and fraction, optional exponent. nullopt if the
// whole text is not a number.
std::optional<double> parseNumber(std::string_view text) noexcept;

// A double in plain decimal digits with a point, at most 15 significant
// digits, without trailing zeros ("120", "12.5", "-3").
std::string formatNumber(double v);

// The text form of a limit: a leading blank for zero and positive numbers,
// a minus sign for negative ones, then formatNumber (" 120", " 12.5", "-3").
std::string limitText(double v);

// Tenths shown with one decimal place: 1234 -> "123.4", -15 -> "-1.5", with
// the given decimal separator (the locale's).
std::string tenthsText(std::int16_t tenths, std::string_view decimalSeparator);

// Upper case of ASCII letters and of the German umlauts in UTF-8, as the
// component compares names and keys without regard to case.
std::string upper(std::string_view text);

} // namespace dravon38::convert
