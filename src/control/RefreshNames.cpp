/*
 * Composes the variable names the refresh reads and keeps them until the machine designation
 * changes, so that calling update on every tick costs one comparison.
 */
#include "control/RefreshNames.h"

#include <dravon38/VariableNames.h>

namespace dravon38 {

void RefreshNames::update(std::string_view designation)
{
    // An empty designation equals the initial designation_; built_ makes the first call build even
    // then.
    if (built_ && designation == designation_)
        return;
    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots)
            setpoint(variables::fieldIndex(n, j)) =
                variables::bobbinVariable(designation, n, variables::setpointSuffix(j));
        actualDiameter(n) = variables::bobbinVariable(designation, n, variables::ActualDiameter);
        actualArm(n) = variables::bobbinVariable(designation, n, variables::ActualArmPosition);
    }
    chain1 = variables::stationVariable(designation, variables::ChangerChain1);
    chain2 = variables::stationVariable(designation, variables::ChangerChain2);
    chain3 = variables::stationVariable(designation, variables::ChangerChain3);
    lamps = variables::stationVariable(designation, variables::StatusLamps);
    count = variables::stationVariable(designation, variables::ChangerCount);
    // Noted only after all names are composed: if one throws, the next call with the new
    // designation builds again.
    designation_ = std::string(designation);
    built_ = true;
}

} // namespace dravon38
