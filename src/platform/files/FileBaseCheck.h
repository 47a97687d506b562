#pragma once

#include "platform/files/FileBaseFolders.h"

#include <filesystem>
#include <string>

namespace dravon38 {

// Whether a folder is a panel's file base, asked before a program makes
// anything in it (its log, the audit trail's folder and file): a mistyped
// --base must not turn an empty folder into half a file base. A file base
// holds the machine configuration "Parameter\Program.ini", found as the path
// service finds it (letter case ignored, never through a link out of it).
// Returns why folder is none, in one line that names it; empty when it is one.
std::string fileBaseProblem(const std::filesystem::path& folder);

// The same for a file base in its places: a single folder as above; laid out
// in three places, the configuration and the data must be folders and
// "Parameter\Program.ini" must be found in one of the places (the state
// folder may not be there yet: what is written makes it).
std::string fileBaseProblem(const FileBaseFolders& base);

} // namespace dravon38
