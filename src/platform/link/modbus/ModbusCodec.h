#pragma once

#include <dravon38/Variant.h>

#include "platform/link/modbus/ModbusTagMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Register contents to process values and back, by the type, word order and
// scale of a tag. What a read gives as a dravon38::Variant:
//
//  - bool: a Boolean; a bool in a register is true when the register is not 0.
//    A station variable of the screen takes it as the 16-bit integer 0 or 1.
//  - int16, uint16, int32, uint32 and float32: raw value x scale. A whole
//    number is a 16-bit integer when it lies in -32768..32767, else a 32-bit
//    integer when it fits one, else a double; anything else is a double.
//  - A float that is not finite is no value (Bad).
//  - A station variable of the screen (<dravon38/VariableNames.h>) is a 16-bit
//    value there: a value that does not round into -32768..32767 (a uint16
//    above 32767, say) is no value either, never a wrapped one.
//
// A write divides the scale out, rounds halves to even for the integer types
// and refuses a value the type cannot hold.
namespace dravon38::modbus {

// A decoded value, or why there is none.
struct Decoded {
    std::optional<Variant> value;
    std::string problem; // English, set when value is empty: "40000 does not fit the screen's 16-bit value"
};

// From the tag's registers in address order (width(tag.type) of them).
Decoded decodeRegisters(const Tag& tag, std::span<const std::uint16_t> words);
// From the tag's bit of a coil or discrete input.
Decoded decodeBit(const Tag& tag, bool bit);

// What a write puts on the wire: count registers (or one bit in words[0] as
// 0 or 1 for a bit table), in address order.
struct Encoded {
    std::array<std::uint16_t, 2> words{};
    std::uint16_t count = 1;
    friend bool operator==(const Encoded&, const Encoded&) = default;
};

// Encodes value for tag. Throws PlatformError: 13 for a value that is no
// number (empty, Null, text that is not a number), 6 for a number the type
// cannot hold after the scale is divided out.
Encoded encode(const Tag& tag, const Variant& value);

// The raw contents as text for messages: "40000", "0x7FC00000", "true".
std::string rawText(const Tag& tag, std::span<const std::uint16_t> words);

} // namespace dravon38::modbus
