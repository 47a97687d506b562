/*
 * Builds the variables of a panel that runs over a link and answers questions about them.
 * connectPanel() reads the link file, lets the command line override its Url and panel id, and
 * hands the result to makeLink() and startLink(). The PanelLink it returns shares ownership of the
 * link and of both variable sets.
 */
#include "PanelLink.h"

#include <dravon38/VariableNames.h>

#include "component/LinkOpening.h"
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"

namespace dravon38::panel {

// Reads the machine's designation first, as it is part of the bobbin variable's name. A
// designation that is no string, or a PlatformError on the way, counts as no values yet.
bool PanelLink::hasValues(int machine) const
{
    try {
        const Variant d = variables->VariableLesen(variables::machineDesignation(machine));
        const std::string* designation = d.get<std::string>();
        return link->cache().up() && designation &&
               variables->state(variables::bobbinVariable(*designation, 1, variables::MaxDiameter)) == ValueState::Good;
    } catch (const PlatformError&) {
        return false;
    }
}

std::unique_ptr<MemoryVariableStore> PanelLink::snapshot() const
{
    auto all = std::make_unique<MemoryVariableStore>();
    for (const std::string& name : variables->panel().names())
        all->set(name, variables->panel().value(name));
    for (const std::string& name : link->cache().names()) {
        Variant v;
        // A name whose value cannot be read is left out of the snapshot.
        if (link->cache().read(name, v))
            all->set(name, std::move(v));
    }
    return all;
}

std::string linkFilePanelId(const FileBaseFolders& base)
{
    LinkSettings settings;
    std::vector<std::string> problems; // told by connectPanel, which reads the same file
    FileBasePathService paths(base, -1);
    readLinkFile(paths, settings, problems);
    return settings.panelId;
}

std::optional<PanelLink> connectPanel(const PanelOptions& options, Fehlermelder& reporter, std::string& error)
{
    LinkSettings settings;
    std::vector<std::string> problems;
    FileBasePathService paths(options.folders, -1);
    readLinkFile(paths, settings, problems);
    if (!options.link.empty()) {
        auto url = parseLinkUrl(options.link, error);
        if (!url)
            return std::nullopt;
        settings.url = std::move(*url);
    }
    // Without a Url, problems in the link file still lead on to makeLink(), which receives them;
    // only a file with neither means no link at all.
    if (!settings.url && problems.empty())
        return std::nullopt;
    // One id for the panel, the audit trail's too: --panel-id, else the link file's.
    if (!options.panelId.empty())
        settings.panelId = options.panelId;
    // The panel's own settings come from the options alone; the link file has no say in them.
    PanelSettings own;
    own.machine = options.machine;
    own.accessLevel = options.accessLevel;
    own.resolution = options.resolution;
    own.rightToLeft = isRightToLeft(options.language);
    OpenedLink opened = startLink(makeLink(settings, problems, options.folders, reporter), settings, own);
    return PanelLink{std::move(opened.link), std::move(opened.machine), std::move(opened.variables)};
}

} // namespace dravon38::panel
