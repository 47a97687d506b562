#include "platform/link/ValueRules.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <array>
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
    namespace n = variables;
    static constexpr std::array<std::string_view, 8> Words = {n::ActualDiameter, n::ActualArmPosition, n::ChangerChain1,
                                                              n::ChangerChain2,  n::ChangerChain3,     n::StatusLamps,
                                                              n::ChangerCount,   n::ChangeSignal};
    for (const std::string_view suffix : Words) {
        if (!name.ends_with(suffix))
            continue;
        if (!isNumber(value))
            return "not a number, a 16-bit integer is expected";
        try {
            (void)convert::toInteger(value);
        } catch (const PlatformError&) {
            return "outside -32768..32767, a 16-bit integer is expected";
        }
        return std::nullopt;
    }
    for (const int j : n::SetpointSlots) {
        if (name.ends_with(n::setpointSuffix(j)) && !isNumber(value))
            return "not a number, a setpoint is expected";
    }
    return std::nullopt;
}

} // namespace dravon38
