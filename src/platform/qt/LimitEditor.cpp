#include "platform/qt/LimitEditor.h"

#include "platform/Conversions.h"
#include "platform/qt/InputDialog.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"
#include "platform/qt/TextLook.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dravon38::qt {

namespace {

constexpr int Margin = 6;

QString number(double v)
{
    return QString::fromStdString(convert::formatNumber(v));
}

} // namespace

LimitEditor::LimitEditor(QWidget* parent, DialogTexts texts) : QFrame(parent), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("IniEingabe"));
    styleAsDialog(*this);
}

void LimitEditor::build()
{
    // Made when the editor is first used: a screen starts without it.
    if (keypad_)
        return;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(Margin, Margin, Margin, Margin);
    outer->setSpacing(6);
    auto* left = new QGridLayout;
    left->setSpacing(4);
    // The setpoint and its unit, as its caption on the screen names them.
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("IniEingabe_Titel"));
    heading_->setContentsMargins(3, 0, 3, 0);
    // A long caption wraps rather than pushing the keypad out of the editor.
    heading_->setWordWrap(true);
    left->addWidget(heading_, 0, 0, 1, 2);
    left->setRowStretch(0, 0);
    const std::array<QString, 3> names = {QStringLiteral("IniEingabe_Min"), QStringLiteral("IniEingabe_Max"),
                                          QStringLiteral("IniEingabe_Stufe")};
    const std::array<QString, 3> captions = {texts_.lower, texts_.upper, texts_.level};
    for (int r = 0; r < 3; ++r) {
        captions_[r] = new QLabel(captions[r], this);
        // Room for glyphs that reach past their advance, such as a final Arabic letter.
        captions_[r]->setContentsMargins(3, 0, 3, 0);
        rows_[r] = new QPushButton(this);
        rows_[r]->setObjectName(names[r]);
        rows_[r]->setCheckable(true);
        rows_[r]->setFocusPolicy(Qt::NoFocus);
        rows_[r]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        rows_[r]->setMinimumSize(8, 8);
        rows_[r]->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #606060; "
                                               "text-align: right; padding: 2px 6px; }"
                                               "QPushButton:checked { border: 3px solid #2B4C7E; }"));
        connect(rows_[r], &QPushButton::clicked, this, [this, r] { select(static_cast<Row>(r)); });
        left->addWidget(captions_[r], r + 1, 0);
        left->addWidget(rows_[r], r + 1, 1);
        left->setRowStretch(r + 1, 1);
    }
    absolute_ = new QLabel(this);
    absolute_->setObjectName(QStringLiteral("IniEingabe_Absolut"));
    absolute_->setWordWrap(true);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("IniEingabe_Grund"));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    left->addWidget(absolute_, 4, 0, 1, 2);
    left->addWidget(reason_, 5, 0, 1, 2);
    // The heading, the bounds and the reason get what they need (a reason
    // may wrap onto a second line, and Arabic lines are tall); the rows the rest.
    left->setRowStretch(4, 0);
    left->setRowStretch(5, 0);
    left->setColumnStretch(1, 1);
    outer->addLayout(left, 5);
    keypad_ = new KeypadWidget(this, QStringLiteral("IniEingabe"));
    keypad_->setCaptions(texts_.ok, texts_.cancel);
    keypad_->key = [this](char k) { press(k); };
    keypad_->accepted = [this] { accept(); };
    keypad_->cancelled = [this] { cancel(); };
    // The keys are those of the input dialog's keypad, in the same places.
    outer->addWidget(keypad_, 0, Qt::AlignTop);
    keypad_->setKeySize(keySize());
}

// Measured on the parent, not on the editor, so the keys do not depend on how large the editor was
// made.
QSize LimitEditor::keySize() const
{
    return fingerKeySize(parentWidget() ? parentWidget()->size() : size());
}

