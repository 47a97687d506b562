#include "control/RefreshNames.h"

#include "services/VariableNames.h"

namespace dravon38 {

void RefreshNamen::fuer(std::string_view bez)
{
    if (gebaut_ && bez == bez_)
        return;
    for (int n = 1; n <= 4; ++n) {
        for (int j : variablen::Sollwertplaetze)
            sollwert(variablen::feldIndex(n, j)) = variablen::bobine(bez, n, variablen::sollwertSuffix(j));
        durchist(n) = variablen::bobine(bez, n, "_durchist>");
        pendist(n) = variablen::bobine(bez, n, "_pendist>");
    }
    wechlr = variablen::station(bez, "_bobine_wechlr>");
    wechou = variablen::station(bez, "_bobine_wechou>");
    wechvz = variablen::station(bez, "_bobine_wechvz>");
    wechbit = variablen::station(bez, "_bobine_wechbit>");
    wechist = variablen::station(bez, "_bobine_wechist>");
    bez_ = std::string(bez);
    gebaut_ = true;
}

} // namespace dravon38
