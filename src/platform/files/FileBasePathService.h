#pragma once

#include "platform/Services.h"
#include "platform/files/FileBaseFolders.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// The path service over a file base: one folder, or the three places of an
// installed panel (FileBaseFolders). Names are relative, with "\" (or "/")
// between folders, and must stay below the base: an absolute name, a drive
// letter, a network name, a ".." that climbs out, a NUL byte or a symbolic
// link leading out of the place it lies in is refused with error 76 naming
// it. Where the exact name does not exist, each part is matched without
// regard to letter case, as the files were made on a panel that ignores it.
//
// Over three places, a name the panel writes (placeOf: State) resolves to
// state, always; when state has no such file but configuration or data has
// one (the preset file's template), that is copied into state first, and
// read where it stands when the copy cannot be made. The folders of a state
// name are made on the way, so that its file can be created. Any other name
// is the first of configuration, state and data that has it; a name none has
// resolves to where it belongs (configuration or data).
class FileBasePathService : public PfadDienst {
public:
    // One folder; an empty base is the current folder.
    FileBasePathService(std::filesystem::path base, std::int16_t bedienungErlaubt);
    // The three places; an empty one is the current folder.
    FileBasePathService(FileBaseFolders folders, std::int16_t bedienungErlaubt);

    std::string PfadErmitteln(std::string_view relativerName) override;
    std::int16_t BedienungErlaubt() override { return bedienungErlaubt_; }

    // The places, made absolute.
    const FileBaseFolders& folders() const noexcept { return folders_; }

private:
    std::string stateFile(std::string_view name, const std::vector<std::string_view>& parts);

    FileBaseFolders folders_;
    std::int16_t bedienungErlaubt_;
};

} // namespace dravon38
