#pragma once

#include "platform/files/FileBaseFolders.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dravon38::tools {

// Where an install puts things, as CMake's GNUInstallDirs name them: each
// folder relative to the prefix, or absolute.
struct InstallDirs {
    std::string prefix = "/usr/local"; // the prefix configured; used where bindir is absolute
    std::string bindir = "bin";
    std::string datadir = "share";
    std::string sysconfdir = "etc";
    std::string localstatedir = "var";
};

// The folders this build installs to, as configured.
InstallDirs configuredInstallDirs();

// A folder of GNU's that may lie outside the prefix: an absolute dir as it
// stands; below the prefixes / and /usr at the root (/etc, /var), below
// /opt/NAME in /etc/opt/NAME and /var/opt/NAME; else below the prefix.
std::filesystem::path placeFor(const std::filesystem::path& prefix, const std::string& dir);

// The places of the file base that lies beside a program installed by dirs:
// data DATADIR/dravon38, configuration SYSCONFDIR/dravon38 and state
// LOCALSTATEDIR/lib/dravon38, for the prefix the program lies below, so that
// an install made with another prefix than the configured one finds its own.
// Nothing when there is no such data folder: the program is not installed.
std::optional<FileBaseFolders> installedFolders(const std::filesystem::path& program, const InstallDirs& dirs);

// The running program's own file; from argv0 when the system does not say.
std::filesystem::path ownProgram(const char* argv0);

} // namespace dravon38::tools
