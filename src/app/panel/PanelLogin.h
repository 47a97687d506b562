#pragma once

#include "ExitConfirmation.h"
#include "InactivityWatch.h"
#include "PanelAccounts.h"

#include <dravon38/ScreenOperator.h>
#include <dravon38/ScreenOptions.h>

#include "platform/qt/LoginView.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}

namespace dravon38::panel {

class PanelHost;
class PanelScreens;

// Who is at the panel, as the panel application answers it with its accounts:
// footer key 3 opens the login view (or, while someone is logged in, asks
// whether to log out); an operator let in gets a new screen at their level at
// once, and the header names them; a change still waiting on the screen is
// first sent or discarded as the operator says. After the time of
// Parameter\Users.ini without a touch the operator is logged out, a waiting
// change discarded. A limit edit the screen wants signed asks the logged-in
// operator's PIN again. Every answer goes through the accounts' rules and
// into the audit trail there.
class PanelLogin {
public:
    PanelLogin(QWidget& window, PanelScreens& screens, PanelHost& host, PanelAccounts& accounts, bool rightToLeft);
    PanelLogin(const PanelLogin&) = delete;
    PanelLogin& operator=(const PanelLogin&) = delete;
    ~PanelLogin();

    // Footer key 3.
    void loginKey();
    // The screen asks for a signature (ScreenOptions::signChange).
    void sign(const ChangeToSign& change, std::function<void(Signature)> answer);
    // The time without a touch has run out.
    void inactive();

    // The login view, made at its first use.
    qt::LoginView& view();
    InactivityWatch& inactivity() noexcept { return inactivity_; }

private:
    void loginAsked(const std::string& name, const accounts::SecretText& pin);
    void badgeAsked(const std::string& badge);
    void pinGiven(const accounts::SecretText& pin);
    void answered(const accounts::LoginAnswer& answer);
    void letIn(const accounts::Account& account);
    void logOut(const std::string& why);
    // Runs then once no change waits on the screen: a waiting one is first sent
    // (OK) or discarded (ESC, in the trail with why) as the operator answers.
    void withoutWaitingChange(const std::string& why, std::function<void()> then);
    void endSignature(Signature s);
    void attached(Dravon38Widget& screen);
    QString words(const char* key, const QString& english) const;
    QString limitsInWords(const std::string& stored) const;

    QWidget& window_;
    PanelScreens& screens_;
    PanelHost& host_;
    PanelAccounts& accounts_;
    qt::LoginTexts texts_;
    bool rightToLeft_ = false;
    QPointer<QWidget> returnFocus_;
    qt::LoginView* view_ = nullptr;
    ExitConfirmation* logoutQuestion_;
    ExitConfirmation* changeQuestion_;
    InactivityWatch inactivity_;
    // The operator let in who must choose a new PIN first.
    std::optional<accounts::Account> choosing_;
    // The screen's answer while the view asks for a signature.
    std::function<void(Signature)> signing_;
    // What runs once the question about a waiting change is answered.
    std::function<void()> afterChange_;
    std::string changeWhy_;
};

// The options of a new screen for who is logged in now: base with the
// operator (the level, the name the header and the trail show) and, where
// Parameter\Users.ini asks for it, the signature of limit edits by login
// (which may be made after the first screen; until then nothing is signed).
ScreenOptions operatorOptions(ScreenOptions base, PanelAccounts& accounts, const std::unique_ptr<PanelLogin>& login);

} // namespace dravon38::panel
