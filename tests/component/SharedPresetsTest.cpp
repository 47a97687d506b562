// Two panels' screens on one plant store: a change of the presets made on
// one panel, or imported by the commissioning tool, reaches the other within
// a second; a save that would overwrite another panel's change is refused
// and says who made it.
#include "ScreenOnWindow.h"

#include "app/presets/PresetTool.h"
#include "control/Dravon38.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"
#include "platform/store/StoreTestSupport.h"

#include <dravon38/VariableNames.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dravon38::test {
namespace {

using namespace std::chrono_literals;
using qt::test::click;
using qt::test::press;
using ::testing::Contains;
using ::testing::HasSubstr;

// Runs the event loops of both screens until done holds, at most within.
bool within(const std::function<bool()>& done, std::chrono::milliseconds limit = 1000ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

ScreenSettings onStore(const std::string& url, const std::string& panel)
{
    ScreenSettings s;
    s.resolution = 1024;
    s.store = settingsOf(url);
    // As a panel's: never longer than a refresh tick on the screen's thread.
    s.store->connect.connectTimeout = store::PanelTimeout;
    s.store->connect.statementTimeout = store::PanelTimeout;
    s.panelId = panel;
    s.currentOperator = [panel] {
        ScreenOperator o;
        o.name = panel == "A" ? "anna" : "bert";
        o.level = 5;
        return o;
    };
    return s;
}

// A store with a row for every setpoint of WR1 (Min 0, Max 2000, Pass 0),
// and the screens of panels A and B on it, both listening.
class TwoScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PostgresServer::available())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(c));
        url = freshStore("s_" + name);
        db = url.substr(url.rfind('/') + 1);
        std::string rows;
        for (int n = 1; n <= 4; ++n)
            for (int j : variables::SetpointSlots)
                rows += std::string(rows.empty() ? "" : ",") + "('WR1', '" +
                        variables::bobbinVariable("WR1", n, variables::setpointSuffix(j)) +
                        "', 0, 0, 5000, 0, 2000, 0)";
        sharedServer().psql("INSERT INTO preset_defs (machine_type, var_name, offset_or_bitno, abs_min, abs_max, min,"
                            " max, pass) VALUES " +
                                rows,
                            db);
        a = std::make_unique<Screen>(onStore(url, "A"));
        b = std::make_unique<Screen>(onStore(url, "B"));
        // Both listeners hear the store before the test changes anything.
        ASSERT_TRUE(within([&] { return a->component().Presets(11).Max == 2000 && listening(); }, 5000ms));
    }
    bool listening()
    {
        return sharedServer().psql("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                   "'dravon38-listener' AND datname = '" +
                                       db + "'",
                                   "postgres") == "2";
    }
    // The limit editor on field k: key 4, the field, Max typed, OK.
    static void editMax(Screen& s, int k, const std::string& max, bool finish = true)
    {
        click(s.child("Fusszeile_Taste_4"));
        press(s.child(("Sollwert_" + std::to_string(k)).c_str()));
        QWidget* editor = s.child("IniEingabe");
        ASSERT_TRUE(editor && editor->isVisible());
        click(s.child("IniEingabe_Max"));
        for (char c : max)
            QTest::keyClick(editor, c);
        if (finish)
            click(s.child("IniEingabe_OK"));
    }
    static void leaveLimitEditing(Screen& s) { click(s.child("Fusszeile_Taste_4")); }
    std::string server(const std::string& sql) { return sharedServer().psql(sql, db); }

    std::string url, db;
    std::unique_ptr<Screen> a, b;
};

TEST_F(TwoScreens, AnImportThatRaisesALevelLocksTheFieldOnBothWithinASecond)
{
    QWidget* fieldA = a->child("Sollwert_1");
    QWidget* fieldB = b->child("Sollwert_1");
    ASSERT_TRUE(fieldA && fieldB);
    EXPECT_TRUE(fieldA->isEnabled());
    EXPECT_TRUE(fieldB->isEnabled());
    TempFolder dir;
    const auto csv = dir.write("raise.csv", "machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\n"
                                            "WR1," +
                                                variables::bobbinVariable("WR1", 1, variables::setpointSuffix(1)) +
                                                ",0,0,5000,0,2000,7\n");
    std::ostringstream out, err;
    ASSERT_EQ(presets::run({"--store", url, "import", csv.string()}, out, err), 0) << err.str();
    EXPECT_TRUE(within([&] { return !fieldA->isEnabled() && !fieldB->isEnabled(); }))
        << "field 1 is drawn locked on both panels within a second";
    EXPECT_EQ(a->component().Presets(1).Pass, 7);
    EXPECT_EQ(b->component().Presets(1).Pass, 7);
    EXPECT_TRUE(b->child("Sollwert_2")->isEnabled()) << "the other fields stay as they were";
}

TEST_F(TwoScreens, ALimitSavedOnOnePanelIsWhatTheOthersKeypadShowsNext)
{
    editMax(*a, 11, "950");
    leaveLimitEditing(*a);
    EXPECT_EQ(server("SELECT max, changed_panel, changed_by FROM preset_defs WHERE var_name LIKE '%bobine1_pendmax>'"),
              "950|A|anna");
    ASSERT_TRUE(within([&] { return b->component().Presets(11).Max == 950; }));
    press(b->child("Sollwert_11"));
    auto* upper = b->child<QLabel>("Eingabemaske_Max");
    ASSERT_NE(upper, nullptr);
    EXPECT_THAT(upper->text().toStdString(), HasSubstr("950"));
}

