#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace dravon38 {

// Run by root (an administrator's tool on a panel PC, a panel started by
// hand), a file made in the panel's state would be root's own, and the
// panel's own user could no longer write its accounts, trail or log: such a
// file is given to the owner of the folder it stands in, as the folders made
// there are. Nothing changes for another user, for a file of another owner,
// or in a folder root owns (a build tree).
inline void giveToFolderOwner(int fd, int folder) noexcept
{
    if (::geteuid() != 0)
        return;
    struct stat file {};
    struct stat place {};
    if (::fstat(fd, &file) != 0 || ::fstat(folder, &place) != 0 || file.st_uid != 0 || place.st_uid == 0)
        return;
    (void)::fchown(fd, place.st_uid, place.st_gid);
}

// The same by name: the file (or folder) and the folder it stands in, neither through a link.
inline void giveToFolderOwner(const std::filesystem::path& path) noexcept
{
    if (::geteuid() != 0)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    const int dir = ec ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        giveToFolderOwner(fd, dir);
        ::close(dir);
    }
    ::close(fd);
}

} // namespace dravon38
