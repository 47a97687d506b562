/*
 * Opens a machine link for a host and wraps it in a handle that gives out its variables, value
 * states and status. openMachineLink lays the host's options over the link file, makes the link
 * and starts it; an exception on the way is turned into a link that is down with the reason, which
 * the host reads from status(). The link's observer counts changes in Arrivals, and waitForValues
 * sleeps on that count on the host's thread. Destroying the handle stops the link.
 */
#include <dravon38/MachineLink.h>
#include <dravon38/VariableNames.h>

#include "component/LinkOpening.h"
#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/LogFileErrorReporter.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/LinkReports.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>

namespace dravon38 {

namespace {

// Where the link's reports go: the host's sink, or the file base's error log
// as the panel's go. Reports of the link's thread and of the host's one at a
// time; a sink that throws is told on standard error, and the link goes on.
class HostLinkReporter final : public Fehlermelder {
public:
    HostLinkReporter(std::function<void(const LinkReport&)> sink, const std::filesystem::path& base)
        : sink_(std::move(sink))
    {
        // The log is opened only when there is no sink, so ErrMessage can take an empty log_ to
        // mean that sink_ is callable.
        if (!sink_)
            log_.emplace(base / "Dravon38.log", &std::cerr);
    }

    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool) override
    {
        // Held while the sink runs, so a sink must not cause another report on the same thread:
        // this mutex is not recursive.
        const std::lock_guard<std::mutex> l(mutex_);
        if (log_) {
            // The caller's last argument is ignored: the log gets true until one report has gone
            // through, then false.
            log_->ErrMessage(nummer, beschreibung, quelle, prozedur, first_);
            first_ = false;
            return;
        }
        try {
            sink_(LinkReport{static_cast<std::int32_t>(nummer), beschreibung, quelle});
        } catch (const std::exception& e) {
            std::cerr << "The host's sink of link reports failed (" << e.what() << ") on: " << beschreibung << '\n';
        } catch (...) {
            std::cerr << "The host's sink of link reports failed on: " << beschreibung << '\n';
        }
    }
    void CloseMe() override {}

private:
    std::function<void(const LinkReport&)> sink_;
    std::optional<LogFileErrorReporter> log_;
    std::mutex mutex_;
    bool first_ = true;
};

// Every change of the link's cache, counted, so that a wait for the first
// values sleeps until something arrived.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t changes = 0;

    void note()
    {
        {
            // Counting under the mutex keeps a waiter from missing a change between testing the
            // count and falling asleep. The notification comes after the unlock, so a woken waiter
            // need not block on it.
            const std::lock_guard<std::mutex> l(mutex);
            ++changes;
        }
        changed.notify_all();
    }
};

} // namespace

struct MachineLinkHandle::Private {
    OpenedLink opened;
    // Shared with the observer given to the link, so the counter lives as long as either of them
    // needs it.
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();

    // Up, and the shown station's first setpoint is there and good.
    bool hasValues() const
    {
        return opened.link->cache().up() &&
               opened.machine->state(variables::bobbinVariable(opened.shownDesignation, 1, variables::MaxDiameter)) ==
                   ValueState::Good;
    }
    // A link refused its settings never comes up by waiting.
    bool refused() const
    {
        const LinkStatus s = opened.machine->link();
        return !s.up && s.problem == LinkProblem::Refused;
    }
};

MachineLinkHandle::MachineLinkHandle(std::unique_ptr<Private> p) : d(std::move(p)) {}

MachineLinkHandle::~MachineLinkHandle()
{
    // Services handed out by variables() and valueStates() may outlive the handle, so the link is
    // stopped here and not left to its last owner.
    d->opened.link->stop();
}

std::shared_ptr<VariablenDienst> MachineLinkHandle::variables() const
{
    return d->opened.variables;
}

std::shared_ptr<ValueStates> MachineLinkHandle::valueStates() const
{
    return d->opened.variables;
}

