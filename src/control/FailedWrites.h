#pragma once

#include <dravon38/WriteOutcome.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// What one confirmation (OK) could not send to the machine. The write
// sequence notes each failure as it happens and goes on; once it is done the
// operator gets one message that lists them all, so a failed write never looks
// like a success. A write the machine refused, left unanswered or never got
// (the link's WriteFailed) surely did not take effect: its field keeps its mark
// and the value entered, so nothing the operator entered is lost. After any
// other failure the field shows the machine's value again from the next
// refresh on, and without the message the entered value would just be gone.
class FailedWrites {
public:
    // A setpoint that was not written: its bobbin and slot, the value entered
    // (as text, may be empty) and the failure.
    void setpoint(int bobbin, int slot, std::string value, std::exception_ptr failure);
    // The change signal that tells the machine to take over the setpoints.
    void changeSignal(std::exception_ptr failure);

    bool empty() const noexcept { return setpoints_.empty() && !signal_; }
    // The setpoint of bobbin and slot surely did not take effect: it keeps its mark.
    bool keepsMark(int bobbin, int slot) const noexcept;
    // Some write surely did not take effect (the change signal included): the
    // entry waits for OK or ESC again.
    bool keepsAny() const noexcept;

    // The message, short enough to read over the fields: a heading line,
    // then one line per setpoint, "<bobbin>, <caption> <value>: <reason>", in
    // the order they were written, then the change signal. What to do with
    // the fields that keep their mark the header tells while they wait. `text`
    // gives the text of a text key in the screen's language
    // ("@Dravon38.NotWritten"), `captionKey` the text key of a slot's caption
    // ("@Dravon38.11").
    std::string message(const std::function<std::string(const std::string&)>& text,
                        const std::function<std::string(int slot)>& captionKey) const;

    // The reason of a failure for the operator: its description.
    static std::string reason(std::exception_ptr failure);

private:
    // Why a write failed: the link's reason when it gave one, and the words.
    struct Why {
        std::optional<WriteFailed::Reason> link;
        std::string words;
    };
    struct Setpoint {
        int bobbin, slot;
        std::string value;
        Why why;
    };
    static Why why(std::exception_ptr failure);
    static std::string shown(const Why& why, const std::function<std::string(const std::string&)>& text);

    std::vector<Setpoint> setpoints_;
    std::optional<Why> signal_; // set when the signal was not sent
};

} // namespace dravon38
