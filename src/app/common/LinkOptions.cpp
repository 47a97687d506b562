/*
 * Builds the link settings in layers: the link file first, then the command line over it, then a
 * check of the result. The loop only collects values, so the order of the options does not matter
 * and the last of a repeated one wins.
 */
#include "app/common/LinkOptions.h"

#include "app/common/FileBaseOptions.h"
#include "platform/files/FileBasePathService.h"

#include <filesystem>

namespace dravon38::tools {

std::optional<LinkOptions> parseLinkOptions(const std::vector<std::string>& arguments, std::string& error,
                                            const std::optional<FileBaseFolders>& installed)
{
    LinkOptions o;
    std::optional<std::string> url, prefix, map;
    FileBaseChoice places;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (FileBaseChoice::isOption(a)) {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            if (auto problem = places.take(a, arguments[++i])) {
                error = *problem;
                return std::nullopt;
            }
            continue;
        }
        std::optional<std::string>* target = a == "--link"     ? &url
                                             : a == "--prefix" ? &prefix
                                             : a == "--map"    ? &map
                                                               : nullptr;
        if (!target) {
            // The value of an option not known here is looked at as an argument of its own on the
            // next turn, and so normally follows its option into rest.
            o.rest.push_back(a);
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        *target = arguments[++i];
    }
    // Without a file-base option or an installed base no link file is read, and the settings start
    // from their defaults. Problems in the file are handed on, not treated as errors here.
    if (places.given() || installed) {
        FileBasePathService paths(places.folders(installed.value_or(FileBaseFolders::single({}))), -1);
        readLinkFile(paths, o.settings, o.problems);
    }
    if (url) {
        auto u = parseLinkUrl(*url, error);
        if (!u)
            return std::nullopt;
        o.settings.url = std::move(*u);
    }
    if (prefix)
        o.settings.prefix = *prefix;
    // Made absolute so that the map no longer depends on the current folder.
    if (map)
        o.settings.mapFile = std::filesystem::absolute(*map).string();
    // Runs last because it must see file and command line merged.
    if (auto problem = settingsProblem(o.settings)) {
        error = *problem;
        return std::nullopt;
    }
    return o;
}

} // namespace dravon38::tools
