#pragma once

#include <dravon38/VariablenDienst.h>

#include <cstdint>
#include <string>
#include <string_view>

// The outside services the component reaches besides the process variables
// (<dravon38/VariablenDienst.h>). Each throws PlatformError on a failing
// operation; the calling procedure reports it and goes on.
namespace dravon38 {

// Resolves names relative to the panel's file base.
class PfadDienst {
public:
    PfadDienst() = default;
    PfadDienst(const PfadDienst&) = delete;
    PfadDienst& operator=(const PfadDienst&) = delete;
    virtual ~PfadDienst() = default;

    // Full path of a relative name with "\" separators; throws for a name it refuses.
    virtual std::string PfadErmitteln(std::string_view relativerName) = 0;
    // Non-zero when operation of the panel is permitted.
    virtual std::int16_t BedienungErlaubt() = 0;
};

// The error reporter: records or shows each report.
class Fehlermelder {
public:
    Fehlermelder() = default;
    Fehlermelder(const Fehlermelder&) = delete;
    Fehlermelder& operator=(const Fehlermelder&) = delete;
    virtual ~Fehlermelder() = default;

    // One report; erste is true for the first report this reporter receives.
    virtual void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                            const std::string& prozedur, bool erste) = 0;
    // Closes the reporter; it is released right after.
    virtual void CloseMe() = 0;
};

// Message boxes of the component: OK button only, no icon, no caption.
class MessageBox {
public:
    MessageBox() = default;
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;
    virtual ~MessageBox() = default;

    // Shows text and returns when the operator has confirmed it.
    virtual void show(std::string_view text) = 0;
};

} // namespace dravon38
