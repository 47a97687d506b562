#include "app/config/ConfigReport.h"

#include "platform/memory/MemoryContainer.h"
#include "services/IniAccess.h"
#include "services/Layout.h"
#include "services/VariableNames.h"

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace dravon38::config {

namespace {

constexpr std::string_view programIni = "Parameter\\Program.ini";

using Wert = std::variant<bool, std::int16_t, std::string>;

struct Zeile {
    std::string name;
    Wert wert;
};

std::string text(const Wert& w)
{
    if (const bool* b = std::get_if<bool>(&w))
        return *b ? "True" : "False";
    if (const auto* i = std::get_if<std::int16_t>(&w))
        return std::to_string(*i);
    return std::get<std::string>(w);
}

// The members one present bobbin reads after "Bobbin" + i, in reading order,
// with their creation values for an absent bobbin.
struct Eintrag {
    std::string_view name;
    bool ganzzahl;
};
constexpr std::array<Eintrag, 7> bobbinEintraege{{{"TensionArmWithoutSplicePosition", false},
                                                  {"BobbinWithBlankLenght", false},
                                                  {"BobbinSym", true},
                                                  {"BobbinMaterialSym", true},
                                                  {"WithoutBobbin", false},
                                                  {"WithoutTensionArm", false},
                                                  {"OnlyBlank", false}}};

void maschine(ProcessContext& ctx, const ConfigOptions& o, std::vector<Zeile>& zeilen)
{
    const std::string sektion = "Machine" + std::to_string(o.machine);
    auto boolean = [&](const std::string& key) { return LoadIniBoolean(ctx, sektion, key, programIni, true, false); };

    zeilen.push_back({"NoBobbinChanger", boolean("NoBobbinChanger")});
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const bool vorhanden = boolean("Bobbin" + n);
        zeilen.push_back({"Bobbin" + n, vorhanden});
        for (const auto& e : bobbinEintraege) {
            const std::string key = std::string(e.name) + n;
            if (!vorhanden)
                zeilen.push_back({key, e.ganzzahl ? Wert(std::int16_t{0}) : Wert(false)});
            else if (e.ganzzahl)
                zeilen.push_back({key, LoadIniInteger(ctx, sektion, key, programIni, true, false)});
            else
                zeilen.push_back({key, boolean(key)});
        }
    }
}

void fusszeile(ProcessContext& ctx, const ConfigOptions& o, std::vector<Zeile>& zeilen)
{
    const std::string& aufl = ctx.aufloesung.AufloesungText;
    const std::string sektion = "Machine" + std::to_string(o.machine);
    std::array<bool, 11> freigegeben{};
    std::array<std::string, 11> bild;

    OpenIni(ctx, o.ocx + "\\" + o.ocx + ".ini", true, false);
    for (int n = 1; n <= 10; ++n) {
        const std::string key = "F" + std::to_string(n);
        const auto k = static_cast<std::size_t>(n);
        freigegeben[k] = InputIniBoolean(ctx, sektion, key, false);
        bild[k] = freigegeben[k] ? InputIniString(ctx, "Footer", key, true) : "Standard\\empty_" + aufl + ".gif";
    }
    bild[3] = InputIniString(ctx, "Footer", "F3", true) + std::to_string(o.accessLevel) + "_" + aufl + ".gif";
    CloseIni(ctx);

    for (std::size_t n = 1; n <= 10; ++n) {
        const std::string key = "F" + std::to_string(n);
        zeilen.push_back({key, freigegeben[n]});
        zeilen.push_back({key + ".Bild", bild[n]});
    }
}

} // namespace

void writeConfiguration(ProcessContext& ctx, const ConfigOptions& o, std::ostream& out)
{
    // The resolution text comes from the component's own choice, so that a
    // panel of 1152 pixels shows the 1024 pictures it would use.
    ctx.variablen().VariableSchreiben(variablen::Aufloesung, o.resolution);
    ctx.variablen().VariableSchreiben(variablen::Arabisch, false);
    const MemoryContainer bildschirm;
    HoleAufloesung(ctx, 1280, bildschirm);

    std::vector<Zeile> zeilen;
    maschine(ctx, o, zeilen);
    fusszeile(ctx, o, zeilen);
    for (const auto& z : zeilen)
        out << z.name << '=' << text(z.wert) << '\n';
    out.flush();
}

} // namespace dravon38::config
