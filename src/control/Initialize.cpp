#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "control/ChangerPictures.h"
#include "platform/Conversions.h"
#include "services/FileNames.h"
#include "services/IniAccess.h"
#include "services/Layout.h"
#include "services/Prozedur.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace dravon38 {

namespace {

constexpr std::string_view ProgrammIni = "Parameter\\Program.ini";
constexpr std::int16_t Basis = 1280;

// The three changer chains, in the order their pictures are loaded and placed.
constexpr std::array<int, 16> WechslerBilder = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25};

} // namespace

void Dravon38::designLineOnScreen(Line& linie)
{
    const ResolutionValues& a = process_.resolution;
    if (a.TwipsProPixelX == DesignTwipsPerPixel && a.TwipsProPixelY == DesignTwipsPerPixel)
        return;
    linie.X1(screenTwipsX(a, linie.X1()));
    linie.X2(screenTwipsX(a, linie.X2()));
    linie.Y1(screenTwipsY(a, linie.Y1()));
    linie.Y2(screenTwipsY(a, linie.Y2()));
}

void Dravon38::UserControl_Initialize()
{
    Prozedur p{"UserControl_Initialize", errors()};
    ProcessContext& ctx = process_;
    const ResolutionValues& a = ctx.resolution;
    // Every key of this creation comes from one reading of Program.ini; the next creation reads it again.
    const profile::ProfileFiles::Keep einmalLesen(ctx.profileFiles);

    // Identity: own name, published for the panel, then the machine shown.
    p([&] { OcxName = HoleOCXNamen(ctx); });
    p([&] { writeVariable(variables::ComponentName, Variant(OcxName)); });
    p([&] { HoleAufloesung(ctx, Basis, container_); });
    p([&] { MaschinenNr = convert::toInteger(ctx.variables().VariableLesen(variables::CurrentMachine)); });
    p([&] {
        MaschinenBez = convert::toText(ctx.variables().VariableLesen(variables::machineDesignation(MaschinenNr)));
    });

    // Machine configuration; a missing entry reads as False or -1 without a message.
    const std::string sektion = "Machine" + std::to_string(MaschinenNr);
    auto boolean = [&](const std::string& key) { return LoadIniBoolean(ctx, sektion, key, ProgrammIni, true, false); };
    auto integer = [&](const std::string& key) { return LoadIniInteger(ctx, sektion, key, ProgrammIni, true, false); };
    p([&] { NoBobbinChanger = boolean("NoBobbinChanger"); });
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        p([&] { Bobbin(i) = boolean("Bobbin" + n); });
        // An absent bobbin keeps its creation values, the symbol numbers 0 included.
        if (p.test([&] { return Bobbin(i); })) {
            p([&] { TensionArmWithoutSplicePosition(i) = boolean("TensionArmWithoutSplicePosition" + n); });
            p([&] { BobbinWithBlankLenght(i) = boolean("BobbinWithBlankLenght" + n); });
            p([&] { BobbinSym(i) = integer("BobbinSym" + n); });
            p([&] { BobbinMaterialSym(i) = integer("BobbinMaterialSym" + n); });
            p([&] { WithoutBobbin(i) = boolean("WithoutBobbin" + n); });
            p([&] { WithoutTensionArm(i) = boolean("WithoutTensionArm" + n); });
            p([&] { OnlyBlank(i) = boolean("OnlyBlank" + n); });
        }
    }

    p([&] { EingabeAktiv = false; });
    p([&] { Taste4Aktiv = false; });
    p([&] { AenderungOffen = false; });
    p([&] { Eingabemaske->Aktiv(false); });
    p([&] { Eingabemaske->Visible(false); });
    p([&] { IniEingabe->Aktiv(false); });
    p([&] { IniEingabe->Visible(false); });
    p([&] { BedienFreigabe = ctx.paths().BedienungErlaubt(); });
    p([&] { PasswortStufe = convert::toInteger(ctx.variables().VariableLesen(variables::AccessLevel)); });
    p([&] { TastenFarbe.fill(0xC0C0C0); });
    p([&] { container_.Picture(LadeBild(ctx, OcxName + "\\" + OcxName + "_" + a.AufloesungText + ".bmp")); });
    p([&] { AlterZustand.fill(-1); });

    // The component's own size: the design grid scaled, in twips of this screen.
    p([&] { container_.Height(screenTwipsY(a, 15360.0f * a.FaktorY)); });
    p([&] { container_.Width(screenTwipsX(a, 19200.0f * a.FaktorX)); });

    // A control placed "scaled" has all four edges scaled from where it stands.
    auto skaliert = [&](Control& c, bool schrift, std::int16_t minSchrift) {
        PosObjekt(ctx, c, 0, 0, 0, 0, schrift, minSchrift);
    };

    p([&] {
        PosObjekt(ctx, *Fußzeile, screenTwipsY(a, 1620.0f * a.FaktorY), 0, screenTwipsY(a, 13740.0f * a.FaktorY),
                  screenTwipsX(a, 19200.0f * a.FaktorX), false, 8);
    });
    p([&] {
        PosObjekt(ctx, *Header, screenTwipsY(a, 1560.0f * a.FaktorY), 0, 0, screenTwipsX(a, 19200.0f * a.FaktorX),
                  false, 8);
    });
    p([&] { skaliert(*IniEingabe, false, 8); });
    p([&] { skaliert(*Eingabemaske, false, 8); });
    p([&] { skaliert(*Überschrift, true, 10); });

    // Captions and fields; every bobbin column is placed, present or not.
    for (int j : variables::SetpointSlots)
        p([&] { skaliert(Beschriftung(j), true, 8); });
    for (int k : {1, 11, 91})
        p([&] { skaliert(BeschriftungIst(k), true, 8); });
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            p([&] { skaliert(Sollwert(variables::fieldIndex(n, j)), true, 8); });
    for (int n = 1; n <= 4; ++n)
        for (int j : {1, 11})
            p([&] { skaliert(Istwert(variables::fieldIndex(n, j)), true, 8); });
    p([&] { skaliert(Istwert(91), true, 8); });

    // Separators. The vertical pieces are joined to the horizontal ones so that
    // they overlap them by two pixels above and below, whatever the scaling cut off.
    for (int k = 1; k <= 3; ++k)
        p([&] { skaliert(Feld(k), false, 8); });
    for (int n = 1; n <= 4; ++n) {
        const int f = n * 10;
        for (int m = 1; m <= 3; ++m)
            p([&] { skaliert(Feld(f + m), false, 8); });
        const float px = a.TwipsProPixelY;
        p([&] { Feld(f + 1).Top(Feld(1).Top() - Feld(f + 1).Height() + 2 * px); });
        p([&] { Feld(f + 2).Top(Feld(1).Top() + Feld(1).Height() - 2 * px); });
        p([&] { Feld(f + 2).Height(Feld(2).Top() - (Feld(1).Top() + Feld(1).Height()) + 4 * px); });
        p([&] { Feld(f + 3).Top(Feld(2).Top() + Feld(2).Height() - 2 * px); });
        p([&] { Feld(f + 3).Height(Feld(3).Top() - (Feld(2).Top() + Feld(2).Height()) + 4 * px); });
    }

    p([&] { skaliert(*BobinenwechslerUeberdecken, false, 8); });
    p([&] { skaliert(*BobinenUeberDecken, false, 8); });
    p([&] { skaliert(*PendelUeberDecken, false, 8); });

    // The changer pictures exist per resolution: they keep their pixel size
    // and only their position is scaled.
    for (int x : WechslerBilder) {
        p([&] {
            WechslerIst(x).Picture(LadeBild(ctx, OcxName + "\\" + OcxName + std::string(changerPictureWord(x)) +
                                                     a.AufloesungText + ".gif"));
        });
    }
    for (int x : WechslerBilder) {
        p([&] {
            Image& bild = WechslerIst(x);
            // A picture that did not load leaves the design size, in design twips.
            const bool geladen = static_cast<bool>(bild.Picture());
            const Twips hoehe = geladen ? bild.Height() : screenTwipsY(a, bild.Height());
            const Twips breite = geladen ? bild.Width() : screenTwipsX(a, bild.Width());
            PosObjekt(ctx, bild, hoehe, 0, 0, breite, false, 8);
        });
    }

    // Lamps with their captions, which come from the text table of the machine designation.
    for (int k = 1; k <= 5; ++k) {
        p([&] { skaliert(Bitfeld(k), false, 8); });
        p([&] { skaliert(BeschriftungIst(80 + k), true, 8); });
        p([&] { BeschriftungIst(80 + k).TextKey("@" + OcxName + "." + MaschinenBez + "." + std::to_string(k)); });
    }

    // The bobbin pictures stand on the vertical separators of the picture band.
    for (int n = 1; n <= 4; ++n) {
        p([&] { PosObjekt(ctx, BobinenPic(n), 0, 0, Feld(11).Top(), 0, false, 8); });
        p([&] { skaliert(BobinenSym1(n), false, 8); });
        p([&] { skaliert(BobinenSym2(n), false, 8); });
    }

    if (p.test([&] { return a.Aufloesung == 800; })) {
        p([&] { Line1->BorderWidth(1); });
        p([&] { Line2->BorderWidth(1); });
        p([&] { Line1->X1(630); });
        p([&] { Line2->X1(630); });
        p([&] { Line1->X2(1485); });
        p([&] { Line2->X2(1485); });
        p([&] { Line1->Y1(2655); });
        p([&] { Line1->Y2(2655); });
        p([&] { Line2->Y1(3045); });
        p([&] { Line2->Y2(3045); });
    } else if (p.test([&] { return a.Aufloesung != 1280; })) {
        // Elsewhere the marks are scaled like every other child, cut to whole
        // pixels of the design density (the screen's own density follows
        // below): left at their design twips they would run across the bobbin
        // picture and the diameter caption, far below the rows they mark.
        const auto skaliere = [](Twips t, float faktor) {
            return std::floor(t * faktor / DesignTwipsPerPixel) * DesignTwipsPerPixel;
        };
        for (SingleControl<Line>* l : {&Line1, &Line2}) {
            p([&] { (*l)->X1(skaliere((*l)->X1(), a.FaktorX)); });
            p([&] { (*l)->X2(skaliere((*l)->X2(), a.FaktorX)); });
            p([&] { (*l)->Y1(skaliere((*l)->Y1(), a.FaktorY)); });
            p([&] { (*l)->Y2(skaliere((*l)->Y2(), a.FaktorY)); });
        }
    }

    // Lines are not placed by PosObjekt: their design twips become twips of
    // this screen, so that they stay on the same pixels at any density.
    for (Line* linie : {Line1.get(), Line2.get()})
        if (linie)
            p([&] { designLineOnScreen(*linie); });
}

} // namespace dravon38
