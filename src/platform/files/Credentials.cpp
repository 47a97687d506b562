/*
 * Turns a prefixed setting into a path by joining the service manager's folder and the checked
 * name; the file itself is not opened here, so a missing one shows only when the caller reads it.
 */
#include "platform/files/Credentials.h"

#include "platform/PlatformError.h"

#include <cstdlib>

namespace dravon38 {

std::optional<std::string> credentialFile(std::string_view setting)
{
    if (!setting.starts_with(CredentialPrefix))
        return std::nullopt;
    const std::string_view name = setting.substr(CredentialPrefix.size());
    const auto refused = [&](const std::string& why) {
        return PlatformError(errorNumber::PathNotFound, "'" + std::string(setting) + "' " + why, "Credentials");
    };
    // The name is appended to the folder below, so a separator or dot name could lead outside it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        throw refused("does not name a credential by a plain name");
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    if (!folder || !*folder)
        throw refused("names a credential, but the panel was started without credentials (LoadCredential= in "
                      "its unit)");
    return std::string(folder) + "/" + std::string(name);
}

} // namespace dravon38
