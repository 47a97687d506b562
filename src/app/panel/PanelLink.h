#pragma once

#include "PanelOptions.h"

#include "component/PanelVariables.h"
#include "platform/Services.h"
#include "platform/link/LinkVariables.h"

#include <memory>
#include <optional>
#include <string>

namespace dravon38::panel {

// The panel's variables when it runs against its machines over a link: the
// panel's own in memory, from its options and the link file, the machine's
// from the link, which is started and keeps reconnecting on its own.
struct PanelLink {
    std::shared_ptr<MachineLink> link;
    std::shared_ptr<LinkVariables> machine;
    std::shared_ptr<PanelVariables> variables;

    // The link is up and the station of the machine numbered so has sent its first setpoint.
    bool hasValues(int machine) const;
    // The panel's own variables and every value the link holds, as they stand.
    std::unique_ptr<MemoryVariableStore> snapshot() const;
};

// The PanelId the link file below base names (empty if none), which also
// names the panel in the audit trail when no --panel-id is given.
std::string linkFilePanelId(const FileBaseFolders& base);

// Nullopt when the panel runs on the embedded simulator: no --link and no
// Url in the link file. A wrong --link sets error and gives nullopt as well.
// A link that cannot be made from the link file (a password file everyone
// can read) is reported and stands as a link that is down, with that reason
// on the screen. reporter must outlive the link.
std::optional<PanelLink> connectPanel(const PanelOptions& options, Fehlermelder& reporter, std::string& error);

} // namespace dravon38::panel
