#pragma once

#include "platform/ControlDesign.h"

#include <vector>

namespace dravon38 {

// Every child control of the component with its design rectangle, font,
// text key and visibility at creation, in creation order. Lightweight
// controls (labels, images, lines) come first so that covers, fields and
// dialogs lie above them.
const std::vector<ControlDesign>& childDesign();

// Top of the setpoint row j (1, 2, 3, 11, 12) in design twips.
Twips sollwertZeile(int j);

} // namespace dravon38
