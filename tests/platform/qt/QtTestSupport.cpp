/*
 * Gives the widget tests one shared QApplication and helpers that wait, click and count paint
 * events. The registered environment calls app() before the first test and destroys the
 * application after the last; app() creates it whenever there is none. The mouse helpers process
 * pending events before they return, so a test can check the effect directly.
 */
#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt::test {

namespace {

// The application lives from before the first test to after the last, and
// goes before the program's static objects do.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app(); }
    void TearDown() override { application.reset(); }
    static inline std::unique_ptr<QApplication> application;
};

// Registered during static initialisation, before main runs the tests; GoogleTest takes ownership
// of the object.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    return QTest::qWaitFor(done, static_cast<int>(deadline.count()));
}

void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

void press(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

QApplication& app()
{
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "dravon38-widget-test";
    static char* argv[] = {name, nullptr};
    if (!QtEnvironment::application)
        QtEnvironment::application = std::make_unique<QApplication>(argc, argv);
    return *QtEnvironment::application;
}

void PaintCounter::watch(QWidget* w)
{
    if (w)
        w->installEventFilter(this);
}

int PaintCounter::count(const QWidget* w) const
{
    const auto it = counts_.find(w);
    return it == counts_.end() ? 0 : it->second;
}

int PaintCounter::total() const
{
    int n = 0;
    for (const auto& [w, c] : counts_)
        n += c;
    return n;
}

bool PaintCounter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        ++counts_[o];
    // False lets the event go on to the widget, so counting does not stop the painting.
    return false;
}

} // namespace dravon38::qt::test
