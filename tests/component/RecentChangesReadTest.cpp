#include "ScreenOnWindow.h"

#include "platform/PlatformError.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/RecentChangesView.h"
#include "services/ProcessContext.h"

#include <QLabel>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The view of the last changes reads the trail off the screen's thread: the
// screen goes on while a slow trail is read, and the view may be closed or
// the screen destroyed before the read ends.
namespace dravon38::test {
namespace {

using qt::test::click;
using qt::test::waitUntil;

// What the test and the reader on the pool's thread share.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool started = false;
    bool readerGone = false;
    std::thread::id readOn;
    std::vector<RecordedAuditEntry> entries;
    std::exception_ptr failure;

    void letThrough()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    template <class F> auto holds(F&& f)
    {
        std::lock_guard lock(mutex);
        return f();
    }
};

// A reader that waits at the gate until the test opens it.
class GatedReader final : public AuditReader {
public:
    explicit GatedReader(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ~GatedReader() override
    {
        {
            std::lock_guard lock(gate_->mutex);
            gate_->readerGone = true;
        }
        gate_->changed.notify_all();
    }
    std::vector<RecordedAuditEntry> recentChanges(std::string_view, std::size_t) override
    {
        std::unique_lock lock(gate_->mutex);
        gate_->started = true;
        gate_->readOn = std::this_thread::get_id();
        gate_->changed.notify_all();
        // A reader run on the screen's thread would wait for ever: the deadline lets the test fail instead.
        gate_->changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate_->open; });
        if (gate_->failure)
            std::rethrow_exception(gate_->failure);
        return gate_->entries;
    }

private:
    std::shared_ptr<Gate> gate_;
};

class GatedTrail final : public AuditTrail {
public:
    explicit GatedTrail(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    void record(const AuditEntry&) override {}
    std::unique_ptr<AuditReader> reader() const override { return std::make_unique<GatedReader>(gate_); }

private:
    std::shared_ptr<Gate> gate_;
};

RecordedAuditEntry written(const char* newValue)
{
    RecordedAuditEntry e;
    e.time = "2024-05-14T08:40:19.115Z";
    e.machine = "WR1";
    e.action = "setpoint-write";
    e.outcome = "written";
    e.field = 1;
    e.caption = "@Dravon38.11";
    e.newValue = newValue;
    return e;
}

// A screen whose trail is read at a gate.
struct GatedScreen {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    Screen screen{[this] {
        ScreenSettings s;
        s.auditTrail = [gate = gate] { return std::make_unique<GatedTrail>(gate); };
        return s;
    }()};

    GatedScreen() { gate->entries = {written("1200"), written("800")}; }
    ~GatedScreen()
    {
        // No read may be left waiting when the test ends: the application waits for its threads.
        gate->letThrough();
        waitUntil([&] { return gate->holds([&] { return !gate->started || gate->readerGone; }); });
    }
    qt::RecentChangesView* view() const { return screen.child<qt::RecentChangesView>("RecentChanges"); }
    QString note() const { return screen.child<QLabel>("RecentChanges_Note")->text(); }
    bool readStarted()
    {
        return gate->holds([&] { return gate->started; });
    }
    bool readerGone()
    {
        return gate->holds([&] { return gate->readerGone; });
    }
};

TEST(RecentChangesRead, TheViewOpensAtOnceAndShowsTheEntriesWhenTheReadEnds)
{
    GatedScreen s;
    bool ticked = false;
    s.screen.widget->showRecentChanges();

    qt::RecentChangesView* view = s.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible()) << "the view is there before the trail is read";
    EXPECT_TRUE(view->reading());
    EXPECT_EQ(s.note().toStdString(), "Reading the changes …");
    EXPECT_FALSE(s.screen.child<QTableWidget>("RecentChanges_List")->isVisible());

    // While the reader waits at its gate the screen's event loop runs on.
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(waitUntil([&] { return ticked && s.readStarted(); }));
    EXPECT_TRUE(view->reading());
    EXPECT_NE(s.gate->holds([&] { return s.gate->readOn; }), std::this_thread::get_id())
        << "the trail is read off the screen's thread";

    s.gate->letThrough();
    ASSERT_TRUE(waitUntil([&] { return !view->reading(); }));
    auto* list = s.screen.child<QTableWidget>("RecentChanges_List");
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 3)->text(), "1200");
    EXPECT_EQ(list->item(1, 3)->text(), "800");
    EXPECT_FALSE(s.screen.child<QLabel>("RecentChanges_Note")->isVisible());
}

TEST(RecentChangesRead, AViewClosedBeforeTheReadEndsStaysClosed)
{
    GatedScreen s;
    s.screen.widget->showRecentChanges();
    ASSERT_TRUE(waitUntil([&] { return s.readStarted(); }));
    click(s.screen.child("RecentChanges_Close"));
    EXPECT_FALSE(s.view()->isVisible());

    s.gate->letThrough();
    ASSERT_TRUE(waitUntil([&] { return s.readerGone(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.view()->isVisible()) << "the read's end does not open the view again";
    EXPECT_FALSE(s.view()->reading());
}

TEST(RecentChangesRead, TheScreenDestroyedBeforeTheReadEndsLeavesNothingBehind)
{
    GatedScreen s;
    s.screen.widget->showRecentChanges();
    ASSERT_TRUE(waitUntil([&] { return s.readStarted(); }));

    s.screen.window.reset();
    s.screen.widget = nullptr;

    s.gate->letThrough();
    ASSERT_TRUE(waitUntil([&] { return s.readerGone(); })) << "the reader ends and goes with its thread";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RecentChangesRead, AnUnreadableTrailIsSaidAndReported)
{
    GatedScreen s;
    s.gate->failure = std::make_exception_ptr(
        PlatformError(3102, "Audit trail 'Audit.db' is not an SQLite file of an audit trail", "AuditTrail"));
    ErrorReporting& errors = ComponentAccess::process(*s.screen.widget).errors();
    const auto reportsBefore = errors.MeldungsZaehler();
    s.screen.widget->showRecentChanges();
    s.gate->letThrough();
    ASSERT_TRUE(waitUntil([&] { return !s.view()->reading(); }));

    EXPECT_TRUE(s.view()->isVisible());
    EXPECT_EQ(s.note().toStdString(), "The audit trail cannot be read.");
    EXPECT_FALSE(s.screen.child<QTableWidget>("RecentChanges_List")->isVisible());
    EXPECT_EQ(errors.MeldungsZaehler(), reportsBefore + 1) << "the failure is in the error log";
}

} // namespace
} // namespace dravon38::test
