#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

namespace {

// For a language table that has no text for it yet.
constexpr std::string_view CannotStoreText = "Changes cannot be stored: %1 is read-only";

} // namespace

std::optional<std::string> Dravon38::cannotStore(Prozedur& p)
{
    // Presets on a server that cannot be reached are read-only: the screen
    // goes on with the limits it last read, and says since when.
    std::optional<PresetStoreAway> away;
    p([&] { away = process().presetStoreAway(); });
    storeAwayShown_ = away;
    if (away) {
        const std::optional<std::string> text = storeAwayText(p);
        if (text) {
            p([&] { Header->Notice(HeaderNotice::CannotStore, *text); });
            return text;
        }
    }
    std::optional<std::string> file;
    // A check that fails says nothing: the store that follows reports what goes wrong.
    p([&] { file = process().unwritableFile(); });
    std::string text;
    if (file) {
        text = screenText(p, "@Dravon38.CannotStore");
        if (text.find("%1") == std::string::npos)
            text = CannotStoreText;
        text.replace(text.find("%1"), 2, *file);
    }
    // The header says so for as long as it holds, and no longer.
    p([&] { Header->Notice(HeaderNotice::CannotStore, text); });
    if (!file)
        return std::nullopt;
    return text;
}

} // namespace dravon38
