#include "platform/qt/ScreenWidgets.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/TextLook.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QTimerEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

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

// A frame on the outermost device pixels of r, at any scale: with a
// fractional one (1.25) a one-unit outline would straddle device pixels and
// lose edges. A width of 1 is one device pixel at every scale; a wider frame
// is its width in units, rounded to whole device pixels. At a scale of 1
// these are r's own edge pixels.
void drawPixelFrame(QPainter& p, const QRectF& r, const QColor& colour, int width = 1)
{
    const QTransform toDevice = p.deviceTransform();
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible || toDevice.isRotating()) {
        for (int i = 0; i < width; ++i) {
            p.setPen(colour);
            p.drawRect(r.adjusted(i, i, -1 - i, -1 - i));
        }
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
    const int w = width <= 1 ? 1 : std::max(1, static_cast<int>(std::lround(width * toDevice.m11())));
    p.save();
    p.setWorldTransform(fromDevice, true);
    p.fillRect(QRect(left, top, right - left + 1, w), colour);
    p.fillRect(QRect(left, bottom - w + 1, right - left + 1, w), colour);
    p.fillRect(QRect(left, top, w, bottom - top + 1), colour);
    p.fillRect(QRect(right - w + 1, top, w, bottom - top + 1), colour);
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
    changed();
}

void TextWidget::setTextAlignment(Qt::Alignment a)
{
    if (a == align_)
        return;
    align_ = a;
    changed();
}

void TextWidget::setTextColor(const QColor& c)
{
    if (c == color_)
        return;
    color_ = c;
    changed();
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
    changed();
}

void TextWidget::setValueState(ValueState s)
{
    if (s == valueState_)
        return;
    valueState_ = s;
    changed();
}

namespace {

// The marker of a value that is not live: a "?" on a disc, drawn by hand so
// that it needs no glyph of the design font and reads at 800 x 600.
void drawNotLiveMarker(QPainter& p, const QRectF& disc, const TextLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.markerSign, 1));
    p.setBrush(look.markerFill);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f = designFont(1);
    f.setPixelSize(std::max(6, static_cast<int>(disc.height() * 0.8)));
    p.setFont(f);
    p.setPen(look.markerSign);
    p.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    p.restore();
}

} // namespace

void TextWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (underlay_ && testAttribute(Qt::WA_OpaquePaintEvent))
        underlay_->paintBehind(p, geometry());
    paintText(p, textArea(), textLook({color_, valueState_}));
}

void TextWidget::setWidestValue(const QString& widest)
{
    if (widest == widest_)
        return;
    widest_ = widest;
    fittedFor_ = QSizeF();
    changed();
}

void TextWidget::setUnderlay(std::function<const BackdropWidget*(const QRect& geometry)> find)
{
    findUnderlay_ = std::move(find);
    changed();
}

void TextWidget::changed()
{
    // The panel below is looked for when there is something to paint, when
    // the panels have their places: before that the widget is see-through.
    if (findUnderlay_) {
        const BackdropWidget* b = findUnderlay_(geometry());
        if (b && !b->coversOpaquely(geometry()))
            b = nullptr;
        underlay_ = b;
        if (testAttribute(Qt::WA_OpaquePaintEvent) != (b != nullptr))
            setAttribute(Qt::WA_OpaquePaintEvent, b != nullptr);
    }
    update();
}

