/*
 * Fills the login view's words by looking up one key per field in the language table.
 */
#include "platform/qt/LoginTexts.h"

namespace dravon38::qt {

LoginTexts LoginTexts::from(const LanguageTexts& texts)
{
    LoginTexts l;
    // Writes only when the key is found, so a field without an entry keeps the default that its
    // member initialiser gave it.
    const auto take = [&](QString& into, const char* key) {
        if (auto t = texts.find("Login", key))
            into = QString::fromStdString(*t);
    };
    take(l.title, "Title");
    take(l.name, "Name");
    take(l.pin, "Pin");
    take(l.ok, "OK");
    take(l.cancel, "Cancel");
    take(l.chooseName, "ChooseName");
    take(l.refused, "Refused");
    take(l.locked, "Locked");
    take(l.signTitle, "SignTitle");
    take(l.operatorName, "Operator");
    take(l.newPinTitle, "NewPinTitle");
    take(l.newPin, "NewPin");
    take(l.newPinAgain, "NewPinAgain");
    take(l.pinsDiffer, "PinsDiffer");
    take(l.pinRule, "PinRule");
    return l;
}

} // namespace dravon38::qt
