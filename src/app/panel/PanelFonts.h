#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dravon38::panel {

// Qt reads the description of every installed font when the first text is
// measured: on a panel with Debian's Noto fonts that is some 400 faces and a
// quarter of the panel's start, and every font Qt sets up afterwards is
// matched against all of them again. The screen draws with its design faces;
// narrowFonts() hands Qt a font configuration that holds only those and the
// usual fallbacks (DejaVu Sans, Noto Sans, Droid Sans Fallback), under the
// system's rendering rules (antialiasing, hinting, the user's and the site's
// own rules) and from Debian's font folders.
//
// It does so only when those faces have a glyph for every character of the
// texts given (the language table, the machine's designation, the operators'
// names), so that no text the panel shows at its start loses a glyph it would
// have had. A text that comes later (a new designation, an operator added
// on another panel) is drawn from the same faces. The system's whole set stays when the environment names a font
// configuration of its own (FONTCONFIG_FILE, FONTCONFIG_PATH), when none of
// the faces is installed, when a text is no valid UTF-8 or has a character
// they lack, or when the configuration cannot be read. Call it before the
// first text is measured or drawn; `why` tells what kept the whole set
// (nothing where the environment chose it).
enum class FontSet { System, Narrowed };
FontSet narrowFonts(const std::vector<std::string>& utf8Texts, std::string& why);

// The faces the narrowed configuration keeps, by family.
const std::vector<std::string>& narrowedFamilies();

// The narrowed configuration as fontconfig reads it: Debian's font and cache
// folders, the rendering rules of ruleFolder (the system's conf.d), the
// generic sans names, and only the narrowed families accepted.
std::string narrowedConfigText(const std::filesystem::path& ruleFolder);

} // namespace dravon38::panel
