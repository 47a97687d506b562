// The panel application as the screen's host, on the public face of the
// screen: what the footer keys the screen leaves to it do.
#include "PanelHost.h"
#include "HostKeys.h"
#include "HostNotice.h"

#include <dravon38/Dravon38Widget.h>

#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtTestSupport.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace dravon38::panel {
namespace {

// A panel window with the screen on the demo configuration and its host.
struct Panel {
    // Builds the panel from the inside out: the simulator on the store, the screen on the same
    // store, then the host on the window and the screen. The language "ar" also switches the
    // simulated line to right-to-left.
    explicit Panel(const std::string& language = "en", int resolution = 1024)
    {
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 5;
        line.resolution = resolution;
        line.rightToLeft = language == "ar";
        machine = std::make_unique<MachineSimulator>(*store, line);
        ScreenOptions options;
        options.variables = store;
        options.fileBase = base.path();
        options.language = language;
        options.messageBoxes = MessageBoxes::Unattended;
        screen = new Dravon38Widget(options, &window);
        window.setFixedSize(screen->size());
        // Ending the panel only counts here, so a test can see how often it was asked for and go
        // on.
        host = std::make_unique<PanelHost>(window, *screen, [this] { ++quits; });
        window.show();
        // Lets the events of showing the window run before a test looks at positions or
        // visibility.
        QCoreApplication::processEvents();
    }
    // Searches the window's whole tree and gives null when nothing has both this name and this
    // type.
    template <class T = QWidget> T* child(const QString& name) const { return window.findChild<T*>(name); }
    // The ASSERT leaves only this function when the key is missing; the calling test goes on.
    void press(int footerKey) const
    {
        auto* key = child<QAbstractButton>(QStringLiteral("Fusszeile_Taste_%1").arg(footerKey));
        ASSERT_NE(key, nullptr);
        QTest::mouseClick(key, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    test::DemoSourcesCopy base;
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::unique_ptr<MachineSimulator> machine;
    QWidget window;
    Dravon38Widget* screen = nullptr;
    // Declared after the window it was built on, so it is destroyed before it.
    std::unique_ptr<PanelHost> host;
    int quits = 0;
};

TEST(PanelHost, ExitAsksFirstAndEndsThePanelOnlyWhenConfirmed)
{
    Panel p;
    QWidget* question = p.child(QStringLiteral("ExitConfirmation"));
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(question->isVisible());

    // Key 11 only opens the question; quits may change no earlier than the answer.
    p.press(11);
    ASSERT_TRUE(question->isVisible());
    EXPECT_EQ(question->geometry(), p.window.rect()) << "nothing behind it takes a press";
    EXPECT_EQ(p.child<QLabel>(QStringLiteral("ExitConfirmation_Question"))->text(), "End the panel?");
    auto* end = p.child<QAbstractButton>(QStringLiteral("ExitConfirmation_End"));
    auto* back = p.child<QAbstractButton>(QStringLiteral("ExitConfirmation_Back"));
    for (QAbstractButton* b : {end, back}) {
        EXPECT_GE(b->height(), 40) << "finger-sized";
        EXPECT_GE(b->width(), 90);
    }
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(p.quits, 0);

    // The end key ends it.
    p.press(11);
    // Also shows that a question once answered with Back can be asked again.
    QTest::mouseClick(end, Qt::LeftButton);
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(p.quits, 1);
}

// Back is the default: a key pressed out of habit never ends the panel.
struct ExitKey {
    const char* name;
    Qt::Key key;
    // False for a key that closes the question and leaves the panel running.
    bool ends;
};

class ExitQuestionKey : public ::testing::TestWithParam<ExitKey> {};

TEST_P(ExitQuestionKey, EndsThePanelOnlyOnItsOwnKey)
{
    Panel p;
    QWidget* question = p.child(QStringLiteral("ExitConfirmation"));
    ASSERT_NE(question, nullptr);
    p.press(11);
    ASSERT_TRUE(question->isVisible());
    // The key goes to the question itself, not to one of its buttons, so the question has to
    // handle it. Whatever the key, the question closes; only quits tells the answers apart.
    QTest::keyClick(question, GetParam().key);
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(p.quits, GetParam().ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitQuestionKey,
                         ::testing::Values(ExitKey{"EnterIsBack", Qt::Key_Return, false},
                                           ExitKey{"KeypadEnterIsBack", Qt::Key_Enter, false},
                                           ExitKey{"EscapeIsBack", Qt::Key_Escape, false},
                                           ExitKey{"EndEnds", Qt::Key_End, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One panel to measure: the language decides how long the texts are, the resolution how much room
// they get.
struct FitCase {
    const char* name;
    const char* language;
    int resolution;
};

class ExitQuestionFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ExitQuestionFit, KeysAndTextsStayInsideTheBoxAndTheBoxOnThePanel)
{
    Panel p(GetParam().language, GetParam().resolution);
    p.press(11);
    QWidget* box = p.child(QStringLiteral("ExitConfirmation_Box"));
    ASSERT_NE(box, nullptr);
    // The box's position is relative to its parent, so its corner is mapped to the window before
    // the two are compared.
    EXPECT_TRUE(p.window.rect().contains(QRect(box->mapTo(&p.window, QPoint()), box->size())));
    auto* question = p.child<QLabel>(QStringLiteral("ExitConfirmation_Question"));
    EXPECT_TRUE(box->rect().contains(question->geometry()));
    // The height the wrapped text needs at the label's width must not exceed the height the label
    // has, or the last line would be lost.
    EXPECT_LE(question->heightForWidth(question->width()), question->height()) << "the question is cut";
    for (const char* name : {"ExitConfirmation_End", "ExitConfirmation_Back"}) {
        auto* key = p.child<QAbstractButton>(QString::fromLatin1(name));
        EXPECT_TRUE(box->rect().contains(key->geometry())) << name;
        // Leaves four pixels of the key's width free of text: on a key 100 pixels wide the text
        // may take 96.
        EXPECT_LE(QFontMetricsF(key->font()).horizontalAdvance(key->text()), key->width() - 4) << name;
        EXPECT_LE(QFontInfo(key->font()).pixelSize(), key->height()) << name;
    }
}

// Three languages on three panel sizes, nine cases, because a text that fits at 1280 may be cut at
// 800.
INSTANTIATE_TEST_SUITE_P(Panels, ExitQuestionFit,
                         ::testing::Values(FitCase{"English800", "en", 800}, FitCase{"German800", "de", 800},
                                           FitCase{"Arabic800", "ar", 800}, FitCase{"English1024", "en", 1024},
                                           FitCase{"German1024", "de", 1024}, FitCase{"Arabic1024", "ar", 1024},
                                           FitCase{"English1280", "en", 1280}, FitCase{"German1280", "de", 1280},
                                           FitCase{"Arabic1280", "ar", 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PanelHost, AsksInTheScreensLanguage)
{
    Panel p("de");
    p.press(11);
    EXPECT_EQ(p.child<QLabel>(QStringLiteral("ExitConfirmation_Question"))->text(), "Bedienpanel beenden?");
    EXPECT_EQ(p.child<QAbstractButton>(QStringLiteral("ExitConfirmation_End"))->text(), "Beenden");
    EXPECT_EQ(p.child<QAbstractButton>(QStringLiteral("ExitConfirmation_Back"))->text(), "Zurück");
}

TEST(PanelHost, OtherHostKeysSayTheirScreenIsNotPartOfThisApplication)
{
    Panel p;
    auto* notice = p.child<QLabel>(QStringLiteral("HostNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    p.press(8);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Trend: not part of this panel application");
    // The second key replaces the text of the notice still showing; no second label is looked up.
    p.press(1);
    EXPECT_EQ(notice->text(), "Overview: not part of this panel application");
    EXPECT_EQ(p.quits, 0);
    // Key 4 is the screen's own: limit editing, no notice.
    notice->hide();
    p.press(4);
    EXPECT_FALSE(notice->isVisible());
}

TEST(PanelHost, ChangesShowsTheLastChangesOfTheMachine)
{
    Panel p;
    p.press(7);
    auto* view = p.child(QStringLiteral("RecentChanges"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // The view covers the whole screen, footer included.
    EXPECT_EQ(view->geometry(), p.screen->rect());
    auto* notice = p.child<QLabel>(QStringLiteral("HostNotice"));
    // A notice that was never made is as good as a hidden one, so null passes.
    EXPECT_TRUE(!notice || !notice->isVisible()) << "key 7 is part of this application";
    QTest::mouseClick(p.child<QAbstractButton>(QStringLiteral("RecentChanges_Close")), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
}

TEST(HostNotice, GoesByItself)
{
    qt::test::app();
    QWidget window;
    window.resize(800, 600);
    window.show();
    // With a lifetime of zero the notice is due to go as soon as events run, so the test need not
    // wait. Declared after the window, it is destroyed before its parent and not deleted a second
    // time by it.
    HostNotice notice(&window, std::chrono::milliseconds(0));
    notice.tell(QStringLiteral("Trend: not part of this panel application"));
    // Still visible because no events have run since tell; the processEvents below is what lets it
    // go.
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(window.rect().contains(notice.geometry()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(notice.isVisible());
}

TEST(HostKeys, AKeyRunsItsEntryAndEveryOtherTheFallback)
{
    HostKeys keys;
    std::vector<std::string> ran;
    keys.press(3); // neither an entry nor a fallback: nothing
    keys.on(11, [&](int) { ran.push_back("exit"); });
    keys.otherwise([&](int k) { ran.push_back("notice " + std::to_string(k)); });
    keys.on(7, [&](int) { ran.push_back("first"); });
    keys.on(7, [&](int) { ran.push_back("changes"); }); // a later entry replaces an earlier one
    // 11 has an entry, 7 has had its entry replaced and 2 has none, so it goes to the fallback
    // with its own number. The press of 3 at the start left no trace, neither then nor once the
    // fallback was set.
    for (int k : {11, 7, 2})
        keys.press(k);
    EXPECT_EQ(ran, (std::vector<std::string>{"exit", "changes", "notice 2"}));
}

} // namespace
} // namespace dravon38::panel
