// The panel's login as an operator meets it: footer key 3, the login view on
// the panel window, a new screen at the operator's level, the logout, the
// time without a touch and the PIN asked again to sign a limit edit; on a
// copy of the built demo base, with accounts of the test's own and a clock of
// its own for the locks.
#include "PanelLogin.h"
#include "PanelAccounts.h"
#include "PanelHost.h"
#include "PanelScreens.h"
#include "PanelWindow.h"

#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include "component/ComponentAccess.h"
#include "control/Dravon38.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/QtContainer.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/ScreenWidgets.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dravon38::panel {
namespace {

using namespace std::chrono_literals;
using qt::test::click;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// An Argon2 hash is slow on purpose and is needed for each account made and each PIN tried; low
// parameters keep the tests quick. The stored verifiers and the login rules both use these.
constexpr accounts::Argon2Parameters Cheap{1, 64, 1};

// Keeps every entry the panel's accounts record.
class KeptEntries final : public AuditTrail {
public:
    // Holds a reference to the test's own vector: the trail itself is given away to PanelAccounts,
    // yet the test can still read what was recorded. The vector has to outlive the trail.
    explicit KeptEntries(std::vector<AuditEntry>& to) : to_(to) {}
    void record(const AuditEntry& e) override { to_.push_back(e); }
    std::unique_ptr<AuditReader> reader() const override { return NoAuditTrail().reader(); }

private:
    std::vector<AuditEntry>& to_;
};

// A copy of the built demo base (its preset file asks level 2 of the
// diameters, 5 of limit editing).
struct DemoBase : test::TempFolder {
    DemoBase()
    {
        // The iterator gives a folder before what is in it, so the target folder exists by the
        // time its files are copied. Working on a copy keeps the account file and the stored
        // limits of one test away from the built base and from other tests.
        for (const auto& f : fs::recursive_directory_iterator(DRAVON38_DEMO_BASE)) {
            const fs::path to = path() / fs::relative(f.path(), DRAVON38_DEMO_BASE);
            if (f.is_directory())
                fs::create_directories(to);
            else
                fs::copy_file(f.path(), to, fs::copy_options::overwrite_existing);
        }
    }
};

// A whole panel with accounts: simulator, account store, audit trail, window, replaceable screens,
// host and login. Tests act on it through clicks and keys and read the result from the current
// screen, the recorded entries and the store.
struct Panel {
    explicit Panel(accounts::UsersSettings settings = {}, bool mustChange = false)
    {
        qt::test::app();
        SimulatorSettings line;
        line.accessLevel = 9; // what the panel variable holds: never the level of a panel with accounts
        machine = std::make_unique<MachineSimulator>(*store, line);
        // The account file is created and filled before PanelAccounts takes the store over, so the
        // accounts are there when the first screen asks for its operator.
        auto accountStore = std::make_unique<accounts::SqliteAccountStore>(
            (base.path() / "Dravon38" / "Users.db").string(), accounts::SqliteAccountStore::Mode::CreateOrOpen);
        // The three accounts cover the cases: anna has a display name, level 5 and the badge 4711;
        // bob has level 2 and neither display name nor badge; carl is disabled. Only anna can be
        // made to change her PIN.
        accounts::Account anna{"anna", "Anna Weber", 5, "4711", true, mustChange};
        accountStore->add(anna, accounts::makeVerifier(accounts::SecretText("2468"), Cheap));
        accounts::Account bob{"bob", "", 2, "", true, false};
        accountStore->add(bob, accounts::makeVerifier(accounts::SecretText("1357"), Cheap));
        accounts::Account carl{"carl", "Carl", 4, "", false, false};
        accountStore->add(carl, accounts::makeVerifier(accounts::SecretText("9999"), Cheap));
        accounts::Logins::Settings rules;
        rules.parameters = Cheap;
        // Reads the member now at each call, so a test moves the time for the locks by changing
        // it.
        rules.clock = [this] { return now; };
        PanelAccounts::Place place;
        place.folders = FileBaseFolders::single(base.path());
        place.machineNr = 1;
        place.machine = "WR1";
        panelAccounts = std::make_unique<PanelAccounts>(std::move(accountStore), std::make_unique<KeptEntries>(entries),
                                                        settings, place, log, rules);
        ScreenOptions options;
        options.variables = store;
        options.fileBase = base.path();
        options.messageBoxes = MessageBoxes::Unattended;
        options.panelId = "test";
        window = std::make_unique<PanelWindow>(QSize(1024, 768));
        // Called for each screen that is made, so a new screen gets the options of whoever is
        // logged in at that moment. The first screen is made while login is still empty; the
        // callback reads the member itself and later finds the login set below.
        screens = std::make_unique<PanelScreens>(
            *window, [this, options] { return operatorOptions(options, *panelAccounts, login); });
        host = std::make_unique<PanelHost>(*window, screens->current(), [] {});
        login = std::make_unique<PanelLogin>(*window, *screens, *host, *panelAccounts, false);
        // The test connects key 3 to the login; without this line the key would run the host's
        // fallback.
        host->keys().on(3, [this](int) { login->loginKey(); });
        window->show();
        QCoreApplication::processEvents();
    }
    // The login was given the host, the screens and the window, so it goes first and the host
    // next, while the screens and the window still stand.
    ~Panel()
    {
        login.reset();
        host.reset();
    }

