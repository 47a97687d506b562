#pragma once

#include "app/common/FileBaseOptions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dravon38::config {

// What the commissioning engineer asks for.
struct ConfigOptions {
    tools::FileBaseChoice places;   // the panel's file base; none given: the installed one, else the current folder
    std::int16_t machine = 1;       // MaschinenNr
    std::string ocx = "Dravon38";   // OcxName
    std::int16_t accessLevel = 0;   // PasswortStufe
    std::int16_t resolution = 1280; // "parameter<.aufloesung>"
};

// Options read from the command line: either options, a request for help, or
// one line that says what is wrong.
struct ParsedOptions {
    std::optional<ConfigOptions> options;
    bool help = false;
    bool version = false;
    std::string error;
};

// Parses the arguments after the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

// The usage text, one option a line.
std::string_view usage() noexcept;

} // namespace dravon38::config
