#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The things a careless or hostile user leaves where a tool writes or reads a
// file, made in a test's own folder.
namespace dravon38::test {

enum class Special { Device, Fifo, Folder, LinkToFile, DanglingLink };

inline const char* nameOf(Special s)
{
    switch (s) {
    case Special::Device:
        return "Device";
    case Special::Fifo:
        return "Fifo";
    case Special::Folder:
        return "Folder";
    case Special::LinkToFile:
        return "LinkToFile";
    case Special::DanglingLink:
        return "DanglingLink";
    }
    return "?";
}

// Makes s at path; empty when made, else why not (a device node needs root,
// so a test run as another user skips that case and says so).
inline std::string makeSpecial(Special s, const std::filesystem::path& path)
{
    switch (s) {
    case Special::Device:
        // The same device as /dev/null (character device 1, 3), in the test's folder.
        if (::geteuid() != 0)
            return "a device node can only be made by root (mknod); the tests run as root in CI";
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? "" : "mknod failed";
    case Special::Fifo:
        return ::mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo failed";
    case Special::Folder:
        return std::filesystem::create_directory(path) ? "" : "no folder made";
    case Special::LinkToFile: {
        const std::filesystem::path target = path.string() + ".target";
        if (::symlink(target.c_str(), path.c_str()) != 0)
            return "symlink failed";
        std::FILE* f = std::fopen(target.c_str(), "w");
        if (!f)
            return "no link target made";
        std::fputs("the link's target\n", f);
        std::fclose(f);
        return "";
    }
    case Special::DanglingLink:
        return ::symlink((path.string() + ".nowhere").c_str(), path.c_str()) == 0 ? "" : "symlink failed";
    }
    return "unknown";
}

// s still lies at path as made.
inline bool stillThere(Special s, const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    switch (s) {
    case Special::Device:
        return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    case Special::Fifo:
        return S_ISFIFO(st.st_mode);
    case Special::Folder:
        return S_ISDIR(st.st_mode);
    case Special::LinkToFile:
    case Special::DanglingLink:
        return S_ISLNK(st.st_mode) && !std::filesystem::exists(path.string() + ".nowhere");
    }
    return false;
}

} // namespace dravon38::test
