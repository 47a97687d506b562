/*
 * Builds the component's audit entries and hands them to the host's audit trail. auditEntry fills
 * in the common part, the audit methods add old value, new value and reason, and recordAudit
 * passes the entry on, mostly within steps of the caller's Prozedur. The order of calls matters:
 * rememberValueAtPress has to run before the edit for an entry to have its old value, and the
 * entries on stored presets read lastWriteBack_, so they come after the save.
 */
#include "control/Dravon38.h"
#include "control/LimitsText.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "services/Prozedur.h"

namespace dravon38 {

namespace {

// The text form of a value in the trail: numbers with a point whatever the
// locale, as the machine got them. A value without a text form is "?".
std::string valueText(const Variant& v) noexcept
{
    try {
        return convert::toText(v);
    } catch (...) {
        return "?";
    }
}

std::string datenbankName(const std::string& ocx)
{
    return ocx + "\\" + ocx + ".mdb";
}

std::string setpointName(const std::string& bez, int k)
{
    // Fields are numbered from 1 in blocks of 20, hence the shift by one before and after
    // dividing: k = 20 gives n 1, j 20; k = 21 gives n 2, j 1; k = 45 gives n 3, j 5. k must be a
    // field index, which callers test first.
    const int n = (k - 1) / 20 + 1;
    const int j = (k - 1) % 20 + 1;
    return variables::bobbinVariable(bez, n, variables::setpointSuffix(j));
}

} // namespace

// Reload and write-back concern no single field: they pass 0 for k and set variable themselves.
AuditEntry Dravon38::auditEntry(AuditAction action, AuditOutcome outcome, int k) const
{
    AuditEntry e;
    e.action = action;
    e.outcome = outcome;
    e.machineNr = MaschinenNr;
    e.machine = MaschinenBez;
    e.level = PasswortStufe;
    // Who works at the screen as the host knows it now; an answer that cannot
    // be had leaves the entry without a name, never without the entry.
    try {
        const ScreenOperator who = process_.screenOperator();
        e.operatorName = who.name;
        e.operatorDisplay = who.displayName;
    } catch (...) {
    }
    if (variables::isFieldIndex(k)) {
        e.field = static_cast<std::int16_t>(k);
        e.variable = setpointName(MaschinenBez, k);
        // A caption that cannot be read leaves the entry without it.
        try {
            // Captions go by place within a block, so fields 5, 25 and 45 share caption 5.
            e.caption = Beschriftung((k - 1) % 20 + 1).TextKey();
        } catch (...) {
        }
    }
    return e;
}

void Dravon38::recordAudit(Prozedur& p, const AuditEntry& entry) noexcept
{
    // Recording is a step of its own inside the caller's step, so a trail that throws is left to
    // p.
    p([&] { process().auditTrail().record(entry); });
}

void Dravon38::rememberValueAtPress(Prozedur& p, int k) noexcept
{
    // The first press of an edit takes the machine's value; a field pressed
    // again while it is still marked shows the operator's value, not the machine's.
    p([&] {
        // With 100 from the machine, a press keeps "100"; after the operator enters 120, a second
        // press finds the field marked and a value kept, and leaves "100". Once the mark is gone,
        // the next press takes a fresh value over the old one.
        if (variables::isFieldIndex(k) && (!Geaendert(k) || !valueAtPress_[static_cast<std::size_t>(k)]))
            valueAtPress_[static_cast<std::size_t>(k)] = valueText(Sollwert(k).Value());
    });
}

void Dravon38::auditRefusedPress(Prozedur& p, int k, std::string_view reason) noexcept
{
    if (!variables::isFieldIndex(k))
        return;
    p([&] {
        AuditEntry e = auditEntry(AuditAction::PressRefused, AuditOutcome::Refused, k);
        e.reason = std::string(reason);
        recordAudit(p, e);
    });
}

// Writes first and records after, since the entry needs the outcome; the exception is held
// meanwhile so that a failed write gets its entry too. i and j must name the same field as k,
// which indexes valueAtPress_ here without a test.
void Dravon38::writeSetpointAudited(Prozedur& p, int i, int j, int k, const Variant& value)
{
    const std::string name = variables::bobbinVariable(MaschinenBez, i, variables::setpointSuffix(j));
    std::exception_ptr failure;
    try {
        writeVariable(name, value);
    } catch (...) {
        failure = std::current_exception();
    }
    p([&] {
        const WriteOutcome outcome = writeOutcomeOf(failure);
        AuditEntry e = auditEntry(AuditAction::SetpointWrite, outcome.outcome, k);
        e.footerKey = auditKey_;
        e.variable = name;
        // Without a remembered press the old value stays empty; the write is recorded all the
        // same.
        e.oldValue = valueAtPress_[static_cast<std::size_t>(k)].value_or("");
        e.newValue = valueText(value);
        e.reason = outcome.reason;
        recordAudit(p, e);
    });
    // The failed write is reported by the procedure, as it always was.
    if (failure)
        std::rethrow_exception(failure);
}

// Makes one entry for each field still marked as changed, so it has to run before the marks are
// cleared or the entered values replaced. Each field is a separate step of p.
void Dravon38::auditPending(Prozedur& p, AuditAction action, AuditOutcome outcome, const char* reason) noexcept
{
    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots) {
            const int k = variables::fieldIndex(n, j);
            p([&] {
                if (!Geaendert(k))
                    return;
                AuditEntry e = auditEntry(action, outcome, k);
                e.footerKey = auditKey_;
                e.oldValue = valueAtPress_[static_cast<std::size_t>(k)].value_or("");
                e.newValue = valueText(Sollwert(k).Value());
                e.reason = reason;
                recordAudit(p, e);
            });
        }
    }
}

