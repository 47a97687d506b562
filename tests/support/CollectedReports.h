#pragma once

#include "platform/Services.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace dravon38::test {

// Collects the reports a link makes on its own thread, as "number text" lines.
class CollectedReports : public Fehlermelder {
public:
    void ErrMessage(double number, const std::string& text, const std::string&, const std::string&, bool) override
    {
        const std::lock_guard<std::mutex> l(mutex_);
        lines_.push_back(std::to_string(static_cast<int>(number)) + " " + text);
    }
    void CloseMe() override {}
    // How many reports carry number and contain part.
    int count(std::int32_t number, const std::string& part = {}) const
    {
        const std::lock_guard<std::mutex> l(mutex_);
        int n = 0;
        for (const std::string& line : lines_)
            n += line.starts_with(std::to_string(number) + " ") && line.find(part) != std::string::npos;
        return n;
    }
    // Every report, a line each; empty when none came.
    std::string all() const
    {
        const std::lock_guard<std::mutex> l(mutex_);
        std::string s;
        for (const std::string& line : lines_)
            s += line + "\n";
        return s;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace dravon38::test
