/*
 * Runs the operator's login, logout and signatures between the login view, the accounts and the
 * screens. An accepted login passes through answered() and, where a new PIN is due, pinGiven(),
 * before letIn() logs the operator in and renews the screen. Login and logout both go through
 * withoutWaitingChange(), which puts off the step until a waiting change is sent or discarded; the
 * inactivity logout discards it without asking. At most one signature is open, its answer held in
 * signing_ and given through endSignature().
 */
#include "PanelLogin.h"

#include "PanelHost.h"
#include "PanelScreens.h"

#include <dravon38/Dravon38Widget.h>

#include <QStringList>

namespace dravon38::panel {

namespace {

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString shown(const accounts::Account& a)
{
    return fromUtf8(accounts::shownName(a));
}

} // namespace

QString PanelLogin::words(const char* key, const QString& english) const
{
    const std::string t = host_.screen().text(key);
    return t == key ? english : fromUtf8(t);
}

qt::LoginView& PanelLogin::view()
{
    // Made when first asked for: a panel that starts shows no login, and the
    // view's fields and their style sheets would only slow its first frame.
    if (!view_) {
        view_ = new qt::LoginView(&window_, texts_, rightToLeft_);
        view_->loginAsked = [this](const std::string& name, accounts::SecretText pin) { loginAsked(name, pin); };
        view_->badgeAsked = [this](const std::string& badge) { badgeAsked(badge); };
        view_->pinGiven = [this](accounts::SecretText pin) { pinGiven(pin); };
        // Forgetting the account that owes a new PIN leaves its operator logged out: a login with
        // the old PIN has to start again.
        view_->cancelled = [this] {
            choosing_.reset();
            if (signing_)
                endSignature(Signature::Cancelled);
        };
        view_->setReturnFocus(returnFocus_);
    }
    return *view_;
}

PanelLogin::PanelLogin(QWidget& window, PanelScreens& screens, PanelHost& host, PanelAccounts& accounts,
                       bool rightToLeft)
    : window_(window), screens_(screens), host_(host), accounts_(accounts),
      inactivity_(std::chrono::duration_cast<std::chrono::milliseconds>(accounts.settings().inactivity),
                  [this] { inactive(); })
{
    qt::LoginTexts t;
    // The text already in the field serves as the fallback, so a key missing from the language
    // tables leaves the default of LoginTexts in place.
    const auto take = [&](QString& into, const char* key) { into = words(key, into); };
    take(t.title, "Login.Title");
    take(t.name, "Login.Name");
    take(t.pin, "Login.Pin");
    take(t.ok, "Login.OK");
    take(t.cancel, "Login.Cancel");
    take(t.chooseName, "Login.ChooseName");
    take(t.refused, "Login.Refused");
    take(t.locked, "Login.Locked");
    take(t.signTitle, "Login.SignTitle");
    take(t.operatorName, "Login.Operator");
    take(t.newPinTitle, "Login.NewPinTitle");
    take(t.newPin, "Login.NewPin");
    take(t.newPinAgain, "Login.NewPinAgain");
    take(t.pinsDiffer, "Login.PinsDiffer");
    take(t.pinRule, "Login.PinRule");
    texts_ = std::move(t);
    rightToLeft_ = rightToLeft;

    ExitConfirmation::Texts lq;
    lq.question = words("Panel.LogoutQuestion", QStringLiteral("Log out %1?"));
    lq.end = words("Panel.Logout", QStringLiteral("Log out"));
    lq.back = words("Panel.ExitBack", QStringLiteral("Back"));
    // The question text here still holds its %1; loginKey() fills in the name each time it asks.
    // Going back has no action of its own.
    logoutQuestion_ = new ExitConfirmation(
        &window_, lq, [this] { withoutWaitingChange("discarded at logout", [this] { logOut({}); }); }, {},
        QStringLiteral("LogoutQuestion"));

    ExitConfirmation::Texts cq;
    cq.question =
        words("Panel.ChangeWaits", QStringLiteral("A change waits: OK sends it to the machine, ESC discards it."));
    cq.end = words("Panel.ChangeSend", QStringLiteral("OK"));
    cq.back = words("Panel.ChangeDiscard", QStringLiteral("ESC"));
    // No press beside the box decides about a change: only its two keys (and Enter, Escape).
    changeQuestion_ = new ExitConfirmation(
        &window_, cq,
        [this] {
            // The change is sent before the put-off step runs, since that step may renew the
            // screen that holds it. Emptying afterChange_ before the call keeps a step from
            // running twice and lets it put off another one.
            host_.screen().writeSetpoints();
            if (auto then = std::exchange(afterChange_, {}))
                then();
        },
        [this] {
            host_.screen().discardEntries(changeWhy_);
            if (auto then = std::exchange(afterChange_, {}))
                then();
        },
        QStringLiteral("ChangeWaitsQuestion"), false, true);

    // The first screen is taken over by hand; the hook then does the same for each screen that
    // PanelScreens reports as changed.
    attached(host_.screen());
    screens_.changed = [this](Dravon38Widget& s) { attached(s); };
}

PanelLogin::~PanelLogin()
{
    // The hook holds this object, so it goes first: nothing that follows can call back into
    // attached().
    screens_.changed = nullptr;
    // A signature still asked for is not given: the screen stores nothing.
    if (signing_)
        endSignature(Signature::Cancelled);
    // Whoever is logged in when the panel ends is logged out, in the trail too.
    accounts_.logOut("the panel ended");
}

void PanelLogin::attached(Dravon38Widget& screen)
{
    host_.attach(screen);
    returnFocus_ = &screen;
    // A view not made yet needs nothing here, as view() gives it returnFocus_ when it makes it.
    if (view_)
        view_->setReturnFocus(&screen);
    logoutQuestion_->setReturnFocus(&screen);
    changeQuestion_->setReturnFocus(&screen);
}

// One key serves both ways: it asks about logout while somebody is logged in, and otherwise opens
// the login with the listed accounts.
void PanelLogin::loginKey()
{
    if (const auto& who = accounts_.loggedIn()) {
        logoutQuestion_->ask(words("Panel.LogoutQuestion", QStringLiteral("Log out %1?")).arg(shown(*who)));
        return;
    }
    std::vector<qt::LoginRow> rows;
    for (const accounts::Account& a : accounts_.listed())
        rows.push_back({fromUtf8(a.name), shown(a)});
    view().openLogin(rows);
}

void PanelLogin::loginAsked(const std::string& name, const accounts::SecretText& pin)
{
    answered(accounts_.withPin(name, pin));
}

void PanelLogin::badgeAsked(const std::string& badge)
{
    answered(accounts_.withBadge(badge));
}

// Common end of PIN and badge logins. A refused or locked answer leaves the view open with the
// reason; nobody is logged in before letIn().
void PanelLogin::answered(const accounts::LoginAnswer& a)
{
    using Kind = accounts::LoginAnswer::Kind;
    if (a.kind == Kind::Locked) {
        view().refuseLocked(QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(a.lockedUntil.time_since_epoch()).count()));
        return;
    }
    if (a.kind == Kind::Refused) {
        view().refuse(words("Login.Refused", QStringLiteral("Wrong name or PIN")));
        return;
    }
    if (a.account.mustChangePin) {
        // The right PIN is not enough here: the account is kept aside until pinGiven() has stored
        // a new one.
        choosing_ = a.account;
        view().openNewPin(shown(a.account));
        return;
    }
    letIn(a.account);
}

