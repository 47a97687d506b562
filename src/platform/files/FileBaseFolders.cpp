/*
 * Sorts relative names into the places of a file base by their spelling alone, without asking the
 * disk. placeOf upper-cases the name, takes the part after the last separator, drops a companion's
 * ending and then tests the file's ending before the top folder. That order matters:
 * "Parameter\Trace.log" is State although it lies in Parameter.
 */
#include "platform/files/FileBaseFolders.h"

#include "platform/Conversions.h"

#include <string>

namespace dravon38 {

namespace {

bool separator(char c) noexcept
{
    return c == '\\' || c == '/';
}

bool endsWith(std::string_view s, std::string_view end) noexcept
{
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The file name without a companion's ending: "Audit.db-wal" is "Audit.db",
// "Dravon38.log.2" is "Dravon38.log".
std::string_view withoutCompanion(std::string_view file) noexcept
{
    // The endings are in capitals because placeOf passes a name that is already upper-cased.
    for (std::string_view companion : {"-JOURNAL", "-WAL", "-SHM"})
        if (endsWith(file, companion))
            return file.substr(0, file.size() - companion.size());
    const std::size_t dot = file.rfind('.');
    // Only digits after the last dot count as a rotation number, and at least one is needed:
    // "TRACE.LOG.12" becomes "TRACE.LOG", while "TRACE." stays whole.
    if (dot != std::string_view::npos && dot + 1 < file.size() &&
        file.substr(dot + 1).find_first_not_of("0123456789") == std::string_view::npos)
        return file.substr(0, dot);
    return file;
}

} // namespace

FileBaseFolders FileBaseFolders::single(std::filesystem::path base)
{
    return {base, base, base};
}

bool FileBaseFolders::layered() const
{
    // The paths are compared as written, so two spellings of one folder count as layered.
    return config != state || state != data;
}

FileBasePlace placeOf(std::string_view relativeName) noexcept
{
    try {
        std::size_t start = 0;
        // Leading separators are skipped, as otherwise the top folder of "\Parameter\x" would be
        // empty.
        while (start < relativeName.size() && separator(relativeName[start]))
            ++start;
        const std::string name = convert::upper(relativeName.substr(start));
        std::size_t last = name.size();
        while (last > 0 && !separator(name[last - 1]))
            --last;
        const std::string_view file = withoutCompanion(std::string_view(name).substr(last));
        if (endsWith(file, ".MDB") || endsWith(file, ".DB") || endsWith(file, ".LOG"))
            return FileBasePlace::State;
        const std::string_view top = std::string_view(name).substr(0, name.find_first_of("\\/"));
        // "Program.ini" and "Parameter\Logo.bmp" are Config; "Languages\de.ini" falls through to
        // Data.
        if (top == "PARAMETER" || (endsWith(file, ".INI") && top != "LANGUAGES"))
            return FileBasePlace::Config;
    } catch (...) {
        // Without memory for the name, it is read where the package put it.
    }
    return FileBasePlace::Data;
}

} // namespace dravon38
