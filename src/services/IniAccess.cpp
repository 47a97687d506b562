#include "services/IniAccess.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/files/ProfileFile.h"
#include "services/Prozedur.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace dravon38 {

namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// The component's INI file is taken as bytes: a UTF-8 file passes through as
// UTF-8 and single-byte (Latin-1) text keeps its bytes, so values reach the
// footer exactly as written. Only a UTF-8 byte-order mark is dropped, or it
// would hide the first header from the parser.
bool oeffne(std::ifstream& datei, const std::string& pfad)
{
    std::error_code ec;
    // A folder or a device given as the INI file counts as a file that is not there.
    if (pfad.empty() || !std::filesystem::is_regular_file(pfad, ec))
        return false;
    datei.open(pfad, std::ios::binary);
    return static_cast<bool>(datei);
}

// Reads up to IniBuffer::maxZeilen lines; lines end at LF, a CR before it is
// dropped. True when the file has more lines than that. A read failure throws,
// so that it reaches the caller of OpenIni.
bool liesZeilen(std::ifstream& datei, IniBuffer& ini)
{
    std::vector<std::string> zeilen;
    std::string zeile;
    bool mehr = false;
    while (std::getline(datei, zeile)) {
        if (static_cast<int>(zeilen.size()) == IniBuffer::maxZeilen) {
            mehr = true;
            break;
        }
        if (zeilen.empty() && zeile.starts_with(utf8Bom))
            zeile.erase(0, utf8Bom.size());
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.pop_back();
        zeilen.push_back(std::move(zeile));
    }
    if (datei.bad())
        throw PlatformError(57, "Device I/O error", "OpenIni");
    ini.IniZeilen = std::move(zeilen);
    ini.IniZeilenAnzahl = static_cast<std::int16_t>(ini.IniZeilen.size());
    return mehr;
}

std::string aufgeloest(ProcessContext& ctx, Prozedur& p, std::string_view Datei, bool MitPfad)
{
    std::string datei;
    if (MitPfad)
        p([&] { datei = ctx.paths().PfadErmitteln(Datei); });
    else
        p([&] { datei = std::string(Datei); });
    return datei;
}

// The entries of a profile file, read once per creation. A file that cannot
// be taken (too large) is reported and has no entries, like a missing one.
std::shared_ptr<const profile::ProfileParser> profilDatei(ProcessContext& ctx, Prozedur& p, const std::string& datei)
{
    std::shared_ptr<const profile::ProfileParser> inhalt;
    p([&] { inhalt = ctx.profileFiles.file(datei); });
    return inhalt ? inhalt : std::make_shared<const profile::ProfileParser>();
}

std::string nichtGefunden(std::string_view Datei, std::string_view Sektion, std::string_view Eintrag)
{
    return "File '" + std::string(Datei) + "' or Section [" + std::string(Sektion) + "] or Entry '" +
           std::string(Eintrag) + "' not found";
}

} // namespace

bool OpenIni(ProcessContext& ctx, std::string_view Datei, bool MitPfad, bool MitMeldung)
{
    Prozedur p{"OpenIni", ctx.errors()};
    IniBuffer& ini = ctx.ini;
    bool ergebnis = false;

    p([&] { ini.IniZeilenAnzahl = 0; });
    if (MitPfad)
        p([&] { ini.IniDatei = ctx.paths().PfadErmitteln(Datei); });
    else
        p([&] { ini.IniDatei = std::string(Datei); });

    // While a file is held, a second OpenIni reads nothing and leaves the buffer empty.
    if (!ini.IniOffen) {
        std::ifstream datei;
        bool offen = false;
        p([&] { offen = oeffne(datei, ini.IniDatei); });
        if (!offen) {
            if (MitMeldung)
                p([&] { ctx.messageBox().show("File '" + ini.IniDatei + "' not found"); });
        } else {
            // Not guarded: a read failure leaves OpenIni and is reported by its caller.
            const bool mehr = liesZeilen(datei, ini);
            ergebnis = true;
            // The buffer holds the first lines only; say once that the rest was left out.
            if (mehr)
                p([&] {
                    throw PlatformError(errorNumber::SubscriptOutOfRange,
                                        "'" + ini.IniDatei + "' has more than " + std::to_string(IniBuffer::maxZeilen) +
                                            " lines; only the first are read",
                                        "OpenIni");
                });
        }
    }

    p([&] { ini.IniOffen = true; });
    return ergebnis;
}

