#include "control/RefreshNames.h"

#include <dravon38/VariableNames.h>

namespace dravon38 {

void RefreshNamen::fuer(std::string_view bez)
{
    if (gebaut_ && bez == bez_)
        return;
    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots)
            sollwert(variables::fieldIndex(n, j)) = variables::bobbinVariable(bez, n, variables::setpointSuffix(j));
        durchist(n) = variables::bobbinVariable(bez, n, variables::ActualDiameter);
        pendist(n) = variables::bobbinVariable(bez, n, variables::ActualArmPosition);
    }
    wechlr = variables::stationVariable(bez, variables::ChangerChain1);
    wechou = variables::stationVariable(bez, variables::ChangerChain2);
    wechvz = variables::stationVariable(bez, variables::ChangerChain3);
    wechbit = variables::stationVariable(bez, variables::StatusLamps);
    wechist = variables::stationVariable(bez, variables::ChangerCount);
    bez_ = std::string(bez);
    gebaut_ = true;
}

} // namespace dravon38
