#include "platform/qt/ScreenWidgets.h"

#include "platform/qt/QtFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QTransform>

#include <cmath>

namespace dravon38::qt {

QColor toColor(Farbe f)
{
    return QColor(f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF);
}

Farbe toFarbe(const QColor& c)
{
    return static_cast<Farbe>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The colour of the station's panels in the background pictures, so that a
// cover or an empty picture box reads as blank panel, not as a patch.
QColor panelGrey()
{
    return QColor(0xEE, 0xF1, 0xF4);
}

void styleAsDialog(QFrame& dialog)
{
    dialog.setFrameShape(QFrame::Box);
    dialog.setLineWidth(2);
    dialog.setAutoFillBackground(true);
    dialog.setFocusPolicy(Qt::StrongFocus);
    QPalette pal = dialog.palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE6, 0xE1));
    dialog.setPalette(pal);
}

namespace {

// Logical dots per inch of the design: fonts are given in points of a screen
// of 15 twips per pixel, where the layout's pixels come from.
constexpr double designDpi = 96;

// A frame one device pixel wide on the outermost device pixels of r, at any
// scale: with a fractional one (1.25) a one-unit outline would straddle
// device pixels and lose edges. At a scale of 1 these are r's own edge pixels.
void drawPixelFrame(QPainter& p, const QRectF& r, const QColor& colour)
{
    const QTransform toDevice = p.deviceTransform();
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible || toDevice.isRotating()) {
        p.setPen(colour);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    // The device pixels whose centres lie inside r.
    const QRectF d = toDevice.mapRect(r);
    const int left = static_cast<int>(std::ceil(d.left() - 0.5));
    const int top = static_cast<int>(std::ceil(d.top() - 0.5));
    const int right = static_cast<int>(std::ceil(d.right() - 0.5)) - 1;
    const int bottom = static_cast<int>(std::ceil(d.bottom() - 0.5)) - 1;
    if (right < left || bottom < top)
        return;
    p.save();
    p.setWorldTransform(fromDevice, true);
    p.fillRect(QRect(left, top, right - left + 1, 1), colour);
    p.fillRect(QRect(left, bottom, right - left + 1, 1), colour);
    p.fillRect(QRect(left, top, 1, bottom - top + 1), colour);
    p.fillRect(QRect(right, top, 1, bottom - top + 1), colour);
    p.restore();
}

} // namespace

// ---- TextWidget

TextWidget::TextWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TextWidget::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void TextWidget::setTextAlignment(Qt::Alignment a)
{
    if (a == align_)
        return;
    align_ = a;
    update();
}

void TextWidget::setTextColor(const QColor& c)
{
    if (c == color_)
        return;
    color_ = c;
    update();
}

void TextWidget::setPoints(double points, bool rightToLeft)
{
    if (points == points_ && rightToLeft == rightToLeft_)
        return;
    points_ = points;
    rightToLeft_ = rightToLeft;
    // The text keeps the pixels of the design whatever the screen's density,
    // as the layout does: on a screen of 120 dots per inch (12 twips per
    // pixel) a design point is drawn as 0.8 of the screen's point.
    const int dpi = logicalDpiY();
    setFont(designFont(dpi > 0 ? points * designDpi / dpi : points, rightToLeft));
    update();
}

void TextWidget::setBoxed(bool boxed)
{
    if (boxed == boxed_)
        return;
    boxed_ = boxed;
    update();
}

void TextWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRectF area = rect();
    if (boxed_) {
        p.fillRect(rect(), Qt::white);
        drawPixelFrame(p, rect(), QColor(0x80, 0x80, 0x80));
        area.adjust(3, 1, -3, -1);
    }
    if (text_.isEmpty())
        return;
    // A text longer than its field is drawn smaller rather than cut off. The
    // height test takes the font's size, not its line height: Arabic faces
    // have a line far taller than their glyphs.
    QFont f = font();
    QFontMetricsF fm(f);
    const auto tooBig = [&] {
        return fm.horizontalAdvance(text_) > area.width() || QFontInfo(f).pixelSize() > area.height();
    };
    for (int i = 0; i < 12 && f.pointSizeF() > 5 && tooBig(); ++i) {
        f.setPointSizeF(f.pointSizeF() * 0.9);
        fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(color_);
    p.drawText(area, static_cast<int>(align_) | Qt::TextSingleLine, text_);
}