int LimitEditor::neededHeight()
{
    build();
    applyFonts();
    // The keys, or the rows beside them where these need more: the heading
    // on two lines (bobbin and setpoint), three rows, the bounds and two lines
    // of a reason.
    const QSize keypad = KeypadWidget::sizeFor(keySize());
    const int leftWidth = std::max(40, width() - 2 * Margin - 2 * frameWidth() - 6 - keypad.width());
    const auto wrapped = [&](const QFont& f, const QString& text) {
        return QFontMetrics(f).boundingRect(QRect(0, 0, leftWidth - 6, 10000), Qt::TextWordWrap, text).height() + 2;
    };
    const QString heading = heading_->text().isEmpty() ? QStringLiteral("X\nX") : heading_->text();
    const int rows = wrapped(heading_->font(), heading) + 3 * (QFontMetrics(rows_[0]->font()).height() + 12) +
                     wrapped(absolute_->font(), absolute_->text()) + reasonHeight(leftWidth) + 5 * 4;
    return std::max(keypad.height(), rows) + 2 * Margin + 2 * frameWidth();
}

int LimitEditor::reasonHeight(int width) const
{
    // Room for the longest reason there is, in the screen's language.
    const QString longest = texts_.levelAboveOwn + QStringLiteral(" 32767");
    return QFontMetrics(reason_->font())
               .boundingRect(QRect(0, 0, width - 6, 10000), Qt::TextWordWrap, longest)
               .height() +
           2;
}

void LimitEditor::applyFonts()
{
    if (!keypad_)
        return;
    const DialogFonts f = dialogFonts(parentWidget() ? parentWidget()->size() : QSize(800, 600));
    // Captions, bounds and reason stay readable at 800, where the editor is lowest;
    // the values in the rows are as large as the keypad's value.
    QFont value = f.value;
    value.setPixelSize(std::max(f.small.pixelSize() + 2, f.value.pixelSize() * 3 / 4));
    for (QPushButton* b : rows_) {
        if (b->font() != value)
            b->setFont(value);
        b->setMinimumHeight(value.pixelSize() + 8);
    }
    for (QLabel* l : {captions_[0], captions_[1], captions_[2], absolute_, reason_})
        if (l->font() != f.small)
            l->setFont(f.small);
    if (heading_->font() != f.title)
        heading_->setFont(f.title);
    const int leftWidth = std::max(40, width() - 2 * Margin - 2 * frameWidth() - 6 - keypad_->width());
    reason_->setMinimumHeight(reasonHeight(leftWidth));
}

void LimitEditor::begin(double lower, double upper, double level, double absMin, double absMax, double unitFactor,
                        const QString& heading)
{
    build();
    // A factor that is no positive number would hide the limits; they are then taken as they come.
    unitFactor_ = std::isfinite(unitFactor) && unitFactor > 0 ? unitFactor : 1;
    given_ = {lower, upper, level};
    typed_ = {};
    values_ = {convert::formatNumber(lower / unitFactor_), convert::formatNumber(upper / unitFactor_),
               convert::formatNumber(level)};
    absMin_ = absMin;
    absMax_ = absMax;
    heading_->setText(heading);
    heading_->setVisible(!heading.isEmpty());
    absolute_->setText(texts_.absolute + QStringLiteral(" ") + number(absMin) + QStringLiteral(" \u2026 ") +
                       number(absMax));
    reason_->clear();
    selected_ = Lower;
    entry_.start(values_[Lower]);
    refresh();
}

// A row counts as typed only if a key changed the entry, so merely stepping through the rows marks
// none. The mark then stays until the next begin().
void LimitEditor::commitRow()
{
    if (entry_.typed()) {
        values_[selected_] = entry_.text();
        typed_[selected_] = true;
    }
}

// An untouched row is computed from the given number rather than parsed from its text, so the
// checks do not depend on how formatNumber wrote it. Only a typed row can yield no value.
std::optional<double> LimitEditor::unitValue(Row row) const
{
    if (typed_[row])
        return convert::parseNumber(values_[row]);
    return row == Level ? given_[row] : given_[row] / unitFactor_;
}

