#pragma once

#include "platform/accounts/SecretText.h"
#include "platform/qt/Keypad.h"
#include "platform/qt/LoginTexts.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace dravon38::qt {

// An operator the login view lists: the account name that is typed and
// handed on, and the name shown on the row.
struct LoginRow {
    QString name;
    QString shown;
};

// Who is at the panel, asked over the whole window: the operators as rows a
// finger touches, the name field and the PIN on a keypad of the screen's
// finger size, in the screen's language (mirrored right to left). With a
// keyboard the name is typed, Tab goes to the PIN and Enter logs in; a badge
// number a card reader types into the empty view, ended with Enter, is handed
// on as a badge. The same view asks the logged-in operator's PIN again to sign
// a change, and a new PIN twice. It knows no account: what it is given is
// handed on, and what it is told is shown. The PIN is cleared once handed on;
// it is never shown. While it is open no key reaches the screen behind it.
//
// Named "LoginView"; its parts "LoginView_Title", "LoginView_Account_<name>",
// "LoginView_Name", "LoginView_Pin", "LoginView_PinAgain", "LoginView_Message",
// "LoginView_Change", and the keypad "LoginView_Taste_0" .. "LoginView_OK".
class LoginView : public QFrame {
public:
    enum class Mode { Login, Signature, NewPin };

    LoginView(QWidget* window, LoginTexts texts, bool rightToLeft);

    // Opens the login with these operators to choose from.
    void openLogin(const std::vector<LoginRow>& rows);
    // Asks who (shown) for the PIN to sign change (a few lines).
    void openSignature(const QString& who, const QString& change);
    // Asks who for a new PIN, twice.
    void openNewPin(const QString& who);
    // What was handed on was not taken: why, shown, with the PIN cleared for the next try.
    void refuse(const QString& why);
    // Refused because of a lock, until when.
    void refuseLocked(const QDateTime& until);
    void closeView();
    Mode mode() const noexcept { return mode_; }
    QString message() const;
    // The widget that gets the keyboard back when the view closes.
    void setReturnFocus(QWidget* w) { returnFocus_ = w; }

    // A name and PIN to log in with.
    std::function<void(const std::string& name, accounts::SecretText pin)> loginAsked;
    // A badge number.
    std::function<void(const std::string& badge)> badgeAsked;
    // The PIN of a signature, or the new PIN typed twice alike.
    std::function<void(accounts::SecretText pin)> pinGiven;
    // Closed without an answer (ESC).
    std::function<void()> cancelled;

    // A key of the keypad: '0' to '9', '\b'.
    void press(char key);
    // OK, or Enter.
    void submit();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void open(Mode mode, const QString& title);
    void arrange();
    void say(const QString& text);
    void choose(const QString& name);
    QLineEdit* pinField() const;
    void takeText(QLineEdit* field, const std::function<void(accounts::SecretText)>& to);

    LoginTexts texts_;
    bool rightToLeft_;
    Mode mode_ = Mode::Login;
    QPointer<QWidget> returnFocus_;
    QFrame* box_;
    QLabel* title_;
    QScrollArea* rows_;
    QWidget* rowList_;
    std::vector<QPushButton*> rowKeys_;
    QLabel* change_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLabel* pinLabel_;
    QLineEdit* pin_;
    QLabel* pinAgainLabel_;
    QLineEdit* pinAgain_;
    QLabel* message_;
    KeypadWidget* keypad_;
};

} // namespace dravon38::qt
