#include "control/WriteFailures.h"

#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"

#include <algorithm>
#include <string_view>

namespace dravon38 {

namespace {

// The words of a refusal come from the machine: no control characters, and
// no more than fits a line of the box.
constexpr std::size_t LongestReason = 160;

std::string cleanReason(std::string_view text)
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
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
        out += "...";
    }
    const auto first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

// A text of the panel's language tables; the English words when the tables lack it.
std::string text(Dravon38& c, const std::string& key, std::string_view english)
{
    try {
        std::string t = c.VWLanguage->Text(key);
        if (!t.empty() && t != key && t != "<" + key + ">")
            return t;
    } catch (...) {
        // Without a language table the box still says what happened.
    }
    return std::string(english);
}

// "Bobbin 2, Max. diameter [mm]" for field k; the change signal by its own name.
std::string fieldName(Dravon38& c, int k)
{
    if (k == 0)
        return text(c, "Standard.15006", "Change signal to the machine");
    const int n = (k - 1) / 20 + 1;
    const int j = (k - 1) % 20 + 1;
    const std::string bobbin = text(c, "Dravon38." + std::to_string(n), "Bobbin " + std::to_string(n));
    std::string caption;
    try {
        caption = c.Beschriftung(j).TextKey();
    } catch (...) {
    }
    if (!caption.empty() && caption.front() == '@')
        caption.erase(0, 1);
    caption = caption.empty() ? std::string(variables::setpointSuffix(j)) : text(c, caption, caption);
    return bobbin + ", " + caption;
}

std::string reasonText(Dravon38& c, const WriteFailures::Failure& f)
{
    const std::string words = cleanReason(f.text);
    const auto with = [&](std::string head) { return words.empty() ? head : head + ": " + words; };
    if (!f.reason)
        return with(text(c, "Standard.15005", "failed"));
    switch (*f.reason) {
    case WriteFailed::Reason::Refused:
        return with(text(c, "Standard.15002", "refused by the machine"));
    case WriteFailed::Reason::Timeout:
        return text(c, "Standard.15003", "no answer from the machine");
    case WriteFailed::Reason::LinkDown:
        return text(c, "Standard.15004", "not sent, no connection to the machine");
    }
    return with(text(c, "Standard.15005", "failed"));
}

} // namespace

void WriteFailures::add(int k, std::exception_ptr failure) noexcept
{
    try {
        Failure f;
        f.k = k;
        try {
            std::rethrow_exception(failure);
        } catch (const WriteFailed& e) {
            f.reason = e.reason();
            f.text = e.what();
        } catch (const PlatformError& e) {
            f.text = e.description();
        } catch (const std::exception& e) {
            f.text = e.what();
        } catch (...) {
        }
        failures_.push_back(std::move(f));
    } catch (...) {
        // Out of memory: the failure is still reported by the procedure.
    }
}

bool WriteFailures::keepsMark(int k) const noexcept
{
    return std::any_of(failures_.begin(), failures_.end(), [k](const Failure& f) { return f.k == k && f.reason; });
}

bool WriteFailures::keepsAny() const noexcept
{
    return std::any_of(failures_.begin(), failures_.end(), [](const Failure& f) { return f.reason.has_value(); });
}

std::string writeFailureMessage(Dravon38& c, const WriteFailures& failures)
{
    std::string m = text(c, "Standard.15001", "These setpoints did not reach the machine:");
    for (const WriteFailures::Failure& f : failures.all())
        m += "\n" + fieldName(c, f.k) + ": " + reasonText(c, f);
    if (failures.keepsAny())
        m += "\n\n" + text(c, "Standard.15007",
                           "The marked fields keep the values entered: press OK to send them again, or ESC to "
                           "discard them.");
    return m;
}

std::string linkDownMessage(Dravon38& c)
{
    return text(c, "Standard.15008",
                "No connection to the machine: nothing was sent. The changes stay as entered: press OK again when "
                "the connection is back, or ESC to discard them.");
}

} // namespace dravon38
