#include "platform/files/FileBasePathService.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace dravon38 {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void verweigert(std::string_view name, std::string_view warum)
{
    throw PlatformError(fehlernummer::PfadNichtGefunden,
                        "Path '" + std::string(name) + "' refused: " + std::string(warum), "PfadDienst");
}

bool trenner(char c) noexcept
{
    return c == '\\' || c == '/';
}

// The folder parts of a relative name, "." dropped and ".." applied; refuses
// anything that does not stay below the base.
std::vector<std::string_view> teile(std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        verweigert(name, "it contains a NUL byte");
    if (!name.empty() && trenner(name.front()))
        verweigert(name, "it is not relative to the file base");
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        verweigert(name, "it names a drive");
    std::vector<std::string_view> t;
    std::size_t beginn = 0;
    while (beginn <= name.size()) {
        std::size_t ende = beginn;
        while (ende < name.size() && !trenner(name[ende]))
            ++ende;
        const std::string_view teil = name.substr(beginn, ende - beginn);
        if (teil == "..") {
            if (t.empty())
                verweigert(name, "it leads out of the file base");
            t.pop_back();
        } else if (!teil.empty() && teil != ".") {
            t.push_back(teil);
        }
        beginn = ende + 1;
    }
    return t;
}

bool vorhanden(const fs::path& p) noexcept
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The entry of folder whose name equals teil regardless of letter case; the
// first in name order when several do, so the answer does not depend on the
// order in which the file system lists them.
std::optional<fs::path> ohneGrossKlein(const fs::path& folder, std::string_view teil)
{
    const std::string gesucht = convert::upper(teil);
    std::optional<fs::path> treffer;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), ende; !ec && it != ende; it.increment(ec)) {
        const fs::path kandidat = it->path();
        const std::string name = kandidat.filename().string();
        if (convert::upper(name) == gesucht && (!treffer || kandidat.filename() < treffer->filename()))
            treffer = kandidat;
    }
    return treffer;
}

bool liegtUnter(const fs::path& wurzel, const fs::path& p)
{
    const auto [w, q] = std::mismatch(wurzel.begin(), wurzel.end(), p.begin(), p.end());
    // A trailing separator leaves an empty last part on the root.
    return w == wurzel.end() || (std::next(w) == wurzel.end() && w->empty());
}

} // namespace

FileBasePathService::FileBasePathService(fs::path base, std::int16_t bedienungErlaubt)
    : bedienungErlaubt_(bedienungErlaubt)
{
    std::error_code ec;
    base_ = base.empty() ? fs::current_path(ec) : fs::absolute(base, ec);
    if (ec)
        base_ = base;
    base_ = base_.lexically_normal();
}

std::string FileBasePathService::PfadErmitteln(std::string_view relativerName)
{
    fs::path voll = base_;
    bool suchen = true;
    for (const std::string_view teil : teile(relativerName)) {
        fs::path naechster = voll / fs::path(std::string(teil));
        // Once one part is missing, the rest cannot exist either.
        if (suchen && !vorhanden(naechster)) {
            if (auto treffer = ohneGrossKlein(voll, teil))
                naechster = *treffer;
            else
                suchen = false;
        }
        voll = std::move(naechster);
    }
    // Symbolic links inside the base may lead anywhere; what they resolve to
    // must still lie below the base.
    std::error_code ec;
    const fs::path wurzel = fs::weakly_canonical(base_, ec);
    const fs::path ziel = ec ? fs::path() : fs::weakly_canonical(voll, ec);
    if (ec || !liegtUnter(wurzel, ziel))
        verweigert(relativerName, "it leads out of the file base");
    return voll.string();
}

} // namespace dravon38
