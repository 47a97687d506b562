/*
 * Reads a password from a file through one open descriptor: it checks kind, permissions and size,
 * reads the content and cuts it at the first line end. Each failed check leaves through refused(),
 * which throws, so later steps can rely on the earlier ones.
 */
#include "platform/link/SecretFile.h"

#include "platform/files/Descriptor.h"
#include "platform/link/LinkRefused.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38 {

namespace {

// why for the log; the screen gets it up to the advice after a semicolon.
[[noreturn]] void refused(const std::string& path, const std::string& why)
{
    // With no semicolon find() gives npos and substr() keeps all of why.
    throw LinkRefused("Password file '" + path + "' " + why, path, why.substr(0, why.find(';')));
}

} // namespace

std::string readSecretFile(const std::string& path)
{
    constexpr std::size_t MaxSize = 4096;
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        char buffer[256];
        refused(path, std::string("can not be read: ") + strerror_r(errno, buffer, sizeof buffer));
    }
    // Asked of the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        refused(path, "is not a regular file");
    if ((st.st_mode & (S_IROTH | S_IWOTH)) != 0)
        refused(path, "can be read or written by every user; allow it to the panel's user alone (chmod o-rw)");
    if (st.st_size <= 0 || static_cast<std::size_t>(st.st_size) > MaxSize)
        refused(path, "is empty or larger than 4 KiB");
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A file that shrank since fstat() gives fewer bytes; without this the unread rest would stay
    // as zero bytes.
    content.resize(got);
    // Either character ends the line: "abc\r\nnote" leaves "abc".
    const std::size_t end = content.find_first_of("\r\n");
    if (end != std::string::npos)
        content.resize(end);
    if (content.empty())
        refused(path, "holds no password on its first line");
    return content;
}

} // namespace dravon38
