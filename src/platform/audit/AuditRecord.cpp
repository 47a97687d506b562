/*
 * Turns audit entries into stored records and back, and a record into the exact bytes its chain
 * hash covers. recordOf stamps a new entry and leaves its place in the chain open; once that is
 * filled in, chainHash runs SHA-256 over canonicalForm. Checking a stored entry repeats that last
 * step, so a change to the bytes written here makes existing entries fail their check.
 */
#include "platform/audit/AuditRecord.h"

#include "platform/audit/Sha256.h"

#include <cstdio>
#include <ctime>

namespace dravon38::audit {

namespace {

// The size counts bytes, not characters: host "a=b" gives "host=3:a=b\n". An empty text gives
// "host=0:\n", which stays distinct from an absent value.
void line(std::string& out, std::string_view name, std::string_view value)
{
    out += name;
    out += '=';
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

void line(std::string& out, std::string_view name, std::int64_t value)
{
    // The decimal string selects the text overload above, so -5 becomes "level=2:-5\n".
    line(out, name, std::to_string(value));
}

void line(std::string& out, std::string_view name, const std::optional<std::int64_t>& value)
{
    if (value) {
        line(out, name, *value);
    } else {
        // No length is written here, so an absent count ("count=~\n") hashes differently from a
        // count of 0 ("count=1:0\n").
        out += name;
        out += "=~\n";
    }
}

} // namespace

std::string canonicalForm(const AuditRecord& r)
{
    std::string out = "D38AUDIT1\n";
    line(out, "seq", r.seq);
    line(out, "time", r.time);
    line(out, "host", r.host);
    line(out, "panel", r.panel);
    line(out, "machine_nr", r.machineNr);
    line(out, "machine", r.machine);
    line(out, "level", r.level);
    line(out, "action", r.action);
    line(out, "field", r.field);
    line(out, "caption", r.caption);
    line(out, "footer_key", r.footerKey);
    line(out, "variable", r.variable);
    line(out, "old_value", r.oldValue);
    line(out, "new_value", r.newValue);
    line(out, "outcome", r.outcome);
    line(out, "reason", r.reason);
    line(out, "count", r.count);
    line(out, "anchor_seq", r.anchorSeq);
    line(out, "anchor_hash", r.anchorHash);
    // The record's own hash gets no line, as it is the result of these bytes.
    line(out, "prev_hash", r.prevHash);
    if (r.formVersion == FormWithoutOperator)
        return out;
    line(out, "operator_name", r.operatorName);
    line(out, "operator_display", r.operatorDisplay);
    line(out, "signed_by", r.signedBy);
    return out;
}

bool knownFormVersion(std::int64_t version) noexcept
{
    return version == FormWithoutOperator || version == FormWithOperator;
}

std::string chainHash(const AuditRecord& r)
{
    // seq, prevHash and the anchor fields are part of the form, so they must be final before this
    // is called.
    return sha256Hex(canonicalForm(r));
}

std::string utcText(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    // floor rounds towards the past, which keeps the milliseconds within 0 to 999 before 1970 too:
    // -1 ms gives second -1 and 999 ms.
    const auto ms = floor<milliseconds>(t.time_since_epoch());
    const auto secs = floor<seconds>(ms);
    const std::time_t tt = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[40];
    const int milli = static_cast<int>((ms - secs).count());
    const auto n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out(text, n);
    char frac[8];
    // Padding to three digits keeps the width fixed: 7 ms becomes ".007Z".
    std::snprintf(frac, sizeof frac, ".%03dZ", milli);
    return out + frac;
}

// Action and outcome are stored as their names, not as enum numbers. seq, the anchor fields and
// both hashes keep their defaults.
AuditRecord recordOf(const AuditEntry& e, std::string time, std::string host, std::string panel)
{
    AuditRecord r;
    r.time = std::move(time);
    r.host = std::move(host);
    r.panel = std::move(panel);
    r.machineNr = e.machineNr;
    r.machine = e.machine;
    r.level = e.level;
    r.action = std::string(actionName(e.action));
    r.field = e.field;
    r.caption = e.caption;
    r.footerKey = e.footerKey;
    r.variable = e.variable;
    r.oldValue = e.oldValue;
    r.newValue = e.newValue;
    r.outcome = std::string(outcomeName(e.outcome));
    r.reason = e.reason;
    r.count = e.count;
    r.operatorName = e.operatorName;
    r.operatorDisplay = e.operatorDisplay;
    r.signedBy = e.signedBy;
    r.formVersion = FormWithOperator;
    return r;
}

// Action and outcome stay text here and are not turned back into enum values.
RecordedAuditEntry recordedEntryOf(const AuditRecord& r)
{
    RecordedAuditEntry e;
    e.seq = r.seq;
    e.time = r.time;
    e.host = r.host;
    e.panel = r.panel;
    e.machineNr = r.machineNr;
    e.machine = r.machine;
    e.level = r.level;
    e.action = r.action;
    e.field = r.field;
    e.caption = r.caption;
    e.footerKey = r.footerKey;
    e.variable = r.variable;
    e.oldValue = r.oldValue;
    e.newValue = r.newValue;
    e.outcome = r.outcome;
    e.reason = r.reason;
    e.count = r.count;
    e.operatorName = r.operatorName;
    e.operatorDisplay = r.operatorDisplay;
    e.signedBy = r.signedBy;
    return e;
}

} // namespace dravon38::audit
