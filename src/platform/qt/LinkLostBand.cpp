/*
 * Paints a warning band with two lines of text and, when operation is locked, a padlock.
 * showLost() composes both lines from the current words and brings the band to the front;
 * paintEvent() lays them out afresh from the widget's size each time. New words therefore need
 * setWords() before showLost(). The band starts hidden, and hiding it again is up to its owner.
 */
#include "platform/qt/LinkLostBand.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace dravon38::qt {

// Mouse events pass through to the widgets beneath the band.
LinkLostBand::LinkLostBand(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// The repaint still shows the lines composed earlier; the new words appear with the next
// showLost().
void LinkLostBand::setWords(const Words& w)
{
    words_ = w;
    update();
}

void LinkLostBand::setLocked(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    update();
}

void LinkLostBand::showLost(const QDateTime& since, const QDateTime& now)
{
    // The time alone while it is today; with its date once the day has changed.
    const QString format =
        since.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy HH:mm:ss");
    first_ = words_.lost;
    // Words without the placeholder get the time appended after a space, so it is shown either
    // way. The C locale keeps digits the same in every screen language.
    second_ = words_.since.contains(QStringLiteral("%1"))
                  ? words_.since.arg(QLocale::c().toString(since, format))
                  : words_.since + QLatin1Char(' ') + QLocale::c().toString(since, format);
    update();
    show();
    raise();
}

void LinkLostBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel outline on whole pixels inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x5C, 0x40, 0x00), 1));
    p.setBrush(QColor(0xF2, 0xB7, 0x05));
    p.drawRoundedRect(r, height() / 6.0, height() / 6.0);

    // A warning sign on the leading side, then the two lines.
    const double h = height();
    const double sign = h * 0.6;
    // The first line alone decides the direction, and the sign, the padlock and both lines follow
    // it.
    const bool rtl = first_.isRightToLeft();
    const double signLeft = rtl ? width() - h * 0.2 - sign : h * 0.2;
    QPainterPath triangle;
    triangle.moveTo(signLeft + sign / 2, (h - sign) / 2);
    triangle.lineTo(signLeft + sign, (h + sign) / 2);
    triangle.lineTo(signLeft, (h + sign) / 2);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawPath(triangle);
    QFont mark = designFont(1);
    mark.setPixelSize(std::max(6, static_cast<int>(sign * 0.62)));
    p.setFont(mark);
    p.setPen(QColor(0xF2, 0xB7, 0x05));
    // The mark sits in the lower 82 percent of the sign, where the triangle is wide enough for it.
    p.drawText(QRectF(signLeft, (h - sign) / 2 + sign * 0.18, sign, sign * 0.82), Qt::AlignCenter, QStringLiteral("!"));

    // With operation locked as well, a padlock at the trailing end.
    const double lock = locked_ ? h * 0.42 : 0;
    const double lockRoom = locked_ ? lock + h * 0.3 : 0;
    if (locked_)
        drawPadlock(p, rtl ? h * 0.2 : width() - h * 0.2 - lock, h / 2, lock, QColor(0x20, 0x20, 0x20));
    // In a band 50 high the sign spans 10 to 40 and the text starts at 45. On the other side 10
    // pixels stay free, or 46 with the padlock: its own 21, a gap of 15 and the margin of 10. The
    // right to left case mirrors this.
    QRectF text = QRectF(rect()).adjusted(h * 0.3 + sign, 2, -h * 0.2 - lockRoom, -2);
    if (rtl)
        text = QRectF(rect()).adjusted(h * 0.2 + lockRoom, 2, -(h * 0.3 + sign), -2);
    QFont f = designFont(1, rtl);
    int px = std::max(7, static_cast<int>(text.height() * 0.42));
    const auto fits = [&] {
        f.setPixelSize(px);
        const QFontMetricsF fm(f);
        return std::max(fm.horizontalAdvance(first_), fm.horizontalAdvance(second_)) <= text.width();
    };
    // Both lines share one size, so the longer one decides. The loop stops at 7 pixels even if a
    // line is still too wide.
    while (px > 7 && !fits())
        --px;
    p.setFont(f);
    p.setPen(QColor(0x20, 0x20, 0x20));
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const QRectF top(text.left(), text.top(), text.width(), text.height() / 2);
    const QRectF bottom(text.left(), text.center().y(), text.width(), text.height() / 2);
    p.drawText(top, static_cast<int>(side | Qt::AlignVCenter) | Qt::TextSingleLine, first_);
    p.drawText(bottom, static_cast<int>(side | Qt::AlignVCenter) | Qt::TextSingleLine, second_);
}

} // namespace dravon38::qt
