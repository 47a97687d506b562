#include "PanelFonts.h"

#include "platform/Utf8.h"
#include "platform/qt/QtFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace dravon38::panel {

namespace {

struct ConfigDrop {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct CharSetDrop {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using Config = std::unique_ptr<FcConfig, ConfigDrop>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDrop>;

// Characters no font draws: controls, and the marks that steer direction,
// joining or line breaks. Qt shapes them without asking a face for a glyph.
bool drawsNoGlyph(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

std::string codePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string xmlEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The system's configuration files kept (by the numbering of conf.d): the
// rendering defaults and options (00 to 29: antialiasing, hinting, the
// sub-pixel order, the LCD filter), the user's and the site's own (50, 51)
// and the synthesis of styles (80 to 99). The family tables between them
// (substitutes, aliases, generic names) are two thirds of the parsing and
// speak of faces the narrowed set does not hold.
bool keptRule(const std::string& file)
{
    if (file.size() < 8 || file.compare(file.size() - 5, 5, ".conf") != 0 || file[0] < '0' || file[0] > '9' ||
        file[1] < '0' || file[1] > '9')
        return false;
    const int number = (file[0] - '0') * 10 + (file[1] - '0');
    return number < 30 || number == 50 || number == 51 || number >= 80;
}

} // namespace

std::string narrowedConfigText(const std::filesystem::path& ruleFolder)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    // Where Debian's configuration looks for fonts and their caches: the caches
    // are those of the whole set, so nothing is scanned or written anew.
    xml += "<dir>/usr/share/fonts</dir>\n<dir>/usr/local/share/fonts</dir>\n<dir prefix=\"xdg\">fonts</dir>\n"
           "<dir>~/.fonts</dir>\n<cachedir>/var/cache/fontconfig</cachedir>\n"
           "<cachedir prefix=\"xdg\">fontconfig</cachedir>\n<cachedir>~/.fontconfig</cachedir>\n";
    std::vector<std::string> rules;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ruleFolder, ec), end; !ec && it != end; it.increment(ec))
        if (keptRule(it->path().filename().string()))
            rules.push_back(it->path().filename().string());
    std::sort(rules.begin(), rules.end());
    for (const std::string& rule : rules)
        xml += "<include ignore_missing=\"yes\">" + xmlEscaped((ruleFolder / rule).string()) + "</include>\n";
    // Qt's default font ("Sans Serif") and a picture's face without a name
    // ("Sans"): the generic sans, with the preference of Debian's rules for it.
    // The preference binds weakly, as there: a text in a script the first
    // face lacks takes a face that has it for all its characters.
    for (const char* spelling : {"sans serif", "sans"})
        xml += std::string("<match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>") + spelling +
               "</string></test><edit name=\"family\" mode=\"assign\" binding=\"same\"><string>sans-serif</string>"
               "</edit></match>\n";
    xml += "<alias><family>sans-serif</family><prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer>"
           "</alias>\n";
    xml += "<selectfont>\n<acceptfont>\n";
    for (const std::string& family : narrowedFamilies())
        xml += "<pattern><patelt name=\"family\"><string>" + xmlEscaped(family) + "</string></patelt></pattern>\n";
    // acceptfont wins over rejectfont: an empty pattern rejects every other face.
    xml += "</acceptfont>\n<rejectfont><pattern/></rejectfont>\n</selectfont>\n</fontconfig>\n";
    return xml;
}

namespace {

// The narrowed configuration, read.
Config narrowedConfig(std::string& why)
{
    Config config(FcConfigCreate());
    // Asked of the new configuration: asked of none, fontconfig would first
    // load its default with every font, the very cost this saves.
    FcChar8* systemFile = config ? FcConfigGetFilename(config.get(), nullptr) : nullptr;
    if (!systemFile) {
        why = "the system's font configuration is not found";
        return nullptr;
    }
    const std::filesystem::path ruleFolder =
        std::filesystem::path(reinterpret_cast<const char*>(systemFile)).parent_path() / "conf.d";
    FcStrFree(systemFile);
    const std::string xml = narrowedConfigText(ruleFolder);
    if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse)) {
        why = "the system's font configuration cannot be read";
        return nullptr;
    }
    if (!FcConfigBuildFonts(config.get())) {
        why = "the system's fonts cannot be listed";
        return nullptr;
    }
    return config;
}

// Every character the configuration's faces have.
CharSet coverageOf(FcConfig* config)
{
    CharSet all(FcCharSetCreate());
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; all && fonts && i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && has)
            FcCharSetMerge(all.get(), has, nullptr);
    }
    return all;
}

} // namespace

const std::vector<std::string>& narrowedFamilies()
{
    static const std::vector<std::string> families{qt::LatinFace, qt::ArabicFace, qt::FallbackFace,
                                                   // What Debian's configuration makes of "sans-serif" (Qt's own
                                                   // default font, the controls' that set none), and the faces of
                                                   // Chinese, Japanese and Korean text.
                                                   "Noto Sans", "Droid Sans Fallback"};
    return families;
}

FontSet narrowFonts(const std::vector<std::string>& utf8Texts, std::string& why)
{
    why.clear();
    // Whoever names a configuration has chosen the fonts: nothing to tell.
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH"))
        return FontSet::System;
    Config config = narrowedConfig(why);
    if (!config)
        return FontSet::System;
    const FcFontSet* fonts = FcConfigGetFonts(config.get(), FcSetSystem);
    if (!fonts || fonts->nfont == 0) {
        why = "none of the screen's faces is installed";
        return FontSet::System;
    }
    const CharSet has = coverageOf(config.get());
    if (!has) {
        why = "the faces' characters cannot be listed";
        return FontSet::System;
    }
    for (const std::string& text : utf8Texts) {
        for (std::size_t at = 0; at < text.size();) {
            const std::optional<char32_t> c = nextCodePoint(text, at);
            if (!c) {
                why = "a text is no UTF-8";
                return FontSet::System;
            }
            if (!drawsNoGlyph(*c) && !FcCharSetHasChar(has.get(), *c)) {
                why = "a text has " + codePointName(*c) + ", which none of the screen's faces has";
                return FontSet::System;
            }
        }
    }
    // The current configuration holds its own reference from here on.
    if (!FcConfigSetCurrent(config.get())) {
        why = "the font configuration cannot be made current";
        return FontSet::System;
    }
    return FontSet::Narrowed;
}

} // namespace dravon38::panel
