#pragma once

#include "app/config/ConfigOptions.h"
#include "services/ProcessContext.h"

#include <ostream>

namespace dravon38::config {

// Reads the machine configuration and the footer keys exactly as creation and
// show of the screen read them, through the same routines, in the same order
// and with the same arguments, and prints one "Name=Value" line each.
// Messages of the reading go to the context's message box.
void writeConfiguration(ProcessContext& ctx, const ConfigOptions& options, std::ostream& out);

} // namespace dravon38::config
