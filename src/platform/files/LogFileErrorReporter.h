#pragma once

#include "platform/Services.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

namespace dravon38 {

// The default error reporter: appends each report as one tab-separated line
//   <UTC time> <procedure> <number> <description> <source> <True|False>
// to a log file and to a second stream. It never throws, whatever happens to
// the log file: a report that cannot be written is dropped.
class LogFileErrorReporter : public Fehlermelder {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // An empty clock reads the system clock; alsoTo may be null.
    explicit LogFileErrorReporter(std::filesystem::path logFile, std::ostream* alsoTo = &std::cerr,
                                  Clock clock = {}) noexcept;

    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool erste) noexcept override;
    void CloseMe() noexcept override;

    // The line of one report, without its line end.
    static std::string zeile(std::chrono::system_clock::time_point zeit, double nummer, const std::string& beschreibung,
                             const std::string& quelle, const std::string& prozedur, bool erste);

private:
    std::filesystem::path logFile_;
    std::ostream* alsoTo_;
    Clock clock_;
};

} // namespace dravon38
