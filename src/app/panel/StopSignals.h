#pragma once

#include <QObject>

class QSocketNotifier;

namespace dravon38::panel {

// SIGINT and SIGTERM (a service manager stopping the panel PC's panel, Ctrl+C)
// end the panel as its Exit key does: the event loop returns, the screen and
// its link close, the audit trail is closed, the exit status is 0. The two
// signals are blocked before any thread starts, so that no thread (the
// link's, Qt's) takes one with the default action, and are read in the event
// loop from a signal descriptor.
class StopSignals : public QObject {
public:
    // Blocks the two in the calling thread and every thread it starts after;
    // call first in main.
    static void block();

    // Quits the application's event loop when one arrives. A screenshot run,
    // which runs none, ends as it would, in a few seconds at most.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    // One came: a signal taken before the event loop runs is not lost.
    bool arrived() const noexcept { return arrived_; }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void take();
    int fd_ = -1;
    bool arrived_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace dravon38::panel