void Dravon38::auditDiscarded(Prozedur& p) noexcept
{
    auditPending(p, AuditAction::SetpointDiscard, AuditOutcome::Discarded, "");
}

void Dravon38::auditNotSent(Prozedur& p) noexcept
{
    auditPending(p, AuditAction::SetpointWrite, AuditOutcome::LinkDown, "not sent: no link to the machine");
}

// Takes the limits before an edit can change them. If they cannot be read the edit goes on, and
// its entry has an empty old value.
std::optional<PresetDef> Dravon38::limitsBeforeEdit(int k) const noexcept
{
    if (!variables::isFieldIndex(k))
        return std::nullopt;
    try {
        return Presets(k);
    } catch (...) {
        return std::nullopt;
    }
}

void Dravon38::auditLimitEdit(Prozedur& p, int k, const std::optional<PresetDef>& before,
                              const std::string& signedBy) noexcept
{
    if (!variables::isFieldIndex(k))
        return;
    p([&] {
        // Stored means: the record of this setpoint was updated on its row and the save committed.
        const std::int16_t pos = INI_Daten_Lesen(process(), setpointName(MaschinenBez, k), 0);
        // Without a row (pos 0 or less) landed is not asked. The reason below tells the cases
        // apart: pos 0 gives "no row", pos 7 that did not land gives "not saved".
        const bool stored = pos > 0 && lastWriteBack_.landed(pos);
        AuditEntry e = auditEntry(AuditAction::LimitEdit, stored ? AuditOutcome::Stored : AuditOutcome::Failed, k);
        e.oldValue = before ? limitsText(*before) : "";
        // Read after the edit, so Presets(k) now holds the new limits, while before holds the old
        // ones.
        e.newValue = limitsText(Presets(k));
        e.signedBy = signedBy;
        if (!stored)
            e.reason = pos > 0 ? "the preset file was not saved" : "no row for this setpoint in the preset file";
        recordAudit(p, e);
    });
}

void Dravon38::auditLimitNotSigned(Prozedur& p, const LimitEdit& edit, Signature s) noexcept
{
    if (!variables::isFieldIndex(edit.field))
        return;
    p([&] {
        // Any signature result other than Refused is recorded as Cancelled.
        AuditEntry e =
            auditEntry(AuditAction::LimitEdit,
                       s == Signature::Refused ? AuditOutcome::Refused : AuditOutcome::Cancelled, edit.field);
        e.oldValue = edit.before ? limitsText(*edit.before) : "";
        // The edit was not stored, so the new limits are worked out from the edit itself and not
        // read from Presets.
        e.newValue = limitsText(editedPreset(edit));
        e.reason = s == Signature::Refused ? "not stored: the signature was refused" : "not stored: not signed";
        recordAudit(p, e);
    });
}

void Dravon38::auditLimitRefused(Prozedur& p, int k, const std::optional<PresetDef>& before,
                                 const std::string& why) noexcept
{
    if (!variables::isFieldIndex(k))
        return;
    p([&] {
        AuditEntry e = auditEntry(AuditAction::LimitEdit, AuditOutcome::Refused, k);
        e.oldValue = before ? limitsText(*before) : "";
        // The refused limits are read from Presets(k), so this must be called while they still
        // stand there.
        e.newValue = limitsText(Presets(k));
        e.reason = why;
        recordAudit(p, e);
    });
}

void Dravon38::auditReload(Prozedur& p, std::int16_t records) noexcept
{
    p([&] {
        AuditEntry e =
            auditEntry(AuditAction::PresetsReload, records > 0 ? AuditOutcome::Read : AuditOutcome::Failed, 0);
        e.variable = datenbankName(OcxName);
        // Zero or a negative number of records counts as a failed reload, and the entry then shows
        // 0.
        e.count = records > 0 ? records : 0;
        if (records <= 0)
            e.reason = "no records read";
        recordAudit(p, e);
    });
}

void Dravon38::auditWriteBack(Prozedur& p) noexcept
{
    // The save of a limit editor closed without a change is no change.
    if (saveUnchanged_)
        return;
    p([&] {
        const PresetWriteBack& w = lastWriteBack_;
        AuditEntry e =
            auditEntry(AuditAction::PresetsWriteBack, w.committed ? AuditOutcome::Stored : AuditOutcome::Failed, 0);
        e.variable = datenbankName(OcxName);
        // Positions count only once the save is committed; otherwise nothing reached the file and
        // the count is 0.
        e.count = w.committed ? static_cast<std::int64_t>(w.positions.size()) : 0;
        if (!w.committed)
            e.reason = "the preset file was not saved";
        else if (static_cast<std::size_t>(w.wanted) > w.positions.size())
            e.reason = std::to_string(w.wanted - static_cast<std::int64_t>(w.positions.size())) + " of " +
                       std::to_string(w.wanted) + " records not written";
        recordAudit(p, e);
    });
}

} // namespace dravon38
