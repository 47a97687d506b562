/*
 * Shows a text over the window and hides it again through a single-shot timer. tell() sizes the
 * label from the window each time it is called, so a resized window is taken into account at the
 * next notice.
 */
#include "HostNotice.h"

#include <algorithm>

namespace dravon38::panel {

HostNotice::HostNotice(QWidget* window, std::chrono::milliseconds shown) : QLabel(window)
{
    setObjectName(QStringLiteral("HostNotice"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Presses go through the notice to the widgets under it, so it blocks no key while it is up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel { background: rgba(24, 36, 54, 230); color: white; border-radius: 8px; "
                                 "padding: 6px 12px; }"));
    hide_.setSingleShot(true);
    hide_.setInterval(shown);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void HostNotice::tell(const QString& text)
{
    setText(text);
    if (QWidget* window = parentWidget()) {
        // Above the footer keys, across the middle of the screen.
        const int w = window->width(), h = window->height();
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(12, h / 32));
        setFont(f);
        const int noticeH = std::max(36, h / 11);
        // The lower edge stays at 79 percent of the height, whatever the notice's own height. At
        // 1024 x 768 the notice is 69 high and starts at 606 - 69 = 537, with x 204 and width 614.
        setGeometry(w / 5, h * 79 / 100 - noticeH, w * 3 / 5, noticeH);
    }
    show();
    raise();
    // Starting a running timer restarts it, so a second notice gets its full time.
    hide_.start();
}

} // namespace dravon38::panel
