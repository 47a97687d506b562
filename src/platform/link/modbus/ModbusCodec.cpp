/*
 * Turns a tag's registers or bit into a Variant, and a Variant into register words.
 * decodeRegisters() joins and reinterprets the words by type, then number() applies the scale, the
 * screen's range check and the choice between integer and double. encode() goes the other way,
 * dividing by the scale before checking the range of the tag's type. A failed decoding returns its
 * reason in Decoded, while a failed encoding throws PlatformError.
 */
#include "platform/link/modbus/ModbusCodec.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace dravon38::modbus {

namespace {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float32 registers hold IEEE 754 floats");

// Needs two words; callers compare the count with width() first. Words 0x1234, 0x5678 give
// 0x12345678 in Big order and 0x56781234 otherwise. split() is the inverse.
std::uint32_t joined(const Tag& tag, std::span<const std::uint16_t> words)
{
    const std::uint32_t first = words[0];
    const std::uint32_t second = words[1];
    return tag.order == WordOrder::Big ? first << 16 | second : second << 16 | first;
}

// A float at the precision it has: the shortest decimal that reads back as the
// same float, so that 61.2 in a register is 61.2 on screen, not 61.2000007629.
double shortest(float f)
{
    // Infinity and NaN have no decimal to shorten; they pass through for number() to refuse.
    if (!std::isfinite(f))
        return static_cast<double>(f);
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, f);
    double d = 0;
    std::from_chars(text, written.ptr, d);
    return d;
}

Decoded none(std::string why)
{
    return Decoded{std::nullopt, std::move(why)};
}

// A whole number as the narrowest integer a Variant has for it.
Variant wholeNumber(double v)
{
    // v must already be whole, since the casts would cut off a fraction. 40000 becomes a 32-bit
    // integer, 3000000000 stays a double.
    if (v >= -32768.0 && v <= 32767.0)
        return Variant(static_cast<std::int16_t>(v));
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return Variant(static_cast<std::int32_t>(v));
    return Variant(v);
}

Decoded number(const Tag& tag, double raw)
{
    const double v = raw * tag.scale;
    if (!std::isfinite(v))
        return none(convert::formatNumber(raw) + " is not a finite number");
    if (screenNeeds16Bit(tag.use)) {
        // The rounded number serves the check only; the value returned keeps its fraction. 32767.4
        // passes, while 32767.5 rounds to 32768 and is refused.
        const double r = convert::roundHalfEven(v);
        if (r < -32768.0 || r > 32767.0)
            return none(convert::formatNumber(v) + " does not fit the screen's 16-bit value");
    }
    // Tested after scaling: with scale 0.5, raw 124 gives the integer 62 and raw 125 the double
    // 62.5.
    if (v == std::trunc(v))
        return Decoded{wholeNumber(v), {}};
    return Decoded{Variant(v), {}};
}

[[noreturn]] void cannotHold(const Tag& tag, double raw)
{
    // Multiplying by the scale again shows the value in the caller's units, not the register's.
    throw PlatformError(errorNumber::Overflow, "Overflow: " + convert::formatNumber(raw * tag.scale) +
                                                   " does not fit the " + std::string(typeName(tag.type)) + " of " +
                                                   placeText(tag));
}

std::uint16_t whole16(const Tag& tag, double raw, double lo, double hi)
{
    const double r = convert::roundHalfEven(raw);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(r >= lo && r <= hi))
        cannotHold(tag, raw);
    // The signed step keeps negative numbers defined: -2 becomes 0xFFFE. whole32() goes through 64
    // bits, which hold both 32-bit ranges.
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(r));
}

std::uint32_t whole32(const Tag& tag, double raw, double lo, double hi)
{
    const double r = convert::roundHalfEven(raw);
    if (!(r >= lo && r <= hi))
        cannotHold(tag, raw);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(r));
}

Encoded split(const Tag& tag, std::uint32_t v)
{
    const auto high = static_cast<std::uint16_t>(v >> 16);
    const auto low = static_cast<std::uint16_t>(v & 0xFFFF);
    Encoded e;
    e.count = 2;
    e.words = tag.order == WordOrder::Big ? std::array{high, low} : std::array{low, high};
    return e;
}

