#pragma once

#include "platform/VbArray.h"

#include <string>
#include <string_view>

namespace dravon38 {

// The names of the 33 variables one refresh reads: 20 setpoints, two actual
// values per bobbin and five station words. They depend only on the machine
// designation, so they are built once and again only when it changes; a tick
// then composes no text.
class RefreshNames {
public:
    // Brings the names up to date for the machine designation.
    void update(std::string_view designation);

    VbArray<std::string, 1, 72> setpoint;      // by field index k; empty between the slots
    VbArray<std::string, 1, 4> actualDiameter; // by bobbin
    VbArray<std::string, 1, 4> actualArm;
    std::string chain1, chain2, chain3, lamps, count;

private:
    bool built_ = false;
    std::string designation_;
};

} // namespace dravon38
