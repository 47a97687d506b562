/*
 * Makes the link a host of the screen runs on and starts it. makeLink reports the configuration
 * problems and asks the platform for the link; a LinkRefused or PlatformError from there becomes a
 * link that is down and carries the reason, so the caller goes on the same way with either.
 * startLink then puts LinkVariables over the link and the panel's own variables in memory beside
 * it, and starts the link only once the machine to show and the observer are set.
 */
#include "component/LinkOpening.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/LinkFactory.h"
#include "platform/link/LinkRefused.h"
#include "platform/memory/MemoryVariableStore.h"

#include <algorithm>
#include <filesystem>

namespace dravon38 {

namespace {

class UnavailableLink final : public MachineLink {
public:
    explicit UnavailableLink(const std::string& why) { cache_.linkDown(LinkProblem::Refused, why); }
    void start() override {}
    void stop() noexcept override {}
    const ValueCache& cache() const noexcept override { return cache_; }
    void observe(std::function<void(std::string_view)>) override {}
    std::shared_ptr<PendingWrite> send(std::string_view, const Variant&) override
    {
        // Throws at once instead of handing back a pending write, so a writer learns of the
        // failure without waiting.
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
        // Empty means that no relative path leads from this place to the file; that is tested
        // before begin() is read. A first part ".." means the file lies outside this place. Only
        // the path text is compared.
        if (ec || relative.empty() || *relative.begin() == "..")
            continue;
        std::string name = relative.generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    }
    return file;
}

} // namespace

std::shared_ptr<MachineLink> unavailableLink(const std::string& why)
{
    return std::make_shared<UnavailableLink>(why);
}

std::shared_ptr<MachineLink> makeLink(const LinkSettings& settings, const std::vector<std::string>& problems,
                                      const FileBaseFolders& base, Fehlermelder& reporter,
                                      std::shared_ptr<const void> keep)
{
    for (const std::string& p : problems)
        reporter.ErrMessage(linkError::Configuration, p, "MachineLink", "PanelLink", false);
    try {
        std::shared_ptr<MachineLink> link = makeMachineLink(settings, &reporter, "panel");
        if (!keep)
            return link;
        // What the link reports to goes only after the link.
        struct Kept {
            // Members are destroyed in the reverse of their order here, so keep must stay declared
            // before link.
            std::shared_ptr<const void> keep;
            std::shared_ptr<MachineLink> link;
        };
        auto kept = std::make_shared<Kept>(Kept{std::move(keep), std::move(link)});
        // Points at the link but owns the whole Kept, so the last copy to go takes the link and
        // then keep with it.
        return std::shared_ptr<MachineLink>(kept, kept->link.get());
    } catch (const LinkRefused& e) {
        // The log has all that is wrong; the screen the file and the first of it.
        reporter.ErrMessage(e.number(), e.description(), e.source(), "PanelLink", false);
        return unavailableLink(e.detail(shownName(e.file(), base)));
    } catch (const PlatformError& e) {
        reporter.ErrMessage(e.number(), e.description(), e.source(), "PanelLink", false);
        return unavailableLink(e.description());
    }
}

OpenedLink startLink(std::shared_ptr<MachineLink> link, const LinkSettings& settings, PanelSettings own,
                     std::function<void(std::string_view name)> observer)
{
    OpenedLink o;
    o.link = std::move(link);
    o.machine = std::make_shared<LinkVariables>(o.link);
    // A count in the link file wins, else the host's stays: 6 over 4 gives 6, none over 4 gives 4.
    // This and the designations must be set before seeding and designationOf, which work from own.
    own.machineCount = settings.machineCount.value_or(own.machineCount);
    own.designations = settings.designations;
    auto store = std::make_shared<MemoryVariableStore>();
    seedPanelVariables(*store, own);
    o.variables = std::make_shared<PanelVariables>(store, o.machine, o.machine);
    o.shownDesignation = designationOf(own, own.machine);
    // A link that polls reads only the machine on the screen, not the whole line.
    o.link->showMachine(o.shownDesignation);
    if (observer)
        o.link->observe(std::move(observer));
    o.link->start();
    return o;
}

} // namespace dravon38
