#pragma once

#include <filesystem>
#include <string>

namespace dravon38 {

// The file name of the library (or, when linked in statically, of the
// executable) that holds this code, as the component calls itself: without
// folder, shared-library "lib" prefix and extension. A renamed copy
// "libDravon38b.so" gives "Dravon38b". Throws PlatformError when the running
// file cannot be determined.
std::string ownLibraryName();

// The pure part: "/opt/panel/libDravon38.so.1" -> "Dravon38", "Dravon38.dll" ->
// "Dravon38", "dravon38-panel" -> "dravon38-panel". Only a shared object's
// name loses "lib", so that an executable called "libretto" keeps its name.
std::string libraryBaseName(const std::filesystem::path& file);

} // namespace dravon38
