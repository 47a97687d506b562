#pragma once

#include <filesystem>
#include <string>

namespace dravon38 {

// The file (shared library, or executable when the code is linked in
// statically) that holds the given address, named as the component calls
// itself: libraryBaseName of its path. Throws PlatformError when it cannot be
// determined.
std::string fileNameHolding(const void* address);

// True when address lies in the main program rather than in a shared library
// (the code is linked into the program statically).
bool heldByMainProgram(const void* address) noexcept;

// The file name of the library that holds the calling code: a renamed copy
// "libDravon38b.so" gives "Dravon38b". Internal linkage on purpose: each file
// that calls it carries its own anchor, so that another loaded copy of this
// code (the executable's, or a second library's) cannot answer in its place.
static inline std::string ownLibraryName()
{
    static const char anchor = 0;
    return fileNameHolding(&anchor);
}

// The pure part: "/opt/panel/libDravon38.so.1" -> "Dravon38", "Dravon38.dll" ->
// "Dravon38", "dravon38-panel" -> "dravon38-panel": no folder, nothing from the
// first ".", and "lib" dropped only from a shared library's name, so that an
// executable called "libretto" keeps its name.
std::string libraryBaseName(const std::filesystem::path& file);

} // namespace dravon38
