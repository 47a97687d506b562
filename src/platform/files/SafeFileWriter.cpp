/*
 * Replaces a file as a whole: the bytes go into a temporary file in the same folder, and a rename
 * then puts it at the final name. The constructor opens the folder once, and the lookups, the
 * creation, the rename and the removal go through that descriptor, so they stay in one folder even
 * if its path changes meanwhile. Bytes given to the stream gather in a buffer that remembers the
 * first write error; commit turns that error, or a later one, into an exception. Callers
 * construct, write, then commit.
 */
#include "platform/files/SafeFileWriter.h"

#include "platform/PlatformError.h"
#include "platform/files/Descriptor.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38 {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& target, const std::string& why)
{
    throw PlatformError(errorNumber::PathNotFound, "Cannot write '" + target.string() + "': " + why, "SafeFileWriter");
}

// The words follow "Cannot write '<name>': " in the message of refuse.
std::string kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "is a symbolic link, not a regular file; it is not followed";
    if (S_ISDIR(mode))
        return "is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

// What lies at a name: present, with its kind in st; error when it cannot be told.
struct Found {
    bool present = false;
    struct stat st {};
    int error = 0;
};

// Looks at name in folder without following a link, without blocking on a
// FIFO and without the side effects of opening a device (O_PATH opens
// nothing for reading or writing).
Found lookAt(int folder, const std::string& name)
{
    Found f;
    // With O_PATH and O_NOFOLLOW together a symbolic link is opened itself, so fstat reports the
    // link and kindOf can name it.
    const Descriptor fd(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // ENOENT is an answer, not a failure: the name is free. Other errors leave open what lies
        // there.
        if (errno != ENOENT)
            f.error = errno;
        return f;
    }
    f.present = true;
    if (::fstat(fd.get(), &f.st) != 0)
        f.error = errno;
    return f;
}

// Empty when the name is free or holds a regular file, the two states in which commit may rename
// over it.
std::string problemAt(int folder, const std::string& name)
{
    const Found f = lookAt(folder, name);
    if (f.error != 0)
        return std::strerror(f.error);
    if (f.present && !S_ISREG(f.st.st_mode))
        return kindOf(f.st.st_mode);
    return {};
}

// For "out.csv" this gives, say, ".out.csv.812-0-4711.partial". The process id separates processes
// and the counter separates writers within one; a clash is still possible, so the constructor
// creates the file with O_EXCL.
std::string temporaryName(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now & 0xFFFFFF) + ".partial";
}

// Buffered bytes to a descriptor; remembers the first failure.
class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const noexcept { return error_; }
    // Continues after short and interrupted writes. Once error_ is set nothing more is written:
    // the loop is skipped and the buffered bytes are dropped.
    bool drain()
    {
        const char* p = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            // A write that takes nothing counts as EIO, or the loop could spin without progress.
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

protected:
    // Runs when the 65536-byte buffer is full; draining makes room for c at its start. An eof as c
    // only drains.
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // The -1 makes the stream's flush set its bad state.
    int sync() override { return drain() ? 0 : -1; }

private:
    int fd_;
    int error_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

} // namespace

struct SafeFileWriter::Private {
    int folder = -1;
    int fd = -1;
    std::string name;
    std::string temporary;
    bool committed = false;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::ostream> stream;

    ~Private()
    {
        // The stream points at the buffer and the buffer uses fd, so they go in that order. Bytes
        // still buffered are not written out.
        stream.reset();
        buffer.reset();
        if (fd >= 0)
            ::close(fd);
        // A name left in temporary means this writer made that file.
        if (!committed && !temporary.empty() && folder >= 0)
            ::unlinkat(folder, temporary.c_str(), 0);
        if (folder >= 0)
            ::close(folder);
    }
};

// If a check below throws, the destructor of SafeFileWriter does not run, but d is already built,
// so ~Private still closes and removes what was made.
SafeFileWriter::SafeFileWriter(std::filesystem::path target) : target_(std::move(target)), d(new Private)
{
    if (target_.empty())
        throw PlatformError(errorNumber::PathNotFound, "Cannot write a file without a name", "SafeFileWriter");
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(target_, ec);
    d->name = (ec ? target_ : absolute).filename().string();
    if (d->name.empty() || d->name == "." || d->name == "..")
        refuse(target_, "it names a folder, not a file");
    const std::filesystem::path folder = (ec ? target_ : absolute).parent_path();
    d->folder = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->folder < 0)
        refuse(target_, "its folder cannot be opened (" + std::string(std::strerror(errno)) + ")");
    const Found found = lookAt(d->folder, d->name);
    if (found.error != 0)
        refuse(target_, std::strerror(found.error));
    if (found.present && !S_ISREG(found.st.st_mode))
        refuse(target_, kindOf(found.st.st_mode));

    // Only EEXIST leads to another attempt with a new name; any other error would most likely
    // repeat.
    for (int attempt = 0; attempt < 100 && d->fd < 0; ++attempt) {
        d->temporary = temporaryName(d->name);
        d->fd = ::openat(d->folder, d->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (d->fd < 0 && errno != EEXIST) {
            // Saved first, since the calls that follow may change errno.
            const int error = errno;
            // No file was made under this name, so ~Private must not unlink it.
            d->temporary.clear();
            refuse(target_, "no file can be made beside it (" + std::string(std::strerror(error)) + ")");
        }
    }
    if (d->fd < 0) {
        d->temporary.clear();
        refuse(target_, "no file can be made beside it");
    }
    // A file written anew keeps the permissions of the one it replaces.
    if (found.present)
        ::fchmod(d->fd, found.st.st_mode & 07777);
    d->buffer = std::make_unique<DescriptorBuffer>(d->fd);
    d->stream = std::make_unique<std::ostream>(d->buffer.get());
}

// Defined here because unique_ptr needs the complete Private to delete it.
SafeFileWriter::~SafeFileWriter() = default;

std::ostream& SafeFileWriter::stream()
{
    return *d->stream;
}

void SafeFileWriter::commit()
{
    if (d->committed)
        return;
    d->stream->flush();
    int error = d->buffer->error();
    // The stream can fail without a write error, for example when the caller set its state; such
    // output may be incomplete.
    if (error == 0 && !*d->stream)
        error = EIO;
    // Synced before the rename, so that the name does not come to stand for bytes that have not
    // reached the disk.
    if (error == 0 && ::fsync(d->fd) != 0)
        error = errno;
    if (error == 0 && ::close(d->fd) != 0)
        error = errno;
    d->fd = -1;
    if (error != 0)
        refuse(target_, std::strerror(error));
    // What lies at the name may have changed while the bytes were written.
    if (const std::string why = problemAt(d->folder, d->name); !why.empty())
        refuse(target_, why);
    // Both names lie in one folder, so the rename replaces the old file in one step: a reader
    // opens either the old content or the new.
    if (::renameat(d->folder, d->temporary.c_str(), d->folder, d->name.c_str()) != 0)
        refuse(target_, std::strerror(errno));
    d->committed = true;
}

// A failed write shows in the stream's state, which commit checks. If anything throws, the
// destructor of w removes the temporary file.
void writeFileSafely(const std::filesystem::path& target, std::string_view bytes)
{
    SafeFileWriter w(target);
    w.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    w.commit();
}

} // namespace dravon38
