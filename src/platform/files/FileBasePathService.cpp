#include "platform/files/FileBasePathService.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace dravon38 {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refused(std::string_view name, std::string_view why)
{
    throw PlatformError(errorNumber::PathNotFound, "Path '" + std::string(name) + "' refused: " + std::string(why),
                        "PfadDienst");
}

bool separator(char c) noexcept
{
    return c == '\\' || c == '/';
}

// The folder parts of a relative name, "." dropped and ".." applied; refuses
// anything that does not stay below the base.
std::vector<std::string_view> parts(std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        refused(name, "it contains a NUL byte");
    if (!name.empty() && separator(name.front()))
        refused(name, "it is not relative to the file base");
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        refused(name, "it names a drive");
    std::vector<std::string_view> t;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !separator(name[end]))
            ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (t.empty())
                refused(name, "it leads out of the file base");
            t.pop_back();
        } else if (!part.empty() && part != ".") {
            t.push_back(part);
        }
        start = end + 1;
    }
    return t;
}

bool present(const fs::path& p) noexcept
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The entry of folder whose name equals part regardless of letter case; the
// first in name order when several do, so the answer does not depend on the
// order in which the file system lists them.
std::optional<fs::path> ignoringCase(const fs::path& folder, std::string_view part)
{
    const std::string wanted = convert::upper(part);
    std::optional<fs::path> match;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        const std::string name = candidate.filename().string();
        if (convert::upper(name) == wanted && (!match || candidate.filename() < match->filename()))
            match = candidate;
    }
    return match;
}

bool liesBelow(const fs::path& root, const fs::path& p)
{
    const auto [w, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    // A trailing separator leaves an empty last part on the root.
    return w == root.end() || (std::next(w) == root.end() && w->empty());
}

// Where path leads once every symbolic link in it is followed, as far as its
// parts exist: a link is followed whether its target exists or not, so a
// dangling link names the place it would create a file in. What does not
// exist is taken as written. nullopt for a loop of links.
std::optional<fs::path> followed(const fs::path& path)
{
    constexpr int maxLinks = 40; // as the kernel allows
    std::vector<fs::path> todo(path.begin(), path.end());
    std::reverse(todo.begin(), todo.end());
    fs::path at;
    int links = 0;
    while (!todo.empty()) {
        const fs::path part = std::move(todo.back());
        todo.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            at = at.has_relative_path() ? at.parent_path() : at;
            continue;
        }
        if (part.has_root_directory()) {
            at = part;
            continue;
        }
        fs::path next = at / part;
        std::error_code ec;
        if (fs::symlink_status(next, ec).type() == fs::file_type::symlink) {
            if (++links > maxLinks)
                return std::nullopt;
            const fs::path target = fs::read_symlink(next, ec);
            if (ec)
                return std::nullopt;
            // The target's parts come next, read from the link's folder or from the root.
            for (auto it = std::make_reverse_iterator(target.end()); it != std::make_reverse_iterator(target.begin());
                 ++it)
                todo.push_back(*it);
            continue;
        }
        at = std::move(next);
    }
    return at;
}

} // namespace

FileBasePathService::FileBasePathService(fs::path base, std::int16_t bedienungErlaubt)
    : bedienungErlaubt_(bedienungErlaubt)
{
    std::error_code ec;
    base_ = base.empty() ? fs::current_path(ec) : fs::absolute(base, ec);
    if (ec)
        base_ = base;
    base_ = base_.lexically_normal();
}

std::string FileBasePathService::PfadErmitteln(std::string_view relativerName)
{
    fs::path full = base_;
    bool find = true;
    for (const std::string_view part : parts(relativerName)) {
        fs::path next = full / fs::path(std::string(part));
        // Once one part is missing, the rest cannot exist either.
        if (find && !present(next)) {
            if (auto match = ignoringCase(full, part))
                next = *match;
            else
                find = false;
        }
        full = std::move(next);
    }
    // Symbolic links inside the base may lead anywhere; what they lead to,
    // existing or not, must still lie below the base.
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(base_, ec);
    const auto target = ec ? std::nullopt : followed(full);
    if (!target || !liesBelow(root, *target))
        refused(relativerName, "it leads out of the file base");
    return full.string();
}

} // namespace dravon38
