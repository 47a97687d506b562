#pragma once

#include "platform/files/LanguageTexts.h"

#include <QString>

namespace dravon38::qt {

// The words of the two entry dialogs, from the table [Dialog] of the
// language file, English where the file has none.
struct DialogTexts {
    QString lower = QStringLiteral("Min");
    QString upper = QStringLiteral("Max");
    QString level = QStringLiteral("Level");
    QString absolute = QStringLiteral("Range");
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("ESC");
    QString noNumber = QStringLiteral("Not a number");
    QString belowLower = QStringLiteral("Below the lower limit");
    QString aboveUpper = QStringLiteral("Above the upper limit");
    QString lowerAboveUpper = QStringLiteral("Lower limit above upper limit");
    QString outsideAbsolute = QStringLiteral("Outside the absolute range");
    QString levelRange = QStringLiteral("Level must be 0 to 32767");
    QString levelAboveOwn = QStringLiteral("Level above your own access level");

    static DialogTexts from(const LanguageTexts& texts);
};

} // namespace dravon38::qt
