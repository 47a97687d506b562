#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "control/FooterLook.h"
#include "control/TastenNummer.h"
#include "platform/Conversions.h"
#include "services/PresetDef.h"
#include "services/Prozedur.h"

namespace dravon38 {

namespace {

constexpr std::uint8_t taste(int n)
{
    return static_cast<std::uint8_t>(n);
}

} // namespace

void Dravon38::EingabeDarstellen(bool MitGruen)
{
    Prozedur p{"EingabeDarstellen", errors()};
    for (int i = 1; i <= 4; ++i) {
        for (int j : variables::SetpointSlots) {
            const int k = variables::fieldIndex(i, j);
            // A field whose Pass could not be read needs the limit-editing level.
            if (p.test([&] { return requiredLevel(Presets(k)) > PasswortStufe; })) {
                p([&] { Sollwert(k).Enabled(false); });
                p([&] { Sollwert(k).ForeColor(TextGesperrt); });
            } else {
                p([&] { Sollwert(k).Enabled(true); });
                // After an entry the field just edited keeps its dark-green mark.
                if (p.test([&] { return !(MitGruen && Sollwert(k).ForeColor() == TextMarkiert); }))
                    p([&] { Sollwert(k).ForeColor(TextFrei); });
            }
        }
    }
}

void Dravon38::FußzeileFreigabe(bool Freigabe)
{
    Prozedur p{"FußzeileFreigabe", errors()};
    if (!Freigabe) {
        // The colours are kept so that the release shows every key as before.
        for (int n = 1; n <= 11; ++n) {
            p([&] { TastenFarbe(n) = Fußzeile->TasteFarbeIst(static_cast<std::int16_t>(n)); });
            p([&] { Fußzeile->TasteFreigabe(taste(n), false); });
            p([&] { Fußzeile->TasteFarbe(taste(n), KeyGrey); });
        }
        return;
    }

    for (int n = 1; n <= 10; ++n) {
        // A key whose rule is not met keeps its current state.
        bool freigeben = false;
        switch (n) {
        case 4:
            freigeben = p.test([&] { return editsLimits(); });
            break;
        case 9:
            freigeben = p.test(
                [&] { return convert::toDouble(process_.variables().VariableLesen(variables::MachineCount)) > 1; });
            break;
        default:
            freigeben = p.test([&] { return FooterTasten(n).Freigegeben; });
            break;
        }
        if (freigeben)
            p([&] { Fußzeile->TasteFreigabe(taste(n), true); });
        p([&] { Fußzeile->TasteFarbe(taste(n), TastenFarbe(n)); });
    }
    p([&] { Fußzeile->TasteFreigabe(11, true); });
}

} // namespace dravon38

namespace dravon38 {

bool Dravon38::editsLimits() const noexcept
{
    return PasswortStufe == LimitEditingLevel;
}

void Dravon38::okEscKeysBack(Prozedur& p)
{
    p([&] { Fußzeile->TasteFarbe(10, KeyGrey); });
    p([&] { Fußzeile->TasteFreigabe(10, false); });
    p([&] { TastenFarbe(10) = KeyGrey; });
    p([&] { Fußzeile->TasteBild(10, FooterTasten(10).Bild); });
    p([&] { Fußzeile->TasteBild(11, "Standard\\F_Exit_" + process().resolution.AufloesungText + ".gif"); });
    p([&] { Fußzeile->TasteNummer(10, tastenNummer(MaschinenNr, 10)); });
    p([&] { Fußzeile->TasteNummer(11, tastenNummer(MaschinenNr, 11)); });
    // No change waits any more: the header's notice of them goes.
    showChangesWaiting(p);
}

} // namespace dravon38
