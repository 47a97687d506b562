#pragma once

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"

#include <string>
#include <string_view>

namespace dravon38 {

// A link that cannot be made because a file it needs is refused, its tag map
// or its password file: an error of the link's settings (30030) whose
// description tells the log everything, and which keeps for the screen the
// file and the first thing wrong with it.
class LinkRefused : public PlatformError {
public:
    // problem: the first thing wrong, after the file's name ("line 3: unknown
    // table 'holdings'", "can be read or written by every user"), or a
    // sentence that names the file by its full path.
    LinkRefused(std::string description, std::string file, std::string problem)
        : PlatformError(linkError::Configuration, std::move(description), "MachineLink"), file_(std::move(file)),
          problem_(std::move(problem))
    {
    }

    const std::string& file() const noexcept { return file_; } // full path
    const std::string& problem() const noexcept { return problem_; }

    // What the screen shows, the file named as shownFile:
    // "Parameter\Modbus.csv line 3: unknown table 'holdings'".
    std::string detail(std::string_view shownFile) const
    {
        std::string d = problem_;
        if (file_.empty() || d.find(file_) == std::string::npos)
            return std::string(shownFile) + " " + d;
        for (std::size_t at = d.find(file_); at != std::string::npos; at = d.find(file_, at + shownFile.size()))
            d.replace(at, file_.size(), shownFile);
        return d;
    }

private:
    std::string file_;
    std::string problem_;
};

} // namespace dravon38
