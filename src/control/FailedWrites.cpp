#include "control/FailedWrites.h"

#include "platform/PlatformError.h"

#include <algorithm>
#include <stdexcept>

namespace dravon38 {

namespace {

// The words of a refusal come from the machine: no control characters, and
// no more than keeps its field's line of the box one line on the panel.
constexpr std::size_t LongestReason = 48;

// Control characters become blanks one for one, so the length still shows whether the loop stopped
// early: exactly 160 bytes pass whole, 161 are cut and get "...".
std::string cleanWords(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : ch);
        if (out.size() >= LongestReason)
            break;
    }
    if (out.size() < text.size()) {
        // Cut on a character boundary, never inside a UTF-8 sequence.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();
        // The loop above removed only continuation bytes, so their lead byte must go too. A
        // complete multibyte character at the cut is dropped as well.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
        out += "...";
    }
    return out;
}

} // namespace

void FailedWrites::setpoint(int bobbin, int slot, std::string value, std::exception_ptr failure)
{
    setpoints_.push_back({bobbin, slot, std::move(value), why(failure)});
}

// Only one signal failure is held; a second call replaces the first.
void FailedWrites::changeSignal(std::exception_ptr failure)
{
    signal_ = why(failure);
}

bool FailedWrites::keepsMark(int bobbin, int slot) const noexcept
{
    return std::any_of(setpoints_.begin(), setpoints_.end(), [&](const Setpoint& s) {
        return s.bobbin == bobbin && s.slot == slot && s.why.link.has_value();
    });
}

bool FailedWrites::keepsAny() const noexcept
{
    return (signal_ && signal_->link) ||
           std::any_of(setpoints_.begin(), setpoints_.end(), [](const Setpoint& s) { return s.why.link.has_value(); });
}

std::string FailedWrites::message(const std::function<std::string(const std::string&)>& text,
                                  const std::function<std::string(int slot)>& captionKey) const
{
    std::string m;
    if (!setpoints_.empty()) {
        m = text("@Dravon38.NotWritten");
        for (const Setpoint& s : setpoints_) {
            m.append("\n").append(text("@Dravon38." + std::to_string(s.bobbin)));
            m.append(", ").append(text(captionKey(s.slot)));
            if (!s.value.empty())
                m.append(" ").append(s.value);
            m.append(": ").append(shown(s.why, text));
        }
    }
    if (signal_) {
        if (!m.empty())
            m.append("\n");
        m.append(text("@Dravon38.NotSignalled")).append(": ").append(shown(*signal_, text));
    }
    // What the operator can do with the fields that keep their mark the
    // header says beside them, for as long as they wait.
    return m;
}

std::string FailedWrites::reason(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
        return "unknown failure";
    } catch (const PlatformError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// An exception_ptr shows its type only when rethrown. Anything but WriteFailed, a null pointer
// included, leaves link empty, so the field does not keep its mark.
FailedWrites::Why FailedWrites::why(std::exception_ptr failure)
{
    Why w;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const WriteFailed& e) {
        w.link = e.reason();
    } catch (...) {
    }
    w.words = reason(failure);
    return w;
}

std::string FailedWrites::shown(const Why& why, const std::function<std::string(const std::string&)>& text)
{
    if (!why.link)
        return why.words;
    switch (*why.link) {
    case WriteFailed::Reason::Refused: {
        // The machine's own words follow, as far as they can be shown.
        const std::string words = cleanWords(why.words);
        const std::string refused = text("@Dravon38.WriteRefused");
        return words.empty() ? refused : refused + ": " + words;
    }
    case WriteFailed::Reason::Timeout:
        return text("@Dravon38.WriteUnanswered");
    case WriteFailed::Reason::LinkDown:
        return text("@Dravon38.WriteNotSent");
    }
    // Reached only for a link reason that none of the cases handles.
    return why.words;
}

} // namespace dravon38
