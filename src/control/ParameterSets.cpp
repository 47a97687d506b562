#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>

#include "platform/Conversions.h"
#include "services/PresetDatabase.h"
#include "services/Prozedur.h"

namespace dravon38 {

namespace {

// The same name serves as folder and file: "Abc" gives Abc\Abc.mdb.
std::string datenbankName(const std::string& ocx)
{
    return ocx + "\\" + ocx + ".mdb";
}

// Calls schritt(k, name) for every setpoint field in the order of the
// look-ups: bobbin by bobbin, slots 1, 2, 3, 11, 12 within each.
template <class Schritt> void fuerJedenSollwert(const std::string& bez, Schritt&& schritt)
{
    for (int n = 1; n <= 4; ++n)
        for (int j : variables::SetpointSlots)
            schritt(variables::fieldIndex(n, j), variables::bobbinVariable(bez, n, variables::setpointSuffix(j)));
}

} // namespace

void Dravon38::IniLesen()
{
    Prozedur p{"IniLesen", errors()};
    std::int16_t c = 0;
    p([&] { c = INI_Datenbank_Einlesen(process(), datenbankName(OcxName), MaschinenBez, "alle"); });
    auditReload(p, c);
    // c starts at 0, so a failed read also ends here and leaves presets and limits as they were.
    if (c <= 0)
        return;
    fuerJedenSollwert(MaschinenBez, [&](int k, const std::string& name) {
        std::int16_t pos = -1;
        p([&] { pos = INI_Daten_Lesen(process(), name, 0); });
        if (pos > 0)
            p([&] { Presets(k) = process().presets.PresetTabelle(pos); });
        p([&] { Sollwert(k).LowerLimit(convert::limitText(Presets(k).Min)); });
        p([&] { Sollwert(k).UpperLimit(convert::limitText(Presets(k).Max)); });
    });
}

void Dravon38::IniSchreiben()
{
    Prozedur p{"IniSchreiben", errors()};
    fuerJedenSollwert(MaschinenBez, [&](int k, const std::string& name) {
        std::int16_t pos = -1;
        p([&] { pos = INI_Daten_Lesen(process(), name, 0); });
        if (pos > 0)
            p([&] { process().presets.PresetTabelle(pos) = Presets(k); });
        p([&] { Sollwert(k).LowerLimit(convert::limitText(Presets(k).Min)); });
        p([&] { Sollwert(k).UpperLimit(convert::limitText(Presets(k).Max)); });
    });
    p([&] { Header->Notice(HeaderNotice::PresetsChanged, {}); });
    p([&] {
        lastWriteBack_ = {};
        lastWriteBack_ = INI_Datenbank_Schreiben(process(), datenbankName(OcxName), "alle");
    });
    auditWriteBack(p);
    // Another panel saved these limits since they were read: nothing was
    // stored, the operator is told who and when, and sees the limits as they
    // are now, to edit again.
    if (lastWriteBack_.changed) {
        const PresetWriteBack::Changed c = *lastWriteBack_.changed;
        p([&] { IniLesen(); });
        showPresetsChanged(p, c);
    }
}

} // namespace dravon38
