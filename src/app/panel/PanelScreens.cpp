#include "PanelScreens.h"

#include "PanelWindow.h"

#include <dravon38/Dravon38Widget.h>

namespace dravon38::panel {

PanelScreens::PanelScreens(PanelWindow& window, std::function<ScreenOptions()> options)
    : window_(window), options_(std::move(options))
{
    current_ = new Dravon38Widget(options_(), &window_);
    window_.setScreen(current_);
}

void PanelScreens::renew()
{
    Dravon38Widget* old = current_;
    current_ = new Dravon38Widget(options_(), &window_);
    window_.setScreen(current_);
    if (old) {
        old->hide();
        // It may be the one whose event led here: it goes once that event is over.
        old->deleteLater();
    }
    if (window_.isVisible())
        current_->show();
    current_->setFocus(Qt::OtherFocusReason);
    if (changed)
        changed(*current_);
}

} // namespace dravon38::panel
