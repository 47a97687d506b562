#include "platform/files/LogFileErrorReporter.h"

#include "platform/files/FolderOwner.h"
#include "platform/files/JournalStream.h"

#include "platform/Conversions.h"
#include "platform/files/Descriptor.h"
#include "platform/files/OneLine.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace dravon38 {

namespace {

void digits(std::string& out, long long value, int width)
{
    std::string d(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        d[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    out += d;
}

// ISO 8601 in UTC with milliseconds, digits written by hand: no locale, no
// time-zone database, and no shared buffer as gmtime would use.
std::string utcTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss timeOfDay{ms - day};
    std::string t;
    const int year = static_cast<int>(date.year());
    if (year < 0)
        t += '-';
    digits(t, year < 0 ? -year : year, 4);
    t += '-';
    digits(t, static_cast<unsigned>(date.month()), 2);
    t += '-';
    digits(t, static_cast<unsigned>(date.day()), 2);
    t += 'T';
    digits(t, timeOfDay.hours().count(), 2);
    t += ':';
    digits(t, timeOfDay.minutes().count(), 2);
    t += ':';
    digits(t, timeOfDay.seconds().count(), 2);
    t += '.';
    digits(t, timeOfDay.subseconds().count(), 3);
    t += 'Z';
    return t;
}

// The log in folder, opened for appending: never through a symbolic link
// (O_NOFOLLOW), never a FIFO or device that could block or swallow the lines
// (O_NONBLOCK, then a regular file only). -1 when it cannot be.
int openLog(int folder, const char* name) noexcept
{
    const int fd =
        ::openat(folder, name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    giveToFolderOwner(fd, folder);
    return fd;
}

std::uintmax_t sizeOf(int fd) noexcept
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

bool writeAll(int fd, const std::string& text) noexcept
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Every reporter of the process writes under this one lock. Reporters on the
// same file (the screen's on the GUI thread, a link's on its own) thus open,
// rotate and append one at a time: two rotations at once would push the
// older logs on twice and drop one, and lines of two threads could mix.
std::mutex& logLock() noexcept
{
    static std::mutex lock;
    return lock;
}

} // namespace

LogFileErrorReporter::LogFileErrorReporter(std::filesystem::path logFile, std::ostream* alsoTo, Clock clock,
                                           LogRotation rotation) noexcept
    : alsoTo_(alsoTo), clock_(std::move(clock)), rotation_(rotation)
{
    try {
        folder_ = logFile.parent_path();
        if (folder_.empty())
            folder_ = ".";
        name_ = logFile.filename().string();
    } catch (...) {
        // Without a name no report reaches the file; the stream still gets them.
        name_.clear();
    }
}

void LogFileErrorReporter::append(const std::string& line)
{
    // Opened for each report: a log file that is removed, rotated or made
    // unwritable in between costs only the reports it could not take.
    if (name_.empty() || name_ == "." || name_ == "..")
        return;
    const Descriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return;
    Descriptor log(openLog(folder.get(), name_.c_str()));
    if (!log)
        return;
    const std::uintmax_t size = sizeOf(log.get());
    if (size > 0 && size + line.size() > rotation_.maxBytes) {
        // renameat moves directory entries, links included, and never writes through one.
        for (int k = rotation_.keep; k >= 1; --k) {
            const std::string to = name_ + "." + std::to_string(k);
            const std::string from = k == 1 ? name_ : name_ + "." + std::to_string(k - 1);
            ::renameat(folder.get(), from.c_str(), folder.get(), to.c_str());
        }
        if (rotation_.keep < 1)
            ::unlinkat(folder.get(), name_.c_str(), 0);
        Descriptor fresh(openLog(folder.get(), name_.c_str()));
        if (fresh)
            writeAll(fresh.get(), line);
        return;
    }
    writeAll(log.get(), line);
}

std::string LogFileErrorReporter::zeile(std::chrono::system_clock::time_point time, double nummer,
                                        const std::string& beschreibung, const std::string& quelle,
                                        const std::string& prozedur, bool erste)
{
    std::string z = utcTime(time);
    for (const std::string& field :
         {oneLine(prozedur), convert::formatNumber(nummer), oneLine(beschreibung), oneLine(quelle)}) {
        z += '\t';
        z += field;
    }
    z += erste ? "\tTrue" : "\tFalse";
    return z;
}

void LogFileErrorReporter::ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                                      const std::string& prozedur, bool erste) noexcept
{
    try {
        const auto time = clock_ ? clock_() : std::chrono::system_clock::now();
        const std::string z = zeile(time, nummer, beschreibung, quelle, prozedur, erste) + '\n';
        const std::lock_guard lock(logLock());
        append(z);
        if (alsoTo_) {
            // Every report is an error to whoever reads the journal.
            writeLines(*alsoTo_, JournalPriority::Error, z);
            *alsoTo_ << std::flush;
        }
    } catch (...) {
        // The reporter is the last resort; it has nobody to tell.
    }
}

void LogFileErrorReporter::CloseMe() noexcept
{
    try {
        if (alsoTo_)
            *alsoTo_ << std::flush;
    } catch (...) {
    }
}

} // namespace dravon38
