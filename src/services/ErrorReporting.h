#pragma once

#include "platform/Services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dravon38 {

// The shared error reporter and its report counter: MeldeFehler creates the
// reporter on the first report, hands every report to it, and the
// termination of an instance closes it again.
class ErrorReporting {
public:
    using Factory = std::function<std::unique_ptr<Fehlermelder>()>;

    explicit ErrorReporting(Factory factory);
    ErrorReporting(const ErrorReporting&) = delete;
    ErrorReporting& operator=(const ErrorReporting&) = delete;
    ~ErrorReporting();

    // Hands one report to the reporter, creating it first when none exists.
    // Never throws: a reporter that cannot be created or fails is passed by,
    // and the report is not counted so that the next one tries again.
    void MeldeFehler(double nummer, const std::string& beschreibung, const std::string& quelle,
                     const std::string& prozedur) noexcept;

    std::int16_t MeldungsZaehler() const noexcept { return zaehler_; }

    // Termination: when a report was made, CloseMe on the reporter (failures
    // ignored), release it and set the counter back to 0.
    void close() noexcept;

    // Back to the state of a fresh process (tests).
    void reset() noexcept;

private:
    Factory factory_;
    std::unique_ptr<Fehlermelder> melder_;
    std::int16_t zaehler_ = 0;
};

} // namespace dravon38
