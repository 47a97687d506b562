/*
 * Fills the dialog words by looking up each key in the language texts, leaving a field's default
 * in place when its key is not found.
 */
#include "platform/qt/DialogTexts.h"

namespace dravon38::qt {

DialogTexts DialogTexts::from(const LanguageTexts& texts)
{
    DialogTexts d;
    const auto take = [&](QString& into, const char* key) {
        if (auto t = texts.find("Dialog", key))
            into = QString::fromStdString(*t);
    };
    take(d.lower, "Lower");
    take(d.upper, "Upper");
    take(d.level, "Level");
    // The key differs from the field name here, as with outsideAbsolute and "OutsideRange" below.
    take(d.absolute, "Range");
    take(d.ok, "OK");
    take(d.cancel, "Cancel");
    take(d.noNumber, "NoNumber");
    take(d.belowLower, "BelowLower");
    take(d.aboveUpper, "AboveUpper");
    take(d.lowerAboveUpper, "LowerAboveUpper");
    take(d.outsideAbsolute, "OutsideRange");
    take(d.levelRange, "LevelRange");
    take(d.levelAboveOwn, "LevelAboveOwn");
    return d;
}

} // namespace dravon38::qt
