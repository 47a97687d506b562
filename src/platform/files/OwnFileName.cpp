#include "platform/files/OwnFileName.h"

#include "platform/PlatformError.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <system_error>

namespace dravon38 {

std::string libraryBaseName(const std::filesystem::path& file)
{
    std::string name = file.filename().string();
    const auto dot = name.find('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // Without a dot, npos exceeds the size and min leaves the name whole.
    name.resize(std::min(dot, name.size()));
    const bool sharedLibrary =
        extension == ".so" || extension.starts_with(".so.") || extension == ".dll" || extension == ".dylib";
    // The size check keeps "lib.so" as "lib"; stripping the prefix there would leave an empty
    // name.
    if (sharedLibrary && name.size() > 3 && name.starts_with("lib"))
        name.erase(0, 3);
    return name;
}

namespace {

// The loader's entry of the file that holds address; null when none.
const link_map* entryHolding(const void* address) noexcept
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}

} // namespace

bool heldByMainProgram(const void* address) noexcept
{
    const link_map* map = entryHolding(address);
    return !map || !map->l_name || map->l_name[0] == '\0';
}

std::string fileNameHolding(const void* address)
{
    // The main program's entry has an empty name (dladdr would substitute
    // argv[0], which the caller chose); its file is /proc/self/exe instead.
    if (!heldByMainProgram(address))
        return libraryBaseName(entryHolding(address)->l_name);
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        throw PlatformError(errorNumber::FileNotFound, "The component's own file cannot be determined", "Dravon38");
    return libraryBaseName(program);
}

} // namespace dravon38
