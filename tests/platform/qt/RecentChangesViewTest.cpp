/*
 * Checks how recorded audit entries become the lines an operator reads, and how the list that
 * shows them behaves under a finger and a keyboard. The first half is plain data: entry, with and
 * by build up a record, changeLine turns it into a line, and a table of cases holds the words
 * expected. The second half lays a RecentChangesView over a widget, shows it, hands it records
 * through present and then reads the table and the note found by their object names. The words
 * come from texts, except where a test parses its own.
 */
#include "platform/qt/RecentChangesView.h"

#include "QtTestSupport.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

const LanguageTexts& texts()
{
    // Parsed once, at the first call, and shared from then on; a test that must hand over an
    // object of its own copies it. The words differ from what the records store, so a stored word
    // that slips through shows: limit-edit has to come out as Limits, and Pass=0 as Level 0.
    static const LanguageTexts t =
        LanguageTexts::parse("[Dravon38]\n1=Bobbin 1\n2=Bobbin 2\n11=Max. diameter [mm]\n"
                             "[Standard]\n15000=Operation not permitted\n"
                             "[Dialog]\nLower=Min\nUpper=Max\nLevel=Level\n"
                             "[Audit]\nwritten=Written\nrefused=Refused\nfailed=Failed\n"
                             "limit-edit=Limits\npress-refused=Press refused\n"
                             "gap=Trail could not be written\nlost=Lost\nNoAnswer=no answer\n"
                             "presets-write-back=Parameter set saved\nstored=Stored\n"
                             "Records=records\n");
    return t;
}

// A field of 0 stands for an entry about no field and leaves the caption empty. Any other field
// gets the same caption, whose 11 is looked up in the texts as Max. diameter [mm], so fields 1 and
// 21 differ only in the bobbin named: Bobbin 1 and Bobbin 2.
RecordedAuditEntry entry(const char* action, const char* outcome, std::int64_t field)
{
    RecordedAuditEntry r;
    r.time = "2024-05-14T08:40:19.115Z";
    r.level = 3;
    r.action = action;
    r.outcome = outcome;
    r.field = field;
    r.caption = field ? "@Dravon38.11" : "";
    return r;
}

// In the expected line the first and the sixth value stay {}, since the test does not compare
// them.
struct LineCase {
    const char* name;
    RecordedAuditEntry record;
    ChangeLine expected; // time and level are checked apart
};

// googletest finds this by the parameter's namespace; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the record by value and gives the changed copy back, so the calls nest: entry inside with,
// with inside by. All four parts are set each time, so a reason or a count left out is cleared,
// not kept.
RecordedAuditEntry with(RecordedAuditEntry r, const char* before, const char* after, const char* reason = "",
                        std::optional<std::int64_t> count = std::nullopt)
{
    r.oldValue = before;
    r.newValue = after;
    r.reason = reason;
    r.count = count;
    return r;
}

// The operator who made it: an account, with a display name or none.
RecordedAuditEntry by(RecordedAuditEntry r, const char* name, const char* display, const char* signer = "")
{
    // An empty display name means the account has none, and the line falls back to the account
    // name: bob with "" is shown as bob, while anna is shown as Anna Weber.
    r.operatorName = name;
    r.operatorDisplay = display;
    // In the one case with a signer it is the operator's own account, and the line still names
    // that person once.
    r.signedBy = signer;
    return r;
}

class ChangeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ChangeLines, SayWhatHappenedInTheScreensWords)
{
    const LineCase& c = GetParam();
    const ChangeLine l = changeLine(c.record, texts());
    // The texts are compared as std::string, so a mismatch prints as readable text.
    EXPECT_EQ(l.what.toStdString(), c.expected.what.toStdString());
    EXPECT_EQ(l.before.toStdString(), c.expected.before.toStdString());
    EXPECT_EQ(l.after.toStdString(), c.expected.after.toStdString());
    EXPECT_EQ(l.result.toStdString(), c.expected.result.toStdString());
    // Written and stored give Good, refused and failed give Bad, and an outcome the texts do not
    // know, such as odd, gives Plain.
    EXPECT_EQ(l.tone, c.expected.tone);
    EXPECT_EQ(l.who.toStdString(), c.expected.who.toStdString());
}

