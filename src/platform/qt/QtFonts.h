#pragma once

#include <QFont>
#include <QString>

#include <string_view>

namespace dravon38::qt {

// The design font of every text control is not free; it is drawn with a free
// humanist sans in bold, and right-to-left text falls back to a font that has
// Arabic glyphs; a face that is not installed falls back to DejaVu Sans.
QFont designFont(double points, bool rightToLeft = false);

// The families the design font is drawn with, as the system's font
// configuration names them: the Latin face, the Arabic face, and the face both
// fall back to when they are not installed.
inline constexpr const char* LatinFace = "Go";
inline constexpr const char* ArabicFace = "Noto Sans Arabic";
inline constexpr const char* FallbackFace = "DejaVu Sans";

// Size in points named by a font class of the runtime ("LSU10" -> 10); 0 when
// the text is no font class of the design font.
int fontClassPoints(std::string_view fontClass);

} // namespace dravon38::qt
