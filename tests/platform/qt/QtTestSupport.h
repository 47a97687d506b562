#pragma once

#include <QApplication>
#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>

namespace dravon38::qt::test {

// The one application object of a widget test program.
QApplication& app();

// A left click on the middle of w, as a finger's tap, and the events it brings.
void click(QWidget* w);
// The same as a press and a release of their own, for widgets that act on the press.
void press(QWidget* w);

// Runs the event loop until done() holds, at most until the deadline; true when it held.
// For what another thread finishes (a read off the screen's thread).
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Counts paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* w);
    int count(const QWidget* w) const;
    int total() const;
    void clear() { counts_.clear(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::map<const QObject*, int> counts_;
};

} // namespace dravon38::qt::test
