/*
 * Collects the file-base options one by one and resolves them to three folders. A parser asks
 * isOption first and hands each hit to take, where a repeated option replaces its earlier value;
 * folders then lays the choices over the caller's defaults.
 */
#include "app/common/FileBaseOptions.h"

#include "app/common/InstalledLayout.h"

namespace dravon38::tools {

bool FileBaseChoice::isOption(std::string_view name) noexcept
{
    return name == "--base" || name == "--config" || name == "--state" || name == "--data";
}

std::string_view FileBaseChoice::usage() noexcept
{
    return "  --base DIR          the panel's file base, one folder for everything\n"
           "  --config DIR        its configuration (Parameter\\..., installed: /etc/dravon38)\n"
           "  --state DIR         what the panel writes (preset file, audit trail, log; installed: /var/lib/dravon38)\n"
           "  --data DIR          pictures and language tables (installed: /usr/share/dravon38)\n";
}

std::optional<std::string> FileBaseChoice::take(std::string_view name, std::string folder)
{
    // Refused before anything is stored, so an earlier value stays. Any name but the first three
    // lands in data_, hence the isOption check beforehand.
    if (folder.empty())
        return std::string(name) + " needs a folder";
    (name == "--base" ? base_ : name == "--config" ? config_ : name == "--state" ? state_ : data_) = std::move(folder);
    return std::nullopt;
}

FileBaseFolders FileBaseChoice::folders(const FileBaseFolders& defaults) const
{
    // --base replaces all three defaults together: "--state /b --base /a" still gives state /b.
    const FileBaseFolders over = base_ ? FileBaseFolders::single(*base_) : defaults;
    return {config_ ? std::filesystem::path(*config_) : over.config,
            state_ ? std::filesystem::path(*state_) : over.state, data_ ? std::filesystem::path(*data_) : over.data};
}

FileBaseFolders toolDefaultFolders(const char* argv0)
{
    return installedFolders(ownProgram(argv0), configuredInstallDirs()).value_or(FileBaseFolders::single({}));
}

} // namespace dravon38::tools
