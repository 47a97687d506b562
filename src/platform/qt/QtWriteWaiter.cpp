#include "platform/qt/QtWriteWaiter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>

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
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

QtWriteWaiter::QtWriteWaiter(std::chrono::milliseconds poll) : poll_(std::max(poll, std::chrono::milliseconds(1))) {}

void QtWriteWaiter::waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        blockingWriteWaiter().waitUntil(done, deadline);
        return;
    }
    if (done() || std::chrono::steady_clock::now() >= deadline)
        return;

    QEventLoop loop;
    QTimer ask;
    ask.setInterval(static_cast<int>(poll_.count()));
    // What done() throws must not cross Qt's event loop; it ends the wait and
    // goes on to the caller from here.
    std::exception_ptr failure;
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        try {
            if (done() || std::chrono::steady_clock::now() >= deadline)
                loop.quit();
        } catch (...) {
            failure = std::current_exception();
            loop.quit();
        }
    });
    // Operator input goes nowhere while the wait runs; everything else
    // (painting, timers, the link's own sockets) goes on.
    app->installEventFilter(this);
    ++depth_;
    ask.start();
    loop.exec();
    --depth_;
    if (depth_ == 0)
        app->removeEventFilter(this);
    if (failure)
        std::rethrow_exception(failure);
}

bool QtWriteWaiter::eventFilter(QObject* watched, QEvent* event)
{
    if (depth_ > 0 && isOperatorInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace dravon38::qt
