#pragma once

#include <dravon38/Variant.h>

#include <cstdint>

namespace dravon38 {

// The text colour a dialog gives a field it has put a changed value into:
// dark green (&H8000), which the component keeps until the change is written
// or discarded and then turns back to black.
inline constexpr std::int32_t MarkedTextColour = 0x8000;

// What an operator's entry does to a setpoint field: the value the field gets
// and whether it counts as a change (which turns footer keys 10 and 11 into
// OK and ESC). Every input dialog, on screen or in memory, goes by it.
struct EnteredValue {
    Variant value;
    bool changed = true;
};

// The operator typed `entered` into a field that held `held` (Empty when the
// field could not be read). A whole number typed into a field that holds a
// 16-bit or 32-bit integer stays that integer type while it fits; anything
// else becomes a double. It is a change unless the field held a number equal
// to the one typed.
EnteredValue enteredValue(const Variant& held, double entered) noexcept;

} // namespace dravon38