    Dravon38& component() const { return ComponentAccess::component(screens->current()); }
    // A part of the screen shown now, else of the window (the login view, the questions): a
    // screen replaced at a login is still there, hidden, until its event is over.
    template <class T = QWidget> T* child(const QString& name) const
    {
        if (T* own = screens->current().findChild<T*>(name))
            return own;
        return window->findChild<T*>(name);
    }
    void footer(int key)
    {
        auto* k = child<QAbstractButton>(QStringLiteral("Fusszeile_Taste_%1").arg(key));
        ASSERT_NE(k, nullptr);
        // A click on a disabled key does nothing, which would show only much later as a puzzling
        // failure.
        ASSERT_TRUE(k->isEnabled()) << "footer key " << key;
        click(k);
    }
    // Keys typed on the keyboard into whatever has it, as a card reader or a keyboard types them.
    void type(const QString& keys)
    {
        for (QChar c : keys) {
            // The focus is looked up anew for every key because Tab and Enter move it; with no
            // focus the window gets the key.
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
            if (c == u'\n')
                QTest::keyClick(to, Qt::Key_Return);
            else if (c == u'\t')
                QTest::keyClick(to, Qt::Key_Tab);
            else
                QTest::keyClicks(to, QString(c));
            // Lets a change of focus or a closing view take effect before the next key is sent.
            QCoreApplication::processEvents();
        }
    }
    void keypad(const std::string& digits)
    {
        // One click per digit and then OK, so keypad("1357") is five clicks.
        for (char c : digits)
            click(child(QStringLiteral("LoginView_Taste_%1").arg(QChar::fromLatin1(c))));
        click(child(QStringLiteral("LoginView_OK")));
    }
    QWidget* view() const { return child(QStringLiteral("LoginView")); }
    QString message() const { return login->view().message(); }
    // A field that is not there counts as closed.
    bool fieldOpen(int k) const
    {
        auto* f = child(QStringLiteral("Sollwert_%1").arg(k));
        return f && f->isEnabled();
    }
    QString shownOperator() const { return ComponentAccess::container(screens->current()).header()->operatorName(); }
    // Keeps the order of recording, so back() is the latest entry of its kind.
    std::vector<AuditEntry> of(AuditAction a) const
    {
        std::vector<AuditEntry> r;
        for (const AuditEntry& e : entries)
            if (e.action == a)
                r.push_back(e);
        return r;
    }
    // Logs anna in with her badge.
    void badgeIn()
    {
        // The number is typed without a name or a Tab: followed by Enter alone it is taken as a
        // badge.
        footer(3);
        type(QStringLiteral("4711\n"));
    }

