#pragma once

#include "platform/Services.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

namespace dravon38 {

// The default error reporter: appends each report as one tab-separated line
//   <UTC time> <procedure> <number> <description> <source> <True|False>
// to a log file and to a second stream. It never throws, whatever happens to
// the log file: a report that cannot be written is dropped.
//
// The log's folder (the file base) is taken as given; the file in it is
// opened without following a symbolic link and only when it is a regular
// file, so a link or a device planted under the log's name never receives a
// line. A log that would grow past maxBytes is renamed to "<name>.1" (the
// older ones move on to ".2" ... ".<keep>", the oldest is dropped) and a new
// one is begun, so the logs never take more than (keep + 1) * maxBytes.
// Reporters of one process on the same file (the screen's, a link's) may
// report from any thread: they write and rotate one at a time.
struct LogRotation {
    std::uintmax_t maxBytes = 4u << 20;
    int keep = 3;
};

class LogFileErrorReporter : public Fehlermelder {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // An empty clock reads the system clock; alsoTo may be null.
    explicit LogFileErrorReporter(std::filesystem::path logFile, std::ostream* alsoTo = &std::cerr, Clock clock = {},
                                  LogRotation rotation = {}) noexcept;

    void ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                    const std::string& prozedur, bool erste) noexcept override;
    void CloseMe() noexcept override;

    // The line of one report, without its line end.
    static std::string zeile(std::chrono::system_clock::time_point zeit, double nummer, const std::string& beschreibung,
                             const std::string& quelle, const std::string& prozedur, bool erste);

private:
    void append(const std::string& line);

    std::filesystem::path folder_;
    std::string name_;
    std::ostream* alsoTo_;
    Clock clock_;
    LogRotation rotation_;
};

} // namespace dravon38