QFont TextWidget::valueFont(const QSizeF& area) const
{
    if (area == fittedFor_)
        return fitted_;
    // The largest pixel size at which the widest value fits: its advance in
    // the width, the ink of its digits in the height with a margin of a tenth
    // above and below. Values are numbers, drawn in the Latin design face in
    // every language.
    QFont f = designFont(1);
    // Every field of a screen has the same box: the size is worked out once
    // for all of them (each size tried loads a font of its own).
    static std::map<std::tuple<QString, int, int>, int> sizes;
    const auto key = std::make_tuple(widest_, static_cast<int>(area.width() * 4), static_cast<int>(area.height() * 4));
    auto known = sizes.find(key);
    if (known == sizes.end()) {
        const double room = area.height() - 2 * std::max(1.0, area.height() / 10);
        const auto fits = [&](int px) {
            f.setPixelSize(px);
            const QFontMetricsF fm(f);
            return fm.horizontalAdvance(widest_) <= area.width() && fm.tightBoundingRect(widest_).height() <= room;
        };
        // The size from the text's measure at one size (glyphs grow with the
        // size), then checked and stepped down where hinting makes it wider:
        // each size tried loads a font, a costly step of a screen's start.
        constexpr int Reference = 48;
        f.setPixelSize(Reference);
        const QFontMetricsF at(f);
        const double wide = at.horizontalAdvance(widest_), tall = at.tightBoundingRect(widest_).height();
        int px = wide > 0 && tall > 0 ? static_cast<int>(Reference * std::min(area.width() / wide, room / tall)) : 6;
        px = std::clamp(px, 6, std::max(6, static_cast<int>(area.height() * 1.5)));
        while (px > 6 && !fits(px))
            --px;
        known = sizes.emplace(key, px).first;
    }
    f.setPixelSize(known->second);
    fitted_ = f;
    fittedFor_ = area;
    return f;
}

void TextWidget::paintText(QPainter& p, const QRectF& area, const TextLook& look) const
{
    const QString shown = look.showText ? text_ : QString();
    const bool value = !widest_.isEmpty();
    QFont f = value ? valueFont(area.size()) : font();
    // The marker stands right before the text, or alone where there is none;
    // the text keeps the room after it and is drawn smaller where both do
    // not fit, so the marker never hides a digit.
    const double disc =
        look.notLive ? std::max(6.0, std::min({area.height() - 2, 16.0, std::max(6.0, area.width() / 3)})) : 0;
    QRectF textArea = area;
    if (look.notLive && !shown.isEmpty())
        textArea.adjust(disc + 2, 0, 0, 0);
    if (shown.isEmpty()) {
        if (look.notLive) {
            const QPointF c = area.center();
            drawNotLiveMarker(p, QRectF(c.x() - disc / 2, c.y() - disc / 2, disc, disc), look);
        }
        return;
    }
    // A text longer than its field is drawn smaller rather than cut off. The
    // height test takes the font's size, not its line height: Arabic faces
    // have a line far taller than their glyphs.
    QFontMetricsF fm(f);
    const auto tooBig = [&] {
        return fm.horizontalAdvance(shown) > textArea.width() ||
               (!value && QFontInfo(f).pixelSize() > textArea.height());
    };
    for (int i = 0; i < 16 && QFontInfo(f).pixelSize() > 5 && tooBig(); ++i) {
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(5, static_cast<int>(f.pixelSize() * 0.9)));
        else
            f.setPointSizeF(f.pointSizeF() * 0.9);
        fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(look.text);
    QRectF drawn;
    if (value) {
        // Digits centred on their ink, not on the font's line, so that the
        // largest size that fits also sits in the middle of the box.
        const double advance = fm.horizontalAdvance(shown);
        const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), align_) & Qt::AlignHorizontal_Mask;
        const double x = h & Qt::AlignLeft    ? textArea.left()
                         : h & Qt::AlignRight ? textArea.right() - advance
                                              : textArea.center().x() - advance / 2;
        const QRectF ink = fm.tightBoundingRect(QStringLiteral("0"));
        const double baseline = textArea.center().y() - ink.center().y();
        p.drawText(QPointF(x, baseline), shown);
        drawn = QRectF(x, baseline + ink.top(), advance, ink.height());
    } else {
        const int flags = static_cast<int>(align_) | Qt::TextSingleLine;
        p.drawText(textArea, flags, shown);
        drawn = p.boundingRect(textArea, flags, shown);
    }
    if (look.notLive) {
        const double left = std::max(area.left(), drawn.left() - disc - 2);
        drawNotLiveMarker(p, QRectF(left, area.center().y() - disc / 2, disc, disc), look);
    }
}

