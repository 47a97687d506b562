/*
 * Decides what a number typed by the operator does to a field, by comparing it with the value the
 * field held. The held value sets the type of the result, and the comparison sets the changed
 * flag.
 */
#include "platform/EnteredValue.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace dravon38 {

namespace {

template <class Int> bool fits(double v)
{
    return v >= static_cast<double>(std::numeric_limits<Int>::min()) &&
           v <= static_cast<double>(std::numeric_limits<Int>::max());
}

} // namespace

EnteredValue enteredValue(const Variant& held, double entered) noexcept
{
    EnteredValue e;
    e.value = entered;
    const bool whole = std::isfinite(entered) && std::floor(entered) == entered;
    // With a 16-bit 120 held, typing 130 stores a 16-bit 130, but 40000 or 12.5 stays the double
    // assigned above.
    if (whole && held.get<std::int16_t>() && fits<std::int16_t>(entered))
        e.value = static_cast<std::int16_t>(entered);
    else if (whole && held.get<std::int32_t>() && fits<std::int32_t>(entered))
        e.value = static_cast<std::int32_t>(entered);
    // Only a number equal to the one typed is no change; text or Empty always is one.
    if (held.isNumeric()) {
        // The function is noexcept, so a PlatformError from the conversion must be caught here or
        // the program would end.
        try {
            e.changed = convert::toDouble(held) != entered;
        } catch (const PlatformError&) {
            e.changed = true;
        }
    }
    return e;
}

} // namespace dravon38
