#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace dravon38 {

// Writes one whole file for a tool (an export, a screenshot, a dump) so that
// nothing but a regular file is ever replaced: a device, a FIFO, a folder or
// a symbolic link at the name is refused before anything is written, and run
// as root `--csv /dev/null` leaves /dev/null a device. The bytes go to a new
// file beside the name; commit renames it over the name, which by then must
// still be a regular file or nothing. A writer that is not committed leaves
// no trace. Failures throw PlatformError (errorNumber::PathNotFound) with one
// line that names the file.
class SafeFileWriter {
public:
    // Checks the name (opened without following a link, without blocking on a
    // FIFO and without touching a device) and makes the new file beside it.
    explicit SafeFileWriter(std::filesystem::path target);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    // Removes the new file unless commit ran.
    ~SafeFileWriter();

    // Where the bytes go; buffered, written to the new file.
    std::ostream& stream();
    // Writes out and syncs the new file and renames it over the name.
    void commit();

    const std::filesystem::path& target() const noexcept { return target_; }

private:
    struct Private;
    std::filesystem::path target_;
    std::unique_ptr<Private> d;
};

// The file at target, as SafeFileWriter writes it, holding bytes.
void writeFileSafely(const std::filesystem::path& target, std::string_view bytes);

} // namespace dravon38
