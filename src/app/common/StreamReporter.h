#pragma once

#include "platform/Services.h"

#include <iostream>
#include <mutex>
#include <string>

namespace dravon38::tools {

// The error reporter of a command-line tool: one line per report on a
// stream (standard error), from whichever thread reports.
class StreamReporter : public Fehlermelder {
public:
    explicit StreamReporter(std::ostream& out = std::cerr, std::string program = {})
        : out_(out), program_(std::move(program))
    {
    }
    void ErrMessage(double nummer, const std::string& beschreibung, const std::string&, const std::string&,
                    bool) override
    {
        const std::lock_guard<std::mutex> l(mutex_);
        out_ << program_ << (program_.empty() ? "" : ": ") << beschreibung << " (" << static_cast<long long>(nummer)
             << ")\n"
             << std::flush;
    }
    void CloseMe() override {}

private:
    std::ostream& out_;
    std::string program_;
    std::mutex mutex_;
};

} // namespace dravon38::tools
