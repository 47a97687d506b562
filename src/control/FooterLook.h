#pragma once

#include "platform/Control.h"

namespace dravon38 {

// The colours of the footer keys and of the setpoint fields' texts, one
// place for every procedure that sets them.
inline constexpr Farbe KeyGrey = 0xC0C0C0;      // a key in its neutral look
inline constexpr Farbe TasteGruen = 0xFF00;     // key 4 while limit editing is on
inline constexpr Farbe TextGesperrt = 0x808080; // a locked field's text
inline constexpr Farbe TextMarkiert = 0x8000;   // a field changed and not yet written
inline constexpr Farbe TextFrei = 0;            // a released field's text

} // namespace dravon38