    // Declared first and so destroyed last, when the account file in it is no longer in use.
    DemoBase base;
    std::shared_ptr<MemoryVariableStore> store = std::make_shared<MemoryVariableStore>();
    std::unique_ptr<MachineSimulator> machine;
    // A fixed moment, 19800 whole days after the clock's epoch, that moves only when a test moves
    // it.
    accounts::TimePoint now = accounts::TimePoint{} + 24h * 19800;
    // Stands before panelAccounts, which owns the trail that refers to it, and so outlives it.
    std::vector<AuditEntry> entries;
    std::ostringstream log;
    std::unique_ptr<PanelAccounts> panelAccounts;
    std::unique_ptr<PanelWindow> window;
    std::unique_ptr<PanelScreens> screens;
    std::unique_ptr<PanelHost> host;
    std::unique_ptr<PanelLogin> login;
};

TEST(PanelLogin, WithNobodyLoggedInTheScreenWorksAtTheDefaultLevel)
{
    accounts::UsersSettings settings;
    settings.defaultLevel = 2;
    Panel p(settings);
    EXPECT_EQ(p.component().PasswortStufe, 2) << "not the panel variable's 9";
    EXPECT_TRUE(p.fieldOpen(1));
    EXPECT_FALSE(p.fieldOpen(3)) << "the cut length asks level 3";
    EXPECT_EQ(p.shownOperator(), "");
}

TEST(PanelLogin, KeyThreeListsTheEnabledAccountsToTouch)
{
    Panel p;
    p.footer(3);
    ASSERT_TRUE(p.view() && p.view()->isVisible());
    EXPECT_EQ(p.view()->geometry(), p.window->rect()) << "nothing behind it takes a press";
    EXPECT_EQ(p.child<QAbstractButton>(QStringLiteral("LoginView_Account_anna"))->text(), "Anna Weber");
    // bob has no display name, so his login name is shown instead.
    EXPECT_EQ(p.child<QAbstractButton>(QStringLiteral("LoginView_Account_bob"))->text(), "bob");
    EXPECT_EQ(p.child(QStringLiteral("LoginView_Account_carl")), nullptr) << "a disabled account is not offered";
    for (const char* key : {"LoginView_Taste_5", "LoginView_OK", "LoginView_Abbruch"}) {
        QWidget* k = p.child(QString::fromLatin1(key));
        EXPECT_GE(k->height(), 40) << key << ": finger-sized";
        // The key's lower right corner in window coordinates: a key running off the right or lower
        // edge would fail here.
        EXPECT_TRUE(p.window->rect().contains(k->mapTo(p.window.get(), k->rect().bottomRight())));
    }
    click(p.child(QStringLiteral("LoginView_Abbruch")));
    EXPECT_FALSE(p.view()->isVisible());
}

TEST(PanelLogin, ABadgeTypedWithEnterLetsItsOperatorInAtTheirLevel)
{
    Panel p;
    Dravon38Widget* before = &p.screens->current();
    p.badgeIn();
    EXPECT_FALSE(p.view()->isVisible());
    EXPECT_NE(&p.screens->current(), before) << "a new screen for the new level";
    EXPECT_EQ(p.component().PasswortStufe, 5);
    EXPECT_THAT(p.component().FooterTasten(3).Bild, HasSubstr("F_Key3_5_"));
    EXPECT_EQ(p.shownOperator(), "Anna Weber");
    EXPECT_TRUE(p.fieldOpen(11)) << "a field asking level 4";
    EXPECT_TRUE(p.child<QAbstractButton>(QStringLiteral("Fusszeile_Taste_4"))->isEnabled()) << "limit editing";
    const auto logins = p.of(AuditAction::Login);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].outcome, AuditOutcome::Accepted);
    // The trail keeps the login name, while the header above shows the display name.
    EXPECT_EQ(logins[0].operatorName, "anna");
    EXPECT_EQ(logins[0].machine, "WR1");
}

