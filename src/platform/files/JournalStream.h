#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// What a program writes to standard error, as the journal should file it.
// Under systemd, standard error is the journal's stream and a line that
// begins with "<N>" is filed with priority N; on a terminal or in a file the
// same line is written without it, so that it reads as it always did.
namespace dravon38 {

enum class JournalPriority : std::uint8_t {
    Error = 3,       // a failure: a report of the error log, a wrong call
    Warning = 4,     // what the operator is told (a message box), a setting that is not taken
    Information = 6, // a notice that needs no action
};

// True when $JOURNAL_STREAM ("DEVICE:INODE", decimal) names the device and
// inode given, as systemd sets it for the stream it connects.
bool journalStreamIs(const char* journalStream, std::uint64_t device, std::uint64_t inode) noexcept;

// True when this process's standard error is the journal's stream; asked once.
bool standardErrorIsJournal() noexcept;

// Text for standard error with the priority's "<N>" before each of its
// lines when standard error is the journal; the text as it stands otherwise.
std::string forStandardError(JournalPriority priority, std::string_view text);

// Writes text to out, through forStandardError when out is std::cerr.
void writeLines(std::ostream& out, JournalPriority priority, std::string_view text);

} // namespace dravon38
