/*
 * Draws a row of picture keys and reports which one was clicked. The bar creates the keys as its
 * children and passes each click on with the key's number; the owner reaches a key to set its
 * picture, colour and caption. These setters only store the new state and ask for a repaint when
 * it differs, and painting works from that stored state alone.
 */
#include "platform/qt/FooterBar.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/TextLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace dravon38::qt {

FooterKey::FooterKey(QWidget* parent, int number) : QAbstractButton(parent), number_(number)
{
    setObjectName(QStringLiteral("Fusszeile_Taste_%1").arg(number));
    // A click must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    // A key starts disabled, and a disabled button emits no clicks until its owner enables it.
    setEnabled(false);
}

void FooterKey::setPicture(std::shared_ptr<const QtPictureData> picture, QSize natural)
{
    // Pictures are compared by pointer, not by content: only another object or another size causes
    // a repaint.
    if (picture == picture_ && natural == natural_)
        return;
    picture_ = std::move(picture);
    natural_ = natural;
    update();
}

void FooterKey::setColor(const QColor& c)
{
    if (c == color_)
        return;
    color_ = c;
    update();
}

void FooterKey::setCaption(const QString& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

void FooterKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Key pictures are drawn smaller than their own size at 800 and 1024.
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The inset keeps the 1.5 px outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor face = color_;
    if (isDown())
        face = face.darker(125);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, face);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    p.drawPath(path);

    const bool on = isEnabled();
    const double textBand = caption_.isEmpty() ? 0 : std::max(10.0, r.height() * 0.28);
    const QRectF pictureArea = r.adjusted(4, 4, -4, -4 - textBand);
    if (picture_ && !natural_.isEmpty() && !pictureArea.isEmpty()) {
        // The picture keeps its proportions and never grows beyond its own size.
        QSizeF s = QSizeF(natural_).scaled(pictureArea.size(), Qt::KeepAspectRatio);
        // The ratio is kept, so testing the width is enough: 40x40 in an 80x60 area scales to
        // 60x60 and falls back to 40x40.
        if (s.width() > natural_.width())
            s = natural_;
        const QRectF target(pictureArea.center() - QPointF(s.width() / 2, s.height() / 2), s);
        p.setOpacity(on ? 1.0 : 0.35);
        picture_->paint(p, target);
        // The caption shows the disabled state by its grey pen, so it is drawn at full opacity.
        p.setOpacity(1.0);
    }
    if (!caption_.isEmpty()) {
        const QRectF textArea(r.left() + 3, r.bottom() - textBand - 2, r.width() - 6, textBand);
        // The caption's font is worked out once per caption and size: each size tried loads a font.
        if (fittedFor_ != std::make_pair(caption_, textArea.size())) {
            QFont f = designFont(1);
            f.setPixelSize(std::clamp(static_cast<int>(textBand * 0.75), 7, 24));
            captionFont_ = fittedFont(f, caption_, QSizeF(textArea.width(), 1000), 7);
            fittedFor_ = std::make_pair(caption_, textArea.size());
        }
        const QFont& f = captionFont_;
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(on ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
        // A caption still too wide in the fitted font ends in an ellipsis.
        p.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine,
                   fm.elidedText(caption_, Qt::ElideRight, textArea.width()));
    }
}

FooterBar::FooterBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fusszeile"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int k = 1; k <= keyCount; ++k) {
        auto* key = new FooterKey(this, k);
        // The callback is looked up at each click, so it may be set or replaced after
        // construction.
        connect(key, &QAbstractButton::clicked, this, [this, k] {
            if (clicked)
                clicked(k);
        });
        keys_[static_cast<std::size_t>(k - 1)] = key;
    }
}

FooterKey* FooterBar::key(int number) const
{
    if (number < 1 || number > keyCount)
        return nullptr;
    return keys_[static_cast<std::size_t>(number - 1)];
}

void FooterBar::resizeEvent(QResizeEvent*)
{
    // Keys share the width evenly; the last pixels go to the exit key.
    const int w = width(), h = height();
    for (int k = 0; k < keyCount; ++k) {
        // Multiplying before dividing makes neighbours share an edge, without gaps: at 1024 px the
        // first key spans 0 to 93, the last 930 to 1024.
        const int x0 = w * k / keyCount, x1 = w * (k + 1) / keyCount;
        keys_[static_cast<std::size_t>(k)]->setGeometry(x0, 0, x1 - x0, h);
    }
}

void FooterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The opaque paint attribute promises Qt that the whole area is painted here.
    p.fillRect(rect(), QColor(0x5A, 0x5A, 0x5A));
}

} // namespace dravon38::qt