TEST(PanelLogin, ANameTouchedAndItsPinOnTheKeypadLetTheOperatorIn)
{
    Panel p;
    p.footer(3);
    click(p.child(QStringLiteral("LoginView_Account_bob")));
    // Touching the account fills in the name, so the digits of the keypad must go to the PIN.
    EXPECT_EQ(p.child<QLineEdit>(QStringLiteral("LoginView_Name"))->text(), "bob");
    p.keypad("1357");
    EXPECT_EQ(p.component().PasswortStufe, 2);
    EXPECT_EQ(p.shownOperator(), "bob");
    // bob's level 2 is not enough for the cut length, which asks 3: being logged in does not open
    // everything.
    EXPECT_FALSE(p.fieldOpen(3));
}

TEST(PanelLogin, ANameTypedTabAndThePinWithEnterLetTheOperatorIn)
{
    Panel p;
    p.footer(3);
    // The account is stored as "anna": upper and lower case make no difference in the name.
    p.type(QStringLiteral("ANNA\t2468\n"));
    EXPECT_EQ(p.component().PasswortStufe, 5);
}

TEST(PanelLogin, AWrongPinAnUnknownNameAndAnUnknownBadgeGetTheSameAnswer)
{
    Panel p;
    p.footer(3);
    p.type(QStringLiteral("anna\t0000\n"));
    const QString wrong = p.message();
    // The same words for all three failures, so the answer does not tell whether a name or a badge
    // exists.
    EXPECT_EQ(wrong, "Wrong name or PIN");
    EXPECT_TRUE(p.child<QLineEdit>(QStringLiteral("LoginView_Pin"))->text().isEmpty()) << "the PIN is gone";
    // The view stays open after a failure with the old name in its field; it is emptied and given
    // the focus so that the next attempt starts afresh.
    p.child<QLineEdit>(QStringLiteral("LoginView_Name"))->clear();
    p.child(QStringLiteral("LoginView_Name"))->setFocus();
    p.type(QStringLiteral("nobody\t2468\n"));
    EXPECT_EQ(p.message(), wrong);
    p.child<QLineEdit>(QStringLiteral("LoginView_Name"))->clear();
    p.child(QStringLiteral("LoginView_Name"))->setFocus();
    // With Enter and no Tab this is a badge number. It is carl's PIN, but no account has it as a
    // badge.
    p.type(QStringLiteral("9999\n"));
    EXPECT_EQ(p.message(), wrong);
    EXPECT_EQ(p.component().PasswortStufe, 0) << "nobody got in";
}

TEST(PanelLogin, FiveWrongPinsLockTheAccountAndTheViewSaysUntilWhen)
{
    Panel p;
    p.footer(3);
    click(p.child(QStringLiteral("LoginView_Account_anna")));
    // Four wrong PINs still get the ordinary answer; the fifth, after the loop, locks the account.
    for (int i = 0; i < 4; ++i) {
        p.keypad("1111");
        EXPECT_EQ(p.message(), "Wrong name or PIN");
    }
    p.keypad("1111");
    // Works out the end of the lock as the view shows it, in local time. The test's clock stands
    // at 00:00 UTC, so the lock ends at 00:05 UTC, whatever hour that is in the local zone.
    const QString until =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>((p.now + 5min).time_since_epoch()).count())
            .toLocalTime()
            .toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(p.message(), "Locked until " + until);
    p.keypad("2468");
    // The time shown is unchanged, so an attempt during the lock does not lengthen it.
    EXPECT_EQ(p.message(), "Locked until " + until) << "the right PIN is refused while locked";
    EXPECT_EQ(p.component().PasswortStufe, 0);
    // Exactly the length of the lock: at the very moment named in the message the account is open
    // again.
    p.now += 5min;
    p.keypad("2468");
    EXPECT_EQ(p.component().PasswortStufe, 5);
}

