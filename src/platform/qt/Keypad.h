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
    KeypadWidget(QWidget* parent, const QString& prefix);

    std::function<void(char)> key;
    std::function<void()> accepted;
    std::function<void()> cancelled;

    void setCaptions(const QString& ok, const QString& cancel);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QPushButton* button(const QString& name, const QString& text);
};

} // namespace dravon38::qt
