/*
 * Asks over the whole window for a name and PIN, a badge number, a PIN to sign with or a new PIN
 * entered twice, and hands the answer to a callback. The three open functions go through open(),
 * which sets mode_ and empties the fields; from then on mode_ decides which parts show, where
 * arrange() puts them and what submit() demands. Keypad and keyboard meet in submit() and
 * cancel(), so both follow the same rules. Handing on an answer does not close the view: the
 * receiver calls refuse() for another try or closeView() to end it.
 */
#include "platform/qt/LoginView.h"

#include "platform/accounts/Account.h"
#include "platform/qt/InputDialog.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace dravon38::qt {

namespace {

// Only ASCII digits count, as in the PIN validator; QChar::isDigit() would take Arabic-Indic ones
// too. Empty text is no number: std::all_of is true over nothing, and submit() would take an empty
// field for a badge.
bool allDigits(const QString& t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QLineEdit* entryField(QWidget* parent, const char* name, bool secret)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    // A field that only shows (the operator who signs) is drawn without the white of an entry.
    f->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #606060; padding: 2px 6px; }"
                                    "QLineEdit:read-only { background: #E8E6E1; border: 1px solid #A0A0A0; }"));
    if (secret) {
        f->setEchoMode(QLineEdit::Password);
        f->setMaxLength(static_cast<int>(accounts::PinLongest));
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
        // What is typed there is no text to keep: no context menu, no drag, no undo.
        f->setContextMenuPolicy(Qt::NoContextMenu);
        f->setDragEnabled(false);
    } else {
        // The name field also takes badge numbers, so it must hold the longer of the two; a number
        // cut short would be handed on as a different badge.
        f->setMaxLength(static_cast<int>(std::max(accounts::NameLongest, accounts::BadgeLongest)));
    }
    return f;
}

} // namespace

// Builds the parts of all modes once and stays hidden; open() picks what a mode shows. Qt's parent
// ownership deletes the widgets, so the raw pointers need no destructor.
LoginView::LoginView(QWidget* window, LoginTexts texts, bool rightToLeft)
    : QFrame(window), texts_(std::move(texts)), rightToLeft_(rightToLeft)
{
    setObjectName(QStringLiteral("LoginView"));
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("LoginView_Box"));
    styleAsDialog(*box_);
    box_->setFocusPolicy(Qt::NoFocus);

    title_ = new QLabel(box_);
    title_->setObjectName(QStringLiteral("LoginView_Title"));
    title_->setAlignment(Qt::AlignCenter);
    // Room for glyphs that reach past their advance, such as a final Arabic letter.
    title_->setContentsMargins(2, 0, 2, 0);

    rows_ = new QScrollArea(box_);
    rows_->setObjectName(QStringLiteral("LoginView_Accounts"));
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->setFocusPolicy(Qt::NoFocus);
    rowList_ = new QWidget;
    rows_->setWidget(rowList_);
    rows_->setWidgetResizable(false);

    change_ = new QLabel(box_);
    change_->setObjectName(QStringLiteral("LoginView_Change"));
    change_->setWordWrap(true);
    change_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    change_->setContentsMargins(4, 4, 4, 4);

    nameLabel_ = new QLabel(texts_.name, box_);
    name_ = entryField(box_, "LoginView_Name", false);
    pinLabel_ = new QLabel(texts_.pin, box_);
    pin_ = entryField(box_, "LoginView_Pin", true);
    pinAgainLabel_ = new QLabel(texts_.newPinAgain, box_);
    pinAgain_ = entryField(box_, "LoginView_PinAgain", true);
    message_ = new QLabel(box_);
    message_->setObjectName(QStringLiteral("LoginView_Message"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    message_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    keypad_ = new KeypadWidget(box_, QStringLiteral("LoginView"));
    keypad_->setCaptions(texts_.ok, texts_.cancel);
    keypad_->setDigitsOnly(true);
    keypad_->key = [this](char k) { press(k); };
    keypad_->accepted = [this] { submit(); };
    keypad_->cancelled = [this] { cancel(); };

    // Digits stand where every keypad has them, also right to left.
    keypad_->setLayoutDirection(Qt::LeftToRight);
    // Enter reaches the view from the field that has the keyboard (a line
    // field passes it on): submit() runs once per Enter.
    hide();
}

// The fields are emptied here, so callers fill in name_ only afterwards. mode_ has to be set
// before arrange(), which reads it to decide whether a second PIN row takes up space.
void LoginView::open(Mode mode, const QString& title)
{
    mode_ = mode;
    title_->setText(title);
    message_->clear();
    name_->clear();
    pin_->clear();
    pinAgain_->clear();
    const bool login = mode == Mode::Login;
    rows_->setVisible(login);
    change_->setVisible(!login);
    name_->setReadOnly(!login);
    nameLabel_->setText(login ? texts_.name : texts_.operatorName);
    pinLabel_->setText(mode == Mode::NewPin ? texts_.newPin : texts_.pin);
    pinAgainLabel_->setVisible(mode == Mode::NewPin);
    pinAgain_->setVisible(mode == Mode::NewPin);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Qt sends a resize event only when the size changes; new rows or another mode in the same
    // window need this call.
    arrange();
    show();
    raise();
    (login ? name_ : pin_)->setFocus(Qt::OtherFocusReason);
}

void LoginView::openLogin(const std::vector<LoginRow>& rows)
{
    for (QPushButton* b : rowKeys_)
        b->deleteLater();
    rowKeys_.clear();
    for (const LoginRow& r : rows) {
        auto* b = new QPushButton(r.shown.isEmpty() ? r.name : r.shown, rowList_);
        b->setObjectName(QStringLiteral("LoginView_Account_") + r.name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #F4F4F4; border: 1px solid #606060; "
                                        "border-radius: 6px; text-align: %1; padding: 0 12px; }"
                                        "QPushButton:pressed { background: #C8D8EC; }")
                             .arg(rightToLeft_ ? QStringLiteral("right") : QStringLiteral("left")));
        // The name is captured by value, since the caller's rows may be gone when the row is
        // touched; it is the account name even where another name is shown.
        connect(b, &QPushButton::clicked, this, [this, name = r.name] { choose(name); });
        b->show();
        rowKeys_.push_back(b);
    }
    open(Mode::Login, texts_.title);
}

