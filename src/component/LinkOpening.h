#pragma once

#include "component/PanelVariables.h"
#include "platform/Services.h"
#include "platform/files/FileBaseFolders.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/LinkVariables.h"
#include "platform/link/MachineLink.h"
#include "platform/memory/PanelRuntimeVariables.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// How a host of the screen (the panel, or an integrator's through the public
// face) runs against its machines: the link, its variable service, and the
// panel's own variables in memory beside it.
struct OpenedLink {
    std::shared_ptr<MachineLink> link;
    std::shared_ptr<LinkVariables> machine;
    std::shared_ptr<PanelVariables> variables;
    // The designation of the machine shown, whose station a polling link reads.
    std::string shownDesignation;
};

// A link that cannot be made: always down (Refused) with the reason, sends nothing.
std::shared_ptr<MachineLink> unavailableLink(const std::string& why);

// The link of settings, read from the file base with problems, not started.
// The problems are reported first. A link that cannot be made is reported
// and stands as a link that is down with the reason, a file named as the
// file base names it. reporter must outlive the link; keep, when set, is
// kept exactly as long as the link (a reporter that lives with it).
std::shared_ptr<MachineLink> makeLink(const LinkSettings& settings, const std::vector<std::string>& problems,
                                      const FileBaseFolders& base, Fehlermelder& reporter,
                                      std::shared_ptr<const void> keep = {});

// Starts link with the panel's own variables of own beside it, the machine
// count and designations of the link file's [Line] (settings) over own's.
// observer, when set, is called on the link's thread after every change of
// its cache (MachineLink::observe).
OpenedLink startLink(std::shared_ptr<MachineLink> link, const LinkSettings& settings, PanelSettings own,
                     std::function<void(std::string_view name)> observer = {});

} // namespace dravon38
