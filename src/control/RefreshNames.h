#pragma once

#include "platform/VbArray.h"

#include <string>
#include <string_view>

namespace dravon38 {

// The names of the 33 variables one refresh reads: 20 setpoints, two actual
// values per bobbin and five station words. They depend only on the machine
// designation, so they are built once and again only when it changes; a tick
// then composes no text.
class RefreshNamen {
public:
    // Brings the names up to date for the designation bez.
    void fuer(std::string_view bez);

    VbArray<std::string, 1, 72> sollwert; // by field index k; empty between the slots
    VbArray<std::string, 1, 4> durchist;  // by bobbin
    VbArray<std::string, 1, 4> pendist;
    std::string wechlr, wechou, wechvz, wechbit, wechist;

private:
    bool gebaut_ = false;
    std::string bez_;
};

} // namespace dravon38
