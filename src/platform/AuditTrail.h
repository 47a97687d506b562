#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The audit trail: one entry for every change an operator makes on the
// screen (and every attempt the screen refuses), kept where the operator
// cannot take it back. The component hands each entry over and goes on; the
// trail stamps the time and the panel and keeps it.
namespace dravon38 {

// What happened. Each has a fixed English name in the stored trail.
enum class AuditAction : std::uint8_t {
    SetpointWrite,    // OK: one setpoint sent to the machine
    SetpointDiscard,  // ESC: one pending setpoint change dropped
    LimitEdit,        // the limit editor finished on one setpoint (Min, Max, Pass)
    PresetsReload,    // the parameter set read from the preset file
    PresetsWriteBack, // the parameter set written back to the preset file
    PressRefused,     // a press on a setpoint field that the screen refused
    Gap,              // the trail itself: it could not write for a while
    Checkpoint,       // the trail itself: the oldest entries were pruned
    Login,            // an operator's login at the panel, with a PIN or a badge
    Logout,           // the operator logged out (by key 3, or after a time without a touch)
    Signature,        // a change signed with the operator's PIN
    AccountAdd,       // the account tool: a new operator account
    AccountLevel,     // the account tool: an account's access level
    AccountPin,       // a new PIN (the account tool, or the operator at a login that asked for one)
    AccountBadge,     // the account tool: an account's badge number
    AccountDisable,   // the account tool: an account may no longer log in
    AccountEnable,    // the account tool: it may again
    AccountUnlock,    // the account tool: a lock after wrong PINs ended
    AccountRemove,    // the account tool: an account removed
};

// How it ended.
enum class AuditOutcome : std::uint8_t {
    Written,   // the machine took the value
    Refused,   // the machine (or the screen, for a press) said no; the reason says why
    Failed,    // it did not take effect; the reason says what went wrong
    LinkDown,  // not sent: the link to the machine is down
    Discarded, // dropped by the operator
    Stored,    // in the preset file
    Read,      // read from the preset file
    Lost,      // a gap: entries that could not be kept
    Pruned,    // a checkpoint: entries removed by the retention setting
    Accepted,  // a login or signature with the right PIN or a known badge
    Locked,    // refused: the account is locked after wrong PINs
    Cancelled, // the operator did not answer (a signature asked for and not given)
    Done,      // a logout
};

// Stable names of the stored trail ("setpoint-write", "link-down").
std::string_view actionName(AuditAction a) noexcept;
std::string_view outcomeName(AuditOutcome o) noexcept;

// One event as the component sees it. Numbers that do not apply are 0,
// texts that do not apply are empty.
struct AuditEntry {
    AuditAction action = AuditAction::SetpointWrite;
    AuditOutcome outcome = AuditOutcome::Written;
    std::string reason;                // why it was refused or failed; empty when it went through
    std::int16_t machineNr = 0;        // the screen's machine number
    std::string machine;               // the machine's designation ("WR1")
    std::int16_t level = 0;            // the operator's access level
    std::int16_t field = 0;            // setpoint field index k (1 to 72); 0: no field
    std::string caption;               // text key of the field's caption ("@Dravon38.11")
    std::int16_t footerKey = 0;        // the footer key that started it (10 OK, 11 ESC); 0: none
    std::string variable;              // the process variable; the preset file for reloads and write-backs
    std::string oldValue;              // before: the machine's value, or "Min=..;Max=..;Pass=.." for limits
    std::string newValue;              // after: what was written or entered
    std::optional<std::int64_t> count; // records read or written back, entries lost or pruned
    std::string operatorName;          // the account of who made it; empty: nobody named (a level alone)
    std::string operatorDisplay;       // that operator's display name; empty when none
    std::string signedBy;              // the account whose PIN signed it; empty: not signed
};

// One entry as the trail holds it: the component's entry with what the trail
// stamped on it, for a view of the changes. Action and outcome are the stored
// names ("setpoint-write", "link-down"), so that an entry of a newer panel is
// shown as it is; numbers that do not apply are 0, texts empty.
struct RecordedAuditEntry {
    std::int64_t seq = 0;              // the trail's own number, counting up
    std::string time;                  // UTC, "2024-05-01T12:34:56.789Z"
    std::string host;                  // the panel PC's host name
    std::string panel;                 // the panel's id; may be empty
    std::int64_t machineNr = 0;        // the screen's machine number
    std::string machine;               // the machine's designation ("WR1"); empty for the trail's own entries
    std::int64_t level = 0;            // the operator's access level
    std::string action;                // what happened (actionName)
    std::int64_t field = 0;            // setpoint field index k; 0: no field
    std::string caption;               // text key of the field's caption
    std::int64_t footerKey = 0;        // the footer key that started it; 0: none
    std::string variable;              // the process variable, or the preset file
    std::string oldValue;              // before (for a gap or checkpoint: from when)
    std::string newValue;              // after (for a gap or checkpoint: until when)
    std::string outcome;               // how it ended (outcomeName)
    std::string reason;                // why it was refused or failed
    std::optional<std::int64_t> count; // records, entries lost or pruned
    std::string operatorName;          // the account of who made it; empty: nobody named (or an older entry)
    std::string operatorDisplay;       // that operator's display name; empty when none
    std::string signedBy;              // the account whose PIN signed it; empty: not signed
};

// Reads what a trail holds. Made by AuditTrail::reader on the screen's thread
// and then used on any one thread; it keeps what it needs, so it may outlive
// the trail that made it.
class AuditReader {
public:
    AuditReader() = default;
    AuditReader(const AuditReader&) = delete;
    AuditReader& operator=(const AuditReader&) = delete;
    virtual ~AuditReader() = default;

