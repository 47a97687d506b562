#include "platform/files/FileBaseCheck.h"

#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"

#include <system_error>

namespace dravon38 {

std::string fileBaseProblem(const std::filesystem::path& folder)
{
    const std::string shown = folder.empty() ? std::string("the current folder") : "'" + folder.string() + "'";
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "the file base " + shown + " is not a folder";
    try {
        FileBasePathService paths(folder, -1);
        const std::string configuration = paths.PfadErmitteln("Parameter\\Program.ini");
        if (!std::filesystem::exists(std::filesystem::symlink_status(configuration, ec)))
            return shown + " is no file base: it has no Parameter\\Program.ini";
    } catch (const PlatformError& e) {
        return shown + " is no file base: " + e.description();
    }
    return {};
}

} // namespace dravon38
