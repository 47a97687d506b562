#include "platform/files/StreamMessageBox.h"

#include "platform/files/JournalStream.h"
#include "platform/files/OneLine.h"

namespace dravon38 {

void StreamMessageBox::show(std::string_view text) noexcept
{
    if (!out_)
        return;
    try {
        // What the operator would be told is a warning in the journal.
        writeLines(*out_, JournalPriority::Warning, "message: " + oneLine(text) + '\n');
        *out_ << std::flush;
    } catch (...) {
        // A stream that throws on failure must not turn a message into an error.
    }
}

} // namespace dravon38