TEST_F(TwoScreens, TheSecondOfTwoSavesIsRefusedAndShowsTheFirstPanelsLimits)
{
    // Both open the editor on field 11; B's editor stays open while A saves.
    editMax(*b, 11, "800", false);
    editMax(*a, 11, "950");
    // B hears of A's save but keeps the limits its editor was opened with.
    QTest::qWait(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(b->component().Presets(11).Max, 2000);
    click(b->child("IniEingabe_OK"));
    EXPECT_EQ(server("SELECT max FROM preset_defs WHERE var_name LIKE '%bobine1_pendmax>'"), "950")
        << "nothing is overwritten silently";
    const QStringList notices = b->child<qt::HeaderBand>("Header")->shownNotices();
    EXPECT_THAT(notices.join("|").toStdString(), HasSubstr("Limits changed on panel A at "));
    EXPECT_THAT(notices.join("|").toStdString(), HasSubstr(" by anna; shown again"));
    EXPECT_EQ(b->component().Presets(11).Max, 950) << "B shows the limits as they are now";
    // Edited again on what it now shows, B's save goes through.
    leaveLimitEditing(*b);
    editMax(*b, 11, "800");
    EXPECT_EQ(server("SELECT max, changed_panel FROM preset_defs WHERE var_name LIKE '%bobine1_pendmax>'"), "800|B");
}

TEST_F(TwoScreens, AStoreAwayIsSaidInTheHeaderAndLimitEditsAreRefusedWithThatReason)
{
    sharedServer().stall();
    // The listener's next question finds the server silent.
    const bool said = within(
        [&] {
            a->tick();
            return a->child<qt::HeaderBand>("Header")->shownNotices().join("|").contains(
                "Presets read-only: no connection to the preset server since ");
        },
        5000ms);
    EXPECT_TRUE(said);
    QElapsedTimer t;
    t.start();
    editMax(*a, 11, "950");
    EXPECT_LT(t.elapsed(), 1500) << "the screen never waits long on a server that does not answer";
    EXPECT_THAT(a->messages, Contains(HasSubstr("Presets read-only: no connection to the preset server since ")));
    EXPECT_EQ(a->component().Presets(11).Max, 2000) << "the field keeps the limits it had";
    sharedServer().resume();
    EXPECT_TRUE(within(
        [&] {
            a->tick();
            return !a->child<qt::HeaderBand>("Header")->shownNotices().join("|").contains("Presets read-only");
        },
        5000ms));
}

TEST_F(TwoScreens, AStalledServerNeverStopsThePainting)
{
    // A timer of the test's own stands for the screen's painting: its gaps are the screen's waits.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    beat.start(20);
    sharedServer().stall();
    last = clock.elapsed();
    within(
        [&] {
            a->tick();
            b->tick();
            return clock.elapsed() > 2500;
        },
        4000ms);
    editMax(*a, 11, "950");
    within([&] { return false; }, 300ms);
    sharedServer().resume();
    EXPECT_LT(longest, 1000) << "the longest the screen's thread stood still, in ms";
    EXPECT_EQ(a->component().Presets(11).Max, 2000) << "a save the server did not take is not shown as taken";
    EXPECT_THAT(a->messages, Contains(HasSubstr("Presets read-only: no connection to the preset server since ")));
}

TEST_F(TwoScreens, ANullInALimitKeepsTheFieldsLimitAndIsNotWrittenOver)
{
    server("UPDATE preset_defs SET max = NULL WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmax>'");
    // The change is heard: both read their presets again; the row's Null is reported, the field keeps its limit.
    ASSERT_TRUE(within([&] { return a->component().Presets(11).unread[PresetColumn::Max]; }));
    EXPECT_EQ(a->component().Presets(11).Max, 2000);
    // A save of another field leaves the row's Null as it is.
    editMax(*a, 12, "45");
    EXPECT_EQ(server("SELECT coalesce(max::text, 'NULL') FROM preset_defs WHERE machine_type = 'WR1' AND var_name "
                     "LIKE '%bobine1_pendmax>'"),
              "NULL");
    EXPECT_EQ(server("SELECT max FROM preset_defs WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmin>'"),
              "45");
}

TEST(AScreenOnAStore, WhoseServerRefusesItsPasswordSaysSoInTheHeader)
{
    if (!PostgresServer::available())
        GTEST_SKIP() << "PostgreSQL 15 is not installed";
    const std::string url = freshStore("s_refused_password");
    const auto file = sharedServer().loginRole("refused_panel", "right", store::PanelRole);
    {
        std::ofstream f(file, std::ios::trunc);
        f << "wrong\n";
    }
    ScreenSettings settings = onStore(sharedServer().url("refused_panel", "s_refused_password"), "A");
    settings.store->passwordFile = file.string();
    Screen s(settings);
    const bool said = within(
        [&] {
            s.tick();
            return s.child<qt::HeaderBand>("Header")->shownNotices().join("|").contains(
                "Presets read-only: the preset server refuses this panel since ");
        },
        5000ms);
    ASSERT_TRUE(said);
    const std::string notice = s.child<qt::HeaderBand>("Header")->shownNotices().join("|").toStdString();
    EXPECT_THAT(notice, HasSubstr("password authentication failed for user \"refused_panel\""));
    EXPECT_THAT(notice, ::testing::Not(HasSubstr("wrong"))) << "the password itself is never shown";
}

} // namespace
} // namespace dravon38::test