// The field comes first: 21 gives Bobbin 2 · Max. diameter [mm]. An action other than
// setpoint-write adds a line of its own below it, and with no field its text stands alone. A
// reason follows the outcome after a colon, in the texts' wording where they have one: operation
// not permitted gains its capital letter, recipe active passes unchanged. A count of 20 becomes
// "20 records" on the after side. An action or outcome without a text is shown as stored.
INSTANTIATE_TEST_SUITE_P(
    Entries, ChangeLines,
    ::testing::Values(
        LineCase{"WrittenSetpoint",
                 with(entry("setpoint-write", "written", 21), "800", "1200"),
                 {{}, "Bobbin 2 · Max. diameter [mm]", "800", "1200", "Written", {}, ChangeLine::Tone::Good, {}}},
        LineCase{"RefusedWithTheMachinesReason",
                 with(entry("setpoint-write", "refused", 1), "800", "1200", "recipe active"),
                 {{},
                  "Bobbin 1 · Max. diameter [mm]",
                  "800",
                  "1200",
                  "Refused: recipe active",
                  {},
                  ChangeLine::Tone::Bad,
                  {}}},
        LineCase{
            "UnansweredInTheScreensLanguage",
            with(entry("setpoint-write", "failed", 1), "800", "1200", "no answer"),
            {{}, "Bobbin 1 · Max. diameter [mm]", "800", "1200", "Failed: no answer", {}, ChangeLine::Tone::Bad, {}}},
        LineCase{"PressRefusedWithTheScreensOwnText",
                 with(entry("press-refused", "refused", 1), "", "", "operation not permitted"),
                 {{},
                  "Bobbin 1 · Max. diameter [mm]\nPress refused",
                  "",
                  "",
                  "Refused: Operation not permitted",
                  {},
                  ChangeLine::Tone::Bad,
                  {}}},
        LineCase{"LimitsInTheEditorsWords",
                 with(entry("limit-edit", "stored", 1), "Min=80;Max=120;Pass=0", "Min=60;Max=150;Pass=3"),
                 {{},
                  "Bobbin 1 · Max. diameter [mm]\nLimits",
                  "Min 80\nMax 120\nLevel 0",
                  "Min 60\nMax 150\nLevel 3",
                  "Stored",
                  {},
                  ChangeLine::Tone::Good,
                  {}}},
        LineCase{"WriteBackWithItsRecords",
                 with(entry("presets-write-back", "stored", 0), "", "", "", 20),
                 {{}, "Parameter set saved", "", "20 records", "Stored", {}, ChangeLine::Tone::Good, {}}},
        LineCase{"ByTheOperatorsDisplayName",
                 by(with(entry("limit-edit", "stored", 1), "Min=80;Max=120;Pass=0", "Min=90;Max=120;Pass=0"), "anna",
                    "Anna Weber", "anna"),
                 {{},
                  "Bobbin 1 · Max. diameter [mm]\nLimits",
                  "Min 80\nMax 120\nLevel 0",
                  "Min 90\nMax 120\nLevel 0",
                  "Stored",
                  {},
                  ChangeLine::Tone::Good,
                  "Anna Weber"}},
        LineCase{"ByTheAccountNameWithoutADisplayName",
                 by(with(entry("setpoint-write", "written", 21), "800", "1200"), "bob", ""),
                 {{}, "Bobbin 2 · Max. diameter [mm]", "800", "1200", "Written", {}, ChangeLine::Tone::Good, "bob"}},
        LineCase{"UnknownActionAsStored",
                 with(entry("from-a-newer-panel", "odd", 0), "a", "b"),
                 {{}, "from-a-newer-panel", "a", "b", "odd", {}, ChangeLine::Tone::Plain, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentChangesView, AFingerDragsTheList)
{
    test::app();
    QWidget screen;
    screen.resize(800, 600);
    auto* view = new RecentChangesView(&screen, std::make_shared<LanguageTexts>(texts()), false);
    // A hundred rows are far more than a screen 600 pixels high can hold, so the list has room to
    // scroll the whole distance.
    std::vector<RecordedAuditEntry> many(100, with(entry("setpoint-write", "written", 1), "1", "2"));
    screen.show();
    view->present(many, "WR1");
    auto* list = view->findChild<QTableWidget*>("RecentChanges_List");
    ASSERT_NE(list, nullptr);
    QWidget* rows = list->viewport();
    const QPoint from = rows->rect().center();
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    // A move is caused by no button, hence NoButton; the button still held down is told by the
    // LeftButton after it.
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(0, 150)), rows->mapToGlobal(QPointF(from)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, from - QPoint(0, 150));
    // The finger went up 150 pixels and the bar stands at 150, so it counts pixels, not rows, and
    // the list follows the finger one to one.
    EXPECT_EQ(list->verticalScrollBar()->value(), 150);
}

// Counts the keys that reach the screen behind the view.
struct KeysBehind : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Adds 1 for a key press and 0 for any other event, so the release that keyClick sends as
        // well is not counted.
        count += e->type() == QEvent::KeyPress;
        // False lets the event go on to the screen, so counting does not change what the screen
        // gets.
        return false;
    }
};

