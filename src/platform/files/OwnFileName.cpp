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
    const auto punkt = name.find('.');
    const std::string endung = punkt == std::string::npos ? std::string() : name.substr(punkt);
    name.resize(std::min(punkt, name.size()));
    const bool geteilteBibliothek =
        endung == ".so" || endung.starts_with(".so.") || endung == ".dll" || endung == ".dylib";
    if (geteilteBibliothek && name.size() > 3 && name.starts_with("lib"))
        name.erase(0, 3);
    return name;
}

std::string fileNameHolding(const void* address)
{
    Dl_info info{};
    link_map* karte = nullptr;
    // The main program's entry has an empty name (dladdr would substitute
    // argv[0], which the caller chose); its file is /proc/self/exe instead.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&karte), RTLD_DL_LINKMAP) != 0 && karte && karte->l_name &&
        karte->l_name[0] != '\0')
        return libraryBaseName(karte->l_name);
    std::error_code ec;
    const auto programm = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || programm.empty())
        throw PlatformError(fehlernummer::DateiNichtGefunden, "The component's own file cannot be determined",
                            "Dravon38");
    return libraryBaseName(programm);
}

} // namespace dravon38
