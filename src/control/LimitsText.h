#pragma once

#include "platform/Conversions.h"
#include "services/PresetDef.h"

#include <string>

namespace dravon38 {

// A setpoint's limits and level as the audit trail and a signature show them:
// "Min=80;Max=120;Pass=3", numbers with a point whatever the locale.
inline std::string limitsText(const PresetDef& d)
{
    return "Min=" + convert::formatNumber(d.Min) + ";Max=" + convert::formatNumber(d.Max) +
           ";Pass=" + std::to_string(d.Pass);
}

} // namespace dravon38