LinkStatus MachineLinkHandle::status() const
{
    try {
        return d->opened.machine->link();
    } catch (const std::exception& e) {
        // A failed query reads as a link that is down, with the exception's text as the reason and
        // no LinkProblem of its own.
        return LinkStatus{false, {}, LinkProblem::None, e.what()};
    }
}

std::string MachineLinkHandle::describe() const
{
    try {
        return d->opened.link->describe();
    } catch (...) {
        return "machine link";
    }
}

// Returns true as soon as the values are there, and false early for a refused link. A limit of
// zero still looks at the cache before giving up.
bool MachineLinkHandle::waitForValues(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Arrivals& a = *d->arrivals;
    std::unique_lock<std::mutex> l(a.mutex);
    for (;;) {
        // The count is taken before the cache is looked at. If 7 was seen and a change arrives
        // during the look, the count is 8, the wait ends at once and the loop looks again.
        const std::uint64_t seen = a.changes;
        // The link's thread takes this mutex in note(), so it is released while the cache is read.
        l.unlock();
        if (d->hasValues())
            return true;
        if (d->refused())
            return false;
        l.lock();
        if (!a.changed.wait_until(l, deadline, [&] { return a.changes != seen; })) {
            l.unlock();
            return d->hasValues();
        }
    }
}

std::unique_ptr<MachineLinkHandle> openMachineLink(const LinkOptions& options)
{
    auto p = std::make_unique<MachineLinkHandle::Private>();
    PanelSettings own;
    own.machine = options.machine;
    own.accessLevel = options.accessLevel;
    own.resolution = options.resolution;
    own.rightToLeft = options.rightToLeft;
    LinkSettings settings;
    std::shared_ptr<MachineLink> link;
    try {
        const auto orBase = [&options](const std::filesystem::path& p) { return p.empty() ? options.fileBase : p; };
        const FileBaseFolders folders{orBase(options.configFolder), orBase(options.stateFolder),
                                      orBase(options.dataFolder)};
        auto reporter = std::make_shared<HostLinkReporter>(options.reports, folders.state);
        std::vector<std::string> problems;
        FileBasePathService paths(folders, -1);
        readLinkFile(paths, settings, problems);
        if (!options.panelId.empty())
            settings.panelId = options.panelId;
        std::string urlError;
        if (!options.url.empty()) {
            // The file's URL is dropped before the option is parsed, so a bad option ends in an
            // error and not in a connection to the file's machine.
            settings.url.reset();
            if (auto url = parseLinkUrl(options.url, urlError))
                settings.url = std::move(*url);
        } else if (!settings.url) {
            urlError = "no link URL: neither LinkOptions::url nor Url in Parameter\\Link.ini";
        }
        if (urlError.empty()) {
            // The reporter is passed twice: as the place to report to, and as keep, because this
            // function's own pointer is gone before the link is.
            link = makeLink(settings, problems, folders, *reporter, reporter);
        } else {
            // makeLink, which would report the problems, is not called on this path, so they are
            // reported here with the URL's error last.
            problems.push_back(urlError);
            for (const std::string& problem : problems)
                reporter->ErrMessage(linkError::Configuration, problem, "MachineLink", "openMachineLink", false);
            link = unavailableLink(urlError);
        }
    } catch (const std::exception& e) {
        // Nothing leaves for the host: a link that could not be opened is down and says why.
        link = unavailableLink(std::string("the link could not be opened: ") + e.what());
    } catch (...) {
        link = unavailableLink("the link could not be opened");
    }
    const std::shared_ptr<Arrivals> arrivals = p->arrivals;
    try {
        p->opened = startLink(std::move(link), settings, own, [arrivals](std::string_view) { arrivals->note(); });
    } catch (const std::exception& e) {
        // The first attempt got a copy of own, so it is still whole here. With empty settings the
        // machine count comes from own, and no observer is needed.
        p->opened = startLink(unavailableLink(std::string("the link could not be started: ") + e.what()), {}, own);
    } catch (...) {
        p->opened = startLink(unavailableLink("the link could not be started"), {}, own);
    }
    return std::unique_ptr<MachineLinkHandle>(new MachineLinkHandle(std::move(p)));
}

} // namespace dravon38
