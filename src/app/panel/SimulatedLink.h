#pragma once

#include "platform/memory/MemoryMachineLink.h"

#include <string>
#include <vector>

namespace dravon38::panel {

// --simulate-link: the embedded machine behind a link held in memory, in one
// of the states an operator meets on a real link, so that the screen's cues
// can be seen (and pictured) without a broker.
//   down       the link is down since the panel started: every value stale, the band
//   stale, uncertain, bad, never   every machine value in that state
//   refuse     the machine refuses every write
//   no-answer  the machine answers no write
std::vector<std::string> simulatedLinkStates();
bool isSimulatedLinkState(const std::string& state);
// Puts link in that state; the panel's own variables stay local and good.
void simulateLink(MemoryMachineLink& link, const std::string& state);

} // namespace dravon38::panel