TEST(PanelLogin, KeyThreeWhileLoggedInOffersLogout)
{
    Panel p;
    p.badgeIn();
    p.footer(3);
    auto* question = p.child(QStringLiteral("LogoutQuestion"));
    ASSERT_TRUE(question && question->isVisible());
    EXPECT_EQ(p.child<QLabel>(QStringLiteral("LogoutQuestion_Question"))->text(), "Log out Anna Weber?");
    click(p.child(QStringLiteral("LogoutQuestion_Back")));
    // Back leaves the operator logged in at the same level.
    EXPECT_EQ(p.component().PasswortStufe, 5);
    p.footer(3);
    click(p.child(QStringLiteral("LogoutQuestion_End")));
    EXPECT_EQ(p.component().PasswortStufe, 0);
    EXPECT_EQ(p.shownOperator(), "");
    // The default level is 0 here, so after the logout even field 1, open at level 2, is closed.
    EXPECT_FALSE(p.fieldOpen(1));
    ASSERT_EQ(p.of(AuditAction::Logout).size(), 1u);
    EXPECT_EQ(p.of(AuditAction::Logout)[0].operatorName, "anna");
}

TEST(PanelLogin, AfterTheTimeWithoutATouchTheOperatorIsLoggedOutAndAWaitingChangeDiscarded)
{
    Panel p;
    p.badgeIn();
    InactivityWatch& watch = p.login->inactivity();
    EXPECT_TRUE(watch.armed());
    // A change waits in green.
    click(p.child(QStringLiteral("Sollwert_1")));
    // Types 450 and confirms it, which leaves the change waiting on the screen and not yet sent.
    for (const char* k : {"Eingabemaske_Taste_4", "Eingabemaske_Taste_5", "Eingabemaske_Taste_0", "Eingabemaske_OK"})
        click(p.child(QString::fromLatin1(k)));
    ASSERT_TRUE(p.screens->current().changesWaiting());
    Dravon38Widget* old = &p.screens->current();
    // Turns null when the screen is deleted, which a plain pointer could not show.
    QPointer<Dravon38Widget> gone(old);
    // Stands in for the time running out, so the test does not wait the 300 s.
    watch.expire();
    EXPECT_FALSE(watch.armed());
    EXPECT_NE(&p.screens->current(), old);
    EXPECT_EQ(p.component().PasswortStufe, 0);
    EXPECT_EQ(p.shownOperator(), "");
    // The change waited on the old screen and is not carried over to the new one.
    EXPECT_FALSE(p.screens->current().changesWaiting());
    ASSERT_EQ(p.of(AuditAction::Logout).size(), 1u);
    EXPECT_EQ(p.of(AuditAction::Logout)[0].reason, "inactivity");
    auto* notice = p.child<QLabel>(QStringLiteral("HostNotice"));
    EXPECT_THAT(notice->text().toStdString(), HasSubstr("Anna Weber logged out after 300 s"));
    // Deferred deletions are not carried out by themselves without a running event loop, so they
    // are asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the old screen is gone once its event is over";
}

TEST(PanelLogin, ATouchOrAKeyStartsTheTimeAgain)
{
    accounts::UsersSettings settings;
    settings.inactivity = 60s;
    Panel p(settings);
    InactivityWatch& watch = p.login->inactivity();
    // The watch runs only while somebody is logged in.
    EXPECT_FALSE(watch.armed()) << "nobody to log out";
    p.badgeIn();
    ASSERT_TRUE(watch.armed());
    EXPECT_GT(watch.remaining(), 59s);
    QTest::keyClick(&p.screens->current(), Qt::Key_Right);
    EXPECT_GT(watch.remaining(), 59s);
}

