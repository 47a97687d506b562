#include "ScreenOnWindow.h"

#include <dravon38/VariableNames.h>
#include <dravon38/WriteOutcome.h>

#include "component/DefaultAuditTrail.h"
#include "control/Dravon38.h"
#include "platform/Conversions.h"
#include "platform/audit/AuditFile.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/RecentChangesView.h"
#include "platform/sqlite/SqliteFile.h"
#include "services/ProcessContext.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

// The audit trail of the screen as the panel runs it: the real widget, the
// operator's clicks, the SQLite trail in the file base, read back as the tool reads it.
namespace dravon38::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

using qt::test::click;
using qt::test::press;

// A screen of machine WR1 whose preset file holds a row for every setpoint
// (Min 0, Max 2000, Pass 0), read in as the host's "load limits" reads it.
struct AuditedScreen : Screen {
    std::filesystem::path trail = base.path() / "Dravon38" / "Audit.db";

    // The Screen base is complete before the preset file is made, so the rows take effect only
    // through loadLimits at the end. Tests that count records must allow for the reload entries
    // this leaves in the trail.
    explicit AuditedScreen(const ScreenSettings& settings = {}) : Screen(settings)
    {
        const std::string file = (base.path() / "Dravon38" / "Dravon38.mdb").string();
        sqlite::createPresetFile(file);
        sqlite::Connection db(file, 0ms);
        sqlite::Statement add(db, "INSERT INTO PRESET_DEFS (machine_type, var_name, offset_or_bitno, abs_min,"
                                  " abs_max, Min, Max, Pass) VALUES ('WR1', ?1, 0, 0, 5000, 0, 2000, 0)");
        for (int n = 1; n <= 4; ++n)
            for (int j : variables::SetpointSlots) {
                // SQLite refuses to bind a new value to a statement that has been stepped and not
                // reset. On the first pass the reset changes nothing.
                add.reset();
                add.bindText(1, variables::bobbinVariable("WR1", n, variables::setpointSuffix(j)));
                add.step();
            }
        widget->loadLimits();
    }

    // Types a value into field k through the input dialog and confirms it there.
    void enter(int k, const std::string& digits)
    {
        // Widgets are found by object name: enter(1, "450") presses Sollwert_1, then the keys 4, 5
        // and 0, then OK. Each character needs a key of that name in the dialog. This only
        // confirms the entry; the write to the machine waits for footer key 10.
        press(child(("Sollwert_" + std::to_string(k)).c_str()));
        for (char c : digits)
            click(child(("Eingabemaske_Taste_" + std::string(1, c)).c_str()));
        click(child("Eingabemaske_OK"));
    }
    void footer(int key) { click(child(("Fusszeile_Taste_" + std::to_string(key)).c_str())); }

    // What the trail holds once the store's thread has committed everything:
    // a read through the trail's own reader waits for that.
    std::vector<audit::AuditRecord> entries()
    {
        ComponentAccess::process(*widget).auditTrail().reader()->recentChanges("WR1", 1);
        std::vector<audit::AuditRecord> r;
        audit::AuditFile(trail.string(), audit::AuditFile::Mode::Read, 1s)
            .forEach({}, [&](const audit::StoredRow& row) { r.push_back(row.record); });
        return r;
    }
    // Opens the view of the last changes and lets its read end.
    qt::RecentChangesView* showRecentChanges()
    {
        widget->showRecentChanges();
        auto* view = child<qt::RecentChangesView>("RecentChanges");
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_TRUE(qt::test::waitUntil([&] { return !view->reading(); }));
        }
        return view;
    }
    std::string machineValue(int bobbin, std::string_view suffix)
    {
        return convert::toText(store.value(stationVariable(bobbin, suffix)));
    }
};