// ---- FieldWidget

FieldWidget::FieldWidget(QWidget* parent) : TextWidget(parent)
{
    setBoxed(true);
    setTextAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldWidget::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (!isEnabled() || !pressed)
        return;
    int button = 0;
    if (e->button() == Qt::LeftButton)
        button = 1;
    else if (e->button() == Qt::RightButton)
        button = 2;
    else if (e->button() == Qt::MiddleButton)
        button = 4;
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (e->modifiers() & Qt::AltModifier)
        shift |= 4;
    pressed(button, shift, e->position().toPoint());
}

// ---- PictureWidget

PictureWidget::PictureWidget(QWidget* parent, bool filled) : QWidget(parent), filled_(filled)
{
    if (!filled)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, !filled);
}

void PictureWidget::setPicture(std::shared_ptr<const QtPictureData> picture, QSize natural)
{
    if (picture == picture_ && natural == natural_)
        return;
    picture_ = std::move(picture);
    natural_ = natural;
    update();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (filled_)
        p.fillRect(rect(), panelGrey());
    if (picture_)
        picture_->paint(p, QRectF(QPointF(0, 0), QSizeF(natural_)));
}

// ---- LineWidget

LineWidget::LineWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::setLine(QPoint from, QPoint to, int width)
{
    width = std::max(1, width);
    if (from == from_ && to == to_ && width == width_ && !geometry().isEmpty())
        return;
    from_ = from;
    to_ = to;
    width_ = width;
    const int pad = (width + 1) / 2 + 1;
    setGeometry(QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad));
    update();
}

void LineWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(Qt::black);
    pen.setWidth(width_);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QPoint o = geometry().topLeft();
    p.drawLine(from_ - o, to_ - o);
}

// ---- HeaderBand

HeaderBand::HeaderBand(QWidget* parent) : QWidget(parent), clock_([] { return QDateTime::currentDateTime(); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    timerId_ = startTimer(1000);
}

void HeaderBand::setDesignation(const QString& text)
{
    if (text == designation_)
        return;
    designation_ = text;
    update();
}

void HeaderBand::setClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
    update();
}

void HeaderBand::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != timerId_)
        return;
    const QString now = QLocale::c().toString(clock_(), QStringLiteral("dd.MM.yyyy  HH:mm"));
    if (now != shownTime_)
        update();
}

void HeaderBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x2B, 0x4C, 0x7E));
    g.setColorAt(1, QColor(0x16, 0x2C, 0x50));
    p.fillRect(rect(), g);
    shownTime_ = QLocale::c().toString(clock_(), QStringLiteral("dd.MM.yyyy  HH:mm"));
    const int margin = height() / 4;
    QFont f = designFont(1);
    f.setPixelSize(std::max(8, height() * 2 / 5));
    p.setFont(f);
    p.setPen(Qt::white);
    const QRect area = rect().adjusted(margin, 0, -margin, 0);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, designation_);
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, shownTime_);
}

// ---- FrameWidget

FrameWidget::FrameWidget(QWidget* parent, bool links, bool rechts, bool oben, bool unten)
    : QWidget(parent), links_(links), rechts_(rechts), oben_(oben), unten_(unten)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameWidget::setRand(bool rand)
{
    if (rand == rand_)
        return;
    rand_ = rand;
    update();
}

void FrameWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xA8, 0xA4, 0x9C));
    const QColor edge(0x40, 0x40, 0x40);
    const int w = width(), h = height();
    const int t = std::max(1, std::min(w, h) / 4);
    if (links_)
        p.fillRect(0, 0, t, h, edge);
    if (rechts_)
        p.fillRect(w - t, 0, t, h, edge);
    if (oben_)
        p.fillRect(0, 0, w, t, edge);
    if (unten_ || rand_)
        p.fillRect(0, h - t, w, t, edge);
}

} // namespace dravon38::qt
