/*
 * Judges a received value by how the screen uses its name: an unused name passes at once, a
 * setpoint must be a finite number, and anything else must also pass the conversion to a 16-bit
 * integer.
 */
#include "platform/link/ValueRules.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/link/ScreenUse.h"

#include <cmath>

namespace dravon38 {

namespace {

bool isNumber(const Variant& v)
{
    if (v.get<std::int16_t>() || v.get<std::int32_t>())
        return true;
    const double* d = v.get<double>();
    return d && std::isfinite(*d);
}

} // namespace

std::optional<std::string> valueProblem(std::string_view name, const Variant& value)
{
    const ScreenUse use = screenUse(name);
    if (use == ScreenUse::None)
        return std::nullopt;
    if (!isNumber(value))
        return use == ScreenUse::ReadsWrites ? "not a number, a setpoint is expected"
                                             : "not a number, a 16-bit integer is expected";
    if (use == ScreenUse::ReadsWrites)
        return std::nullopt;
    // The conversion is run only for its check: the result is dropped and a throw becomes the
    // returned text.
    try {
        (void)convert::toInteger(value);
    } catch (const PlatformError&) {
        return "outside -32768..32767, a 16-bit integer is expected";
    }
    return std::nullopt;
}

} // namespace dravon38
