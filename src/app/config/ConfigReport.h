#pragma once

#include "app/config/ConfigOptions.h"
#include "platform/Platform.h"

#include <ostream>

namespace dravon38 {
class Dravon38;
}

namespace dravon38::config {

// What creation and show of the screen took from the configuration files, one
// "Name=Value" line each: the machine's bobbins and symbols, then the footer
// keys with their pictures.
void writeConfiguration(const Dravon38& screen, std::ostream& out);

// Creates and shows the screen itself, headless on in-memory controls, for the
// machine, access level and resolution asked for, on `platform` (its variables
// are seeded here), and writes what it read. Messages of the reading go to the
// platform's message box, failures to its error reporter.
void readConfiguration(const ConfigOptions& options, Platform platform, std::ostream& out);

} // namespace dravon38::config