// ---- FieldWidget

FieldWidget::FieldWidget(QWidget* parent) : TextWidget(parent)
{
    setTextAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldWidget::setState(State s)
{
    if (s.editing == state_.editing && s.focused == state_.focused && s.operationLocked == state_.operationLocked &&
        s.refused == state_.refused)
        return;
    state_ = s;
    update();
}

void FieldWidget::setEditing(bool editing)
{
    State s = state_;
    s.editing = editing;
    setState(s);
}

void FieldWidget::setFocusFrame(bool focused)
{
    State s = state_;
    s.focused = focused;
    setState(s);
}

void FieldWidget::setWriteRefused(bool refused)
{
    State s = state_;
    s.refused = refused;
    setState(s);
}

void FieldWidget::setOperationLocked(bool locked)
{
    State s = state_;
    s.operationLocked = locked;
    setState(s);
}

FieldWidget::Look FieldWidget::look() const
{
    Look l;
    // The text keeps the colour the component gave it in every state, so a
    // change that waits stays dark green while a dialog locks the screen.
    l.text = textColor();
    if (state_.editing) {
        // The field a dialog is open on stands out from the locked rest.
        l.fill = QColor(0xFF, 0xF4, 0xC2);
        l.border = QColor(0x2B, 0x4C, 0x7E);
        l.borderWidth = 3;
    } else if (!isEnabled() || state_.operationLocked) {
        l.fill = QColor(0xE3, 0xE5, 0xE8);
        l.border = QColor(0xA4, 0xA8, 0xAE);
    } else {
        l.fill = Qt::white;
        l.border = QColor(0x80, 0x80, 0x80);
    }
    // The focus frame stands only where Enter would open the field.
    if (state_.focused && isEnabled() && !state_.editing) {
        l.fill = QColor(0xE2, 0xEE, 0xFC);
        l.border = QColor(0x1E, 0x6F, 0xD9);
        l.borderWidth = 3;
    }
    // A value the machine did not take keeps a red edge until it is written
    // or discarded; where the focus frame stands on it, the edge is red too.
    if (state_.refused && !state_.editing) {
        l.border = QColor(0xC8, 0x1E, 0x1E);
        l.borderWidth = 3;
    }
    // A value that is not live is greyed behind its marker, on a grey box
    // with a dashed edge; the edges of the open dialog and of the focus
    // frame stay, so the operator still sees where they are.
    l.value = textLook({l.text, valueState()});
    l.text = l.value.text;
    if (l.value.notLive && l.borderWidth == 1) {
        l.fill = l.value.fill;
        l.border = l.value.frame;
        l.dashed = true;
    }
    return l;
}

void FieldWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look l = look();
    p.fillRect(rect(), l.fill);
    // The border lies inside the field's rectangle, whatever its width.
    const int w = std::max(1, std::min({l.borderWidth, width() / 4, height() / 4}));
    if (l.dashed) {
        p.setPen(QPen(l.border, 1, Qt::DashLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        drawPixelFrame(p, rect(), l.border, w);
    }
    paintText(p, textArea(), l.value);
}

QRectF FieldWidget::textArea() const
{
    // Inside the widest border the field is drawn with, so that its digits
    // keep their size when the focus frame or the dialog's edge comes.
    const int w = std::max(1, std::min({3, width() / 4, height() / 4}));
    return QRectF(rect()).adjusted(w + 1, 2, -(w + 1), -2);
}

void FieldWidget::changeEvent(QEvent* e)
{
    TextWidget::changeEvent(e);
    // Locking and releasing change the look.
    if (e->type() == QEvent::EnabledChange)
        update();
}

void FieldWidget::press(QPoint at, const QMouseEvent* e)
{
    if (!isEnabled() || !pressed)
        return;
    // Buttons and keys as the runtime numbers them.
    int button = 1;
    int shift = 0;
    if (e) {
        button = e->button() == Qt::LeftButton     ? 1
                 : e->button() == Qt::RightButton  ? 2
                 : e->button() == Qt::MiddleButton ? 4
                                                   : 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (e->modifiers() & Qt::AltModifier)
            shift |= 4;
    }
    pressed(button, shift, at);
}

void FieldWidget::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    press(e->position().toPoint(), e);
}

// ---- PictureWidget

PictureWidget::PictureWidget(QWidget* parent, bool filled) : QWidget(parent), filled_(filled), fill_(panelGrey())
{
    if (!filled)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, !filled);
    coverOpaquely();
}

