#include "FirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace dravon38::panel {

FirstFrame::FirstFrame(QWidget& window, std::function<void()> done) : window_(window), done_(std::move(done))
{
    window.installEventFilter(this);
}

bool FirstFrame::eventFilter(QObject* o, QEvent* e)
{
    if (o == &window_ && e->type() == QEvent::Paint && done_) {
        // After the paint has gone through, once.
        QTimer::singleShot(0, this, std::exchange(done_, nullptr));
        window_.removeEventFilter(this);
    }
    return false;
}

} // namespace dravon38::panel
