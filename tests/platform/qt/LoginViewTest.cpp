// The login view alone, as an integrator could take it: what an Enter hands
// on from what the fields hold, the keyboard kept inside the view, the PIN
// never kept, and the view mirrored right to left.
#include "platform/qt/LoginView.h"

#include "platform/qt/QtTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace dravon38::qt {
namespace {

using test::click;

// A window with the view opened on two accounts. Each of the four callbacks writes a text of its
// own shape into `asked`, so one comparison shows which callback ran and with what; a later call
// overwrites an earlier one. The callbacks hold `this`, so the object must stay where it was
// built.
struct View {
    explicit View(bool rightToLeft = false)
    {
        test::app();
        window.resize(1024, 768);
        view = new LoginView(&window, LoginTexts{}, rightToLeft);
        view->loginAsked = [this](const std::string& name, accounts::SecretText pin) {
            asked = name + "/" + std::string(pin.reveal());
        };
        view->badgeAsked = [this](const std::string& badge) { asked = "badge " + badge; };
        view->pinGiven = [this](accounts::SecretText pin) { asked = "pin " + std::string(pin.reveal()); };
        view->cancelled = [this] { asked = "cancelled"; };
        window.show();
        view->openLogin({{"anna", "Anna Weber"}, {"bob", ""}});
        // Lets pending show, layout and focus events run before a test reads focus or positions.
        QCoreApplication::processEvents();
    }
    // Callers use the result without a null check, so the name must be that of a line edit in the
    // window.
    QLineEdit* field(const char* name) const { return window.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Fills the fields with setText, so blanks and digits arrive exactly as given, then presses
    // Return in the PIN field, or in the name field when the PIN is empty. With "4711" and "" the
    // key goes to the name field, with "" and "4711" to the PIN field.
    void enter(const QString& name, const QString& pin)
    {
        field("LoginView_Name")->setText(name);
        field("LoginView_Pin")->setText(pin);
        QTest::keyClick(field(pin.isEmpty() ? "LoginView_Name" : "LoginView_Pin"), Qt::Key_Return);
    }

    QWidget window;
    LoginView* view = nullptr;
    // Stays without a value until a callback runs, which is how the tests tell that nothing was
    // handed on.
    std::optional<std::string> asked;
};

// What the two fields hold at Enter, and what the view hands on.
struct EnterCase {
    const char* name;
    QString typedName;
    QString typedPin;
    std::optional<std::string> asked;
    bool saysChooseName;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const EnterCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginViewEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(LoginViewEnter, HandsOnWhatTheFieldsHold)
{
    const EnterCase& c = GetParam();
    View v;
    v.enter(c.typedName, c.typedPin);
    EXPECT_EQ(v.asked, c.asked) << "once per Enter";
    EXPECT_EQ(v.view->message() == LoginTexts{}.chooseName, c.saysChooseName);
    // Binds only the cases that expect a hand-on; where none is expected, the field may keep what
    // it holds.
    EXPECT_TRUE(v.field("LoginView_Pin")->text().isEmpty() || !c.asked) << "a PIN handed on is gone from its field";
}

// Digits alone count as a badge from whichever field they stand in; with a PIN beside them they
// are a name. The last lambda makes the row's name part of the test's name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoginViewEnter,
                         ::testing::Values(EnterCase{"NameAndPin", "anna", "2468", "anna/2468", false},
                                           EnterCase{"NameWithBlanksAround", " anna ", "2468", "anna/2468", false},
                                           EnterCase{"ADigitsNameAloneIsABadge", "4711", "", "badge 4711", false},
                                           EnterCase{"DigitsInThePinAloneAreABadge", "", "4711", "badge 4711", false},
                                           EnterCase{"ANameAloneWaitsForThePin", "anna", "", std::nullopt, false},
                                           EnterCase{"NothingAsksForAName", "", "", std::nullopt, true},
                                           EnterCase{"ADigitsNameWithAPinIsAName", "1234", "2468", "1234/2468", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoginView, ARowTouchedChoosesItsNameAndTheKeypadTypesThePin)
{
    View v;
    click(v.window.findChild<QWidget*>(QStringLiteral("LoginView_Account_bob")));
    EXPECT_EQ(v.field("LoginView_Name")->text(), "bob");
    EXPECT_TRUE(v.field("LoginView_Pin")->hasFocus());
    // 1, 3, 5 and 9 give "1359", the next key takes the 9 away, 7 makes it "1357", and OK hands it
    // on with the name the row filled in.
    for (const char* k : {"LoginView_Taste_1", "LoginView_Taste_3", "LoginView_Taste_5", "LoginView_Taste_9",
                          "LoginView_Zurueck", "LoginView_Taste_7", "LoginView_OK"})
        click(v.window.findChild<QWidget*>(QString::fromLatin1(k)));
    EXPECT_EQ(v.asked, "bob/1357");
    EXPECT_EQ(v.field("LoginView_Pin")->echoMode(), QLineEdit::Password) << "a PIN is never shown";
    EXPECT_FALSE(v.window.findChild<QWidget*>(QStringLiteral("LoginView_Minus"))->isVisible())
        << "a PIN has digits alone";
}

TEST(LoginView, TabStaysInTheViewAndEscapeCancels)
{
    View v;
    QLineEdit* name = v.field("LoginView_Name");
    QLineEdit* pin = v.field("LoginView_Pin");
    EXPECT_TRUE(name->hasFocus());
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_TRUE(pin->hasFocus());
    QTest::keyClick(pin, Qt::Key_Tab);
    EXPECT_TRUE(name->hasFocus()) << "round the view's own fields";
    QTest::keyClick(name, Qt::Key_F10);
    EXPECT_FALSE(v.asked) << "a footer key of the screen behind does nothing";
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(v.asked, "cancelled");
    EXPECT_FALSE(v.view->isVisible());
}

TEST(LoginView, ARefusalIsShownAndClearsThePin)
{
    View v;
    v.field("LoginView_Pin")->setText("12");
    v.view->refuse(QStringLiteral("Wrong name or PIN"));
    EXPECT_EQ(v.view->message(), "Wrong name or PIN");
    EXPECT_TRUE(v.field("LoginView_Pin")->text().isEmpty());
    // Only the hour and minute reach the message, not the date.
    v.view->refuseLocked(QDateTime(QDate(2024, 5, 1), QTime(14, 35)));
    EXPECT_EQ(v.view->message(), "Locked until 14:35");
}

TEST(LoginView, ANewPinIsHandedOnOnlyWhenTypedTwiceAlikeAndByTheRules)
{
    View v;
    v.view->openNewPin(QStringLiteral("Anna Weber"));
    // Overwrites both fields in each round, so no round depends on what a refused one left in
    // them, and submits directly instead of through a key.
    auto twice = [&](const char* a, const char* b) {
        v.field("LoginView_Pin")->setText(QString::fromLatin1(a));
        v.field("LoginView_PinAgain")->setText(QString::fromLatin1(b));
        v.view->submit();
    };
    // The three rounds keep the two checks apart: first five digits that differ in the last one,
    // then two entries that are alike but break the rule, then a pair that passes both.
    twice("97531", "97532");
    EXPECT_FALSE(v.asked);
    EXPECT_EQ(v.view->message(), LoginTexts{}.pinsDiffer);
    twice("12", "12");
    EXPECT_FALSE(v.asked);
    EXPECT_EQ(v.view->message(), LoginTexts{}.pinRule);
    twice("97531", "97531");
    EXPECT_EQ(v.asked, "pin 97531");
}

TEST(LoginView, RightToLeftTheListStandsRightAndTheKeypadKeepsItsOrder)
{
    View ltr(false), rtl(true);
    for (View* v : {&ltr, &rtl}) {
        QWidget* list = v->window.findChild<QWidget*>(QStringLiteral("LoginView_Accounts"));
        QWidget* name = v->field("LoginView_Name");
        // Both corners are mapped to the window, because x() alone is relative to a widget's own
        // parent and the two could not be compared.
        const bool listRight = list->mapTo(&v->window, QPoint()).x() > name->mapTo(&v->window, QPoint()).x();
        EXPECT_EQ(listRight, v == &rtl);
        QWidget* seven = v->window.findChild<QWidget*>(QStringLiteral("LoginView_Taste_7"));
        QWidget* nine = v->window.findChild<QWidget*>(QStringLiteral("LoginView_Taste_9"));
        EXPECT_LT(seven->mapTo(&v->window, QPoint()).x(), nine->mapTo(&v->window, QPoint()).x());
    }
}

TEST(LoginView, FitsTheWindowAtEveryPanelSize)
{
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024)}) {
        View v;
        v.window.resize(size);
        v.view->openSignature(QStringLiteral("Anna Weber"), QStringLiteral("Bobbin 1 · Max. diameter [mm]"));
        QCoreApplication::processEvents();
        for (const char* part : {"LoginView_Title", "LoginView_Name", "LoginView_Pin", "LoginView_Change",
                                 "LoginView_OK", "LoginView_Abbruch", "LoginView_Taste_0"}) {
            QWidget* w = v.window.findChild<QWidget*>(QString::fromLatin1(part));
            ASSERT_NE(w, nullptr) << part;
            const QRect r(w->mapTo(&v.window, QPoint()), w->size());
            EXPECT_TRUE(v.window.rect().contains(r)) << part << " at " << size.width();
        }
        const QRect pin(v.field("LoginView_Pin")->mapTo(&v.window, QPoint()), v.field("LoginView_Pin")->size());
        QWidget* keypad = v.window.findChild<QWidget*>(QStringLiteral("LoginView_Taste_7"));
        // QRect::bottom() is the last row inside the rectangle, so strictly less means the two
        // share no row.
        EXPECT_LT(pin.bottom(), keypad->mapTo(&v.window, QPoint()).y()) << "the PIN above the keypad";
    }
}

} // namespace
} // namespace dravon38::qt