void PictureWidget::coverOpaquely()
{
    // A filled one paints every pixel it has: what lies below it (the
    // screen's window, its own colour) is not painted first to be covered.
    setAttribute(Qt::WA_OpaquePaintEvent, filled_ && fill_.alpha() == 255);
}

void PictureWidget::setPicture(std::shared_ptr<const QtPictureData> picture, QSize natural)
{
    if (picture == picture_ && natural == natural_)
        return;
    picture_ = std::move(picture);
    natural_ = natural;
    update();
}

void PictureWidget::setFill(const QColor& c)
{
    if (c == fill_)
        return;
    fill_ = c;
    coverOpaquely();
    update();
}

void PictureWidget::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect whole(QPoint(0, 0), natural_);
    // A picture of pixels is copied rectangle by rectangle of what is to be
    // painted: behind the screen's other widgets that region is ragged, and
    // Qt draws a large picture through a ragged clip span by span, on its
    // pool of threads.
    if (picture_ && picture_->metafile()) {
        if (filled_)
            p.fillRect(rect(), fill_);
        picture_->paint(p, QRectF(whole));
        return;
    }
    p.setClipping(false);
    // The fill shows only where an opaque picture does not reach.
    const QRegion covered = picture_ && picture_->opaque() ? QRegion(whole) : QRegion();
    for (const QRect& r : e->region()) {
        const QRect area = r.intersected(rect());
        if (filled_)
            for (const QRect& bare : QRegion(area) - covered)
                forEachBand(bare, [&](const QRect& band) { p.fillRect(band, fill_); });
        if (picture_)
            picture_->paintPart(p, area.intersected(whole));
    }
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

HeaderBand::HeaderBand(QWidget* parent)
    : QWidget(parent), clock_([] { return QDateTime::currentDateTime(); }), band_(new LinkLostBand(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    band_->setObjectName(QStringLiteral("Header_LinkLost"));
    timerId_ = startTimer(1000);
}

void HeaderBand::setDesignation(const QString& text)
{
    if (text == designation_)
        return;
    designation_ = text;
    placeBand();
    update();
}

void HeaderBand::setLockNotice(const QString& text)
{
    if (text == lockNotice_)
        return;
    lockNotice_ = text;
    // The band of a lost link stands where the lock's plate does; it shows the padlock itself.
    band_->setLocked(!text.isEmpty());
    update();
}

void HeaderBand::setClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
    update();
}

void HeaderBand::setLinkLost(const std::optional<QDateTime>& since, const QString& reason)
{
    if (since == linkLost_ && reason == linkReason_)
        return;
    linkLost_ = since;
    linkReason_ = reason;
    if (since) {
        placeBand();
        band_->showLost(*since, reason, clock_());
    } else {
        band_->hide();
    }
}

void HeaderBand::setLinkLostText(const QString& text)
{
    band_->setLostText(text);
    if (linkLost_)
        band_->showLost(*linkLost_, linkReason_, clock_());
}

QFont HeaderBand::headerFont() const
{
    QFont f = designFont(1);
    f.setPixelSize(std::max(8, height() * 2 / 5));
    return f;
}

