#pragma once

#include <dravon38/Export.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravon38 {

/// How far a value the variable service gives can be trusted. A value that is
/// not Good is still the last one received (or empty when none was): the screen
/// may show it, but never as live.
enum class ValueState : std::uint8_t {
    Good,          ///< received from a machine that is online, quality good
    Uncertain,     ///< the machine itself marks it uncertain
    Bad,           ///< the machine marks it bad, or it could not be taken (malformed, out of range)
    Stale,         ///< the link or the machine is down: the last value is kept
    NeverReceived, ///< nothing has arrived for this name since the link started
};

/// Why the link to the machine control is down, for the operator: the screen
/// names it in its own language.
enum class LinkProblem : std::uint8_t {
    None,                  ///< up, or no reason known
    Unreachable,           ///< the broker or the control cannot be reached (refused, no route, unknown name)
    NoAnswer,              ///< it accepted the connection but did not answer
    NotAuthorized,         ///< the broker refused the user name or password
    CertificateNotTrusted, ///< the broker's certificate is not signed by the configured CA
    TlsFailed,             ///< the encrypted connection could not be set up for another reason
    MachineOffline,        ///< the broker is there, the machine is not online
    Refused,               ///< the link's settings, password file or tag map were refused; reason says what
    BadAnswers,            ///< the control's answers are malformed and are not taken
    Lost,                  ///< the connection broke
    Stopped,               ///< the link was stopped
    ControlUnreachable,    ///< a machine control reached directly (Modbus TCP) cannot be reached
    ControlNoAnswer,       ///< that control accepted the connection but did not answer
};

/// The connection to the machine control as a whole.
struct LinkStatus {
    bool up = true;                                    ///< connected, and the machine online
    std::chrono::system_clock::time_point downSince{}; ///< when it was lost; meaningful while !up
    LinkProblem problem = LinkProblem::None;           ///< why it is down; meaningful while !up
    std::string reason; ///< short English text for the log ("broker unreachable"); for Refused what was refused
};

/// Beside the variable service: the state of each value it gives, and of the
/// link. An in-process store is always up and Good; a machine link answers
/// from its cache. Cheap and non-blocking: the 500 ms refresh asks once per
/// value, on the thread that runs the widget.
class DRAVON38_EXPORT ValueStates {
public:
    ValueStates() = default;
    ValueStates(const ValueStates&) = delete;
    ValueStates& operator=(const ValueStates&) = delete;
    virtual ~ValueStates() = default;

    /// State of one variable; Good for a name the link does not carry (the panel's own variables).
    virtual ValueState state(std::string_view name) const = 0;
    /// State of the link as a whole.
    virtual LinkStatus link() const = 0;
};

/// States for a service that has no link: always up, every value Good. Lives for the process.
DRAVON38_EXPORT ValueStates& alwaysGoodValueStates();

} // namespace dravon38
