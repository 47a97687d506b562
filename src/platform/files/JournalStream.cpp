/*
 * Marks lines for the systemd journal with their priority when standard error is connected to it.
 * writeLines recognises std::cerr and passes its text through forStandardError, which relies on
 * the cached answer of standardErrorIsJournal. That answer comes from comparing the file behind
 * standard error with the JOURNAL_STREAM variable.
 */
#include "platform/files/JournalStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace dravon38 {

bool journalStreamIs(const char* journalStream, std::uint64_t device, std::uint64_t inode) noexcept
{
    if (!journalStream)
        return false;
    const std::string_view text(journalStream);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::uint64_t d = 0, i = 0;
    const auto [endD, errD] = std::from_chars(text.data(), text.data() + colon, d);
    const auto [endI, errI] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), i);
    // Both numbers must fill their side of the colon completely: "8:4711" matches device 8 and
    // inode 4711, but "8:4711x" and "8:" do not. A number too large for 64 bits fails through its
    // error code.
    return errD == std::errc() && errI == std::errc() && endD == text.data() + colon &&
           endI == text.data() + text.size() && colon > 0 && colon + 1 < text.size() && d == device && i == inode;
}

bool standardErrorIsJournal() noexcept
{
    // The result is kept for the life of the process, so redirecting standard error after the
    // first call does not change it.
    static const bool journal = [] {
        struct stat st {};
        return ::fstat(STDERR_FILENO, &st) == 0 &&
               journalStreamIs(std::getenv("JOURNAL_STREAM"), static_cast<std::uint64_t>(st.st_dev),
                               static_cast<std::uint64_t>(st.st_ino));
    }();
    return journal;
}

std::string forStandardError(JournalPriority priority, std::string_view text)
{
    if (!standardErrorIsJournal())
        return std::string(text);
    const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    std::string out;
    out.reserve(text.size() + prefix.size());
    bool lineStart = true;
    for (const char c : text) {
        // Empty lines get no prefix: a Warning "a\n\nb" becomes "<4>a\n\n<4>b". Each call starts
        // at a line start, so a line split over two calls would get a second prefix in its middle.
        if (lineStart && c != '\n')
            out += prefix;
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

void writeLines(std::ostream& out, JournalPriority priority, std::string_view text)
{
    if (&out == &std::cerr)
        out << forStandardError(priority, text);
    else
        out << text;
}

} // namespace dravon38
