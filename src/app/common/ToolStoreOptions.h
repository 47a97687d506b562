#pragma once

#include "platform/store/StoreSettings.h"

#include <chrono>
#include <optional>
#include <string>

namespace dravon38::tools {

// How a tool connects to the plant store of --store URL (with --password-file):
// with a tool's patience, ten seconds to connect and `statementTimeout` for a
// statement (a commissioning engineer waits longer than a panel's screen may),
// under the tool's name. Nothing, with error said, for a URL that is none.
inline std::optional<pg::ConnectOptions> toolStoreOptions(const std::string& url, const std::string& passwordFile,
                                                          std::chrono::seconds statementTimeout,
                                                          const std::string& toolName, std::string& error)
{
    auto settings = store::storeSettingsFromUrl(url, error);
    if (!settings)
        return std::nullopt;
    settings->passwordFile = passwordFile;
    settings->connect.connectTimeout = std::chrono::seconds(10);
    settings->connect.statementTimeout = statementTimeout;
    settings->connect.applicationName = toolName;
    return store::connectOptions(*settings);
}

} // namespace dravon38::tools
