#pragma once

#include "platform/qt/DialogTexts.h"
#include "platform/qt/Keypad.h"

#include <QFrame>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace dravon38::qt {

// The limit editor on screen: lower limit, upper limit and access level of a
// setpoint, each a row the operator taps and types into on the keypad, with
// the absolute bounds shown. OK refuses a lower limit above the upper one, a
// limit outside the absolute bounds and a level that is no 16-bit number, with
// the reason shown; cancel gives back the three values as they were given.
class LimitEditor : public QFrame {
public:
    enum Row { Lower = 0, Upper = 1, Level = 2 };

    LimitEditor(QWidget* parent, DialogTexts texts);

    void begin(double lower, double upper, double level, double absMin, double absMax);

    std::function<void(double lower, double upper, double level)> accepted;
    std::function<void()> cancelled;
    // Focus left the editor (raised after the focus change has completed).
    std::function<void()> focusLost;

    void select(Row row);
    Row selected() const noexcept { return selected_; }
    QString rowText(Row row) const;
    QString reason() const;
    void press(char key);
    void accept();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void commitRow();
    void refresh();

    DialogTexts texts_;
    KeypadEntry entry_;
    std::array<std::string, 3> values_;
    Row selected_ = Lower;
    double absMin_ = 0, absMax_ = 0;
    std::array<QPushButton*, 3> rows_{};
    std::array<QLabel*, 3> captions_{};
    QLabel* absolute_;
    QLabel* reason_;
    KeypadWidget* keypad_;
};

} // namespace dravon38::qt
