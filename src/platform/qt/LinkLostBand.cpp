#include "platform/qt/LinkLostBand.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dravon38::qt {

namespace {

// Proportions of the band, in parts of its height.
constexpr double SignSize = 0.6;
constexpr double Edge = 0.2;
constexpr double LockSize = 0.42;

} // namespace

// Mouse events pass through to the widgets beneath the band.
LinkLostBand::LinkLostBand(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void LinkLostBand::setLostText(const QString& text)
{
    lostText_ = text;
    update();
}

void LinkLostBand::setLocked(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    update();
}

void LinkLostBand::showLost(const QDateTime& since, const QString& reason, const QDateTime& now)
{
    // The time alone while it is today; with its date once the day has changed.
    const QString format = since.date() == now.date() ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM.yyyy HH:mm");
    const QString at = QLocale::c().toString(since, format);
    first_ = lostText_.contains(QStringLiteral("%1")) ? lostText_.arg(at) : lostText_ + QLatin1Char(' ') + at;
    second_ = reason;
    // What the band says is what a screen reader says.
    setAccessibleName(first_);
    setAccessibleDescription(second_);
    update();
    show();
    raise();
}

LinkLostBand::Layout LinkLostBand::layout() const
{
    const double h = height();
    const double sign = h * SignSize;
    const double lockRoom = locked_ ? h * LockSize + h * 0.3 : 0;
    QRectF text = QRectF(rect()).adjusted(h * 0.3 + sign, 2, -h * Edge - lockRoom, -2);
    if (rightToLeft())
        text = QRectF(rect()).adjusted(h * Edge + lockRoom, 2, -(h * 0.3 + sign), -2);

    // As large as the two lines allow, down to seven tenths of that: smaller
    // is no longer read from where the operator stands.
    Layout l{designFont(1, rightToLeft()), text, first_, second_};
    const int largest = std::max(7, static_cast<int>(text.height() * 0.42));
    const int smallest = std::max(7, static_cast<int>(std::lround(largest * 0.7)));
    const auto widest = [&](int px) {
        l.font.setPixelSize(px);
        const QFontMetricsF fm(l.font);
        return std::max(fm.horizontalAdvance(first_), fm.horizontalAdvance(second_));
    };
    int px = largest;
    while (px > smallest && widest(px) > text.width())
        --px;
    l.font.setPixelSize(px);
    const QFontMetricsF fm(l.font);
    // A reason too long even then keeps its beginning: the file and its line come first.
    const qreal room = std::max<qreal>(0, text.width());
    l.first = fm.elidedText(first_, Qt::ElideRight, room);
    l.second = fm.elidedText(second_, Qt::ElideRight, room);
    return l;
}

void LinkLostBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x5C, 0x40, 0x00), 1));
    p.setBrush(QColor(0xF2, 0xB7, 0x05));
    p.drawRoundedRect(r, height() / 6.0, height() / 6.0);

    // A warning sign on the leading side, then the two lines.
    const double h = height();
    const double sign = h * SignSize;
    const bool rtl = rightToLeft();
    const double signLeft = rtl ? width() - h * Edge - sign : h * Edge;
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
    p.drawText(QRectF(signLeft, (h - sign) / 2 + sign * 0.18, sign, sign * 0.82), Qt::AlignCenter, QStringLiteral("!"));

    // With operation locked as well, a padlock at the trailing end.
    if (locked_) {
        const double lock = h * LockSize;
        drawPadlock(p, rtl ? h * Edge : width() - h * Edge - lock, h / 2, lock, QColor(0x20, 0x20, 0x20));
    }
    const Layout l = layout();
    p.setFont(l.font);
    p.setPen(QColor(0x20, 0x20, 0x20));
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const QRectF top(l.text.left(), l.text.top(), l.text.width(), l.text.height() / 2);
    const QRectF bottom(l.text.left(), l.text.center().y(), l.text.width(), l.text.height() / 2);
    // Nothing runs over the sign or the padlock, whatever a font does.
    p.setClipRect(QRectF(l.text.left(), 0, l.text.width(), h));
    p.drawText(top, static_cast<int>(side | Qt::AlignVCenter) | Qt::TextSingleLine, l.first);
    p.drawText(bottom, static_cast<int>(side | Qt::AlignVCenter) | Qt::TextSingleLine, l.second);
}

} // namespace dravon38::qt
