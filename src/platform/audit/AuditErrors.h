#pragma once

#include <cstdint>

// Error numbers of the audit trail, beside the preset engine's 3000 range:
// what its file, its store and its tool throw (PlatformError::number).
namespace dravon38::audit::auditError {

inline constexpr std::int32_t CannotOpen = 3101;      // missing, unreadable, or its folder cannot be made
inline constexpr std::int32_t NotAnAuditTrail = 3102; // an SQLite file of something else, or no SQLite file
inline constexpr std::int32_t WriteFailed = 3103;     // an append or prune did not commit (full disk, read-only, ...)
inline constexpr std::int32_t ReadFailed = 3104;      // a query failed
inline constexpr std::int32_t Anchor = 3105;          // no failure: the trail's last entry and hash, kept in the log
inline constexpr std::int32_t CutShort = 3106;        // the file is shorter than its pages: cut while or after written

} // namespace dravon38::audit::auditError
