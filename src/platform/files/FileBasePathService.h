#pragma once

#include "platform/Services.h"

#include <cstdint>
#include <filesystem>

namespace dravon38 {

// The path service over one file-base folder. Names are relative, with "\"
// (or "/") between folders, and must stay below the base: an absolute name, a
// drive letter, a network name, a ".." that climbs out, a NUL byte or a
// symbolic link leading outside is refused with error 76 naming it. Where the
// exact name does not exist, each part is matched without regard to letter
// case, as the files were made on a panel that ignores it.
class FileBasePathService : public PfadDienst {
public:
    // An empty base is the current folder.
    FileBasePathService(std::filesystem::path base, std::int16_t bedienungErlaubt);

    std::string PfadErmitteln(std::string_view relativerName) override;
    std::int16_t BedienungErlaubt() override { return bedienungErlaubt_; }

    const std::filesystem::path& base() const noexcept { return base_; }

private:
    std::filesystem::path base_;
    std::int16_t bedienungErlaubt_;
};

} // namespace dravon38