TEST(PanelLogin, ALimitEditAsksThePinAgainAndIsStoredOnlyWithTheRightOne)
{
    Panel p;
    p.badgeIn();
    const double before = p.component().Presets(11).Max;
    // Goes as far as the signature: limit editing on, field 11 opened, 90 typed as its maximum and
    // confirmed. It returns nothing because ASSERT_TRUE needs that, and a failure in it leaves
    // only the lambda.
    auto editLimits = [&] {
        p.footer(4);
        click(p.child(QStringLiteral("Sollwert_11")));
        QWidget* editor = p.child(QStringLiteral("IniEingabe"));
        ASSERT_TRUE(editor && editor->isVisible());
        click(p.child(QStringLiteral("IniEingabe_Max")));
        QTest::keyClicks(editor, QStringLiteral("90"));
        click(p.child(QStringLiteral("IniEingabe_OK")));
        ASSERT_TRUE(p.view()->isVisible());
        // The same view as for the login, in another mode: the name is filled in already and the
        // change to be signed is shown, so only the PIN is asked.
        EXPECT_EQ(p.login->view().mode(), qt::LoginView::Mode::Signature);
        EXPECT_EQ(p.child<QLineEdit>(QStringLiteral("LoginView_Name"))->text(), "Anna Weber");
        EXPECT_THAT(p.child<QLabel>(QStringLiteral("LoginView_Change"))->text().toStdString(),
                    HasSubstr("Arm upper pos."));
    };
    editLimits();
    p.keypad("0000");
    // Unlike at a login, a wrong PIN closes the view: the edit is dropped and has to be made again
    // from the start.
    EXPECT_FALSE(p.view()->isVisible());
    EXPECT_EQ(p.component().Presets(11).Max, before) << "a wrong PIN stores nothing";
    EXPECT_THAT(p.child<QLabel>(QStringLiteral("HostNotice"))->text().toStdString(), HasSubstr("Not stored"));
    EXPECT_EQ(p.of(AuditAction::Signature).back().outcome, AuditOutcome::Refused);

    p.footer(4); // limit editing is still on: off and on again
    editLimits();
    p.keypad("2468");
    EXPECT_EQ(p.component().Presets(11).Max, 90);
    // The refused signature stays in the trail; back() is the one just given.
    EXPECT_EQ(p.of(AuditAction::Signature).back().outcome, AuditOutcome::Accepted);
}

TEST(PanelLogin, WithNobodyLoggedInALimitEditCannotBeSigned)
{
    accounts::UsersSettings settings;
    // A default level of 5 opens limit editing without a login, which is the only way to get here
    // with nobody to sign.
    settings.defaultLevel = 5;
    Panel p(settings);
    const double before = p.component().Presets(11).Max;
    p.footer(4);
    click(p.child(QStringLiteral("Sollwert_11")));
    QWidget* editor = p.child(QStringLiteral("IniEingabe"));
    click(p.child(QStringLiteral("IniEingabe_Max")));
    QTest::keyClicks(editor, QStringLiteral("90"));
    click(p.child(QStringLiteral("IniEingabe_OK")));
    // The view is made when first opened: no view, or a hidden one, is no login asked for.
    EXPECT_FALSE(p.view() && p.view()->isVisible());
    EXPECT_EQ(p.component().Presets(11).Max, before);
    EXPECT_THAT(p.child<QLabel>(QStringLiteral("HostNotice"))->text().toStdString(), HasSubstr("nobody is logged in"));
}

TEST(PanelLogin, WithoutSignaturesALimitEditIsStoredAtOnce)
{
    accounts::UsersSettings settings;
    // Anna is logged in at level 5 as before; only the signature is switched off.
    settings.signLimitChanges = false;
    Panel p(settings);
    p.badgeIn();
    p.footer(4);
    click(p.child(QStringLiteral("Sollwert_11")));
    QWidget* editor = p.child(QStringLiteral("IniEingabe"));
    click(p.child(QStringLiteral("IniEingabe_Max")));
    QTest::keyClicks(editor, QStringLiteral("90"));
    click(p.child(QStringLiteral("IniEingabe_OK")));
    // The view can be used without a check for null because badgeIn has opened it once.
    EXPECT_FALSE(p.view()->isVisible());
    EXPECT_EQ(p.component().Presets(11).Max, 90);
}

