#include "FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace dravon38::panel {

FirstFrame::FirstFrame(QWidget& window, std::function<void()> done) : window_(window), done_(std::move(done))
{
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrame::~FirstFrame()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool FirstFrame::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Paint && done_ && o->isWidgetType() && static_cast<QWidget*>(o)->window() == &window_) {
        // After the paint has gone through (the whole window's, painted in one go), once.
        QTimer::singleShot(0, this, std::exchange(done_, nullptr));
        QCoreApplication::instance()->removeEventFilter(this);
    }
    return false;
}

} // namespace dravon38::panel
