#include "ExitConfirmation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace dravon38::panel {

ExitConfirmation::ExitConfirmation(QWidget* window, const Texts& texts, std::function<void()> confirmed,
                                   std::function<void()> declined, const QString& name, bool pressBesideDeclines,
                                   bool enterConfirms)
    : QFrame(window), confirmed_(std::move(confirmed)), declined_(std::move(declined)),
      pressBesideDeclines_(pressBesideDeclines), enterConfirms_(enterConfirms), texts_(texts)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void ExitConfirmation::build()
{
    // Its box and keys, styled by sheets that cost the panel's start-up more
    // than the question is asked, are made when it is first asked.
    if (box_)
        return;
    const QString name = objectName();
    box_ = new QFrame(this);
    box_->setObjectName(name + QStringLiteral("_Box"));
    box_->setStyleSheet(QStringLiteral("#%1_Box { background: #E8E6E1; border: 2px solid #2B4C7E; "
                                       "border-radius: 8px; }")
                            .arg(name));
    question_ = new QLabel(texts_.question, box_);
    question_->setObjectName(name + QStringLiteral("_Question"));
    question_->setAlignment(Qt::AlignCenter);
    question_->setWordWrap(true);
    end_ = new QPushButton(texts_.end, box_);
    end_->setObjectName(name + QStringLiteral("_End"));
    end_->setStyleSheet(QStringLiteral("QPushButton { background: #B03A2E; color: white; border-radius: 6px; }"));
    back_ = new QPushButton(texts_.back, box_);
    back_->setObjectName(name + QStringLiteral("_Back"));
    // The default key is framed, as the focus frame of the screen's fields is.
    back_->setStyleSheet(QStringLiteral("QPushButton { background: #F4F4F4; border: 3px solid #1E6FD9; "
                                        "border-radius: 6px; }"));
    for (QPushButton* b : {end_, back_})
        b->setFocusPolicy(Qt::NoFocus);
    connect(end_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(back_, &QPushButton::clicked, this, [this] { cancel(); });
}

void ExitConfirmation::ask()
{
    build();
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    arrange();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ExitConfirmation::ask(const QString& question)
{
    build();
    question_->setText(question);
    ask();
}

void ExitConfirmation::confirm()
{
    // The overlay is gone and the focus is back before the callback runs, so the callback may
    // itself move the focus or end the program.
    close();
    if (confirmed_)
        confirmed_();
}

void ExitConfirmation::cancel()
{
    close();
    if (declined_)
        declined_();
}

void ExitConfirmation::close()
{
    hide();
    // Not owned: the widget set here must outlive the overlay or be replaced by null.
    if (returnFocus_)
        returnFocus_->setFocus(Qt::OtherFocusReason);
}

void ExitConfirmation::keyPressEvent(QKeyEvent* e)
{
    // Every key is the question's while it is open.
    // Enter takes the default, Back: a panel is never ended (nor an operator
    // logged out) by a key pressed out of habit. The end has a key of its own.
    e->accept();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() == Qt::Key_End || (enter && enterConfirms_))
        confirm();
    else if (enter || e->key() == Qt::Key_Escape)
        cancel();
}

void ExitConfirmation::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (pressBesideDeclines_ && box_ && !box_->geometry().contains(e->position().toPoint()))
        cancel();
}

void ExitConfirmation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x18, 0x24, 0x90));
}

void ExitConfirmation::resizeEvent(QResizeEvent*)
{
    arrange();
}

void ExitConfirmation::arrange()
{
    if (!box_)
        return;
    // Keys a finger hits on every panel size: about a tenth of the screen's height.
    const int w = width(), h = height();
    const int keyH = std::max(40, h / 10);
    const int keyW = std::max(90, w / 5);
    const int gap = std::max(8, keyH / 3);
    const int boxW = std::min(w - 2 * gap, std::max(2 * keyW + 3 * gap, w * 2 / 5));
    const int textH = keyH * 3 / 2;
    const int boxH = gap + textH + gap + keyH + gap;
    box_->setGeometry((w - boxW) / 2, (h - boxH) / 2, boxW, boxH);
    question_->setGeometry(gap, gap, boxW - 2 * gap, textH);
    const int keysLeft = (boxW - 2 * keyW - gap) / 2;
    // The end key stands where a reader begins, the back key beside it.
    const bool rtl = question_->text().isRightToLeft();
    end_->setGeometry(rtl ? keysLeft + keyW + gap : keysLeft, gap + textH + gap, keyW, keyH);
    back_->setGeometry(rtl ? keysLeft : keysLeft + keyW + gap, gap + textH + gap, keyW, keyH);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(12, keyH * 2 / 5));
    end_->setFont(f);
    back_->setFont(f);
    f.setPixelSize(std::max(12, keyH * 9 / 20));
    question_->setFont(f);
}

} // namespace dravon38::panel