TEST(PanelLogin, AnOperatorWhoMustChangeThePinChoosesANewOneFirst)
{
    Panel p({}, true);
    p.footer(3);
    p.type(QStringLiteral("anna\t2468\n"));
    // The PIN was right, but the view turns to choosing a new one and the screen is not replaced
    // until that is done.
    ASSERT_EQ(p.login->view().mode(), qt::LoginView::Mode::NewPin);
    EXPECT_EQ(p.component().PasswortStufe, 0) << "not in yet";
    p.type(QStringLiteral("97531\t97532\n"));
    EXPECT_EQ(p.message(), "The two PINs differ");
    p.child(QStringLiteral("LoginView_Pin"))->setFocus();
    p.child<QLineEdit>(QStringLiteral("LoginView_Pin"))->clear();
    // Both entries agree, so only the length can be refused: 2 digits where at least 4 are asked.
    p.type(QStringLiteral("12\t12\n"));
    EXPECT_EQ(p.message(), "A PIN has 4 to 12 digits");
    p.child(QStringLiteral("LoginView_Pin"))->setFocus();
    p.type(QStringLiteral("97531\t97531\n"));
    EXPECT_EQ(p.component().PasswortStufe, 5);
    // One entry for three attempts: the two refused ones changed no PIN and left none.
    EXPECT_EQ(p.of(AuditAction::AccountPin).size(), 1u);
    // The new PIN is the one from now on.
    p.footer(3);
    click(p.child(QStringLiteral("LogoutQuestion_End")));
    p.footer(3);
    p.type(QStringLiteral("anna\t97531\n"));
    EXPECT_EQ(p.component().PasswortStufe, 5);
}

// What the file base holds, and whether the panel works with accounts on it.
struct AccountsCase {
    const char* name;
    // Puts the account file of the case into the base, or leaves it without one, before the
    // accounts are opened.
    std::function<void(const fs::path& base)> make;
    bool withAccounts;
    const char* logSays;
};

