#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "control/FooterLook.h"
#include "control/StateLookUp.h"
#include "platform/Conversions.h"
#include "services/FileNames.h"
#include "services/Prozedur.h"

#include <optional>
#include <string>

namespace dravon38 {

namespace {

// The field already shows exactly this value (same type, same value), so
// assigning it again would only make the widget repaint. A field whose value
// cannot be read is assigned as usual.
bool alreadyShows(const VWSVarIn& feld, const Variant& wert)
{
    try {
        return feld.Value() == wert;
    } catch (const PlatformError&) {
        return false;
    }
}

// Rewrites a label that shows a whole number only when the number differs;
// a caption that is no number counts as differing.
void zeigeZahl(Prozedur& p, Dravon38& c, int k, std::int16_t w)
{
    if (p.test([&] { return convert::toDouble(Variant(c.Istwert(k).Caption())) != w; }))
        p([&] { c.Istwert(k).Caption(std::to_string(w)); });
}

// An indicator group: the images of bits 0 to (bits - 1) start at image index `erstesBild`.
struct Gruppe {
    const std::string* name;
    int zustand; // index in AlterZustand
    int bits;
    int erstesBild; // WechslerIst index of bit 0
};

} // namespace

void Dravon38::WerteLesen(bool NurLesen)
{
    Prozedur p{"WerteLesen", errors()};
    ProcessContext& ctx = process_;

    if (!NurLesen) {
        p([&] { EingabeAktiv = false; });
        okEscKeysBack(p);
    }

    p([&] { names_.update(MaschinenBez); });
    const ValueStates* states = linkStates(p);
    const bool verbunden = !states || p.test([&] { return states->link().up; });
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 13; ++j) {
            const int k = variables::fieldIndex(i, j);
            if (!NurLesen)
                p([&] { Geaendert(k) = false; });
            // A value the machine did not take is discarded with the rest: its red edge goes.
            if (!NurLesen && refusedShown_[static_cast<std::size_t>(k)])
                p([&] {
                    Sollwert(k).WriteRefused(false);
                    refusedShown_[static_cast<std::size_t>(k)] = false;
                });
            if (!variables::isSetpointSlot(j))
                continue;
            // A field the operator is editing keeps what was typed, drawn as
            // the operator's value, never as a machine value that is not live.
            if (p.test([&] { return !Geaendert(k); })) {
                const ValueState vorher = lookUpState(p, states, verbunden, names_.setpoint(k));
                ValueState zustand = vorher;
                // A name never received has nothing to read; the field shows "unknown".
                if (vorher != ValueState::NeverReceived) {
                    // What a field keeps showing after a failed read is no
                    // longer live, nor is a value it cannot show.
                    zustand = vorher == ValueState::Good ? ValueState::Stale : vorher;
                    readValue(p, vorher, names_.setpoint(k), [&] {
                        const Variant wert = ctx.variables().VariableLesen(names_.setpoint(k));
                        VWSVarIn& feld = Sollwert(k);
                        zustand = ValueState::Bad;
                        if (!alreadyShows(feld, wert))
                            feld.Value(wert);
                        zustand = vorher;
                    });
                }
                showFieldState(p, k, zustand);
            } else {
                showFieldState(p, k, ValueState::Good);
            }
        }
    }

    if (!NurLesen) {
        p([&] { EingabeDarstellen(false); });
        p([&] { FußzeileFreigabe(true); });
    }
    p([&] { Werteanzeigen(); });
}

void Dravon38::Werteanzeigen()
{
    if (!Angezeigt)
        return;
    Prozedur p{"Werteanzeigen", errors()};
    ProcessContext& ctx = process_;
    p([&] { names_.update(MaschinenBez); });
    const ValueStates* states = linkStates(p);
    LinkStatus link;
    if (states)
        p([&] { link = states->link(); });
    showLinkBand(p, link);
    ValueState zustand = ValueState::Good;

    for (int i = 1; i <= 4; ++i) {
        const int durchmesser = variables::fieldIndex(i, 1);
        if (const auto w = readWord(p, states, link.up, names_.actualDiameter(i), zustand)) {
            const std::string t = convert::tenthsText(*w, ctx.decimalSeparator());
            if (p.test([&] { return Istwert(durchmesser).Caption() != t; }))
                p([&] { Istwert(durchmesser).Caption(t); });
        }
        showLabelState(p, durchmesser, zustand);
        const int pendel = variables::fieldIndex(i, 11);
        if (const auto w = readWord(p, states, link.up, names_.actualArm(i), zustand))
            zeigeZahl(p, *this, pendel, *w);
        showLabelState(p, pendel, zustand);
    }

    // Each group is redrawn only where its word changed; -1 marks a group
    // never drawn, so the first word draws every bit. A word that cannot be
    // trusted draws its chain neutral; the next good word draws it whole.
    const Gruppe gruppen[] = {{&names_.chain1, 21, 6, 1}, {&names_.chain2, 22, 5, 11}, {&names_.chain3, 23, 5, 21}};
    for (int g = 0; g < 3; ++g) {
        const Gruppe& gruppe = gruppen[g];
        const auto w = readWord(p, states, link.up, *gruppe.name, zustand);
        if (!w || zustand != ValueState::Good) {
            showChainUnknown(p, g, gruppe.bits, gruppe.erstesBild);
            continue;
        }
        if (chainUnknown_[static_cast<std::size_t>(g)]) {
            showChainKnown(p, g, gruppe.bits, gruppe.erstesBild, *w);
            p([&] { AlterZustand(gruppe.zustand) = *w; });
            continue;
        }
        const std::int16_t a = AlterZustand(gruppe.zustand);
        if (*w == a)
            continue;
        for (int b = 0; b < gruppe.bits; ++b) {
            const int maske = 1 << b;
            // Without a changer its images stay as they are.
            if (!NoBobbinChanger && (a == -1 || ((*w ^ a) & maske) != 0))
                p([&] { WechslerIst(b + gruppe.erstesBild).Visible((*w & maske) != 0); });
        }
        p([&] { AlterZustand(gruppe.zustand) = *w; });
    }

    // The status lamps follow the machine whether or not it has a changer.
    // Lamps drawn unknown are all drawn again from the next good word.
    const auto w = readWord(p, states, link.up, names_.lamps, zustand);
    if (!w || zustand != ValueState::Good) {
        showLampsUnknown(p);
    } else {
        const bool alle = lampsUnknown_;
        lampsUnknown_ = false;
        const std::int16_t a = AlterZustand(24);
        if (*w != a || alle) {
            for (int b = 0; b < 5; ++b) {
                const int maske = 1 << b;
                if (alle || a == -1 || ((*w ^ a) & maske) != 0) {
                    p([&] {
                        const std::string farbe = (*w & maske) != 0 ? "gruen_" : "rot_";
                        Bitfeld(b + 1).Picture(
                            LadeBild(ctx, "Standard\\F_Led_" + farbe + ctx.resolution.AufloesungText + ".gif"));
                    });
                }
            }
            p([&] { AlterZustand(24) = *w; });
        }
    }

    if (const auto z = readWord(p, states, link.up, names_.count, zustand))
        zeigeZahl(p, *this, 91, *z);
    showLabelState(p, 91, zustand);
    showNotLive(p);
}

} // namespace dravon38
