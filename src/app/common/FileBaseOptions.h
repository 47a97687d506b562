#pragma once

#include "platform/files/FileBaseFolders.h"

#include <optional>
#include <string>
#include <string_view>

namespace dravon38::tools {

// The file-base options every program takes: --base DIR (one folder for
// everything), --config DIR, --state DIR and --data DIR (one place each,
// over --base or the program's default).
class FileBaseChoice {
public:
    // One of the four options, each followed by its folder.
    static bool isOption(std::string_view name) noexcept;
    // The help lines of the four options, for a usage text.
    static std::string_view usage() noexcept;

    // Takes the folder of option name; the error when it is empty, else nothing.
    std::optional<std::string> take(std::string_view name, std::string folder);
    // Any of the four given.
    bool given() const noexcept { return base_ || config_ || state_ || data_; }
    // The places: each one given, else --base, else the default's.
    FileBaseFolders folders(const FileBaseFolders& defaults) const;

private:
    std::optional<std::string> base_, config_, state_, data_;
};

// The places a tool works on without options: those installed beside it
// when it is installed, else the current folder.
FileBaseFolders toolDefaultFolders(const char* argv0);

} // namespace dravon38::tools