void CloseIni(ProcessContext& ctx)
{
    Prozedur p{"CloseIni", ctx.errors()};
    if (ctx.ini.IniOffen)
        p([&] { ctx.ini.IniOffen = false; });
}

std::string FindeIniEintrag(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung)
{
    Prozedur p{"FindeIniEintrag", ctx.errors()};
    const IniBuffer& ini = ctx.ini;
    std::string ergebnis;
    bool gefunden = false;

    p([&] {
        const auto& zeilen = ini.IniZeilen;
        const std::size_t anzahl =
            std::min(zeilen.size(), static_cast<std::size_t>(std::max<std::int16_t>(ini.IniZeilenAnzahl, 0)));
        // Built by appending: GCC 12 at -O2 warns falsely (-Wrestrict) on "[" + std::string.
        std::string kopf = "[";
        kopf.append(convert::upper(Sektion)).append("]");
        std::string schluessel = convert::upper(Eintrag);
        schluessel.push_back('=');

        // The header stands alone on its line: no blanks, no comment behind it.
        std::size_t i = 0;
        while (i < anzahl && convert::upper(zeilen[i]) != kopf)
            ++i;
        if (i == anzahl)
            return;
        // The section ends before the next line that starts with '[', closed or not.
        for (++i; i < anzahl && !zeilen[i].starts_with('['); ++i) {
            const std::string& zeile = zeilen[i];
            // The key starts in column 1 and is followed directly by '='.
            if (zeile.size() >= schluessel.size() &&
                convert::upper(std::string_view(zeile).substr(0, schluessel.size())) == schluessel) {
                ergebnis = zeile.substr(schluessel.size());
                gefunden = true;
                return;
            }
        }
    });

    if (!gefunden && MitMeldung)
        p([&] {
            ctx.messageBox().show("Section [" + std::string(Sektion) + "] or Entry '" + std::string(Eintrag) +
                                  "' in file '" + ini.IniDatei + "' not found");
        });
    return ergebnis;
}

std::string InputIniString(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung)
{
    Prozedur p{"InputIniString", ctx.errors()};
    std::string ergebnis;
    p([&] { ergebnis = FindeIniEintrag(ctx, Sektion, Eintrag, MitMeldung); });
    return ergebnis;
}

bool InputIniBoolean(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung)
{
    Prozedur p{"InputIniBoolean", ctx.errors()};
    bool ergebnis = false;
    p([&] { ergebnis = convert::upper(FindeIniEintrag(ctx, Sektion, Eintrag, MitMeldung)) == "TRUE"; });
    return ergebnis;
}

std::int16_t LoadIniInteger(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag,
                            std::string_view Datei, bool MitPfad, bool MitMeldung)
{
    Prozedur p{"LoadIniInteger", ctx.errors()};
    const std::string datei = aufgeloest(ctx, p, Datei, MitPfad);
    std::int16_t ergebnis = 0;

    // The caller sees the low 16 bits of the 32-bit answer, so the default comes back as -1.
    const auto inhalt = profilDatei(ctx, p, datei);
    p([&] {
        const auto wert = static_cast<std::uint32_t>(inhalt->integer(Sektion, Eintrag, -1));
        ergebnis = static_cast<std::int16_t>(static_cast<std::uint16_t>(wert & 0xFFFFu));
    });
    if (ergebnis == -1 && MitMeldung)
        p([&] { ctx.messageBox().show(nichtGefunden(Datei, Sektion, Eintrag)); });
    return ergebnis;
}

bool LoadIniBoolean(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, std::string_view Datei,
                    bool MitPfad, bool MitMeldung)
{
    Prozedur p{"LoadIniBoolean", ctx.errors()};
    const std::string datei = aufgeloest(ctx, p, Datei, MitPfad);
    std::string text;

    // A default of blanks comes back empty: the string function drops its trailing spaces.
    const auto inhalt = profilDatei(ctx, p, datei);
    p([&] { text = convert::upper(inhalt->string(Sektion, Eintrag, std::string(255, ' '), 255)); });
    if (text != "TRUE" && text != "FALSE" && MitMeldung)
        p([&] { ctx.messageBox().show(nichtGefunden(Datei, Sektion, Eintrag)); });
    return text == "TRUE";
}

} // namespace dravon38
