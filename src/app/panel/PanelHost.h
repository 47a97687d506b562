#pragma once

#include "ExitConfirmation.h"
#include "HostKeys.h"
#include "HostNotice.h"

#include <functional>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}

namespace dravon38::panel {

// The panel application as the host of its screen. The footer keys the screen
// leaves to its host go through one table by key number: Exit (key 11) asks
// whether to end the panel and then quits; Changes (key 7) shows the last
// changes of the machine from the audit trail; every other key says briefly
// that its screen is not part of this application. The words come from the
// screen's language tables ([Panel]), English where they have none.
class PanelHost {
public:
    PanelHost(QWidget& window, Dravon38Widget& screen, std::function<void()> quit);
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;
    ~PanelHost();

    HostKeys& keys() noexcept { return keys_; }
    ExitConfirmation& exitConfirmation() noexcept { return *exit_; }
    HostNotice& notice() noexcept { return *notice_; }

private:
    QString words(const char* key, const char* english) const;

    Dravon38Widget& screen_;
    HostKeys keys_;
    ExitConfirmation* exit_;
    HostNotice* notice_;
};

} // namespace dravon38::panel
