#pragma once

#include <QObject>

namespace dravon38 {

class Dravon38;
namespace qt {
class QtContainer;
}

// The keyboard of a panel PC on the screen, for the keys beside the display:
// F1 to F11 press footer keys 1 to 11; the arrow keys, Tab and Backtab move the
// focus frame over the fields that take a press, and Enter presses the framed
// field; Escape presses ESC (key 11) while a change waits for OK or ESC, as
// the component holds it. An open dialog has the keyboard itself, so there
// Enter and Escape stay the dialog's.
class ScreenKeys : public QObject {
public:
    ScreenKeys(qt::QtContainer& container, const Dravon38& component);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qt::QtContainer& container_;
    const Dravon38& component_;
};

} // namespace dravon38