// GoogleTest finds this by its name and prints the case's name in its messages in place of the raw
// bytes of the struct.
void PrintTo(const AccountsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelAccountsOpen : public ::testing::TestWithParam<AccountsCase> {};

TEST_P(PanelAccountsOpen, TakesAccountsOnlyWhereTheFileBaseHasSome)
{
    test::TempFolder base;
    // Values set by the test, so finding 3 and 12 s again shows that the settings were read from
    // the file base.
    base.write("Parameter\\Users.ini", "[Users]\nDefaultLevel=3\nInactivitySeconds=12\n");
    GetParam().make(base.path());
    std::ostringstream log;
    PanelAccounts::Place place;
    place.folders = FileBaseFolders::single(base.path());
    const auto accounts = PanelAccounts::open(place, log);
    // Null stands for a panel without accounts; it is a normal answer, not an error.
    EXPECT_EQ(accounts != nullptr, GetParam().withAccounts);
    EXPECT_THAT(log.str(), HasSubstr(GetParam().logSays));
    if (accounts) {
        EXPECT_EQ(accounts->settings().defaultLevel, 3);
        EXPECT_EQ(accounts->settings().inactivity, 12s);
        EXPECT_EQ(accounts->screenOperator().level, 3) << "nobody logged in: the default level";
        EXPECT_EQ(accounts->screenOperator().name, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelAccountsOpen,
    ::testing::Values(AccountsCase{"NoAccountFile", [](const fs::path&) {}, false, ""},
                      AccountsCase{"AnAccountFileWithoutAccounts",
                                   [](const fs::path& b) {
                                       // The store is a temporary, closed again at the end of the
                                       // statement: what stays is a proper account file with no
                                       // account in it.
                                       accounts::SqliteAccountStore((b / "Dravon38" / "Users.db").string(),
                                                                    accounts::SqliteAccountStore::Mode::CreateOrOpen);
                                   },
                                   false, ""},
                      AccountsCase{"AFileOfSomethingElse",
                                   [](const fs::path& b) {
                                       // The folder is made first because ofstream does not create
                                       // one.
                                       fs::create_directories(b / "Dravon38");
                                       // Not an SQLite database. Opening it must end in a log line
                                       // and a panel without accounts, not in an exception.
                                       std::ofstream(b / "Dravon38" / "Users.db") << std::string(512, 'x');
                                   },
                                   false, "without operator accounts"},
                      AccountsCase{"AnAccount",
                                   [](const fs::path& b) {
                                       accounts::SqliteAccountStore store(
                                           (b / "Dravon38" / "Users.db").string(),
                                           accounts::SqliteAccountStore::Mode::CreateOrOpen);
                                       // One account is enough to make the panel work with
                                       // accounts; the store closes at the end of this function,
                                       // before the panel opens the file.
                                       store.add({"anna", "", 5, "", true, false},
                                                 accounts::makeVerifier(accounts::SecretText("2468"), Cheap));
                                   },
                                   true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelAccountsOpen, NeverMakesAnAccountFile)
{
    test::TempFolder base;
    std::ostringstream log;
    PanelAccounts::Place place;
    place.folders = FileBaseFolders::single(base.path());
    EXPECT_EQ(PanelAccounts::open(place, log), nullptr);
    // Looking for accounts must leave no trace: an empty file made here would be a change to the
    // file base by a panel that uses no accounts.
    EXPECT_FALSE(fs::exists(base.path() / "Dravon38" / "Users.db"));
}

// The parameter is the operator's answer: true sends the waiting change, false discards it.
class ChangeWaitingAtLogin : public ::testing::TestWithParam<bool> {};

TEST_P(ChangeWaitingAtLogin, IsSentOrDiscardedAsTheOperatorSays)
{
    const bool send = GetParam();
    accounts::UsersSettings settings;
    // Lets field 1 be edited with nobody logged in, so a change can wait before the login.
    settings.defaultLevel = 2;
    Panel p(settings);
    click(p.child(QStringLiteral("Sollwert_1")));
    click(p.child(QStringLiteral("Eingabemaske_Taste_6")));
    click(p.child(QStringLiteral("Eingabemaske_Taste_1")));
    click(p.child(QStringLiteral("Eingabemaske_Taste_0")));
    click(p.child(QStringLiteral("Eingabemaske_OK")));
    ASSERT_TRUE(p.screens->current().changesWaiting());
    // The value before the answer. The 610 typed above is still only on the screen, so a discarded
    // change must leave the store at this value.
    const Variant machineBefore = p.store->value("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>");
    // Key 3 is locked while a change waits; a badge reader's view opened by the host is not.
    p.login->view().openLogin({});
    p.type(QStringLiteral("4711\n"));
    // The badge was accepted, yet the new screen has to wait: replacing the old one now would lose
    // the change without a word.
    auto* question = p.child(QStringLiteral("ChangeWaitsQuestion"));
    ASSERT_TRUE(question && question->isVisible()) << "not carried over silently";
    EXPECT_EQ(p.component().PasswortStufe, 2) << "not before the change is settled";
    // Either answer lets the login go on to level 5; they differ only in whether 610 reaches the
    // store.
    click(p.child(send ? QStringLiteral("ChangeWaitsQuestion_End") : QStringLiteral("ChangeWaitsQuestion_Back")));
    EXPECT_EQ(p.component().PasswortStufe, 5);
    EXPECT_FALSE(p.screens->current().changesWaiting());
    const Variant machineAfter = p.store->value("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>");
    if (send)
        EXPECT_EQ(machineAfter, Variant(std::int16_t{610}));
    else
        EXPECT_EQ(machineAfter, machineBefore);
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangeWaitingAtLogin, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sent" : "Discarded"; });

} // namespace
} // namespace dravon38::panel