QString HeaderBand::timeText() const
{
    return QLocale::c().toString(clock_(), QStringLiteral("dd.MM.yyyy  HH:mm"));
}

void HeaderBand::resizeEvent(QResizeEvent*)
{
    placeBand();
}

QRect HeaderBand::middle() const
{
    const int margin = height() / 4;
    const QFontMetrics fm(headerFont());
    int nameWidth = fm.horizontalAdvance(designation_);
    // The smaller font of the operator's name is loaded only when there is a name.
    if (!operator_.isEmpty()) {
        QFont small = headerFont();
        small.setPixelSize(std::max(7, height() / 4));
        nameWidth = std::max(nameWidth, QFontMetrics(small).horizontalAdvance(operator_));
    }
    const int left = margin + nameWidth + margin;
    const int right = width() - margin - fm.horizontalAdvance(QStringLiteral("00.00.0000  00:00")) - margin;
    const int bandHeight = std::max(10, height() - 2 * (height() / 8));
    return QRect(left, (height() - bandHeight) / 2, std::max(0, right - left), bandHeight);
}

void HeaderBand::placeBand()
{
    band_->setGeometry(middle());
}

void HeaderBand::setNotice(int kind, const QString& text)
{
    const auto it = notices_.find(kind);
    if (text.isEmpty()) {
        if (it == notices_.end())
            return;
        notices_.erase(it);
    } else {
        if (it != notices_.end() && it->second == text)
            return;
        notices_[kind] = text;
    }
    update();
}

QStringList HeaderBand::shownNotices() const
{
    // Two lines at the most; the band of a lost link and the lock stand in their place.
    QStringList shown;
    if (band_->isVisible() || !lockNotice_.isEmpty())
        return shown;
    for (const auto& [kind, text] : notices_) {
        if (shown.size() == 2)
            break;
        shown << text;
    }
    return shown;
}

void HeaderBand::setOperator(const QString& name)
{
    if (name == operator_)
        return;
    operator_ = name;
    placeBand();
    update();
}

namespace {

// A notice split into two lines at the blank nearest its middle (after a
// colon where there is one), so that a long notice keeps a size read from afar.
QStringList splitInTwo(const QString& text)
{
    const int colon = text.indexOf(QStringLiteral(": "));
    if (colon > 0)
        return {text.left(colon + 1), text.mid(colon + 2)};
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') &&
            (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)))
            best = i;
    if (best < 0)
        return {text};
    return {text.left(best), text.mid(best + 1)};
}

} // namespace

HeaderBand::NoticeLayout HeaderBand::noticeLayout() const
{
    NoticeLayout l;
    const QRect area = middle();
    QStringList lines = shownNotices();
    if (lines.isEmpty() || area.width() <= 0)
        return l;
    // Smaller than the band of a lost link; one notice takes both lines
    // rather than shrink below what reads from a metre away.
    QFont f = headerFont();
    const int smallest = std::max(11, height() / 5);
    const auto widest = [&](const QStringList& ls, const QFont& font) {
        const QFontMetrics fm(font);
        int w = 0;
        for (const QString& line : ls)
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    const auto fit = [&](const QStringList& ls) {
        f.setPixelSize(std::max(smallest, area.height() * 2 / (ls.size() == 1 ? 6 : 7)));
        while (f.pixelSize() > smallest && widest(ls, f) > area.width())
            f.setPixelSize(f.pixelSize() - 1);
        return widest(ls, f) <= area.width();
    };
    if (!fit(lines) && lines.size() == 1) {
        const QStringList two = splitInTwo(lines.front());
        if (two.size() == 2) {
            lines = two;
            fit(lines);
        }
    }
    const QFontMetrics fm(f);
    const int lineHeight = area.height() / static_cast<int>(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        l.lines << fm.elidedText(lines[i], Qt::ElideRight, area.width());
        l.rects << QRect(area.left(), area.top() + i * lineHeight, area.width(), lineHeight);
    }
    l.font = f;
    return l;
}

void HeaderBand::paintNotices(QPainter& p) const
{
    const NoticeLayout l = noticeLayout();
    if (l.lines.isEmpty())
        return;
    // White on the header's blue in amber: read at a glance, never taken for the link's alarm.
    p.setFont(l.font);
    p.setPen(QColor(0xFF, 0xE0, 0x8A));
    // A notice in a right-to-left language reads as a right-to-left
    // paragraph, so that the Latin OK and ESC in it stand in their places.
    for (int i = 0; i < l.lines.size(); ++i) {
        p.setLayoutDirection(l.lines[i].isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        p.drawText(l.rects[i], Qt::AlignCenter, l.lines[i]);
    }
    p.setLayoutDirection(layoutDirection());
}

void HeaderBand::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != timerId_)
        return;
    if (timeText() != shownTime_) {
        update();
        // Past midnight the band shows the date of the loss as well.
        if (linkLost_)
            band_->showLost(*linkLost_, linkReason_, clock_());
    }
}

void HeaderBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The blue runs darker downwards, drawn a row at a time in solid colours:
    // a gradient over a band this tall is blended on Qt's pool of threads,
    // which a screen that starts should not set up for its header.
    const QColor top(0x2B, 0x4C, 0x7E), bottom(0x16, 0x2C, 0x50);
    const int rows = std::max(1, height());
    for (int y = 0; y < rows; ++y) {
        const double t = rows > 1 ? static_cast<double>(y) / (rows - 1) : 0;
        const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
        p.fillRect(QRect(0, y, width(), 1), QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                                                   mix(top.blue(), bottom.blue())));
    }
    shownTime_ = timeText();
    const int margin = height() / 4;
    p.setFont(headerFont());
    p.setPen(Qt::white);
    const QRect area = rect().adjusted(margin, 0, -margin, 0);
    if (operator_.isEmpty()) {
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, designation_);
    } else {
        // The operator's name under the designation, smaller.
        const QRect top(area.left(), 0, area.width(), height() * 5 / 8);
        p.drawText(top, Qt::AlignLeft | Qt::AlignBottom, designation_);
        QFont small = headerFont();
        small.setPixelSize(std::max(7, height() / 4));
        p.setFont(small);
        p.setPen(QColor(0xC8, 0xD6, 0xEA));
        p.drawText(QRect(area.left(), top.bottom(), area.width(), height() - top.bottom()),
                   Qt::AlignLeft | Qt::AlignTop, operator_);
        p.setFont(headerFont());
        p.setPen(Qt::white);
    }
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, shownTime_);
    if (!lockNotice_.isEmpty() && !band_->isVisible())
        paintLock(p, headerFont());
    paintNotices(p);
}

void drawPadlock(QPainter& p, double left, double centreY, double size, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF body(left, centreY - size * 0.15, size, size * 0.62);
    p.setBrush(colour);
    p.drawRoundedRect(body, size * 0.08, size * 0.08);
    p.setPen(QPen(colour, std::max(1.5, size * 0.13)));
    p.setBrush(Qt::NoBrush);
    const QRectF bow(body.left() + size * 0.2, body.top() - size * 0.42, size * 0.6, size * 0.84);
    p.drawArc(bow, 0, 180 * 16);
    p.drawLine(QPointF(bow.left(), bow.center().y()), QPointF(bow.left(), body.top()));
    p.drawLine(QPointF(bow.right(), bow.center().y()), QPointF(bow.right(), body.top()));
    p.restore();
}

