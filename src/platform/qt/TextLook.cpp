#include "platform/qt/TextLook.h"

#include "platform/qt/QtFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace dravon38::qt {

TextLook textLook(const TextLookInputs& in)
{
    TextLook look;
    look.text = in.colour;
    look.fill = Qt::white;
    look.frame = QColor(0x80, 0x80, 0x80);
    if (in.state == ValueState::Good)
        return look;
    look.notLive = true;
    look.text = QColor(0x8A, 0x8F, 0x96);
    look.markerFill = QColor(0xF2, 0xB7, 0x05);
    look.markerSign = QColor(0x20, 0x20, 0x20);
    look.fill = QColor(0xE4, 0xE7, 0xEB);
    look.frame = QColor(0x6A, 0x70, 0x78);
    look.dashedFrame = true;
    // Nothing has arrived: there is no value to grey out, only the marker.
    look.showText = in.state != ValueState::NeverReceived;
    return look;
}

DialogFonts dialogFonts(QSize screen)
{
    const int h = std::max(200, screen.height());
    const auto sized = [](int px) {
        QFont f = designFont(1);
        f.setPixelSize(px);
        return f;
    };
    // 600 high: heading 17, value 30, lines 16, keys 18 px.
    return {sized(std::clamp(h / 35, 13, 30)), sized(std::clamp(h / 20, 16, 48)), sized(std::clamp(h / 37, 14, 26)),
            sized(std::clamp(h / 33, 12, 36))};
}

void forEachBand(const QRect& area, const std::function<void(const QRect& band)>& paint, int rows)
{
    rows = std::max(1, rows);
    for (int y = area.top(); y <= area.bottom(); y += rows)
        paint(QRect(area.left(), y, area.width(), std::min(rows, area.bottom() - y + 1)));
}

QFont fittedFont(QFont base, const QString& text, QSizeF room, int minimumPx)
{
    if (base.pixelSize() <= 0)
        base.setPixelSize(std::max(minimumPx, QFontInfo(base).pixelSize()));
    const auto fits = [&](int px) {
        QFont f = base;
        f.setPixelSize(px);
        return QFontMetricsF(f).horizontalAdvance(text) <= room.width() && px <= room.height();
    };
    if (base.pixelSize() <= minimumPx || fits(base.pixelSize()))
        return base;
    // The size the text's measure at the base size gives (glyphs grow with
    // the size), checked and stepped down where hinting makes it wider: each
    // size tried loads a font.
    const double wide = QFontMetricsF(base).horizontalAdvance(text);
    int px = wide > 0 ? static_cast<int>(base.pixelSize() * room.width() / wide) : base.pixelSize();
    px = std::clamp(std::min(px, static_cast<int>(room.height())), minimumPx, base.pixelSize() - 1);
    while (px > minimumPx && !fits(px))
        --px;
    base.setPixelSize(px);
    return base;
}

} // namespace dravon38::qt