// submit() does not read name_ in this mode or for a new PIN; pinGiven gets the PIN alone, so the
// receiver has to remember whom it asked.
void LoginView::openSignature(const QString& who, const QString& change)
{
    change_->setText(change);
    open(Mode::Signature, texts_.signTitle);
    name_->setText(who);
}

void LoginView::openNewPin(const QString& who)
{
    change_->setText(who);
    open(Mode::NewPin, texts_.newPinTitle);
    name_->setText(who);
}

// The PIN goes too, so digits typed for one operator are not sent with the name of another.
void LoginView::choose(const QString& name)
{
    name_->setText(name);
    pin_->clear();
    message_->clear();
    pin_->setFocus(Qt::OtherFocusReason);
}

// Keypad digits go to the PIN even while the name field has the focus; only a new PIN's second
// field, once focused, draws them to itself.
QLineEdit* LoginView::pinField() const
{
    return mode_ == Mode::NewPin && pinAgain_->hasFocus() ? pinAgain_ : pin_;
}

void LoginView::press(char key)
{
    QLineEdit* f = pinField();
    if (key == '\b')
        f->backspace();
    else if (key >= '0' && key <= '9' && f->text().size() < static_cast<int>(accounts::PinLongest))
        f->insert(QString(QChar::fromLatin1(key)));
    message_->clear();
}

// Empties the field before the receiver runs, so a receiver that calls refuse() or opens the view
// again finds no old text and its own changes stay. Without a receiver the text is dropped.
void LoginView::takeText(QLineEdit* field, const std::function<void(accounts::SecretText)>& to)
{
    std::string bytes = field->text().toStdString();
    field->clear();
    accounts::SecretText secret(bytes);
    accounts::wipeBytes(bytes);
    if (to)
        to(std::move(secret));
}

