#pragma once

#include <dravon38/ScreenOptions.h>

#include <QPointer>

#include <functional>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}

namespace dravon38::panel {

class PanelWindow;

// The screen in the panel's window. The component reads the operator's level
// once per screen, so the panel makes a new screen when another operator logs
// in or out, as any host of the component does at a login: the options for it
// are asked anew each time. The screen it replaces is hidden at once and goes
// once the event that replaced it has ended.
class PanelScreens {
public:
    PanelScreens(PanelWindow& window, std::function<ScreenOptions()> options);
    PanelScreens(const PanelScreens&) = delete;
    PanelScreens& operator=(const PanelScreens&) = delete;

    Dravon38Widget& current() const { return *current_; }
    // A new screen for the options as they are now, shown in place of the one
    // there and given the keyboard; then changed runs with it.
    void renew();
    std::function<void(Dravon38Widget&)> changed;

private:
    PanelWindow& window_;
    std::function<ScreenOptions()> options_;
    QPointer<Dravon38Widget> current_;
};

} // namespace dravon38::panel
