#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace dravon38::qt {

// The number being typed on a keypad. The value shown when the entry starts
// is replaced by the first digit, so an operator types the new value
// directly; a key after that appends.
class KeypadEntry {
public:
    static constexpr std::size_t maxLength = 12;

    void start(std::string shown);
    // '0' to '9', '.', '-' (toggles the sign), '\b' (removes the last character), 'C' (clears).
    void press(char key);
    const std::string& text() const noexcept { return text_; }
    // The typed number; nullopt when the text is no number.
    std::optional<double> value() const;
    bool typed() const noexcept { return !fresh_; }

private:
    std::string text_;
    bool fresh_ = true;
};

// A grid of finger-sized keys: 7 8 9 / 4 5 6 / 1 2 3 / - 0 . with a back key,
// and OK and cancel below. Buttons are named prefix + "_Taste_7", "_Minus",
// "_Komma", "_Zurueck", "_OK", "_Abbruch" and take no focus, so the dialog
// that holds them keeps it.
class KeypadWidget : public QWidget {
public:
    static constexpr int rows = 5;
    static constexpr int columns = 3;
    static constexpr int spacing = 4;

    KeypadWidget(QWidget* parent, const QString& prefix);

    std::function<void(char)> key;
    std::function<void()> accepted;
    std::function<void()> cancelled;

    void setCaptions(const QString& ok, const QString& cancel);
    // Digits alone (a PIN): the sign and point keys stay empty.
    void setDigitsOnly(bool digitsOnly);
    // Every key gets this size; the keypad is then exactly as large as its keys.
    void setKeySize(QSize key);
    QSize keySize() const noexcept { return keySize_; }
    // The keypad's size for keys of the given size.
    static QSize sizeFor(QSize key);
    // The room a key of the given size has for its label.
    static QSizeF textRoom(QSize key);

private:
    QPushButton* button(const QString& name, const QString& text);
    void fitTexts();
    QSize keySize_;
};

// The size of a keypad key on a screen of the given size in pixels: 1200 x
// 1080 twips of the 19200 x 15360 design grid, scaled like the screen (50 x 42
// at 800 x 600, 80 x 72 at 1280 x 1024). Both entry dialogs use it, so their
// keys are the same size.
QSize fingerKeySize(QSize screen);

} // namespace dravon38::qt
