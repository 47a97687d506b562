#pragma once

#include "platform/qt/DialogTexts.h"
#include "platform/qt/Keypad.h"

#include <QFrame>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace dravon38::qt {

// The limit editor on screen: under the setpoint's caption, its lower limit,
// upper limit and access level, each a row the operator taps and types into on
// the keypad, with the absolute bounds shown. Limits are shown, typed and
// checked in the field's own unit: they come and go in steps of 1 / unitFactor
// of it (tenths for a factor of 10), the absolute bounds in the unit itself.
// OK refuses a lower limit above the upper one, a limit outside the absolute
// bounds, a level that is no 16-bit number and a level above the operator's
// own, with the reason shown; a row
// the operator did not type goes back exactly as it came, and cancel gives
// back all three values as they were given.
class LimitEditor : public QFrame {
public:
    enum Row { Lower = 0, Upper = 1, Level = 2 };

    LimitEditor(QWidget* parent, DialogTexts texts);

    void begin(double lower, double upper, double level, double absMin, double absMax, double unitFactor = 1,
               const QString& heading = {});
    // The highest level OK takes (the operator's own); 32767 unless set.
    void setHighestLevel(int level) { highestLevel_ = level; }

    // The accepted values, lower and upper limit in the steps they came in.
    std::function<void(double lower, double upper, double level)> accepted;
    std::function<void()> cancelled;
    // Focus left the editor (raised after the focus change has completed).
    std::function<void()> focusLost;

    // The height the editor needs for keys of the screen's finger size.
    int neededHeight();
    // Makes the editor's rows and keys, once: the editor makes them when it is
    // first used, so that a screen starts without them.
    void build();
    bool built() const noexcept { return keypad_ != nullptr; }

    void select(Row row);
    Row selected() const noexcept { return selected_; }
    QString rowText(Row row) const;
    QString heading() const;
    QString reason() const;
    void press(char key);
    void accept();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent* e) override;

private:
    void commitRow();
    void refresh();
    // The screen's dialog fonts, for the size of the screen the editor stands on.
    void applyFonts();
    // The height of the longest reason in a column of this width.
    int reasonHeight(int width) const;
    QSize keySize() const;
    // The value of a row in the field's unit: as typed, else as given.
    std::optional<double> unitValue(Row row) const;

    DialogTexts texts_;
    KeypadEntry entry_;
    std::array<std::string, 3> values_;
    std::array<double, 3> given_{};
    std::array<bool, 3> typed_{};
    Row selected_ = Lower;
    double absMin_ = 0, absMax_ = 0, unitFactor_ = 1;
    int highestLevel_ = 32767;
    std::array<QPushButton*, 3> rows_{};
    std::array<QLabel*, 3> captions_{};
    QLabel* heading_ = nullptr;
    QLabel* absolute_ = nullptr;
    QLabel* reason_ = nullptr;
    KeypadWidget* keypad_ = nullptr;
};

} // namespace dravon38::qt
