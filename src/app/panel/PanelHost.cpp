/*
 * Passes the footer keys of the current screen to a table of actions by key number. The actions
 * look at screen_ when a key comes, so they keep working after attach() has put another screen in
 * its place. The last attached screen must still exist when the host goes, as the destructor takes
 * its key handler back.
 */
#include "PanelHost.h"

#include <dravon38/Dravon38Widget.h>

#include <string>

namespace dravon38::panel {

PanelHost::PanelHost(QWidget& window, Dravon38Widget& screen, std::function<void()> quit) : screen_(&screen)
{
    // words() reads screen_, so the initializer list has to set it first.
    ExitConfirmation::Texts t;
    t.question = words("Panel.ExitQuestion", "End the panel?");
    t.end = words("Panel.ExitEnd", "End");
    t.back = words("Panel.ExitBack", "Back");
    exit_ = new ExitConfirmation(&window, t, std::move(quit));
    exit_->setReturnFocus(&screen);
    notice_ = new HostNotice(&window);

    keys_.on(11, [this](int) { exit_->ask(); });
    keys_.on(7, [this](int) { screen_->showRecentChanges(); });
    keys_.otherwise([this](int key) {
        QString name = QString::fromStdString(screen_->keyCaption(key)).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(key);
        notice_->tell(words("Panel.NotHere", "%1: not part of this panel application").arg(name));
    });
    attach(screen);
}

PanelHost::~PanelHost()
{
    screen_->setHostKeyHandler(nullptr);
}

void PanelHost::attach(Dravon38Widget& screen)
{
    screen_ = &screen;
    screen.setHostKeyHandler([this](int key) { keys_.press(key); });
    exit_->setReturnFocus(&screen);
}

QString PanelHost::words(const char* key, const char* english) const
{
    // A text that equals its key counts as no entry: "Panel.ExitEnd" coming back unchanged gives
    // "End".
    const std::string t = screen_->text(key);
    return t == key ? QString::fromUtf8(english) : QString::fromStdString(t);
}

} // namespace dravon38::panel
