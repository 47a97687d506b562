#include "platform/files/FileBasePathService.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/files/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <mutex>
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
// from: where to start, a folder whose links are already followed (empty:
// path is absolute or relative to the current folder).
std::optional<fs::path> followed(const fs::path& path, fs::path from = {})
{
    constexpr int maxLinks = 40; // as the kernel allows
    std::vector<fs::path> todo(path.begin(), path.end());
    std::reverse(todo.begin(), todo.end());
    fs::path at = std::move(from);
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

// A name's path in one place: each part as it exists there, else matched
// regardless of letter case; once a part is missing, the rest as written.
struct InPlace {
    fs::path full;
    bool exists = true;
};

InPlace inPlace(const fs::path& root, const std::vector<std::string_view>& parts)
{
    InPlace at{root};
    for (const std::string_view part : parts) {
        fs::path next = at.full / fs::path(std::string(part));
        if (at.exists && !present(next)) {
            if (auto match = ignoringCase(at.full, part))
                next = *match;
            else
                at.exists = false;
        }
        at.full = std::move(next);
    }
    return at;
}

// Where a place's folder leads once its links are followed. The places of a
// run stay where they are while it runs, so an existing folder's answer is
// kept for every later name; one that does not exist yet is asked anew.
std::optional<fs::path> canonicalPlace(const fs::path& root)
{
    static std::mutex guard;
    static std::map<fs::path, fs::path> known;
    {
        const std::lock_guard lock(guard);
        if (const auto it = known.find(root); it != known.end())
            return it->second;
    }
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(root, ec);
    if (ec)
        return std::nullopt;
    if (fs::is_directory(root, ec)) {
        const std::lock_guard lock(guard);
        known.emplace(root, canonical);
    }
    return canonical;
}

// full, when it stays below root once every symbolic link in it is followed;
// refused otherwise. Links inside a place may lead anywhere; what they lead
// to, existing or not, must still lie in that place. The place's own folder
// is followed once (canonicalPlace), the parts below it for each name.
std::string confined(const fs::path& root, const fs::path& full, std::string_view name)
{
    const auto canonicalRoot = canonicalPlace(root);
    std::optional<fs::path> target;
    if (canonicalRoot) {
        auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
        // A trailing separator leaves an empty last part on the root.
        if (r != root.end() && std::next(r) == root.end() && r->empty())
            r = root.end();
        if (r == root.end()) {
            fs::path below;
            for (auto it = f; it != full.end(); ++it)
                below /= *it;
            target = followed(below, *canonicalRoot);
        } else {
            target = followed(full);
        }
    }
    if (!target || !liesBelow(*canonicalRoot, *target))
        refused(name, "it leads out of the file base");
    return full.string();
}

fs::path absoluteFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path p = folder.empty() ? fs::current_path(ec) : fs::absolute(folder, ec);
    if (ec)
        p = folder;
    return p.lexically_normal();
}

// Makes the missing folders of file below root. Made by root (a tool run by
// the administrator), they get the owner of root itself, so that the
// panel's own user can still write in them.
void makeFolders(const fs::path& root, const fs::path& file) noexcept
{
    try {
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path at = file.parent_path(); !at.empty() && !fs::exists(fs::symlink_status(at, ec));
             at = at.parent_path()) {
            missing.push_back(at);
            if (at == at.parent_path())
                break;
        }
        fs::create_directories(file.parent_path(), ec);
        struct stat owner {};
        if (::geteuid() != 0 || ::stat(root.c_str(), &owner) != 0)
            return;
        for (const fs::path& folder : missing)
            (void)::lchown(folder.c_str(), owner.st_uid, owner.st_gid);
    } catch (...) {
        // A folder that cannot be made fails the write that needs it, which says so.
    }
}

// Copies the template from into to, which does not exist yet, and that
// whole or not at all: the copy is written beside it under a name of its own
// and then linked to its name, which fails when another process was quicker
// (its copy is as good). True when to exists afterwards.
bool copiedTemplate(const fs::path& root, const fs::path& from, const fs::path& to) noexcept
{
    try {
        makeFolders(root, to);
        const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        std::string temp = to.string() + ".new-XXXXXX";
        const Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
        if (out.get() < 0)
            return false;
        bool whole = true;
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                whole = false;
            if (n <= 0)
                break;
            for (ssize_t done = 0; done < n && whole;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                whole = w > 0;
                done += w > 0 ? w : 0;
            }
            if (!whole)
                break;
        }
        // Copied by root, the file belongs to the owner of state, as the folders do.
        struct stat owner {};
        if (whole && ::geteuid() == 0 && ::stat(root.c_str(), &owner) == 0)
            (void)::fchown(out.get(), owner.st_uid, owner.st_gid);
        if (whole && ::fsync(out.get()) == 0)
            (void)::link(temp.c_str(), to.c_str());
        ::unlink(temp.c_str());
        return present(to);
    } catch (...) {
        return false;
    }
}

} // namespace

FileBasePathService::FileBasePathService(fs::path base, std::int16_t bedienungErlaubt)
    : FileBasePathService(FileBaseFolders::single(std::move(base)), bedienungErlaubt)
{
}

FileBasePathService::FileBasePathService(FileBaseFolders folders, std::int16_t bedienungErlaubt)
    : folders_{absoluteFolder(folders.config), absoluteFolder(folders.state), absoluteFolder(folders.data)},
      bedienungErlaubt_(bedienungErlaubt)
{
}

std::string FileBasePathService::PfadErmitteln(std::string_view relativerName)
{
    const std::vector<std::string_view> t = parts(relativerName);
    std::string normal;
    for (const std::string_view part : t)
        normal.append(normal.empty() ? "" : "\\").append(part);
    const FileBasePlace place = placeOf(normal);
    if (place == FileBasePlace::State)
        return stateFile(relativerName, t);
    for (const fs::path* root : {&folders_.config, &folders_.state, &folders_.data}) {
        if (root != &folders_.config && *root == folders_.config)
            continue;
        if (root == &folders_.data && *root == folders_.state)
            continue;
        const InPlace found = inPlace(*root, t);
        if (found.exists)
            return confined(*root, found.full, relativerName);
    }
    const fs::path& home = place == FileBasePlace::Config ? folders_.config : folders_.data;
    return confined(home, inPlace(home, t).full, relativerName);
}

std::string FileBasePathService::stateFile(std::string_view name, const std::vector<std::string_view>& t)
{
    const InPlace own = inPlace(folders_.state, t);
    const std::string full = confined(folders_.state, own.full, name);
    if (own.exists || !folders_.layered())
        return full;
    for (const fs::path* root : {&folders_.config, &folders_.data}) {
        if (*root == folders_.state)
            continue;
        const InPlace found = inPlace(*root, t);
        if (!found.exists)
            continue;
        const std::string from = confined(*root, found.full, name);
        return copiedTemplate(folders_.state, from, own.full) ? full : from;
    }
    // Nothing to start from: the file is made where the panel writes.
    makeFolders(folders_.state, own.full);
    return full;
}

} // namespace dravon38
