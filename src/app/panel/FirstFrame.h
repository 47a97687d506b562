#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace dravon38::panel {

// Calls done once, after a window has painted its first frame (from the
// event loop, after that paint): the end of the panel's start-up. The frame
// is painted by the window's widgets: where opaque ones cover all of it, the
// window itself is never asked to paint, so any widget of it counts.
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget& window, std::function<void()> done);
    ~FirstFrame() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget& window_;
    std::function<void()> done_;
};

} // namespace dravon38::panel
