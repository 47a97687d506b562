#pragma once

#include <dravon38/ValueState.h>

#include <QObject>

#include <chrono>
#include <functional>

namespace dravon38::qt {

// How the screen waits for the answer to a write: the event loop keeps
// running, so the screen paints and its timers fire (the component skips its
// refresh meanwhile), but operator input is dropped, not kept for later: a
// press made while the screen waits does nothing once the wait is over. The
// window cannot be closed meanwhile. Without a QCoreApplication, or on a
// thread other than the application's, it blocks like blockingWriteWaiter().
class QtWriteWaiter final : public QObject, public WriteWaiter {
public:
    // poll: how often done() is asked while nothing else happens.
    explicit QtWriteWaiter(std::chrono::milliseconds poll = std::chrono::milliseconds(5));
    void waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) override;
    // True while a wait runs (tests).
    bool waiting() const noexcept { return depth_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::milliseconds poll_;
    int depth_ = 0;
};

} // namespace dravon38::qt
