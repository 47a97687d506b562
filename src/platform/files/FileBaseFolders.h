#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace dravon38 {

// The places a file base lies in. Each mirrors the file base's structure, so
// that one relative name ("Parameter\Program.ini") means the same file in
// each. On an installed panel PC they are three folders (see
// docs/installed-layout.md); a plain file base is one folder for all three.
struct FileBaseFolders {
    std::filesystem::path config; // the administrator's settings (/etc/dravon38); read, never written
    std::filesystem::path state;  // what the panel writes (/var/lib/dravon38)
    std::filesystem::path data;   // what the package brings (/usr/share/dravon38); read, never written

    // One folder that holds everything; empty: the current folder.
    static FileBaseFolders single(std::filesystem::path base);
    // True when the places are not all one folder.
    bool layered() const;
    bool operator==(const FileBaseFolders&) const = default;
};

enum class FileBasePlace : std::uint8_t { Config, State, Data };

// Where a relative name belongs. State: what the panel writes, a name ending
// in ".mdb", ".db" or ".log" (a rotated ".log.1", an SQLite "-journal",
// "-wal" or "-shm" beside one too). Config: the folder "Parameter" and INI
// files outside "Languages". Data: the rest (pictures, language tables).
FileBasePlace placeOf(std::string_view relativeName) noexcept;

} // namespace dravon38