    // The newest `newest` changes of the machine with that designation, newest
    // first: its entries but the parameter-set reloads (which change nothing),
    // and the trail's own gaps and checkpoints. What was recorded before the
    // reader was made is in it, unless the trail cannot write at the moment
    // (then what was committed). Blocks for the disk and that commit: never
    // call it on the screen's thread. Empty: nothing recorded yet. Throws
    // PlatformError when the trail cannot be read.
    virtual std::vector<RecordedAuditEntry> recentChanges(std::string_view machine, std::size_t newest) = 0;
};

// Where the entries go. record hands one over and returns at once; whether
// and when it is kept is the trail's business, never the caller's.
class AuditTrail {
public:
    AuditTrail() = default;
    AuditTrail(const AuditTrail&) = delete;
    AuditTrail& operator=(const AuditTrail&) = delete;
    virtual ~AuditTrail() = default;

    // Takes one entry. Throws PlatformError once when the trail has started
    // to fail (a full disk, an unwritable file); while it keeps failing it
    // throws no more and counts what it cannot keep. The entry is taken all
    // the same: a throw never means the caller should do anything again.
    virtual void record(const AuditEntry& entry) = 0;

    // A reader of what the trail holds, including everything recorded so far;
    // returns at once and never throws for want of a file (the reader says
    // that when it reads). Never null.
    virtual std::unique_ptr<AuditReader> reader() const = 0;
};

// A trail that keeps nothing: for a platform without one. Its reader finds
// nothing recorded yet.
class NoAuditTrail final : public AuditTrail {
public:
    void record(const AuditEntry&) override {}
    std::unique_ptr<AuditReader> reader() const override;
};

// How a setpoint write ended, from what the variable service threw.
struct WriteOutcome {
    AuditOutcome outcome = AuditOutcome::Written;
    std::string reason;
};

// The one place that reads a failed write: a refused write carries the
// machine's reason, an unanswered one is "no answer", one not sent because
// the link is down is LinkDown; anything else failed with its own text.
// Null means the write went through.
WriteOutcome writeOutcomeOf(std::exception_ptr failure) noexcept;

} // namespace dravon38
