/*
 * Runs a callback when no press, key, touch or wheel event has reached the application for a set
 * time. An event filter on the application object restarts a single-shot timer while the watch is
 * armed; expiry disarms it, so arm() must be called again for another round.
 */
#include "InactivityWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace dravon38::panel {

InactivityWatch::InactivityWatch(std::chrono::milliseconds limit, std::function<void()> expired)
    : limit_(limit), expired_(std::move(expired))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { expire(); });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InactivityWatch::~InactivityWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void InactivityWatch::arm()
{
    // A limit of 0 leaves the watch unarmed, so the event filter does not start the timer either.
    armed_ = limit_.count() > 0;
    if (armed_)
        timer_.start(limit_);
}

void InactivityWatch::disarm()
{
    armed_ = false;
    timer_.stop();
}

void InactivityWatch::expire()
{
    if (!armed_)
        return;
    // Disarmed before the callback, so the callback may call arm() again without having that
    // undone.
    disarm();
    if (expired_)
        expired_();
}

std::chrono::milliseconds InactivityWatch::remaining() const
{
    return std::chrono::milliseconds(timer_.isActive() ? timer_.remainingTime() : -1);
}

bool InactivityWatch::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        // The same press reaches the application once per widget it passes; starting again is cheap.
        if (armed_)
            timer_.start(limit_);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

} // namespace dravon38::panel
