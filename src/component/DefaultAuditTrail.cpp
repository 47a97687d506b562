/*
 * Builds the panel's audit trail from its file path, retention limits, host name and panel id.
 * Each setting is gathered on its own, so a path the path service refuses with a PlatformError
 * still leaves a trail to return. With a log file given, the trail also gets a sink that writes
 * its anchors there.
 */
#include "component/DefaultAuditTrail.h"

#include "platform/PlatformError.h"
#include "platform/audit/AuditErrors.h"
#include "platform/audit/SqliteAuditTrail.h"
#include "platform/files/LogFileErrorReporter.h"
#include "platform/files/ProfileFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace dravon38 {

namespace {

std::string slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

audit::Retention auditRetention(const std::filesystem::path& iniFile)
{
    audit::Retention r;
    r.days = std::max<std::int64_t>(0, profile::profileInt(iniFile, "Audit", "RetentionDays", 0));
    // Megabytes become bytes: 256 gives 268435456, and -5 is raised to 0 before multiplying.
    r.maxBytes =
        std::max<std::int64_t>(0, profile::profileInt(iniFile, "Audit", "RetentionMegabytes", 0)) * 1024 * 1024;
    return r;
}

std::string localHostName()
{
    std::array<char, 256> name{};
    // The last byte is held back from gethostname and stays zero, so even a cut-off name is
    // terminated.
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return std::string(name.data());
}

std::unique_ptr<AuditTrail> defaultAuditTrail(PfadDienst& paths, const std::string& ownName, const std::string& panelId,
                                              const std::filesystem::path& logFile)
{
    audit::AuditStoreSettings s;
    try {
        s.path = slashes(paths.PfadErmitteln(audit::auditFileName(ownName)));
    } catch (const PlatformError& e) {
        // The refusal travels in the settings instead of being thrown on to the caller.
        s.pathProblem = e.description();
    }
    try {
        s.retention = auditRetention(slashes(paths.PfadErmitteln("Parameter\\Audit.ini")));
    } catch (const PlatformError&) {
        // Without the setting nothing is pruned.
    }
    s.host = localHostName();
    s.panel = panelId;
    if (!logFile.empty()) {
        // The anchor goes to the log, a line of its own number beside the
        // reports, outside the trail's file; a plant store adds its own sink here.
        auto log = std::make_shared<LogFileErrorReporter>(logFile, nullptr);
        // The sink outlives this call, so it shares ownership of the log and holds its own copy of
        // the file name.
        s.anchorSinks.push_back([log, name = audit::auditFileName(ownName)](const audit::AuditAnchor& a) {
            log->ErrMessage(audit::auditError::Anchor, audit::anchorText(name, a), std::string(audit::AnchorSource),
                            std::string(audit::AnchorProcedure), false);
        });
    }
    return std::make_unique<audit::SqliteAuditTrail>(std::move(s));
}

} // namespace dravon38