void HeaderBand::paintLock(QPainter& p, QFont f) const
{
    // A padlock and the text, centred, on an amber plate that reads from afar.
    f.setPixelSize(std::max(8, height() * 3 / 10));
    const QFontMetricsF fm(f);
    const double lock = height() * 0.42;
    const double gap = lock * 0.35;
    const double textWidth = std::min(fm.horizontalAdvance(lockNotice_), width() * 0.4);
    const QRectF plate(width() / 2.0 - (lock + gap + textWidth) / 2 - gap, height() * 0.18,
                       lock + gap + textWidth + 2 * gap, height() * 0.64);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.drawRoundedRect(plate, plate.height() / 5, plate.height() / 5);

    const QColor dark(0x2A, 0x1E, 0x05);
    drawPadlock(p, plate.left() + gap, plate.center().y(), lock, dark);

    p.setFont(f);
    p.setPen(dark);
    const QRectF text(plate.left() + gap + lock + gap, plate.top(), textWidth, plate.height());
    p.drawText(text, Qt::AlignCenter, fm.elidedText(lockNotice_, Qt::ElideRight, textWidth));
}

// ---- BackdropWidget

BackdropWidget::BackdropWidget(QWidget* host, Look look, QRectF designTwips, std::function<QPointF()> factors)
    : QWidget(host), look_(look), design_(designTwips), factors_(std::move(factors))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect BackdropWidget::placedFor(QPointF f) const
{
    const auto x = [&](double t) { return static_cast<int>(std::floor(static_cast<float>(t * f.x()) / 15.0f)); };
    const auto y = [&](double t) { return static_cast<int>(std::floor(static_cast<float>(t * f.y()) / 15.0f)); };
    const int left = x(design_.left()), top = y(design_.top());
    QRect r(left, top, x(design_.left() + design_.width()) - left, y(design_.top() + design_.height()) - top);
    // Bands reach a pixel round their rows, so that a field's edge never lies on the band's.
    if (look_ == Look::SetpointRow || look_ == Look::ActualRow)
        r.adjust(-2, -1, 0, 1);
    return r;
}

bool BackdropWidget::closesRight() const
{
    // Asked when drawn: the columns are shown one after the other.
    if (look_ != Look::Column || !columnsEnd_ || design_.left() + design_.width() >= 18900)
        return false;
    const std::optional<int> end = columnsEnd_(shown_);
    return end && geometry().right() + 1 >= *end;
}

void BackdropWidget::setColumnsEnd(std::function<std::optional<int>(QPointF factors)> end)
{
    columnsEnd_ = std::move(end);
}

void BackdropWidget::showEvent(QShowEvent*)
{
    const QPointF f = factors_ ? factors_() : QPointF(1, 1);
    shown_ = f.x() > 0 && f.y() > 0 ? f : QPointF(1, 1);
    QRect r = placedFor(shown_);
    const std::optional<int> end = columnsEnd_ ? columnsEnd_(shown_) : std::nullopt;
    if (end && (look_ == Look::SetpointRow || look_ == Look::ActualRow)) {
        // A band reaches no further than the columns shown, short of their closing bar.
        const int bar = std::max(3, static_cast<int>(std::floor(135 * shown_.x() / 15.0)));
        if (*end - bar > r.left() + 1 && *end - bar <= r.right())
            r.setRight(*end - bar - 1);
    }
    if (geometry() != r)
        setGeometry(r);
}

bool BackdropWidget::coversOpaquely(const QRect& area) const
{
    if (!isVisible() || look_ == Look::SetpointRow)
        return false;
    // Clear of the edge (its line and the rounded corners) by a pixel.
    const int corner = static_cast<int>(std::ceil(std::max(3.0, std::floor(90 * shown_.y() / 15.0))));
    return geometry().adjusted(corner + 1, 1, -(corner + 1), -1).contains(area);
}

void BackdropWidget::paintBehind(QPainter& p, const QRect& area) const
{
    p.save();
    p.translate(geometry().topLeft() - area.topLeft());
    paintLook(p);
    p.restore();
}

void BackdropWidget::paintEvent(QPaintEvent* e)
{
    // Through one rectangle of the region at a time: a large fill through
    // the ragged clip that the widgets above leave is blended span by span
    // on Qt's pool of threads.
    QPainter p(this);
    for (const QRect& r : e->region())
        forEachBand(r, [&](const QRect& band) {
            p.setClipRect(band);
            paintLook(p);
        });
}

