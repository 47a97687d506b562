#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "control/TastenNummer.h"
#include "platform/Conversions.h"
#include "services/FileNames.h"
#include "services/Prozedur.h"

#include <optional>
#include <string>

namespace dravon38 {

namespace {

constexpr Farbe TasteGrau = 0xC0C0C0;

// The field already shows exactly this value (same type, same value), so
// assigning it again would only make the widget repaint. A field whose value
// cannot be read is assigned as usual.
bool zeigtSchon(const VWSVarIn& feld, const Variant& wert)
{
    try {
        return feld.Value() == wert;
    } catch (const PlatformError&) {
        return false;
    }
}

// One word of the machine as a 16-bit integer, or nothing when the read or
// the conversion failed (reported under the caller's name). The element the
// word belongs to then keeps its look and its remembered state: drawing it
// from a stale or foreign word would show the operator a wrong machine state.
std::optional<std::int16_t> leseWort(Prozedur& p, ProcessContext& ctx, const std::string& name)
{
    std::optional<std::int16_t> w;
    p([&] { w = convert::toInteger(ctx.variables().VariableLesen(name)); });
    return w;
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
        p([&] { Fußzeile->TasteFarbe(10, TasteGrau); });
        p([&] { Fußzeile->TasteFreigabe(10, false); });
        p([&] { TastenFarbe(10) = TasteGrau; });
        p([&] { Fußzeile->TasteBild(10, FooterTasten(10).Bild); });
        p([&] { Fußzeile->TasteBild(11, "Standard\\F_Exit_" + ctx.resolution.AufloesungText + ".gif"); });
        p([&] { Fußzeile->TasteNummer(10, tastenNummer(MaschinenNr, 10)); });
        p([&] { Fußzeile->TasteNummer(11, tastenNummer(MaschinenNr, 11)); });
    }

    p([&] { names_.update(MaschinenBez); });
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 13; ++j) {
            const int k = variables::fieldIndex(i, j);
            if (!NurLesen)
                p([&] { Geaendert(k) = false; });
            // A field the operator is editing keeps what was typed.
            if (variables::isSetpointSlot(j) && p.test([&] { return !Geaendert(k); })) {
                p([&] {
                    const Variant wert = ctx.variables().VariableLesen(names_.setpoint(k));
                    VWSVarIn& feld = Sollwert(k);
                    if (!zeigtSchon(feld, wert))
                        feld.Value(wert);
                });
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

    for (int i = 1; i <= 4; ++i) {
        const int durchmesser = variables::fieldIndex(i, 1);
        if (const auto w = leseWort(p, ctx, names_.actualDiameter(i))) {
            const std::string t = convert::tenthsText(*w, ctx.decimalSeparator());
            if (p.test([&] { return Istwert(durchmesser).Caption() != t; }))
                p([&] { Istwert(durchmesser).Caption(t); });
        }
        if (const auto w = leseWort(p, ctx, names_.actualArm(i)))
            zeigeZahl(p, *this, variables::fieldIndex(i, 11), *w);
    }

    // Each group is redrawn only where its word changed; -1 marks a group
    // never drawn, so the first word draws every bit.
    const Gruppe gruppen[] = {{&names_.chain1, 21, 6, 1}, {&names_.chain2, 22, 5, 11}, {&names_.chain3, 23, 5, 21}};
    for (const Gruppe& g : gruppen) {
        const auto w = leseWort(p, ctx, *g.name);
        if (!w)
            continue;
        const std::int16_t a = AlterZustand(g.zustand);
        if (*w == a)
            continue;
        for (int b = 0; b < g.bits; ++b) {
            const int maske = 1 << b;
            // Without a changer its images stay as they are.
            if (!NoBobbinChanger && (a == -1 || ((*w ^ a) & maske) != 0))
                p([&] { WechslerIst(b + g.erstesBild).Visible((*w & maske) != 0); });
        }
        p([&] { AlterZustand(g.zustand) = *w; });
    }

    // The status lamps follow the machine whether or not it has a changer.
    if (const auto w = leseWort(p, ctx, names_.lamps)) {
        const std::int16_t a = AlterZustand(24);
        if (*w != a) {
            for (int b = 0; b < 5; ++b) {
                const int maske = 1 << b;
                if (a == -1 || ((*w ^ a) & maske) != 0) {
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

    if (const auto w = leseWort(p, ctx, names_.count))
        zeigeZahl(p, *this, 91, *w);
}

} // namespace dravon38