TEST(AuditTrailOnScreen, AWholeEditCycleIsInTheTrailAndTheViewShowsIt)
{
    AuditedScreen s;
    const std::string before1 = s.machineValue(1, "_durchmax>");
    const std::string before2 = s.machineValue(1, "_durchmin>");

    s.enter(1, "450");
    s.footer(10); // OK
    s.enter(2, "300");
    s.footer(11); // ESC
    // Limits of field 11 (upper tension-arm position) at level 5: key 4, the field, the editor.
    s.footer(4);
    press(s.child("Sollwert_11"));
    auto* editor = s.child("IniEingabe");
    ASSERT_TRUE(editor && editor->isVisible());
    click(s.child("IniEingabe_Max"));
    for (char c : std::string("95"))
        QTest::keyClick(editor, c);
    click(s.child("IniEingabe_Stufe"));
    QTest::keyClick(editor, '3');
    click(s.child("IniEingabe_OK"));

    const auto e = s.entries();
    ASSERT_EQ(e.size(), 6u);
    // The show and the host's "load limits" both read the parameter set.
    EXPECT_EQ(e[0].action, "presets-reload");
    EXPECT_EQ(e[1].action, "presets-reload");
    EXPECT_EQ(e[1].count, 20);
    const audit::AuditRecord& written = e[2];
    EXPECT_EQ(written.action, "setpoint-write");
    EXPECT_EQ(written.outcome, "written");
    EXPECT_EQ(written.field, 1);
    EXPECT_EQ(written.variable, stationVariable(1, "_durchmax>"));
    EXPECT_EQ(written.oldValue, before1);
    EXPECT_EQ(written.newValue, "450");
    EXPECT_EQ(written.level, 5);
    EXPECT_EQ(written.machine, "WR1");
    EXPECT_EQ(written.machineNr, 1);
    EXPECT_EQ(written.footerKey, 10);
    EXPECT_EQ(written.host, localHostName());
    EXPECT_FALSE(written.caption.empty());
    EXPECT_EQ(s.machineValue(1, "_durchmax>"), "450");
    const audit::AuditRecord& discarded = e[3];
    EXPECT_EQ(discarded.action, "setpoint-discard");
    EXPECT_EQ(discarded.oldValue, before2);
    EXPECT_EQ(discarded.newValue, "300");
    EXPECT_EQ(discarded.footerKey, 11);
    EXPECT_EQ(e[4].action, "presets-write-back");
    EXPECT_EQ(e[4].outcome, "stored");
    const audit::AuditRecord& limits = e[5];
    EXPECT_EQ(limits.action, "limit-edit");
    EXPECT_EQ(limits.outcome, "stored");
    EXPECT_EQ(limits.field, 11);
    EXPECT_EQ(limits.oldValue, "Min=0;Max=2000;Pass=0");
    EXPECT_EQ(limits.newValue, "Min=0;Max=95;Pass=3");
    EXPECT_TRUE(audit::AuditFile(s.trail.string(), audit::AuditFile::Mode::Read, 1s).verify().holds);

    // The view: newest first, in the screen's texts, over the whole screen.
    auto* view = s.showRecentChanges();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), s.widget->rect());
    auto* list = s.child<QTableWidget>("RecentChanges_List");
    // Changes only: the two reloads of the parameter set are in the trail, not in the view.
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_THAT(list->item(0, 1)->text().toStdString(), HasSubstr("Limits"));
    EXPECT_THAT(list->item(3, 1)->text().toStdString(), HasSubstr("Bobbin 1"));
    EXPECT_EQ(list->item(3, 3)->text(), "450");
    EXPECT_EQ(list->item(3, 4)->text(), "Written");
    click(s.child("RecentChanges_Close"));
    EXPECT_FALSE(view->isVisible());
}

// The limit editor closed without a change, by ESC or by OK on the values as
// they came, is no limit edit: the trail and the changes view get nothing.
class UnchangedLimits : public ::testing::TestWithParam<const char*> {};

