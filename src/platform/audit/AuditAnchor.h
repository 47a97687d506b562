#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The trail's anchor outside its file: the number and hash of its last entry,
// written by the panel at every start and every 1,000 entries to the error
// log (and, where a plant has one, to its store). A trail later cut at its
// tail, or replaced by an older copy, no longer reaches its newest anchor,
// which verify finds.
//
// In the log an anchor is one line of the usual form (LogFileErrorReporter):
//   <UTC time> \t AuditAnchor \t 3105 \t <description> \t AuditTrail \t False
// with the description
//   Anchor of the audit trail Dravon38\Audit.db: entry 1234, hash <64 hex digits>
namespace dravon38::audit {

struct AuditAnchor {
    std::int64_t seq = 0; // the last entry written; 0: the trail is empty
    std::string hash;     // its hash; empty with seq 0
};

// An anchor found again, with where it was found (for the messages of verify).
struct FoundAnchor {
    AuditAnchor anchor;
    std::string time;  // when it was written (UTC, the log line's time)
    std::string where; // the log file it was found in
};

// The procedure and source names of an anchor's log line.
inline constexpr std::string_view AnchorProcedure = "AuditAnchor";
inline constexpr std::string_view AnchorSource = "AuditTrail";

// The description of the anchor of the trail named trailName ("Dravon38\Audit.db").
std::string anchorText(std::string_view trailName, const AuditAnchor& anchor);

// The anchor one log line holds for that trail; nullopt for any other line
// (another trail, a report, a line someone garbled).
std::optional<FoundAnchor> anchorOfLogLine(std::string_view line, std::string_view trailName);

// The newest anchor of the trail in the log and its rotated copies: the last
// one in log, else in log.1, log.2, log.3. Reads regular files only, never
// blocks on a FIFO; nullopt when none holds one.
std::optional<FoundAnchor> newestAnchor(const std::filesystem::path& log, std::string_view trailName);

} // namespace dravon38::audit
