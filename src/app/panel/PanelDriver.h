#pragma once

#include "PanelOptions.h"

#include <dravon38/ScreenOptions.h>

#include <QPixmap>
#include <QTimer>

#include <functional>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}

namespace dravon38::panel {

class PanelMachine;

// The panel driven by its command line instead of an operator, for pictures
// and tests (--screenshot with --ticks, --press-key, --press-field, --type,
// --show-messages): refresh ticks run by hand, keys and a field pressed and
// keys typed as an operator would, then the window (with the last message
// box over it) written as a PNG file.
class PanelDriver {
public:
    // Whether these options drive the panel rather than leave it to an operator.
    static bool drives(const PanelOptions& options) { return !options.screenshot.empty(); }
    // Before the application object is made: without a display the picture
    // (or the first frame) is drawn offscreen.
    static void prepareDisplay(const PanelOptions& options);

    explicit PanelDriver(const PanelOptions& options) : options_(options) {}
    PanelDriver(const PanelDriver&) = delete;
    PanelDriver& operator=(const PanelDriver&) = delete;

    // A driven screen never waits for an operator: its message boxes go to
    // standard error, or (--show-messages) are the screen's own, taken into
    // the picture and confirmed at once.
    void adapt(ScreenOptions& screen);
    // Runs the presses and types of the options on the shown window and writes
    // the picture; the exit status: 0 written, 1 not written, 2 a key that is none.
    // current gives the screen shown now: a login made by the keys typed
    // replaces it, and the new one gets its refresh ticks too.
    int run(QWidget& window, const std::function<Dravon38Widget&()>& current, PanelMachine& machine);

private:
    const PanelOptions& options_;
    QPixmap boxShot_;
    QTimer boxWatcher_;
};

} // namespace dravon38::panel