TEST(RecentChangesView, NoKeyReachesTheScreenBehindAndEscapeCloses)
{
    test::app();
    QWidget screen;
    screen.resize(800, 600);
    KeysBehind behind;
    screen.installEventFilter(&behind);
    auto* view = new RecentChangesView(&screen, std::make_shared<LanguageTexts>(texts()), false);
    screen.show();
    // Sixty rows, so that Page Down has something to scroll.
    view->present(std::vector<RecordedAuditEntry>(60, with(entry("setpoint-write", "written", 1), "1", "2")), "WR1");
    // Qt passes a key that a widget does not accept on to its parent, so the view has to take even
    // the keys it has no use for.
    for (Qt::Key k : {Qt::Key_F10, Qt::Key_F11, Qt::Key_Tab, Qt::Key_5, Qt::Key_PageDown})
        QTest::keyClick(view, k);
    EXPECT_EQ(behind.count, 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_GT(view->findChild<QTableWidget*>("RecentChanges_List")->verticalScrollBar()->value(), 0)
        << "Page Down scrolls";
    // Escape is used up by the closing: the count below must still be 0.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(behind.count, 0);
}

TEST(RecentChangesView, EachRowNamesWhoMadeTheChangeInAColumnOfItsOwn)
{
    test::app();
    QWidget screen;
    screen.resize(1024, 768);
    // texts() has no word for Operator, so this test parses one of its own, which must turn up as
    // the heading of column 5.
    auto* view = new RecentChangesView(
        &screen, std::make_shared<LanguageTexts>(LanguageTexts::parse("[Audit]\nOperator=Bediener\n")), false);
    screen.show();
    // The rows keep the order given here: Anna Weber's change is row 0, the one without an
    // operator is row 1.
    view->present({by(with(entry("setpoint-write", "written", 1), "1", "2"), "anna", "Anna Weber"),
                   with(entry("setpoint-write", "written", 1), "2", "3")},
                  "WR1");
    auto* list = view->findChild<QTableWidget*>("RecentChanges_List");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 7);
    EXPECT_EQ(list->horizontalHeaderItem(5)->text(), "Bediener");
    EXPECT_EQ(list->item(0, 5)->text(), "Anna Weber");
    EXPECT_EQ(list->item(1, 5)->text(), "") << "a change nobody was named for names nobody";
    // The 3 is the level that entry() gives to every record.
    EXPECT_EQ(list->item(0, 6)->text(), "3") << "the level keeps its own column";
    EXPECT_GT(list->columnWidth(5), 0);
}

TEST(RecentChangesView, AProblemIsShownInsteadOfTheList)
{
    test::app();
    QWidget screen;
    screen.resize(800, 600);
    auto* view = new RecentChangesView(&screen, std::make_shared<LanguageTexts>(texts()), false);
    screen.show();
    // The third argument is the problem to tell. It appears word for word in the note and the
    // table is hidden; the tests above leave it out and get the table.
    view->present({}, "WR1", "The audit trail cannot be read.");
    EXPECT_FALSE(view->findChild<QTableWidget*>("RecentChanges_List")->isVisible());
    auto* note = view->findChild<QLabel*>("RecentChanges_Note");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The audit trail cannot be read.");
}

} // namespace
} // namespace dravon38::qt
