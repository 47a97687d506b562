/*
 * Finds the file base of an installed tool from the program's own path and the install folders set
 * at build time. installedFolders climbs from the program to its prefix, tests for the data folder
 * and lets placeFor put configuration and state inside or outside that prefix.
 */
#include "app/common/InstalledLayout.h"

#include <system_error>

namespace dravon38::tools {

namespace fs = std::filesystem;

InstallDirs configuredInstallDirs()
{
    InstallDirs d;
    d.prefix = DRAVON38_INSTALL_PREFIX;
    d.bindir = DRAVON38_INSTALL_BINDIR;
    d.datadir = DRAVON38_INSTALL_DATADIR;
    d.sysconfdir = DRAVON38_INSTALL_SYSCONFDIR;
    d.localstatedir = DRAVON38_INSTALL_LOCALSTATEDIR;
    return d;
}

fs::path placeFor(const fs::path& prefix, const std::string& dir)
{
    if (fs::path(dir).is_absolute())
        return fs::path(dir).lexically_normal();
    std::string p = prefix.lexically_normal().generic_string();
    // "/usr/" must compare equal to "/usr"; the size test keeps "/" itself.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/" || p == "/usr")
        return fs::path("/") / dir;
    // "/opt/x" with "etc" gives "/etc/opt/x".
    if (p.starts_with("/opt/"))
        return (fs::path("/") / dir / fs::path(p).relative_path()).lexically_normal();
    return (prefix / dir).lexically_normal();
}

std::optional<FileBaseFolders> installedFolders(const fs::path& program, const InstallDirs& dirs)
{
    if (program.empty())
        return std::nullopt;
    fs::path prefix = dirs.prefix;
    // An absolute bindir tells nothing about the prefix, so the configured one stands.
    if (!fs::path(dirs.bindir).is_absolute()) {
        // The program lies in BINDIR below its prefix: as many folders up as BINDIR has.
        prefix = program.parent_path();
        // With bindir "bin", "/opt/x/bin/tool" starts at "/opt/x/bin" and climbs once to "/opt/x".
        for (const fs::path& part : fs::path(dirs.bindir).lexically_normal())
            if (!part.empty() && part != ".")
                prefix = prefix.parent_path();
    }
    const fs::path data = fs::path(dirs.datadir).is_absolute() ? fs::path(dirs.datadir) : prefix / dirs.datadir;
    std::error_code ec;
    // With ec a failed lookup counts as not installed instead of throwing.
    if (!fs::is_directory(data / "dravon38", ec))
        return std::nullopt;
    return FileBaseFolders{placeFor(prefix, dirs.sysconfdir) / "dravon38",
                           placeFor(prefix, dirs.localstatedir) / "lib" / "dravon38",
                           (data / "dravon38").lexically_normal()};
}

fs::path ownProgram(const char* argv0)
{
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // absolute sets ec anew, so the return judges the last attempt made.
    if (ec && argv0)
        program = fs::absolute(argv0, ec);
    return ec ? fs::path() : program;
}

} // namespace dravon38::tools