// In login mode one filled field decides: "4711" alone is a badge in either field, "4711" with a
// PIN is a login, "anna" alone moves on to the PIN. The badge tests must therefore come before the
// tests for a missing name or PIN.
void LoginView::submit()
{
    message_->clear();
    if (mode_ == Mode::Login) {
        const QString name = name_->text().trimmed();
        const QString pin = pin_->text();
        // A card reader types its number into the empty view and ends it with Enter.
        if (pin.isEmpty() && allDigits(name)) {
            name_->clear();
            if (badgeAsked)
                badgeAsked(name.toStdString());
            return;
        }
        // The keypad writes only into the PIN fields, so a badge number entered by finger arrives
        // here, up to the length of a PIN.
        if (name.isEmpty() && allDigits(pin)) {
            takeText(pin_, [this](accounts::SecretText number) {
                if (badgeAsked)
                    badgeAsked(std::string(number.reveal()));
            });
            return;
        }
        if (name.isEmpty()) {
            say(texts_.chooseName);
            name_->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (pin.isEmpty()) {
            pin_->setFocus(Qt::OtherFocusReason);
            return;
        }
        takeText(pin_, [this, name](accounts::SecretText p) {
            if (loginAsked)
                loginAsked(name.toStdString(), std::move(p));
        });
        return;
    }
    if (mode_ == Mode::NewPin) {
        // Differing entries keep the first: after 1234 and 1243 only the second is typed again.
        // Two empty fields are alike and go on to the rule.
        if (pin_->text() != pinAgain_->text()) {
            pinAgain_->clear();
            say(texts_.pinsDiffer);
            pinAgain_->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!accounts::pinProblem(pin_->text().toStdString()).empty()) {
            pin_->clear();
            pinAgain_->clear();
            say(texts_.pinRule);
            pin_->setFocus(Qt::OtherFocusReason);
            return;
        }
        pinAgain_->clear();
    }
    if (pin_->text().isEmpty()) {
        pin_->setFocus(Qt::OtherFocusReason);
        return;
    }
    takeText(pin_, pinGiven);
}

// Closes first, so the receiver can open the view again or move the focus without closeView()
// undoing it.
void LoginView::cancel()
{
    closeView();
    if (cancelled)
        cancelled();
}

// The name stays, so a mistyped PIN costs only the PIN. After a badge the name is empty and gets
// the focus, ready for the next card.
void LoginView::refuse(const QString& why)
{
    pin_->clear();
    pinAgain_->clear();
    say(why);
    (mode_ == Mode::Login && name_->text().isEmpty() ? name_ : pin_)->setFocus(Qt::OtherFocusReason);
}

// texts_.locked carries a %1 for the time. It is shown in local time without a date: 14:05 UTC
// reads 16:05 two hours ahead.
void LoginView::refuseLocked(const QDateTime& until)
{
    refuse(texts_.locked.arg(until.toLocalTime().toString(QStringLiteral("HH:mm"))));
}

QString LoginView::message() const
{
    return message_->text();
}

void LoginView::say(const QString& text)
{
    message_->setText(text);
}

void LoginView::closeView()
{
    name_->clear();
    pin_->clear();
    pinAgain_->clear();
    hide();
    // Only after hide(), which itself moves the focus away from a hidden field. The QPointer is
    // null if the widget has been deleted meanwhile.
    if (returnFocus_)
        returnFocus_->setFocus(Qt::OtherFocusReason);
}

void LoginView::keyPressEvent(QKeyEvent* e)
{
    // Every key is the view's while it is open; the fields take what they can.
    e->accept();
    if (e->key() == Qt::Key_Escape)
        cancel();
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        submit();
    else if (const char k = keypadKey(*e); (k >= '0' && k <= '9') || k == '\b')
        press(k);
}

void LoginView::mousePressEvent(QMouseEvent* e)
{
    // A touch beside the box changes nothing: the view closes by its cancel key alone.
    e->accept();
}

void LoginView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x18, 0x24, 0x90));
}

void LoginView::resizeEvent(QResizeEvent*)
{
    arrange();
}

