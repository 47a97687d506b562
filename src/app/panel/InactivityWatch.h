#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace dravon38::panel {

// Logs an operator out after a time without a touch or a key anywhere in the
// panel: every press, key and touch the application gets starts the time
// again. It counts only while armed (someone is logged in); a limit of 0
// never runs out.
class InactivityWatch : public QObject {
public:
    InactivityWatch(std::chrono::milliseconds limit, std::function<void()> expired);
    ~InactivityWatch() override;

    void arm();
    void disarm();
    bool armed() const noexcept { return armed_; }
    // The time has run out: disarmed, then expired runs. The timer calls it.
    void expire();
    // How long until it runs out; negative while not counting.
    std::chrono::milliseconds remaining() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::chrono::milliseconds limit_;
    std::function<void()> expired_;
    QTimer timer_;
    bool armed_ = false;
};

} // namespace dravon38::panel
