#pragma once

#include "platform/AuditTrail.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One entry of the audit trail as it is stored, and the chain that ties the
// entries together.
//
// The chain. Every entry carries prev_hash, the hash of the entry before it
// (64 zeros for the very first), and hash, the SHA-256 of its own canonical
// form, which includes prev_hash. Changing, deleting, inserting or
// reordering an entry breaks the hash of that entry or the prev_hash of the
// next one; the sequence numbers count up by one, so a removed entry also
// leaves a hole. Pruning the oldest entries for retention appends a
// checkpoint entry whose anchor_seq is the first entry kept and whose
// anchor_hash is the hash of the last entry removed, so that the first entry
// left still has a known predecessor.
//
// The canonical form, version 1: the bytes
//
//     "D38AUDIT1\n"
//
// followed by one line per column in exactly this order:
//
//     seq time host panel machine_nr machine level action field caption
//     footer_key variable old_value new_value outcome reason count
//     anchor_seq anchor_hash prev_hash
//
// each line being the column name, "=", then either "~" for an absent
// value (count and anchor_seq may be absent) or the byte length of the
// value in decimal, ":", and the value's bytes, then "\n". Integers are
// written in decimal ASCII with a leading "-" when negative, no leading
// zeros, no "+"; texts are their UTF-8 bytes as stored, unchanged. The
// length prefix makes the form unambiguous whatever a text contains
// (line breaks, "=", ":"). hash is the SHA-256 of these bytes in 64
// lower-case hex digits. Times are UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ".
namespace dravon38::audit {

// The prev_hash of the first entry of a trail that was never pruned.
inline constexpr std::string_view GenesisHash = "0000000000000000000000000000000000000000000000000000000000000000";

struct AuditRecord {
    std::int64_t seq = 0;
    std::string time; // UTC, "2024-05-01T12:34:56.789Z"
    std::string host;
    std::string panel;
    std::int64_t machineNr = 0;
    std::string machine;
    std::int64_t level = 0;
    std::string action;
    std::int64_t field = 0;
    std::string caption;
    std::int64_t footerKey = 0;
    std::string variable;
    std::string oldValue;
    std::string newValue;
    std::string outcome;
    std::string reason;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> anchorSeq;
    std::string anchorHash;
    std::string prevHash;
    std::string hash;
};

// The canonical form above.
std::string canonicalForm(const AuditRecord& r);
// The hash the record must carry: SHA-256 of its canonical form, in hex.
std::string chainHash(const AuditRecord& r);

// A UTC time in the trail's text form, milliseconds cut (not rounded).
std::string utcText(std::chrono::system_clock::time_point t);

// The stored record of an entry of the component, stamped with time and panel;
// seq and the hashes are the store's to fill.
AuditRecord recordOf(const AuditEntry& e, std::string time, std::string host, std::string panel);

// The entry as the trail's readers give it: the record without its chain.
RecordedAuditEntry recordedEntryOf(const AuditRecord& r);

} // namespace dravon38::audit
