#pragma once

#include <dravon38/WriteOutcome.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace dravon38::qt {

// How the screen waits for the answer to a write: a local event loop runs
// until the write's end is told (a queued call from whichever thread settles
// it) or its deadline passes (a single-shot timer). The screen paints and
// timers fire meanwhile (the component skips its refresh); operator input to
// the screen, its children and the windows it owns (message boxes) is
// dropped, not kept for later, while the host's other widgets and windows
// take theirs. The screen's window cannot be closed meanwhile: the screen
// would go in the middle of its write. Without a QCoreApplication, on a
// thread other than the application's, or once the screen is gone, it
// blocks like blockingWriteWaiter().
class QtWriteWaiter final : public QObject, public WriteWaiter {
public:
    // screen: the widget whose input is held while a write waits.
    explicit QtWriteWaiter(QWidget* screen);
    ~QtWriteWaiter() override;
    void wait(PendingWrite& write) override;
    // True while a wait runs (tests).
    bool waiting() const noexcept { return depth_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdInput();
    void releaseInput();
    // Holds w and every widget below it; a widget added later is held as it comes.
    void hold(QWidget* w);

    QPointer<QWidget> screen_;
    // The window holding the screen, when that is not the screen itself: only its closing is held.
    QPointer<QWidget> window_;
    std::vector<QPointer<QObject>> held_;
    int depth_ = 0;
};

} // namespace dravon38::qt
