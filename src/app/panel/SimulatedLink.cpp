/*
 * Maps a state's word to settings on a link held in memory: its connection status, the default
 * state of its values or its default answer to writes. The words in simulatedLinkStates and the
 * branches of simulateLink must be kept in step by hand, since nothing ties them together.
 */
#include "SimulatedLink.h"

#include <algorithm>
#include <chrono>

namespace dravon38::panel {

std::vector<std::string> simulatedLinkStates()
{
    return {"down", "stale", "uncertain", "bad", "never", "refuse", "no-answer"};
}

bool isSimulatedLinkState(const std::string& state)
{
    const auto all = simulatedLinkStates();
    return std::find(all.begin(), all.end(), state) != all.end();
}

void simulateLink(MemoryMachineLink& link, const std::string& state)
{
    // The station's variables go over the link; the panel's own stay on the panel.
    link.carries = [](std::string_view name) { return name.starts_with("Ch1."); };
    // A word that matches no branch is not reported: only carries has been set and the link's
    // other defaults stand, so check with isSimulatedLinkState first.
    if (state == "down") {
        link.status.up = false;
        link.status.downSince = std::chrono::system_clock::now();
        link.status.problem = LinkProblem::Lost;
        link.status.reason = "simulated: the connection was lost";
    } else if (state == "stale") {
        link.defaultState = ValueState::Stale;
    } else if (state == "uncertain") {
        link.defaultState = ValueState::Uncertain;
    } else if (state == "bad") {
        link.defaultState = ValueState::Bad;
    } else if (state == "never") {
        link.defaultState = ValueState::NeverReceived;
    } else if (state == "refuse") {
        link.defaultAnswer = MemoryMachineLink::Answer::refuse("simulated refusal");
    } else if (state == "no-answer") {
        link.defaultAnswer = MemoryMachineLink::Answer::noAnswer();
    }
}

} // namespace dravon38::panel
