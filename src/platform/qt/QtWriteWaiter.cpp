#include "platform/qt/QtWriteWaiter.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>

namespace dravon38::qt {

namespace {

// Events that come from the operator, dropped while a write waits.
bool isOperatorInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The write's end is told to the waiter once; it drops what it set when the wait is over, however it ends.
class SettledCall {
public:
    SettledCall(PendingWrite& write, QEventLoop& loop) : write_(write)
    {
        // From whichever thread settles the write; a call still queued when
        // the loop is gone goes with it.
        write_.whenSettled([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    }
    SettledCall(const SettledCall&) = delete;
    SettledCall& operator=(const SettledCall&) = delete;
    ~SettledCall() { write_.whenSettled({}); }

private:
    PendingWrite& write_;
};

} // namespace

QtWriteWaiter::QtWriteWaiter(QWidget* screen) : screen_(screen) {}

QtWriteWaiter::~QtWriteWaiter()
{
    depth_ = 1;
    releaseInput();
}

void QtWriteWaiter::wait(PendingWrite& write)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !screen_) {
        blockingWriteWaiter().wait(write);
        return;
    }
    using std::chrono::milliseconds;
    const milliseconds left = std::chrono::ceil<milliseconds>(write.deadline() - std::chrono::steady_clock::now());
    if (write.settled() || left <= milliseconds(0))
        return;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const SettledCall settled(write, loop);
    holdInput();
    deadline.start(static_cast<int>(std::min<milliseconds::rep>(left.count(), std::numeric_limits<int>::max())));
    // Returns on the write's end, the deadline, or when the application
    // quits (every loop ends then, and the write counts as unanswered).
    loop.exec();
    releaseInput();
}

void QtWriteWaiter::holdInput()
{
    if (depth_++ > 0)
        return;
    window_ = screen_->window();
    if (window_ && window_ != screen_)
        window_->installEventFilter(this);
    hold(screen_);
}

void QtWriteWaiter::releaseInput()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    for (const QPointer<QObject>& o : held_)
        if (o)
            o->removeEventFilter(this);
    held_.clear();
    if (window_)
        window_->removeEventFilter(this);
    window_.clear();
}

void QtWriteWaiter::hold(QWidget* w)
{
    w->installEventFilter(this);
    held_.emplace_back(w);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->installEventFilter(this);
        held_.emplace_back(child);
    }
}

bool QtWriteWaiter::eventFilter(QObject* watched, QEvent* event)
{
    if (depth_ == 0)
        return QObject::eventFilter(watched, event);
    const QEvent::Type t = event->type();
    if (t == QEvent::Close) {
        // Refused, not just not delivered: an accepted close would still close the window.
        event->ignore();
        return true;
    }
    // The host's window: the rest is the host's.
    if (watched == window_.data() && watched != screen_.data())
        return false;
    if (t == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType())
            hold(static_cast<QWidget*>(child));
        return false;
    }
    if (isOperatorInput(t)) {
        // Accepted, so that it does not go on to the host's widgets around the screen.
        event->accept();
        return true;
    }
    return false;
}

} // namespace dravon38::qt