bool LoginView::focusNextPrevChild(bool next)
{
    // Tab goes round the view's own fields, never to the screen behind it.
    std::vector<QLineEdit*> chain;
    for (QLineEdit* f : {name_, pin_, pinAgain_})
        if (f->isVisible() && !f->isReadOnly())
            chain.push_back(f);
    if (chain.empty())
        return true;
    auto at = std::find(chain.begin(), chain.end(), focusWidget());
    std::size_t i = at == chain.end() ? 0 : static_cast<std::size_t>(at - chain.begin());
    // Adding the size first keeps the unsigned index from passing below zero: with two fields,
    // back from 0 is (0 + 2 - 1) % 2 = 1. A single field leads back to itself.
    i = next ? (i + 1) % chain.size() : (i + chain.size() - 1) % chain.size();
    chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Measures follow the window height: at 600 the margin is 20, pad 8, and the heading, body and
// field fonts 25, 17 and 21 pixels. The entry column is filled from the top, the keypad stands at
// the bottom and the message gets what is between.
void LoginView::arrange()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    const int outer = std::max(6, h / 30);
    const int pad = std::max(6, h / 70);
    const QRect box(outer, outer, w - 2 * outer, h - 2 * outer);
    box_->setGeometry(box);

    QFont heading = designFont(1, rightToLeft_);
    heading.setPixelSize(std::clamp(h / 24, 14, 40));
    QFont body = designFont(1, rightToLeft_);
    body.setPixelSize(std::clamp(h / 34, 11, 28));
    QFont field = body;
    field.setPixelSize(std::clamp(h / 28, 12, 32));
    title_->setFont(heading);
    for (QLabel* l : {nameLabel_, pinLabel_, pinAgainLabel_, message_})
        l->setFont(body);
    for (QLineEdit* f : {name_, pin_, pinAgain_})
        f->setFont(field);
    change_->setFont(field);

    // The keypad has the keys of the screen's finger size, as the input dialog's.
    const QSize key = fingerKeySize(size());
    keypad_->setKeySize(key);
    // Read only after setKeySize(), since the column width and the keypad's place are computed
    // from it.
    const QSize keys = keypad_->size();

    const int titleH = QFontMetrics(heading).height() + pad;
    title_->setGeometry(pad, pad, box.width() - 2 * pad, titleH);
    const int top = pad + titleH + pad;
    // Two fifths of the box, or more if the keypad needs it. A box of 984 with keys of 300 and pad
    // 8 gives 393, leaving 984 - 393 - 24 = 567 for the list; the three pads are the two edges and
    // the gap.
    const int entryW = std::max(keys.width() + 2 * pad, box.width() * 2 / 5);
    const int listW = box.width() - entryW - 3 * pad;
    // A reader begins at the list of names, the entry beside it.
    const int listX = rightToLeft_ ? box.width() - pad - listW : pad;
    const int entryX = rightToLeft_ ? pad : pad + listW + pad;
    const int bodyH = box.height() - top - pad;

    const QRect list(listX, top, listW, bodyH);
    rows_->setGeometry(list);
    change_->setGeometry(list);
    change_->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #A0A0A0; }"));
    const int rowH = std::max(44, h / 11);
    const int bar = rows_->verticalScrollBar()->sizeHint().width();
    const int rowW = std::max(40, listW - bar - 2);
    QFont rowFont = field;
    for (std::size_t i = 0; i < rowKeys_.size(); ++i) {
        rowKeys_[i]->setFont(rowFont);
        rowKeys_[i]->setGeometry(0, static_cast<int>(i) * (rowH + pad), rowW, rowH);
    }
    rowList_->setFixedSize(rowW, std::max(1, static_cast<int>(rowKeys_.size()) * (rowH + pad)));
    rows_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(std::max(24, h / 32)));

    const int labelH = QFontMetrics(body).height();
    const int fieldH = QFontMetrics(field).height() + 2 * pad;
    int y = top;
    auto place = [&](QWidget* wdg, int height) {
        wdg->setGeometry(entryX, y, entryW, height);
        y += height;
    };
    place(nameLabel_, labelH);
    place(name_, fieldH);
    y += pad;
    place(pinLabel_, labelH);
    place(pin_, fieldH);
    // Counted only when shown; a hidden row would push the message down.
    if (mode_ == Mode::NewPin) {
        y += pad;
        place(pinAgainLabel_, labelH);
        place(pinAgain_, fieldH);
    }
    const int keypadTop = box.height() - pad - keys.height();
    // At least one line high, even where fields and keypad leave no gap.
    message_->setGeometry(entryX, y + pad, entryW, std::max(labelH, keypadTop - y - 2 * pad));
    keypad_->move(entryX + (entryW - keys.width()) / 2, keypadTop);
}

} // namespace dravon38::qt
