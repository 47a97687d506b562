#pragma once

#include "platform/files/LanguageTexts.h"

#include <QString>

namespace dravon38::qt {

// The words of the login view, from the table [Login] of the language file,
// English where the file has none.
struct LoginTexts {
    QString title = QStringLiteral("Login");
    QString name = QStringLiteral("Name");
    QString pin = QStringLiteral("PIN");
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("ESC");
    QString chooseName = QStringLiteral("Touch your name, or type it");
    QString refused = QStringLiteral("Wrong name or PIN");
    QString locked = QStringLiteral("Locked until %1"); // %1: the time
    QString signTitle = QStringLiteral("Sign the change with your PIN");
    QString operatorName = QStringLiteral("Operator");
    QString newPinTitle = QStringLiteral("Choose a new PIN");
    QString newPin = QStringLiteral("New PIN");
    QString newPinAgain = QStringLiteral("New PIN again");
    QString pinsDiffer = QStringLiteral("The two PINs differ");
    QString pinRule = QStringLiteral("A PIN has 4 to 12 digits");

    static LoginTexts from(const LanguageTexts& texts);
};

} // namespace dravon38::qt
