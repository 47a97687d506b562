#pragma once

#include "platform/AuditTrail.h"
#include "platform/Services.h"
#include "platform/audit/AuditFile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dravon38 {

// The retention setting of the trail, from "Parameter\Audit.ini":
//   [Audit]
//   RetentionDays=1095       ; entries older than this go (0 or missing: kept for ever)
//   RetentionMegabytes=256   ; above this the oldest go (0 or missing: no limit)
// A missing or unreadable file keeps everything; a negative number counts as 0.
audit::Retention auditRetention(const std::filesystem::path& iniFile);

// The trail the panel keeps: the SQLite file "<ownName>\Audit.db" resolved by
// the path service, stamped with this PC's host name and panelId, pruned by
// the retention setting, its anchor (last entry and hash, at every start, every
// 1,000 entries and at the stop) in the error log logFile (empty: no anchor). Never
// throws: a name the path service refuses makes a trail that reports that once.
std::unique_ptr<AuditTrail> defaultAuditTrail(PfadDienst& paths, const std::string& ownName, const std::string& panelId,
                                              const std::filesystem::path& logFile = {});

// This PC's host name; "" when it has none.
std::string localHostName();

} // namespace dravon38