TEST_P(UnchangedLimits, LeaveNoEntryInTheTrail)
{
    AuditedScreen s;
    const std::size_t before = s.entries().size();
    s.footer(4);
    press(s.child("Sollwert_11"));
    auto* editor = s.child("IniEingabe");
    ASSERT_TRUE(editor && editor->isVisible());
    click(s.child(GetParam()));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(s.entries().size(), before);
    qt::RecentChangesView* view = s.showRecentChanges();
    ASSERT_NE(view, nullptr);
    auto* list = view->findChild<QTableWidget*>(QStringLiteral("RecentChanges_List"));
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->rowCount(); ++row)
        for (int column = 0; column < list->columnCount(); ++column)
            if (const QTableWidgetItem* item = list->item(row, column)) {
                EXPECT_FALSE(item->text().contains(QStringLiteral("Limits"))) << item->text().toStdString();
            }
}

INSTANTIATE_TEST_SUITE_P(Closings, UnchangedLimits, ::testing::Values("IniEingabe_Abbruch", "IniEingabe_OK"),
                         [](const auto& info) { return std::string(info.param).substr(11); });

TEST(AuditTrailOnScreen, RefusedUnansweredAndFailedWritesAreInTheTrail)
{
    AuditedScreen s;
    // Each entry makes the write of that variable end with the given exception: a refusal, a
    // timeout and an unrelated error. They must be in place before footer key 10 starts the
    // writes.
    s.variables->failures[stationVariable(1, "_durchmax>")] =
        std::make_exception_ptr(WriteFailed(WriteFailed::Reason::Refused, "recipe active"));
    s.variables->failures[stationVariable(1, "_durchmin>")] =
        std::make_exception_ptr(WriteFailed(WriteFailed::Reason::Timeout, "no reply in 2 s"));
    s.variables->failures[stationVariable(1, "_zuschnitt>")] =
        std::make_exception_ptr(std::runtime_error("socket closed"));
    s.enter(1, "450");
    s.enter(2, "300");
    s.enter(3, "120");
    // One OK writes all three fields. Each gets its own record, so a failure of the first must not
    // stop the other two.
    s.footer(10);

    auto e = s.entries();
    // Drops the reload records and others, so that indexes 0 to 2 stand for fields 1 to 3.
    std::erase_if(e, [](const audit::AuditRecord& r) { return r.action != "setpoint-write"; });
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].outcome, "refused");
    EXPECT_EQ(e[0].reason, "recipe active");
    EXPECT_EQ(e[1].outcome, "failed");
    // A timeout is recorded with the fixed reason "no answer", not with the exception's own text
    // "no reply in 2 s". The refusal and the other error keep their text.
    EXPECT_EQ(e[1].reason, "no answer");
    EXPECT_EQ(e[2].outcome, "failed");
    EXPECT_EQ(e[2].reason, "socket closed");
    EXPECT_EQ(e[2].newValue, "120");
}

} // namespace
} // namespace dravon38::test

namespace dravon38::test {
namespace {

struct ViewCase {
    const char* name;
    int resolution;
    const char* language;
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecentChangesOnScreen : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RecentChangesOnScreen, EveryColumnIsWhollyInSight)
{
    const ViewCase& c = GetParam();
    ScreenSettings settings{c.resolution};
    settings.language = c.language;
    settings.rightToLeft = std::string(c.language) == "ar";
    AuditedScreen s(settings);
    s.enter(1, "450");
    s.footer(10);
    s.showRecentChanges();
    auto* list = s.child<QTableWidget>("RecentChanges_List");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    const int width = list->viewport()->width();
    for (int col = 0; col < list->columnCount(); ++col) {
        const int x = list->columnViewportPosition(col);
        EXPECT_GE(x, 0) << "column " << col;
        EXPECT_LE(x + list->columnWidth(col), width) << "column " << col;
    }
    // Rows a finger can hit.
    EXPECT_GE(list->rowHeight(0), c.resolution / 20);
}

INSTANTIATE_TEST_SUITE_P(Screens, RecentChangesOnScreen,
                         ::testing::Values(ViewCase{"EnglishAt800", 800, "en"}, ViewCase{"ArabicAt1024", 1024, "ar"},
                                           ViewCase{"GermanAt1280", 1280, "de"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::test
