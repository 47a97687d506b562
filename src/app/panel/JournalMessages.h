#pragma once

namespace dravon38::panel {

// Under systemd, Qt's own messages go to the journal with their priority
// (warnings as warnings, critical and fatal ones as errors), as the panel's
// own lines do; on a terminal Qt writes them as it always does.
void journalQtMessages();

} // namespace dravon38::panel
