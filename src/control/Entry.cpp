#include "control/Dravon38.h"
#include "control/LimitsText.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "services/Layout.h"
#include "services/Prozedur.h"

namespace dravon38 {

namespace {

// Slot j of field index k; Beschriftung(j) is the caption of that row.
constexpr int slotOf(int k)
{
    return (k - 1) % 20 + 1;
}

// Bobbin n of field index k.
constexpr int bobbinOf(int k)
{
    return (k - 1) / 20 + 1;
}

// Diameter and cut-length limits are edited in tenths.
constexpr double Zehntel = 10;

// Maximum diameter, minimum diameter and cut length of any bobbin.
constexpr bool inTenths(int k)
{
    return variables::isFieldIndex(k) && slotOf(k) <= 3;
}

// The limits and level a limit edit changes are as they were.
bool samePresetLimits(const PresetDef& a, const PresetDef& b)
{
    return a.Min == b.Min && a.Max == b.Max && a.Pass == b.Pass;
}

// While a dialog is open no other field may start an entry.
void lockEveryField(Prozedur& p, const ControlArray<VWSVarIn, 72>& sollwert)
{
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            p([&] { sollwert(variables::fieldIndex(n, j)).Enabled(false); });
}

} // namespace

void Dravon38::Sollwert_MouseDown(std::int16_t Index, std::int16_t /*Button*/, std::int16_t /*Shift*/, Twips /*X*/,
                                  Twips /*Y*/)
{
    Prozedur p{"Sollwert_MouseDown", errors()};
    if (p.test([&] { return BedienFreigabe == 0; })) {
        auditRefusedPress(p, Index, "operation not permitted");
        p([&] { process().messageBox().show(VWLanguage->Text("Standard.15000")); });
        return;
    }
    // A dialog whose state cannot be read counts as closed; a limit edit
    // waiting for its signature keeps the screen as the open editor did.
    if (!p.test([&] { return !Eingabemaske->Aktiv() && !IniEingabe->Aktiv() && !signing_; }))
        return;
    // A locked field raises no press, but a host may call in and a lock may
    // have failed to apply: only a real field the operator may change starts
    // an entry. Anything else would lock the fields with no dialog to end it.
    if (!variables::isFieldIndex(Index) || requiredLevel(Presets(Index)) > PasswortStufe) {
        auditRefusedPress(p, Index, "above the operator's access level");
        return;
    }

    const ResolutionValues& a = process().resolution;
    const float faktorX = a.FaktorX;
    if (p.test([&] { return !Taste4Aktiv; })) {
        rememberValueAtPress(p, Index);
        p([&] { entry_ = OpenEntry{Index, Geaendert(Index), false}; });
        p([&] { Geaendert(Index) = true; });
        lockEveryField(p, Sollwert);
        // Bobbins 1 and 2 get the dialog on the right, bobbins 3 and 4 on the left.
        p([&] { Eingabemaske->Left(screenTwipsX(a, Index <= 32 ? 14100 * faktorX : 8250 * faktorX)); });
        p([&] { Eingabemaske->EingabeFeld(&Sollwert(Index)); });
        // The dialog names what is edited: the bobbin, and the row's caption with its unit.
        p([&] {
            Eingabemaske->Caption("@" + OcxName + "." + std::to_string(bobbinOf(Index)),
                                  Beschriftung(slotOf(Index)).TextKey());
        });
        p([&] { Eingabemaske->Aktiv(true); });
        p([&] { Eingabemaske->Visible(true); });
        p([&] { FußzeileFreigabe(false); });
    } else {
        lockEveryField(p, Sollwert);
        p([&] { IniEingabe->Left(screenTwipsX(a, 9600 * faktorX)); });
        const double faktor = inTenths(Index) ? Zehntel : 1;
        p([&] { IniEingabe->EingabeFeld(&Sollwert(Index)); });
        p([&] { AktIndex = Index; });
        p([&] { IniEingabe->AbsolutMin(Presets(Index).abs_min); });
        p([&] { IniEingabe->AbsolutMax(Presets(Index).abs_max); });
        p([&] { IniEingabe->GrenzeMin(Presets(Index).Min * faktor); });
        p([&] { IniEingabe->GrenzeMax(Presets(Index).Max * faktor); });
        p([&] { IniEingabe->Stufe(Presets(Index).Pass); });
        p([&] { IniEingabe->Parameter1("param_i1"); });
        p([&] { IniEingabe->Parameter2("param_i2"); });
        // The editor shows the limits in the field's own unit, under the field's caption.
        p([&] { IniEingabe->UnitFactor(faktor); });
        p([&] {
            IniEingabe->Caption("@" + OcxName + "." + std::to_string(bobbinOf(Index)),
                                Beschriftung(slotOf(Index)).TextKey());
        });
        // No level above the operator's own: it would lock the operator out of the field.
        p([&] { IniEingabe->HighestLevel(PasswortStufe); });
        p([&] { IniEingabe->Aktiv(true); });
        p([&] { IniEingabe->Visible(true); });
        p([&] { IniEingabe->SetFocus(); });
        p([&] { FußzeileFreigabe(false); });
    }
}

void Dravon38::Eingabemaske_EingabeAenderung()
{
    Prozedur p{"Eingabemaske_EingabeAenderung", errors()};
    p([&] { entry_.changed = true; });
    p([&] { EingabeAktiv = true; });
    p([&] { Fußzeile->TasteBild(10, "Standard\\OK.wmf"); });
    p([&] { Fußzeile->TasteBild(11, "Standard\\ESC.wmf"); });
    p([&] { Fußzeile->TasteNummer(10, 10000); });
    p([&] { Fußzeile->TasteNummer(11, 10000); });
    p([&] { AenderungOffen = true; });
    p([&] { Fußzeile->TasteFreigabe(10, true); });
    p([&] { Fußzeile->TasteFreigabe(11, true); });
    showChangesWaiting(p);
}

void Dravon38::Eingabemaske_Eingabefertig()
{
    Prozedur p{"Eingabemaske_Eingabefertig", errors()};
    p([&] { Eingabemaske->Aktiv(false); });
    p([&] { Eingabemaske->Visible(false); });
    // Pressed and left without a change: the field is marked as it was before
    // the press (a value entered earlier in this edit stays marked), so it
    // follows the machine again and OK does not write it.
    if (p.test([&] { return entry_.field != 0 && !entry_.changed; }))
        p([&] { Geaendert(entry_.field) = entry_.markBefore; });
    p([&] { entry_ = OpenEntry{}; });
    // The dialog has already put the value into the field; the field keeps
    // its mark colour until OK or ESC.
    p([&] { EingabeDarstellen(true); });
    if (p.test([&] { return !EingabeAktiv; })) {
        p([&] { FußzeileFreigabe(true); });
    } else {
        // A change waits: keys 10 and 11 stay OK and ESC, the rest stays locked.
        p([&] { Eingabemaske_EingabeAenderung(); });
    }
}

void Dravon38::IniEingabe_EingabeFertig()
{
    Prozedur p{"IniEingabe_EingabeFertig", errors()};
    // What the editor hands back is read once; a value that cannot be read
    // leaves its part of the record unchanged.
    LimitEdit edit;
    p([&] { edit.field = AktIndex; });
    edit.before = limitsBeforeEdit(edit.field);
    p([&] { edit.min = IniEingabe->GrenzeMin(); });
    p([&] { edit.max = IniEingabe->GrenzeMax(); });
    p([&] { edit.level = IniEingabe->Stufe(); });
    p([&] { IniEingabe->Aktiv(false); });
    p([&] { IniEingabe->Visible(false); });
    // A host that signs changes is asked first; the screen stays locked until it
    // answers. Nothing changed is nothing to sign, and a change the file base
    // cannot keep is refused before anyone is asked to sign it.
    // (A value the editor handed that cannot be read is reported when the limits are stored.)
    const auto unchanged = [&] {
        try {
            return edit.before && variables::isFieldIndex(edit.field) &&
                   samePresetLimits(*edit.before, editedPreset(edit));
        } catch (...) {
            return false;
        }
    };
    if (p.test([&] { return static_cast<bool>(process().signChange()); }) && !unchanged() && !cannotStore(p)) {
        askSignature(p, std::move(edit));
        return;
    }
    storeLimits(p, edit, {});
}

void Dravon38::storeLimits(Prozedur& p, const LimitEdit& edit, const std::string& signedBy)
{
    const int k = edit.field;
    // A field the row could not give stays unread unless the operator changed
    // it here: a limit or level left as it was handed is not written over the
    // row's own content.
    const double einheit = inTenths(k) ? Zehntel : 1;
    auto geaendert = [&](PresetColumn spalte, auto&& wurdeGeaendert) {
        p([&] {
            if (variables::isFieldIndex(k) && Presets(k).unread[spalte] && wurdeGeaendert())
                Presets(k).unread.set(spalte, false);
        });
    };
    geaendert(PresetColumn::Min, [&] { return edit.min && *edit.min != Presets(k).Min * einheit; });
    geaendert(PresetColumn::Max, [&] { return edit.max && *edit.max != Presets(k).Max * einheit; });
    geaendert(PresetColumn::Pass, [&] { return edit.level && convert::toDouble(*edit.level) != Presets(k).Pass; });
    const double teiler = p.test([&] { return inTenths(k); }) ? Zehntel : 1;
    p([&] {
        if (edit.min)
            Presets(k).Min = *edit.min / teiler;
    });
    p([&] {
        if (edit.max)
            Presets(k).Max = *edit.max / teiler;
    });
    p([&] {
        if (!edit.level)
            return;
        const std::int16_t stufe = convert::toInteger(*edit.level);
        Presets(k).Pass = stufe;
    });
    // Limits need no OK: they go to the preset file at once. Only a change is
    // a limit edit: cancel, or OK on the limits as they were, leaves no entry
    // in the trail, neither of the edit nor of the save. Where the file base
    // cannot keep a change it is not taken: the operator is told why, and the
    // field keeps the limits it had; no change there is nothing to store.
    const bool unveraendert =
        p.test([&] { return edit.before && variables::isFieldIndex(k) && samePresetLimits(*edit.before, Presets(k)); });
    if (const std::optional<std::string> why = cannotStore(p)) {
        if (!unveraendert) {
            auditLimitRefused(p, k, edit.before, *why);
            p([&] {
                if (edit.before)
                    Presets(k) = *edit.before;
            });
            p([&] { process().messageBox().show(*why); });
        }
    } else {
        {
            const QuietSave leise(saveUnchanged_, unveraendert);
            p([&] { IniSchreiben(); });
        }
        if (!unveraendert)
            auditLimitEdit(p, k, edit.before, signedBy);
        // A presets' server that went away during the save kept nothing of it:
        // the field keeps the limits it had, and the operator is told why.
        if (!unveraendert && !lastWriteBack_.committed) {
            const std::optional<std::string> away = storeAwayText(p);
            if (away) {
                p([&] {
                    if (edit.before)
                        Presets(k) = *edit.before;
                });
                p([&] { Sollwert(k).LowerLimit(convert::limitText(Presets(k).Min)); });
                p([&] { Sollwert(k).UpperLimit(convert::limitText(Presets(k).Max)); });
                cannotStore(p);
                p([&] { process().messageBox().show(*away); });
            }
        }
    }
    p([&] { EingabeDarstellen(false); });
    p([&] { FußzeileFreigabe(true); });
}

void Dravon38::askSignature(Prozedur& p, LimitEdit edit)
{
    ChangeToSign change;
    change.machine = MaschinenBez;
    change.field = edit.field;
    if (variables::isFieldIndex(edit.field)) {
        std::string what = screenText(p, "@" + OcxName + "." + std::to_string(bobbinOf(edit.field)));
        p([&] { what += " \u00B7 " + screenText(p, Beschriftung(slotOf(edit.field)).TextKey()); });
        change.what = what;
    }
    change.before = edit.before ? limitsText(*edit.before) : "";
    p([&] { change.after = limitsText(editedPreset(edit)); });
    signing_ = std::move(edit);
    // The answer finds out whether this screen is still there: a host may
    // answer after the screen it asked for is gone.
    std::weak_ptr<int> here = alive_;
    p([&] {
        process().signChange()(change, [this, here](Signature s) {
            if (!here.expired())
                limitsSigned(s);
        });
    });
}

void Dravon38::limitsSigned(Signature s)
{
    Prozedur p{"IniEingabe_Signed", errors()};
    // Only the first answer counts, and none after the screen terminated.
    if (!signing_ || terminated_)
        return;
    const LimitEdit edit = std::move(*signing_);
    signing_.reset();
    if (s == Signature::Signed) {
        std::string signer;
        p([&] { signer = process().screenOperator().name; });
        storeLimits(p, edit, signer);
        return;
    }
    auditLimitNotSigned(p, edit, s);
    p([&] { EingabeDarstellen(false); });
    p([&] { FußzeileFreigabe(true); });
}

PresetDef Dravon38::editedPreset(const LimitEdit& edit) const
{
    PresetDef d = Presets(edit.field);
    const double teiler = inTenths(edit.field) ? Zehntel : 1;
    if (edit.min)
        d.Min = *edit.min / teiler;
    if (edit.max)
        d.Max = *edit.max / teiler;
    if (edit.level)
        d.Pass = convert::toInteger(*edit.level);
    return d;
}

void Dravon38::IniEingabe_LostFocus()
{
    Prozedur p{"IniEingabe_LostFocus", errors()};
    // The open editor keeps the focus; one whose state cannot be read is taken as open.
    if (p.test([&] { return IniEingabe->Aktiv(); }))
        p([&] { IniEingabe->SetFocus(); });
}

} // namespace dravon38
