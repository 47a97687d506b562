#pragma once

#include "platform/AuditTrail.h"

#include <array>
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
//
// The canonical form, version 2 (every entry since the trail names its
// operators): the version-1 bytes exactly as above, leading line included,
// followed by three more lines in the same form:
//
//     operator_name operator_display signed_by
//
// An entry keeps the version it was written with (column form_version), so
// the entries of a trail begun before keep their hashes and the chain runs on
// across both. Relabelling an entry's version changes its bytes (the three
// lines are there or not), so it no longer matches its hash.
namespace dravon38::audit {

// The prev_hash of the first entry of a trail that was never pruned.
inline constexpr std::string_view GenesisHash = "0000000000000000000000000000000000000000000000000000000000000000";

// The versions of the canonical form: 1 without the operator, 2 with it (what is written now).
inline constexpr std::int64_t FormWithoutOperator = 1;
inline constexpr std::int64_t FormWithOperator = 2;

// The columns of an entry in the trail's table, in their order: the order the
// file reads them in and a CSV export writes them in.
inline constexpr std::array<const char*, 25> EntryColumns{"seq",
                                                          "time",
                                                          "host",
                                                          "panel",
                                                          "machine_nr",
                                                          "machine",
                                                          "level",
                                                          "action",
                                                          "field",
                                                          "caption",
                                                          "footer_key",
                                                          "variable",
                                                          "old_value",
                                                          "new_value",
                                                          "outcome",
                                                          "reason",
                                                          "count",
                                                          "anchor_seq",
                                                          "anchor_hash",
                                                          "prev_hash",
                                                          "hash",
                                                          "operator_name",
                                                          "operator_display",
                                                          "signed_by",
                                                          "form_version"};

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
    std::string operatorName;                    // the account of who made it; empty: nobody named
    std::string operatorDisplay;                 // that operator's display name; empty when none
    std::string signedBy;                        // the account whose PIN signed it; empty: not signed
    std::int64_t formVersion = FormWithOperator; // the canonical form its hash was made of
};

// A version of the canonical form that canonicalForm knows.
bool knownFormVersion(std::int64_t version) noexcept;

// The canonical form above, in the record's formVersion (version 2 for any
// version it does not know; verify says such a version is wrong first).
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
