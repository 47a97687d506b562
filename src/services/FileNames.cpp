#include "services/FileNames.h"

#include "services/Prozedur.h"

#include <filesystem>
#include <system_error>

namespace dravon38 {

namespace {

// Only a regular file (or a link to one) counts: a folder of that name cannot
// be loaded either.
bool istDatei(const std::string& pfad) noexcept
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::status(pfad, ec));
}

} // namespace

std::string HoleDateiNamen(ProcessContext& ctx, std::string_view Name)
{
    Prozedur p{"HoleDateiNamen", ctx.errors()};
    std::string vollerPfad;
    std::string ergebnis;
    p([&] { vollerPfad = ctx.paths().PfadErmitteln(Name); });
    if (p.test([&] { return istDatei(vollerPfad); })) {
        p([&] { ergebnis = vollerPfad; });
    } else {
        p([&] { ctx.messageBox().show("File '" + vollerPfad + "' can not be loaded !"); });
        p([&] { ergebnis.clear(); });
    }
    return ergebnis;
}

Picture LadeBild(ProcessContext& ctx, std::string_view Name) noexcept
{
    try {
        return ctx.pictureLoader().load(ctx.paths().PfadErmitteln(Name));
    } catch (...) {
    }
    // The message is the only sign of the failure.
    showPictureNotLoaded(ctx, Name);
    return Picture{};
}

void showPictureNotLoaded(ProcessContext& ctx, std::string_view Name) noexcept
{
    // When the path service refuses the name as well, the message shows the
    // name as given, so that a picture never fails without a word.
    try {
        std::string pfad;
        try {
            pfad = ctx.paths().PfadErmitteln(Name);
        } catch (...) {
            pfad = std::string(Name);
        }
        ctx.messageBox().show("Picture '" + pfad + "' can not be loaded !");
    } catch (...) {
    }
}

} // namespace dravon38
