#pragma once

#include "platform/Services.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace dravon38 {

// Hands the reports of several threads (the screen's, the link's) to one
// reporter, one at a time, and tells it which is the first it receives.
class SharedReporter : public Fehlermelder {
public:
    explicit SharedReporter(Fehlermelder& target) noexcept : target_(target) {}
    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool) override;
    void CloseMe() override;

private:
    Fehlermelder& target_;
    std::mutex mutex_;
    bool first_ = true;
};

// How a link reports what goes wrong, from its own thread, into an error
// reporter of the host (the panel's error log, a tool's standard error).
// A fault that persists is reported once: keyed reports are swallowed until
// the key is cleared, when what was wrong has come right again.
class LinkReports {
public:
    // reporter may be null (nothing is reported); it must outlive this.
    explicit LinkReports(Fehlermelder* reporter, std::string source = "MachineLink") noexcept
        : reporter_(reporter), source_(std::move(source))
    {
    }

    // Reports always.
    void report(std::int32_t number, const std::string& text);
    // Reports unless key was reported and not cleared since; true when it was reported now.
    bool reportOnce(const std::string& key, std::int32_t number, const std::string& text);
    // The fault of key is over; true when it had been reported.
    bool clear(const std::string& key);

private:
    Fehlermelder* reporter_;
    std::string source_;
    std::mutex mutex_;
    std::set<std::string, std::less<>> reported_;
    bool first_ = true;
};

} // namespace dravon38