void BackdropWidget::paintLook(QPainter& p) const
{
    // The looks the background pictures gave these panels when they were part
    // of them: corners of 90 design twips, half that on the bands.
    const double radius = std::max(3.0, static_cast<double>(std::floor(static_cast<float>(90 * shown_.y()) / 15.0f)));
    QColor fill, border;
    double r = radius;
    switch (look_) {
    case Look::SetpointRow:
        fill = QColor(0xFF, 0xFF, 0xFF, 0xC8);
        border = QColor(0x70, 0x80, 0x90, 0x40);
        r = radius / 2;
        break;
    case Look::ActualRow:
        fill = QColor(0xD0, 0xE1, 0xEF);
        border = QColor(0x50, 0x70, 0x90, 0x60);
        r = radius / 2;
        break;
    case Look::Column:
        p.fillRect(rect(), QColor(0xE2, 0xE8, 0xEE));
        if (closesRight()) {
            // The separator the next bobbin's column would have brought, in the frames' look.
            const int bar = std::max(3, static_cast<int>(std::floor(135 * shown_.x() / 15.0)));
            const QRect b(width() - bar, 0, bar, height());
            p.fillRect(b, QColor(0xA8, 0xA4, 0x9C));
            const int t = std::max(1, bar / 4);
            p.fillRect(QRect(b.left(), 0, t, height()), QColor(0x40, 0x40, 0x40));
            p.fillRect(QRect(b.right() - t + 1, 0, t, height()), QColor(0x40, 0x40, 0x40));
        }
        return;
    case Look::Panel:
        fill = panelGrey();
        border = QColor(0x98, 0xA4, 0xB0);
        break;
    }
    paintRoundedPanel(p, rect(), r, fill, border);
}

void paintRoundedPanel(QPainter& p, const QRect& area, double radius, const QColor& fill, const QColor& border)
{
    // Straight parts as solid rectangles, only the corners as curves: a tall
    // panel drawn as one rounded shape is blended on Qt's pool of threads,
    // which would start them all for the screen's first frame.
    const int r =
        std::clamp(static_cast<int>(std::ceil(radius)), 1, std::max(1, std::min(area.width(), area.height()) / 2));
    const QRect inner = area.adjusted(0, r, 0, -r);
    p.fillRect(
        area.adjusted(r, 1, -r, 0).intersected(QRect(area.left() + r, area.top() + 1, area.width() - 2 * r, r - 1)),
        fill);
    p.fillRect(inner.adjusted(1, 0, -1, 0), fill);
    p.fillRect(QRect(area.left() + r, area.bottom() - r + 1, area.width() - 2 * r, r - 1), fill);
    p.fillRect(QRect(area.left() + r, area.top(), area.width() - 2 * r, 1), border);
    p.fillRect(QRect(area.left() + r, area.bottom(), area.width() - 2 * r, 1), border);
    p.fillRect(QRect(area.left(), inner.top(), 1, inner.height()), border);
    p.fillRect(QRect(area.right(), inner.top(), 1, inner.height()), border);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double d = 2.0 * r;
    const QRectF box = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    struct Corner {
        QRectF at;
        int angle;
    };
    const Corner corners[] = {{QRectF(box.left(), box.top(), d, d), 90},
                              {QRectF(box.right() - d, box.top(), d, d), 0},
                              {QRectF(box.right() - d, box.bottom() - d, d, d), 270},
                              {QRectF(box.left(), box.bottom() - d, d, d), 180}};
    const QRectF clip = p.hasClipping() ? p.clipBoundingRect() : QRectF(area);
    for (const Corner& c : corners) {
        // A corner outside what is painted now is not drawn at all.
        if (!c.at.intersects(clip))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPie(c.at, c.angle * 16, 90 * 16);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawArc(c.at, c.angle * 16, 90 * 16);
    }
    p.restore();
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
