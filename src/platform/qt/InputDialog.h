#pragma once

#include "platform/qt/DialogTexts.h"
#include "platform/qt/Keypad.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

namespace dravon38::qt {

// The setpoint input dialog on screen: what is edited (bobbin, setpoint and
// unit), the value being typed, the field's lower and upper input limit, the
// reason a value was refused, and a keypad with keys of the screen's finger
// size. Enter or OK accepts a value inside the limits, Esc or cancel keeps the
// old one; the keys act on the dialog only and never reach the screen behind it.
class InputDialog : public QFrame {
public:
    InputDialog(QWidget* parent, DialogTexts texts);

    // Starts an entry on a field showing value with the given limits (texts as
    // the field holds them; an empty or unreadable limit does not restrict).
    // The title is cleared.
    void begin(const QString& value, const QString& lower, const QString& upper);
    // What is edited, shown above the value: the bobbin and the setpoint's
    // caption with its unit, each on its own line; empty parts are left out.
    void setTitle(const QString& bobbin, const QString& caption);
    QString title() const;

    // The accepted number, inside the limits.
    std::function<void(double)> accepted;
    std::function<void()> cancelled;

    const KeypadEntry& entry() const noexcept { return entry_; }
    QString reason() const;
    // The height the dialog needs on its screen for its texts (a reason on two
    // lines, the taller lines of Arabic) and keys of the finger size.
    int neededHeight();
    // Makes the dialog's keys and texts, once: a dialog makes them when it is
    // first used, so that a screen starts without them.
    void build();
    bool built() const noexcept { return keypad_ != nullptr; }

    void press(char key);
    void accept();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    void fitKeys();
    // The screen's dialog fonts, for the size of the screen the dialog stands on.
    void applyFonts();

    DialogTexts texts_;
    KeypadEntry entry_;
    std::optional<double> lower_, upper_;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* lowerLabel_ = nullptr;
    QLabel* upperLabel_ = nullptr;
    QLabel* reason_ = nullptr;
    KeypadWidget* keypad_ = nullptr;
};

// Shared by both dialogs: keys typed on a keyboard as keypad keys (0 when none).
char keypadKey(const QKeyEvent& e);

} // namespace dravon38::qt
