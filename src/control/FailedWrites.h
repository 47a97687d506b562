#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// What one confirmation (OK) could not send to the machine. The write
// sequence notes each failure as it happens and goes on; once it is done the
// operator gets one message that lists them all, so a failed write never looks
// like a success: the field shows the machine's value again from the next
// refresh on, and without the message the entered value would just be gone.
class FailedWrites {
public:
    // A setpoint that was not written: its bobbin and slot, the value entered
    // (as text, may be empty) and the failure.
    void setpoint(int bobbin, int slot, std::string value, std::exception_ptr failure);
    // The change signal that tells the machine to take over the setpoints.
    void changeSignal(std::exception_ptr failure);

    bool empty() const noexcept { return setpoints_.empty() && signal_.empty(); }

    // The message: a heading line, then one line per setpoint, "<bobbin>,
    // <caption> <value>: <reason>", in the order they were written, then the
    // change signal. `text` gives the text of a text key in the screen's
    // language ("@Dravon38.NotWritten"), `captionKey` the text key of a slot's
    // caption ("@Dravon38.11").
    std::string message(const std::function<std::string(const std::string&)>& text,
                        const std::function<std::string(int slot)>& captionKey) const;

    // The reason of a failure for the operator: its description.
    static std::string reason(std::exception_ptr failure);

private:
    struct Setpoint {
        int bobbin, slot;
        std::string value, reason;
    };
    std::vector<Setpoint> setpoints_;
    std::string signal_; // reason, empty when the signal was sent
};

} // namespace dravon38
