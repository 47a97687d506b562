/*
 * Each name is resolved and must lie below the state folder and pass the permission checks; the
 * first that does not ends the search, and nothing is created or opened to find out.
 */
#include "platform/files/WritableFiles.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dravon38 {

namespace fs = std::filesystem;

namespace {

bool below(const fs::path& root, const fs::path& p)
{
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec)
        return false;
    const fs::path q = fs::weakly_canonical(p, ec);
    if (ec)
        return false;
    const auto [w, x] = std::mismatch(r.begin(), r.end(), q.begin(), q.end());
    // A root ending in a slash has an empty last element, so /s/ still contains /s/x.
    return w == r.end() || (std::next(w) == r.end() && w->empty());
}

bool canWrite(const fs::path& file)
{
    std::error_code ec;
    fs::path folder = file.parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    // symlink_status does not follow links, so a dangling link counts as existing and access then
    // refuses it.
    return !fs::exists(fs::symlink_status(file, ec)) || ::access(file.c_str(), W_OK) == 0;
}

} // namespace

std::optional<std::string> firstUnwritable(FileBasePathService& paths, std::span<const std::string> names)
{
    for (const std::string& name : names) {
        const fs::path full = paths.PfadErmitteln(name);
        if (!below(paths.folders().state, full) || !canWrite(full))
            return name;
    }
    return std::nullopt;
}

} // namespace dravon38
