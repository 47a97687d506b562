#include "platform/qt/InputDialog.h"

#include "platform/Conversions.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"
#include "platform/qt/TextLook.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace dravon38::qt {

namespace {

constexpr int Margin = 6;

// A blank text and one that parseNumber cannot read both come back without a value, which accept()
// takes as no limit on that side.
std::optional<double> limit(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return std::nullopt;
    return convert::parseNumber(s);
}

} // namespace

// Qt numbers Key_0 to Key_9 consecutively, so the offset from Key_0 gives the digit. The comma
// counts as a decimal point, for keyboards whose number block types one. The result 0 doubles as
// false, which lets the callers test and use the key in one if.
char keypadKey(const QKeyEvent& e)
{
    const int k = e.key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<char>('0' + (k - Qt::Key_0));
    switch (k) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return '.';
    case Qt::Key_Minus:
        return '-';
    case Qt::Key_Backspace:
        return '\b';
    case Qt::Key_Delete:
        return 'C';
    default:
        return 0;
    }
}

InputDialog::InputDialog(QWidget* parent, DialogTexts texts) : QFrame(parent), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("Eingabemaske"));
    styleAsDialog(*this);
}

void InputDialog::build()
{
    // The keys and texts are made when the dialog is first used: a screen
    // starts without them, and one never edited never makes them.
    if (keypad_)
        return;

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(Margin, Margin, Margin, Margin);
    box->setSpacing(4);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("Eingabemaske_Titel"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    // Room for glyphs that reach past their advance, such as a final Arabic letter.
    title_->setContentsMargins(2, 0, 2, 0);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("Eingabemaske_Wert"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #606060; padding: 2px; }"));
    lowerLabel_ = new QLabel(this);
    lowerLabel_->setObjectName(QStringLiteral("Eingabemaske_Min"));
    upperLabel_ = new QLabel(this);
    upperLabel_->setObjectName(QStringLiteral("Eingabemaske_Max"));
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("Eingabemaske_Grund"));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    keypad_ = new KeypadWidget(this, QStringLiteral("Eingabemaske"));
    keypad_->setCaptions(texts_.ok, texts_.cancel);
    keypad_->key = [this](char k) { press(k); };
    keypad_->accepted = [this] { accept(); };
    keypad_->cancelled = [this] { cancel(); };
    // The keypad keeps the finger size of its keys; the texts share the rest.
    auto* limits = new QHBoxLayout;
    limits->setSpacing(6);
    limits->addWidget(lowerLabel_);
    limits->addStretch(1);
    limits->addWidget(upperLabel_);
    // Each text gets the height it needs; the room left over goes to the reason.
    box->addWidget(title_, 0);
    box->addWidget(value_, 0);
    box->addLayout(limits, 0);
    box->addWidget(reason_, 1);
    box->addWidget(keypad_, 0, Qt::AlignHCenter | Qt::AlignBottom);
}

void InputDialog::begin(const QString& value, const QString& lower, const QString& upper)
{
    build();
    entry_.start(value.trimmed().toStdString());
    lower_ = limit(lower);
    upper_ = limit(upper);
    title_->clear();
    lowerLabel_->setText(texts_.lower + QStringLiteral(" ") + lower.trimmed());
    upperLabel_->setText(texts_.upper + QStringLiteral(" ") + upper.trimmed());
    reason_->clear();
    applyFonts();
    refresh();
}

void InputDialog::setTitle(const QString& bobbin, const QString& caption)
{
    build();
    QStringList lines;
    for (const QString& part : {bobbin, caption})
        if (!part.trimmed().isEmpty())
            lines << part.trimmed();
    title_->setText(lines.join(QLatin1Char('\n')));
}

QString InputDialog::title() const
{
    return title_ ? title_->text() : QString();
}

QString InputDialog::reason() const
{
    return reason_ ? reason_->text() : QString();
}

void InputDialog::press(char key)
{
    build();
    entry_.press(key);
    reason_->clear();
    refresh();
}

void InputDialog::accept()
{
    build();
    const std::optional<double> v = entry_.value();
    // A value outside the limits is refused and left as typed, never clamped.
    if (!v)
        reason_->setText(texts_.noNumber);
    else if (lower_ && *v < *lower_)
        reason_->setText(texts_.belowLower + QStringLiteral(" ") +
                         QString::fromStdString(convert::formatNumber(*lower_)));
    else if (upper_ && *v > *upper_)
        reason_->setText(texts_.aboveUpper + QStringLiteral(" ") +
                         QString::fromStdString(convert::formatNumber(*upper_)));
    else if (accepted)
        accepted(*v);
}

void InputDialog::cancel()
{
    if (reason_)
        reason_->clear();
    if (cancelled)
        cancelled();
}

void InputDialog::refresh()
{
    build();
    value_->setText(QString::fromStdString(entry_.text()));
}

// Accepting the event stops Qt from passing it on to the parent widget. A key with no keypad
// meaning is swallowed without effect.
void InputDialog::keyPressEvent(QKeyEvent* e)
{
    // Every key is the dialog's while it is open.
    e->accept();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        accept();
    else if (e->key() == Qt::Key_Escape)
        cancel();
    else if (const char k = keypadKey(*e))
        press(k);
}

void InputDialog::fitKeys()
{
    if (!keypad_)
        return;
    // Keys of the screen's finger size, never wider than the dialog leaves room for.
    QSize key = fingerKeySize(parentWidget() ? parentWidget()->size() : size());
    const int room = contentsRect().width() - 2 * Margin;
    key.setWidth(
        std::min(key.width(), (room - (KeypadWidget::columns - 1) * KeypadWidget::spacing) / KeypadWidget::columns));
    keypad_->setKeySize(key);
}

void InputDialog::applyFonts()
{
    if (!keypad_)
        return;
    const DialogFonts f = dialogFonts(parentWidget() ? parentWidget()->size() : QSize(800, 600));
    // What is edited reads from an arm's length; the value is taller than a field's digits.
    if (title_->font() != f.title)
        title_->setFont(f.title);
    if (value_->font() != f.value)
        value_->setFont(f.value);
    if (reason_->font() != f.small)
        reason_->setFont(f.small);
    // The two limits share a line; a pair too wide for it is drawn smaller, never below 14 px.
    const double room = (std::max(40, width() - 2 * Margin - 2 * frameWidth()) - 6 - 4) / 2.0;
    for (QLabel* l : {lowerLabel_, upperLabel_}) {
        const QFont fitted = fittedFont(f.small, l->text(), QSizeF(room, 1000), 14);
        if (l->font() != fitted)
            l->setFont(fitted);
    }
}

int InputDialog::neededHeight()
{
    build();
    applyFonts();
    const int inner = std::max(40, width() - 2 * Margin - 2 * frameWidth());
    const QSize key = fingerKeySize(parentWidget() ? parentWidget()->size() : size());
    // The title as it wraps, the value, the limits, two lines of a reason and the keys.
    const int title = std::max(QFontMetrics(title_->font()).lineSpacing() * 2,
                               title_->text().isEmpty() ? 0 : title_->heightForWidth(inner));
    const int limits = std::max(lowerLabel_->sizeHint().height(), upperLabel_->sizeHint().height());
    const int reason = QFontMetrics(reason_->font()).lineSpacing() * 3;
    return 2 * Margin + 2 * frameWidth() + title + value_->sizeHint().height() + limits + reason +
           KeypadWidget::sizeFor(key).height() + 4 * 4;
}

void InputDialog::resizeEvent(QResizeEvent*)
{
    fitKeys();
    applyFonts();
}

void InputDialog::showEvent(QShowEvent* e)
{
    build();
    fitKeys();
    applyFonts();
    QFrame::showEvent(e);
}

} // namespace dravon38::qt
