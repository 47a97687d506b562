/*
 * Builds the whole screen in one pass when the control is shown. Footer key settings come first,
 * because the release of the keys near the end relies on them. Configuration flags per bobbin then
 * decide which fields, frames, symbols, captions and covers appear. Limits and values are loaded
 * after that, in an order that matters: access rights are drawn from the limits, and the display
 * of actual values waits for Angezeigt. The cyclic timer is enabled last and takes over the
 * refresh.
 */
#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "control/FooterLook.h"
#include "control/TastenNummer.h"
#include "platform/Conversions.h"
#include "services/FileNames.h"
#include "services/IniAccess.h"
#include "services/Prozedur.h"

#include <string>
#include <string_view>

namespace dravon38 {

namespace {

constexpr std::uint8_t taste(int n)
{
    return static_cast<std::uint8_t>(n);
}

// Leading and trailing blanks removed, as the footer picture names are compared.
std::string ohneBlanks(std::string_view t)
{
    // The test for empty has to come first, since front() on an empty view is undefined. A text of
    // blanks alone ends up empty, which the footer loop in UserControl_Show takes as "no picture".
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return std::string(t);
}

} // namespace

// Apart from the changer's cover, nothing is switched to hidden here: a part whose condition is
// not met keeps the visibility it had.
void Dravon38::UserControl_Show()
{
    Prozedur p{"UserControl_Show", errors()};
    ProcessContext& ctx = process_;
    const std::string& aufl = ctx.resolution.AufloesungText;
    // Sum per bobbin of the symbols it has: 1 for BobinenSym1, 2 for BobinenSym2, so 3 means both.
    // The 2 is added to what is there, so the elements have to start at 0.
    VbArray<std::int16_t, 1, 4> SymbolArt;
    std::int16_t Abstand = 0;

    // Footer keys of this machine from the component's own INI file; a missing
    // file simply finds nothing.
    p([&] { OpenIni(ctx, OcxName + "\\" + OcxName + ".ini", true, false); });
    // The release of a key is set per machine, its picture for all machines together: with
    // MaschinenNr 2, key 5 is released by F5 under "Machine2", while its picture name is F5 under
    // "Footer".
    const std::string maschine = "Machine" + std::to_string(MaschinenNr);
    for (int n = 1; n <= 10; ++n) {
        const std::string key = "F" + std::to_string(n);
        p([&] { FooterTasten(n).Freigegeben = InputIniBoolean(ctx, maschine, key, false); });
        if (p.test([&] { return FooterTasten(n).Freigegeben; }))
            p([&] { FooterTasten(n).Bild = InputIniString(ctx, "Footer", key, true); });
        else
            p([&] { FooterTasten(n).Bild = "Standard\\empty_" + aufl + ".gif"; });
        p([&] { Fußzeile->TasteNummer(taste(n), tastenNummer(MaschinenNr, n)); });
    }
    // Key 3 shows the picture of the operator's access level, whether it exists or not.
    p([&] {
        // Overwrites what the loop stored for key 3. An entry "Key_" with level 2 and resolution
        // text "800" gives "Key_2_800.gif".
        FooterTasten(3).Bild =
            InputIniString(ctx, "Footer", "F3", true) + std::to_string(PasswortStufe) + "_" + aufl + ".gif";
    });
    // Key 3's name was the last read from this file, so it can be closed only now.
    p([&] { CloseIni(ctx); });

    // Changer display; without a changer its cover stays and the frames below get their edge.
    if (p.test([&] { return !NoBobbinChanger; })) {
        p([&] { Feld(3).Visible(true); });
        p([&] { BobinenwechslerUeberdecken->Visible(false); });
        // Lamps 1 to 5 show bits 0 to 4 of the lamps word in Werteanzeigen; captions 81 to 85
        // appear with them.
        for (int k = 1; k <= 5; ++k) {
            p([&] { Bitfeld(k).Visible(true); });
            p([&] { BeschriftungIst(80 + k).Visible(true); });
        }
        // Visibility counts beyond the look: showNotLive includes a value that is not live only
        // while its field is visible.
        p([&] { Istwert(91).Visible(true); });
        p([&] { BeschriftungIst(91).Visible(true); });
        for (int f : {13, 23, 33, 43})
            p([&] { Feld(f).Rand(false); });
    } else {
        for (int f : {13, 23, 33, 43})
            p([&] { Feld(f).Rand(true); });
    }

    // Fields, frames and symbols of every present bobbin.
    for (int n = 1; n <= 4; ++n) {
        if (!p.test([&] { return Bobbin(n); }))
            continue;
        // Each bobbin owns a block of 20 indices, with setpoints in slots 1, 2, 3, 11 and 12.
        // Bobbin 3 has basis 40 and so fields 41, 42, 43, 51 and 52.
        const int basis = (n - 1) * 20;
        if (p.test([&] { return !WithoutBobbin(n); })) {
            p([&] { Sollwert(basis + 1).Visible(true); });
            p([&] { Sollwert(basis + 2).Visible(true); });
            p([&] { Istwert(basis + 1).Visible(true); });
        }
        if (p.test([&] { return !WithoutTensionArm(n); })) {
            p([&] { Istwert(basis + 11).Visible(true); });
            p([&] { Sollwert(basis + 11).Visible(true); });
            if (p.test([&] { return !TensionArmWithoutSplicePosition(n); }))
                p([&] { Sollwert(basis + 12).Visible(true); });
        }
        // A station without bobbin still cuts blanks when it works with blanks only.
        if (p.test([&] { return BobbinWithBlankLenght(n) && (!WithoutBobbin(n) || OnlyBlank(n)); }))
            p([&] { Sollwert(basis + 3).Visible(true); });
        // Frames are numbered in tens: bobbin 2 has 21, 22 and 23.
        for (int m = 1; m <= 3; ++m)
            p([&] { Feld(n * 10 + m).Visible(true); });

        if (p.test([&] { return BobbinSym(n) > 0; })) {
            p([&] {
                BobinenSym1(n).Picture(LadeBild(ctx, OcxName + "\\" + OcxName + "_BobbinSymbol_" +
                                                         std::to_string(BobbinSym(n)) + "_" + aufl + ".gif"));
            });
            p([&] { BobinenSym1(n).Visible(true); });
            p([&] { SymbolArt(n) = 1; });
        }
        if (p.test([&] { return BobbinMaterialSym(n) > 0; })) {
            p([&] {
                BobinenSym2(n).Picture(
                    LadeBild(ctx, "Standard\\Material_" + std::to_string(BobbinMaterialSym(n)) + "_" + aufl + ".gif"));
            });
            p([&] { BobinenSym2(n).Visible(true); });
            p([&] { SymbolArt(n) = static_cast<std::int16_t>(SymbolArt(n) + 2); });
        }

        // One symbol is centred; two share the width in three equal gaps.
        if (p.test([&] { return SymbolArt(n) > 0; })) {
            switch (SymbolArt(n)) {
            case 1:
                p([&] {
                    // Half of the free width goes to the left: a 500 wide symbol in a 1200 wide
                    // picture starts at 350.
                    BobinenSym1(n).Left(
                        static_cast<Twips>((double{BobinenPic(n).Width()} - BobinenSym1(n).Width()) / 2));
                });
                break;
            case 2:
                p([&] {
                    BobinenSym2(n).Left(
                        static_cast<Twips>((double{BobinenPic(n).Width()} - BobinenSym2(n).Width()) / 2));
                });
                break;
            case 3:
                // With a width of 1200 and symbols of 400 and 500 the gap is 100: the first symbol
                // starts at 100, the second at 100 + 400 + 100 = 600, and 100 stay free on the
                // right.
                p([&] {
                    Abstand = convert::toInteger(
                        Variant((double{BobinenPic(n).Width()} - BobinenSym1(n).Width() - BobinenSym2(n).Width()) / 3));
                });
                p([&] { BobinenSym1(n).Left(Abstand); });
                p([&] { BobinenSym2(n).Left(Abstand + BobinenSym1(n).Width() + Abstand); });
                break;
            default:
                break;
            }
            p([&] {
                BobinenSym1(n).Top(static_cast<Twips>((double{BobinenPic(n).Height()} - BobinenSym1(n).Height()) / 2));
            });
            p([&] {
                BobinenSym2(n).Top(static_cast<Twips>((double{BobinenPic(n).Height()} - BobinenSym2(n).Height()) / 2));
            });
            p([&] { BobinenPic(n).Visible(true); });
        }
    }

    // Captions and covers over all bobbins.
    auto einige = [&](auto bedingung) {
        // Stops at the first match. Absent bobbins are passed in too, so a condition meant for
        // present ones has to ask Bobbin(n) itself.
        for (int n = 1; n <= 4; ++n)
            if (bedingung(n))
                return true;
        return false;
    };
    if (p.test([&] { return einige([&](int n) { return Bobbin(n) && !WithoutBobbin(n); }); })) {
        // Captions carry the slot number of the fields they describe and serve all bobbins, so one
        // match is enough.
        p([&] { Beschriftung(1).Visible(true); });
        p([&] { Beschriftung(2).Visible(true); });
        p([&] { BeschriftungIst(1).Visible(true); });
        p([&] { Line1->Visible(true); });
        p([&] { Line2->Visible(true); });
    }
    if (p.test([&] { return einige([&](int n) { return Bobbin(n); }); })) {
        if (p.test([&] { return einige([&](int n) { return BobbinWithBlankLenght(n) || OnlyBlank(n); }); }))
            p([&] { Beschriftung(3).Visible(true); });
        // Stations without bobbin leave the diameter band empty: it is covered.
        if (p.test([&] { return einige([&](int n) { return WithoutBobbin(n) && !OnlyBlank(n); }); }))
            p([&] { BobinenUeberDecken->Visible(true); });
    }
    if (p.test([&] { return einige([&](int n) { return Bobbin(n) && !WithoutTensionArm(n); }); })) {
        p([&] { BeschriftungIst(11).Visible(true); });
        p([&] { Beschriftung(11).Visible(true); });
        if (p.test([&] {
                return einige(
                    [&](int n) { return Bobbin(n) && !WithoutTensionArm(n) && !TensionArmWithoutSplicePosition(n); });
            }))
            p([&] { Beschriftung(12).Visible(true); });
    } else {
        // No present bobbin has a tension arm, so the band is covered instead of captioned.
        p([&] { PendelUeberDecken->Visible(true); });
    }

    // Values and edit state; from here on the display follows the machine.
    p([&] { IniLesen(); });
    // Needs the limits just read by IniLesen: a field is locked when the level in its preset is
    // above PasswortStufe.
    p([&] { EingabeDarstellen(false); });
    // With true, change marks and edit mode stay untouched. Werteanzeigen, called at its end,
    // returns at once until Angezeigt is set, so on a first show the actual values, chains and
    // lamps are drawn by the first timer tick.
    p([&] { WerteLesen(true); });
    p([&] { Angezeigt = true; });

    // Footer key pictures.
    if (p.test([&] { return convert::toDouble(ctx.variables().VariableLesen(variables::MachineCount)) > 1; }))
        p([&] { Fußzeile->TasteBild(9, "Standard\\Machinesymbol_" + MaschinenBez + "_" + aufl + ".gif"); });
    p([&] { FußzeileFreigabe(true); });
    const std::string motor = "Standard\\F_engine_" + aufl + ".gif";
    if (p.test([&] { return editsLimits(); }))
        p([&] { Fußzeile->TasteBild(4, motor); });
    for (int n = 1; n <= 10; ++n) {
        // Key 4 passes without its INI release, because the access level decides about it.
        if (!p.test([&] { return FooterTasten(n).Freigegeben || n == 4; }))
            continue;
        std::string t;
        p([&] { t = ohneBlanks(FooterTasten(n).Bild); });
        if (!p.test([&] { return !t.empty(); }))
            continue;
        switch (n) {
        case 4:
            // The name from the INI file is not used for key 4; it gets the engine picture.
            if (p.test([&] { return editsLimits(); }))
                p([&] { Fußzeile->TasteBild(4, motor); });
            break;
        case 1:
        case 2:
        case 3:
        case 7:
        case 8:
        case 10:
            p([&] { Fußzeile->TasteBild(taste(n), t); });
            p([&] { Fußzeile->TasteFreigabe(taste(n), true); });
            break;
        default:
            break; // keys 5, 6 and 9 keep what they have
        }
    }
    // Key 11 lies outside the loops over keys 1 to 10 and takes nothing from the INI file, so its
    // picture, release and number are set here.
    p([&] { Fußzeile->TasteBild(11, "Standard\\F_Exit_" + aufl + ".gif"); });
    p([&] { Fußzeile->TasteFreigabe(11, true); });
    p([&] { Fußzeile->TasteNummer(11, tastenNummer(MaschinenNr, 11)); });

    // A file base that cannot keep the operator's changes says so from the start.
    cannotStore(p);

    // The cyclic refresh starts only on a complete screen.
    p([&] { TimerZyklus->Enabled(true); });
}

} // namespace dravon38
