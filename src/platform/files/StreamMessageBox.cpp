#include "platform/files/StreamMessageBox.h"

#include "platform/files/OneLine.h"

namespace dravon38 {

void StreamMessageBox::show(std::string_view text) noexcept
{
    if (!out_)
        return;
    try {
        *out_ << "message: " << oneLine(text) << '\n' << std::flush;
    } catch (...) {
        // A stream that throws on failure must not turn a message into an error.
    }
}

} // namespace dravon38
