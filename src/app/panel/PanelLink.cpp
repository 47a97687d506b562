#include "PanelLink.h"

#include <dravon38/VariableNames.h>

#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/LinkRefused.h"

#include <algorithm>
#include <filesystem>

namespace dravon38::panel {

namespace {

// A link that cannot be made: always down with the reason, sends nothing.
class UnavailableLink final : public MachineLink {
public:
    explicit UnavailableLink(const std::string& why) { cache_.linkDown(LinkProblem::Refused, why); }
    void start() override {}
    void stop() noexcept override {}
    const ValueCache& cache() const noexcept override { return cache_; }
    void observe(std::function<void(std::string_view)>) override {}
    std::shared_ptr<PendingWrite> send(std::string_view, const Variant&) override
    {
        throw WriteFailed(WriteFailed::Reason::LinkDown, "Not sent to the machine: " + cache_.link().reason);
    }
    std::chrono::milliseconds writeTimeout() const noexcept override { return std::chrono::milliseconds(0); }
    std::string describe() const override { return "no link"; }

private:
    ValueCache cache_{1};
};

// A file in a place of the file base by the name the base gives it
// ("Parameter\Modbus.csv"), any other by its full path.
std::string shownName(const std::string& file, const FileBaseFolders& base)
{
    namespace fs = std::filesystem;
    for (const fs::path& place : {base.config, base.state, base.data}) {
        std::error_code ec;
        const fs::path relative =
            fs::absolute(file, ec).lexically_normal().lexically_relative(fs::absolute(place, ec).lexically_normal());
        if (ec || relative.empty() || *relative.begin() == "..")
            continue;
        std::string name = relative.generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    }
    return file;
}

} // namespace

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
    if (!settings.url && problems.empty())
        return std::nullopt;
    // One id for the panel, the audit trail's too: --panel-id, else the link file's.
    if (!options.panelId.empty())
        settings.panelId = options.panelId;
    for (const std::string& p : problems)
        reporter.ErrMessage(linkError::Configuration, p, "MachineLink", "PanelLink", false);

    PanelLink p;
    try {
        p.link = makeMachineLink(settings, &reporter, "panel");
    } catch (const LinkRefused& e) {
        // The log has all that is wrong; the screen the file and the first of it.
        reporter.ErrMessage(e.number(), e.description(), e.source(), "PanelLink", false);
        p.link = std::make_shared<UnavailableLink>(e.detail(shownName(e.file(), options.folders)));
    } catch (const PlatformError& e) {
        reporter.ErrMessage(e.number(), e.description(), e.source(), "PanelLink", false);
        p.link = std::make_shared<UnavailableLink>(e.description());
    }
    p.machine = std::make_shared<LinkVariables>(p.link);
    PanelSettings own;
    own.machine = options.machine;
    own.accessLevel = options.accessLevel;
    own.resolution = options.resolution;
    own.rightToLeft = isRightToLeft(options.language);
    own.machineCount = settings.machineCount.value_or(own.machineCount);
    own.designations = settings.designations;
    auto store = std::make_shared<MemoryVariableStore>();
    seedPanelVariables(*store, own);
    p.variables = std::make_shared<PanelVariables>(store, p.machine, p.machine);
    // A link that polls reads only the machine on the screen, not the whole line.
    p.link->showMachine(designationOf(own, options.machine));
    p.link->start();
    return p;
}

} // namespace dravon38::panel