// The view hands over PINs for two purposes, told apart by its mode together with choosing_ or
// signing_. A PIN that fits neither is dropped.
void PanelLogin::pinGiven(const accounts::SecretText& pin)
{
    if (view().mode() == qt::LoginView::Mode::NewPin && choosing_) {
        // An empty string means the new PIN was stored. On a problem choosing_ stays set, so the
        // operator can try another PIN in the same view.
        if (const std::string problem = accounts_.changePin(choosing_->name, pin); !problem.empty()) {
            view().refuse(words("Login.PinRule", QStringLiteral("A PIN has 4 to 12 digits")));
            return;
        }
        // This copy was taken before the PIN was changed, so its flag is cleared by hand before it
        // goes to the login.
        accounts::Account a = *std::exchange(choosing_, std::nullopt);
        a.mustChangePin = false;
        letIn(a);
        return;
    }
    if (view().mode() != qt::LoginView::Mode::Signature || !signing_)
        return;
    const accounts::LoginAnswer a = accounts_.signature(pin);
    view().closeView();
    if (a.kind == accounts::LoginAnswer::Kind::Accepted) {
        endSignature(Signature::Signed);
        return;
    }
    // A refused PIN ends the signature at once, with no second try in the view; the notice then
    // says why nothing was stored.
    endSignature(Signature::Refused);
    if (a.kind == accounts::LoginAnswer::Kind::Locked)
        host_.notice().tell(
            words("Panel.NotSignedLocked", QStringLiteral("Not stored: locked until %1"))
                .arg(QDateTime::fromSecsSinceEpoch(
                         std::chrono::duration_cast<std::chrono::seconds>(a.lockedUntil.time_since_epoch()).count())
                         .toString(QStringLiteral("HH:mm"))));
    else
        host_.notice().tell(words("Panel.NotSigned", QStringLiteral("Not stored: the PIN was refused")));
}