// A bit as the variable takes it: the screen's station variables are 16-bit
// integers, so a bit there is 0 or 1 (the change signal is written as 1);
// anything else takes it as a Boolean.
Decoded bitValue(const Tag& tag, bool bit)
{
    if (screenNeeds16Bit(tag.use))
        return Decoded{Variant(static_cast<std::int16_t>(bit ? 1 : 0)), {}};
    return Decoded{Variant(bit), {}};
}

} // namespace

Decoded decodeRegisters(const Tag& tag, std::span<const std::uint16_t> words)
{
    // Must come before the switch, whose cases index words without a further check.
    if (words.size() < width(tag.type))
        return none("the answer holds too few registers");
    switch (tag.type) {
    case ValueType::Bool:
        return bitValue(tag, words[0] != 0);
    case ValueType::Int16:
        return number(tag, static_cast<std::int16_t>(words[0]));
    case ValueType::UInt16:
        return number(tag, words[0]);
    case ValueType::Int32:
        return number(tag, static_cast<std::int32_t>(joined(tag, words)));
    case ValueType::UInt32:
        return number(tag, joined(tag, words));
    case ValueType::Float32:
        // Shortened before scaling, so the scale multiplies 61.2 and not the float's longer binary
        // expansion.
        return number(tag, shortest(std::bit_cast<float>(joined(tag, words))));
    }
    return none("unknown type");
}

Decoded decodeBit(const Tag& tag, bool bit)
{
    return bitValue(tag, bit);
}

Encoded encode(const Tag& tag, const Variant& value)
{
    // Refused before any conversion, so a missing value is never written as a number or a bit.
    if (value.isEmpty() || value.isNull())
        throw PlatformError(errorNumber::TypeMismatch, "Type mismatch: no value to write to " + placeText(tag));
    // Returns before the division below: the scale plays no part for a bit.
    if (tag.type == ValueType::Bool)
        return Encoded{{convert::toBoolean(value) ? std::uint16_t{1} : std::uint16_t{0}, 0}, 1};

    // With scale 0.5, a value of 62.5 is written as raw 125. A quotient that is infinite or NaN is
    // refused.
    const double raw = convert::toDouble(value) / tag.scale;
    if (!std::isfinite(raw))
        cannotHold(tag, raw);
    switch (tag.type) {
    case ValueType::Int16:
        return Encoded{{whole16(tag, raw, -32768.0, 32767.0), 0}, 1};
    case ValueType::UInt16:
        return Encoded{{whole16(tag, raw, 0.0, 65535.0), 0}, 1};
    case ValueType::Int32:
        return split(tag, whole32(tag, raw, -2147483648.0, 2147483647.0));
    case ValueType::UInt32:
        return split(tag, whole32(tag, raw, 0.0, 4294967295.0));
    case ValueType::Float32: {
        // Checked while still a double, because narrowing a number beyond float's range is
        // undefined.
        if (std::fabs(raw) > static_cast<double>(std::numeric_limits<float>::max()))
            cannotHold(tag, raw);
        return split(tag, std::bit_cast<std::uint32_t>(static_cast<float>(raw)));
    }
    case ValueType::Bool:
        break;
    }
    throw PlatformError(errorNumber::TypeMismatch, "Type mismatch");
}

// Leaves out the scale and the screen's range check, so a uint16 register of 40000 can be quoted
// even when decodeRegisters() refuses it.
std::string rawText(const Tag& tag, std::span<const std::uint16_t> words)
{
    if (words.size() < width(tag.type))
        return "?";
    switch (tag.type) {
    case ValueType::Bool:
        return words[0] != 0 ? "true" : "false";
    case ValueType::Int16:
        return std::to_string(static_cast<std::int16_t>(words[0]));
    case ValueType::UInt16:
        return std::to_string(words[0]);
    case ValueType::Int32:
        return std::to_string(static_cast<std::int32_t>(joined(tag, words)));
    case ValueType::UInt32:
        return std::to_string(joined(tag, words));
    case ValueType::Float32:
        return convert::formatNumber(shortest(std::bit_cast<float>(joined(tag, words))));
    }
    return "?";
}

} // namespace dravon38::modbus
