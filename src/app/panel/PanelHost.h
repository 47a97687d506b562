#pragma once

#include "ExitConfirmation.h"
#include "HostKeys.h"
#include "HostNotice.h"

#include <functional>

#include <QString>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}

namespace dravon38::panel {

// The panel application as the host of its screen. The footer keys the screen
// leaves to its host go through one table by key number: Exit (key 11) asks
// whether to end the panel and then quits; Changes (key 7) shows the last
// changes of the machine from the audit trail; every other key says briefly
// that its screen is not part of this application (Login, key 3, is the
// panel's own where it has operator accounts). The words come from the
// screen's language tables ([Panel]), English where they have none.
class PanelHost {
public:
    PanelHost(QWidget& window, Dravon38Widget& screen, std::function<void()> quit);

    // The screen the keys come from from now on (a new one for another operator).
    void attach(Dravon38Widget& screen);
    Dravon38Widget& screen() const noexcept { return *screen_; }
    // A text of the screen's language tables, english where they have none.
    QString words(const char* key, const char* english) const;
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;
    ~PanelHost();

    HostKeys& keys() noexcept { return keys_; }
    ExitConfirmation& exitConfirmation() noexcept { return *exit_; }
    HostNotice& notice() noexcept { return *notice_; }

private:
    Dravon38Widget* screen_;
    HostKeys keys_;
    ExitConfirmation* exit_;
    HostNotice* notice_;
};

} // namespace dravon38::panel
