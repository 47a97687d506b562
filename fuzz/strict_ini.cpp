// The component's strict INI routines on any bytes as its own INI file and as
// Program.ini: the buffer holds the file's lines (at most its limit), an
// entry found is the rest of one of them, the Boolean agrees with the text,
// and the integer and Boolean read through the profile functions agree with
// them. No routine lets a failure out.
#include "FuzzContract.h"

#include "platform/Conversions.h"
#include "platform/files/ProfileFile.h"
#include "services/IniAccess.h"
#include "services/ProcessContext.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace dravon38;

namespace {

class Reports : public Fehlermelder {
public:
    void ErrMessage(double, const std::string&, const std::string&, const std::string&, bool) override {}
    void CloseMe() override {}
};

class Boxes : public MessageBox {
public:
    void show(std::string_view) override {}
};

std::filesystem::path scratchFile()
{
    const auto folder = std::filesystem::temp_directory_path() / ("dravon38-fuzz-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "Dravon38.ini";
}

// The file's lines as the buffer keeps them: split at LF, a CR before it
// dropped, a byte-order mark taken off the first (which stays a line).
std::vector<std::string> linesOf(std::string_view input)
{
    std::vector<std::string> lines;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string line(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF"))
        lines.front().erase(0, 3);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = scratchFile();
    const std::string_view input = fuzz::text(data, size);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));

    Platform platform;
    platform.errorReporter = [] { return std::make_unique<Reports>(); };
    platform.messageBox = [] { return std::make_unique<Boxes>(); };
    ProcessContext ctx(std::move(platform));

    const std::vector<std::string> lines = linesOf(input);
    fuzz::expect(OpenIni(ctx, file.string(), false, true), "an existing file opens");
    const std::size_t held = std::min<std::size_t>(lines.size(), IniBuffer::maxZeilen);
    fuzz::expect(static_cast<std::size_t>(ctx.ini.IniZeilenAnzahl) == held && ctx.ini.IniZeilen.size() == held,
                 "the buffer holds the file's lines up to its limit");

    // Every lookup walks the buffer line by line: a few names are enough.
    fuzz::Names names = fuzz::namesIn(input, 5);
    names.sections.push_back("Machine1");
    names.keys.push_back("F1");
    for (std::size_t si = 0; si < names.sections.size(); ++si) {
        const std::string& section = names.sections[si];
        for (std::size_t ki = 0; ki < names.keys.size(); ++ki) {
            const std::string& key = names.keys[ki];
            const std::string entry = FindeIniEintrag(ctx, section, key, true);
            if (!entry.empty()) {
                const std::string wanted = convert::upper(key) + "=" + entry;
                bool found = false;
                for (std::size_t i = 0; i < held && !found; ++i)
                    found = lines[i].size() >= key.size() &&
                            convert::upper(lines[i].substr(0, key.size())) + lines[i].substr(key.size()) == wanted;
                fuzz::expect(found, "an entry is the rest of a line that starts with its key");
            }
            fuzz::expect(InputIniString(ctx, section, key, false) == entry, "the string routine gives the entry");
            fuzz::expect(InputIniBoolean(ctx, section, key, false) == (convert::upper(entry) == "TRUE"),
                         "the Boolean is True exactly for TRUE in any case");

            // Each lookup of Program.ini reads the file again: a few names are enough.
            if (si >= 2 || ki >= 2)
                continue;
            const std::int32_t viaProfile = profile::profileInt(file, section, key, -1);
            fuzz::expect(LoadIniInteger(ctx, section, key, file.string(), false, false) ==
                             static_cast<std::int16_t>(static_cast<std::uint16_t>(viaProfile & 0xFFFF)),
                         "the integer is the low 16 bits of the profile function's");
            const std::string flag =
                convert::upper(profile::profileString(file, section, key, std::string(255, ' '), 255));
            fuzz::expect(LoadIniBoolean(ctx, section, key, file.string(), false, false) == (flag == "TRUE"),
                         "the Boolean of Program.ini is True exactly for TRUE");
        }
    }
    CloseIni(ctx);
    return 0;
}
