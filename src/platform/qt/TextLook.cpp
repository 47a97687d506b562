#include "platform/qt/TextLook.h"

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

} // namespace dravon38::qt