// The view closes first, as the question about a waiting change may follow. The account is
// captured by value because that question can be answered long after the caller's reference has
// ended.
void PanelLogin::letIn(const accounts::Account& account)
{
    view().closeView();
    withoutWaitingChange("discarded at login", [this, account] {
        // The accounts know the new operator before the screen is renewed, so options taken from
        // operatorOptions() during the renewal name the right one.
        accounts_.logIn(account);
        screens_.renew();
        inactivity_.arm();
    });
}

void PanelLogin::logOut(const std::string& why)
{
    accounts_.logOut(why);
    inactivity_.disarm();
    screens_.renew();
}

// Runs the step at once when no change waits, otherwise after the operator's answer, so callers
// must not count on it being done on return. One step is held at a time: a later call replaces the
// one before. The reason is used only if the change is discarded.
void PanelLogin::withoutWaitingChange(const std::string& why, std::function<void()> then)
{
    if (!host_.screen().changesWaiting()) {
        then();
        return;
    }
    changeWhy_ = why;
    afterChange_ = std::move(then);
    changeQuestion_->ask();
}

void PanelLogin::inactive()
{
    if (!accounts_.loggedIn())
        return;
    // Whatever was asked of the operator goes unanswered.
    if (view_ && view_->isVisible())
        view_->cancel();
    logoutQuestion_->hide();
    if (changeQuestion_->isVisible()) {
        changeQuestion_->hide();
        // The put-off step goes with its question, or it would stay behind although the logout
        // below makes it pointless.
        afterChange_ = {};
    }
    if (host_.screen().changesWaiting())
        host_.screen().discardEntries("discarded at logout");
    // The name is taken before logOut(), after which there is no logged-in account to read it
    // from.
    const QString who = shown(*accounts_.loggedIn());
    const auto seconds = static_cast<long long>(accounts_.settings().inactivity.count());
    logOut("inactivity");
    host_.notice().tell(
        words("Panel.LoggedOutIdle", QStringLiteral("%1 logged out after %2 s without a touch")).arg(who).arg(seconds));
}

// Turns stored limits into words: "Min=5;Max=20" becomes "Min 5   Max 20" where the language
// tables have no entry. Any other name is shown as the level, and empty parts are skipped. The
// value is all that follows the first equals sign.
QString PanelLogin::limitsInWords(const std::string& stored) const
{
    QStringList parts;
    for (const QString& part : fromUtf8(stored).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        const QString word = name == QLatin1String("Min")   ? words("Dialog.Lower", QStringLiteral("Min"))
                             : name == QLatin1String("Max") ? words("Dialog.Upper", QStringLiteral("Max"))
                                                            : words("Dialog.Level", QStringLiteral("Level"));
        parts << word + QLatin1Char(' ') + value;
    }
    return parts.join(QStringLiteral("   "));
}

// The answer may come before this returns, when nobody is logged in, or later from pinGiven(), a
// cancel, another signature or the destructor.
void PanelLogin::sign(const ChangeToSign& change, std::function<void(Signature)> answer)
{
    const auto& who = accounts_.loggedIn();
    if (!who) {
        // Nobody can sign: the change is not stored unsigned.
        answer(Signature::Refused);
        host_.notice().tell(
            words("Panel.NobodyToSign", QStringLiteral("Not stored: nobody is logged in to sign the change")));
        return;
    }
    // The earlier request gets its answer before its place is taken, so its change is not left
    // waiting for good.
    if (signing_)
        endSignature(Signature::Cancelled);
    signing_ = std::move(answer);
    const QString text = fromUtf8(change.what) + QStringLiteral("\n\n") + words("Audit.Old", QStringLiteral("Before")) +
                         QStringLiteral(": ") + limitsInWords(change.before) + QStringLiteral("\n") +
                         words("Audit.New", QStringLiteral("After")) + QStringLiteral(": ") +
                         limitsInWords(change.after);
    view().openSignature(shown(*who), text);
}

// Both references are kept in the callbacks, so accounts and the pointer login must outlive the
// returned options. The pointer may still be empty at this call, as it is looked at only when a
// change is to be signed; if it is empty then, the signature counts as cancelled. screenOperator
// is fixed here, while currentOperator asks anew each time.
ScreenOptions operatorOptions(ScreenOptions base, PanelAccounts& accounts, const std::unique_ptr<PanelLogin>& login)
{
    base.screenOperator = accounts.screenOperator();
    base.currentOperator = [&accounts] { return accounts.screenOperator(); };
    if (accounts.settings().signLimitChanges)
        base.signChange = [&login](const ChangeToSign& change, std::function<void(Signature)> answer) {
            if (login)
                login->sign(change, std::move(answer));
            else
                answer(Signature::Cancelled);
        };
    return base;
}

void PanelLogin::endSignature(Signature s)
{
    // signing_ is emptied before the call, so a second end does nothing and an answer that asks
    // for a new signature does not lose it.
    if (auto answer = std::exchange(signing_, {}))
        answer(s);
}

} // namespace dravon38::panel