void LimitEditor::select(Row row)
{
    build();
    commitRow();
    selected_ = row;
    entry_.start(values_[row]);
    refresh();
}

QString LimitEditor::rowText(Row row) const
{
    return rows_[row] ? rows_[row]->text() : QString();
}

QString LimitEditor::heading() const
{
    return heading_ ? heading_->text() : QString();
}

QString LimitEditor::reason() const
{
    return reason_ ? reason_->text() : QString();
}

void LimitEditor::press(char key)
{
    build();
    entry_.press(key);
    reason_->clear();
    refresh();
}

void LimitEditor::accept()
{
    build();
    commitRow();
    entry_.start(values_[selected_]);
    const auto lower = unitValue(Lower);
    const auto upper = unitValue(Upper);
    const auto level = unitValue(Level);
    // Back in the steps the limits came in; an untouched row exactly as it came.
    const auto steps = [&](Row r, double v) { return typed_[r] ? v * unitFactor_ : given_[r]; };
    if (!lower || !upper || !level)
        reason_->setText(texts_.noNumber);
    else if (*lower > *upper)
        reason_->setText(texts_.lowerAboveUpper);
    else if (*lower < absMin_ || *upper > absMax_)
        reason_->setText(texts_.outsideAbsolute + QStringLiteral(" ") + number(absMin_) + QStringLiteral(" \u2026 ") +
                         number(absMax_));
    else if (*level < 0 || *level > 32767)
        reason_->setText(texts_.levelRange);
    else if (*level > highestLevel_)
        reason_->setText(texts_.levelAboveOwn + QStringLiteral(" ") + number(highestLevel_));
    else if (accepted)
        accepted(steps(Lower, *lower), steps(Upper, *upper), typed_[Level] ? *level : given_[Level]);
    refresh();
}

void LimitEditor::cancel()
{
    if (reason_)
        reason_->clear();
    if (cancelled)
        cancelled();
}

void LimitEditor::refresh()
{
    build();
    for (int r = 0; r < 3; ++r) {
        const bool current = r == selected_;
        rows_[r]->setChecked(current);
        rows_[r]->setText(QString::fromStdString(current ? entry_.text() : values_[r]));
    }
}

// Adding 2 modulo 3 steps back one row without going negative: from Lower (0) it leads to Level
// (2).
void LimitEditor::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        accept();
    else if (e->key() == Qt::Key_Escape)
        cancel();
    else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Down)
        select(static_cast<Row>((selected_ + 1) % 3));
    else if (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Up)
        select(static_cast<Row>((selected_ + 2) % 3));
    else if (const char k = keypadKey(*e))
        press(k);
}

bool LimitEditor::focusNextPrevChild(bool next)
{
    // Tab and Backtab never reach keyPressEvent: Qt moves the focus with them
    // first. In the editor they move between its rows, and the focus stays.
    select(static_cast<Row>((selected_ + (next ? 1 : 2)) % 3));
    return true;
}

void LimitEditor::focusOutEvent(QFocusEvent* e)
{
    QFrame::focusOutEvent(e);
    // The component may take the focus straight back; that must not happen
    // inside Qt's own focus change.
    QPointer<LimitEditor> self(this);
    // A zero timer fires from the event loop, after the current focus change has run its course.
    // With this as its context, Qt drops the call if the editor is deleted before that.
    QTimer::singleShot(0, this, [self] {
        if (self && self->focusLost)
            self->focusLost();
    });
}

void LimitEditor::resizeEvent(QResizeEvent*)
{
    if (!keypad_)
        return;
    keypad_->setKeySize(keySize());
    applyFonts();
}

void LimitEditor::showEvent(QShowEvent* e)
{
    build();
    keypad_->setKeySize(keySize());
    applyFonts();
    QFrame::showEvent(e);
}

} // namespace dravon38::qt
