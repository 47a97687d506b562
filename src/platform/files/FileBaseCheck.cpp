/*
 * Decides whether a folder, or a set of places, can serve as the file base by resolving
 * Parameter\Program.ini through a short-lived FileBasePathService and then looking for the
 * resulting path. The overload for places hands an unlayered base to the one for a single folder.
 * A PlatformError from the path service becomes the returned sentence instead of reaching the
 * caller.
 */
#include "platform/files/FileBaseCheck.h"

#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"

#include <system_error>

namespace dravon38 {

std::string fileBaseProblem(const std::filesystem::path& folder)
{
    const std::string shown = folder.empty() ? std::string("the current folder") : "'" + folder.string() + "'";
    std::error_code ec;
    // An empty path skips this test: is_directory is false for it, though it stands for the
    // current folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "the file base " + shown + " is not a folder";
    try {
        FileBasePathService paths(folder, -1);
        // placeOf sorts this name under Config, so resolving it makes no folders and copies no
        // template.
        const std::string configuration = paths.PfadErmitteln("Parameter\\Program.ini");
        if (!std::filesystem::exists(std::filesystem::symlink_status(configuration, ec)))
            return shown + " is no file base: it has no Parameter\\Program.ini";
    } catch (const PlatformError& e) {
        return shown + " is no file base: " + e.description();
    }
    return {};
}

std::string fileBaseProblem(const FileBaseFolders& base)
{
    if (!base.layered())
        return fileBaseProblem(base.config);
    std::error_code ec;
    for (const std::filesystem::path& place : {base.config, base.data})
        if (!std::filesystem::is_directory(place, ec))
            return "the file base's place '" + place.string() + "' is not a folder";
    try {
        FileBasePathService paths(base, -1);
        const std::string configuration = paths.PfadErmitteln("Parameter\\Program.ini");
        // PfadErmitteln also returns a path when no place has the file, so existence is asked
        // separately.
        if (!std::filesystem::exists(std::filesystem::symlink_status(configuration, ec)))
            return "'" + base.config.string() + "' is no file base's configuration: it has no Parameter\\Program.ini";
    } catch (const PlatformError& e) {
        return "'" + base.config.string() + "' is no file base: " + e.description();
    }
    return {};
}

} // namespace dravon38
