#pragma once

#include "platform/files/FileBaseFolders.h"
#include "platform/link/LinkSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace dravon38::tools {

// The options every link tool takes: --link URL, --base DIR (a file base whose
// "Parameter\Link.ini" gives prefix, client id, user, password file, TLS files
// and timeouts, and whose "Parameter\Modbus.csv" is the tag map of a
// modbus:// link; --link overrides its Url; --config, --state and --data name
// its places one by one), --prefix P and --map FILE (the tag map, over the
// file base's).
struct LinkOptions {
    LinkSettings settings;
    std::vector<std::string> rest;     // the arguments that are not link options, in order
    std::vector<std::string> problems; // of the link file, for a warning
};

// Nullopt with error set for an option without its value or a bad URL.
// installed: the file base read when no file-base option is given (the one
// installed beside the tool); nothing: none.
std::optional<LinkOptions> parseLinkOptions(const std::vector<std::string>& arguments, std::string& error,
                                            const std::optional<FileBaseFolders>& installed = std::nullopt);

} // namespace dravon38::tools
