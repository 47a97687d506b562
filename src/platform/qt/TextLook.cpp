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

QFont fittedFont(QFont base, const QString& text, QSizeF room, int minimumPx)
{
    if (base.pixelSize() <= 0)
        base.setPixelSize(std::max(minimumPx, QFontInfo(base).pixelSize()));
    while (base.pixelSize() > minimumPx) {
        const QFontMetricsF fm(base);
        if (fm.horizontalAdvance(text) <= room.width() && base.pixelSize() <= room.height())
            break;
        base.setPixelSize(base.pixelSize() - 1);
    }
    return base;
}

} // namespace dravon38::qt
