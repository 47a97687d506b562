#include "control/Dravon38.h"

#include "services/Prozedur.h"

#include <ctime>

namespace dravon38 {

namespace {

// For a language table that has no texts for them yet.
constexpr std::string_view StoreAwayText = "Presets read-only: no connection to the preset server since %1";
constexpr std::string_view StoreRefusedText = "Presets read-only: the preset server refuses this panel since %1: %2";
constexpr std::string_view PresetsChangedText = "Limits changed on panel %1 at %2 by %3; shown again";

std::string hhmm(std::chrono::system_clock::time_point t)
{
    const std::time_t c = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&c, &tm);
    char buffer[8];
    std::strftime(buffer, sizeof buffer, "%H:%M", &tm);
    return buffer;
}

void fill(std::string& text, std::string_view mark, const std::string& value)
{
    const auto at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), value);
}

} // namespace

void Dravon38::presetsChangedElsewhere(const std::string& machine)
{
    Prozedur p{"PresetsChanged", errors()};
    if (terminated_)
        return;
    if (!machine.empty() && machine != MaschinenBez)
        return;
    presetsChanged_ = true;
    applyChangedPresets(p);
}

bool Dravon38::nothingBeingEdited() const
{
    if (writing_ || signing_ || entry_.field != 0 || EingabeAktiv)
        return false;
    if (IniEingabe->Aktiv())
        return false;
    for (int k = 1; k <= 90; ++k)
        if (Geaendert(k))
            return false;
    return true;
}

void Dravon38::applyChangedPresets(Prozedur& p)
{
    if (!presetsChanged_)
        return;
    // An edit in progress keeps the limits it was opened with; its save
    // finds out whether another panel changed the row meanwhile.
    bool idle = false;
    p([&] { idle = nothingBeingEdited(); });
    if (!idle)
        return;
    presetsChanged_ = false;
    p([&] { IniLesen(); });
    // A field whose level now lies above the operator's is drawn locked at once.
    p([&] { EingabeDarstellen(false); });
}

std::optional<std::string> Dravon38::storeAwayText(Prozedur& p)
{
    std::optional<PresetStoreAway> away;
    p([&] { away = process().presetStoreAway(); });
    if (!away)
        return std::nullopt;
    // A refusal needs someone to change a setting: the operator is told the server's reason.
    std::string text;
    if (!away->refusal.empty()) {
        text = screenText(p, "@Dravon38.StoreRefused");
        if (text.find("%1") == std::string::npos || text.find("%2") == std::string::npos)
            text = StoreRefusedText;
    } else {
        text = screenText(p, "@Dravon38.StoreAway");
        if (text.find("%1") == std::string::npos)
            text = StoreAwayText;
    }
    fill(text, "%1", hhmm(away->since));
    fill(text, "%2", away->refusal);
    return text;
}

void Dravon38::showStoreAway(Prozedur& p)
{
    std::optional<PresetStoreAway> away;
    p([&] { away = process().presetStoreAway(); });
    if (away == storeAwayShown_)
        return;
    // The header's notice of what cannot be stored says it, and is taken away once the server answers again.
    cannotStore(p);
}

void Dravon38::showPresetsChanged(Prozedur& p, const PresetWriteBack::Changed& c)
{
    std::string text = screenText(p, "@Dravon38.PresetsChanged");
    if (text.find("%1") == std::string::npos || text.find("%2") == std::string::npos ||
        text.find("%3") == std::string::npos)
        text = PresetsChangedText;
    fill(text, "%1", c.panel.empty() ? std::string("-") : c.panel);
    fill(text, "%2", c.time);
    fill(text, "%3", c.by.empty() ? std::string("-") : c.by);
    p([&] { Header->Notice(HeaderNotice::PresetsChanged, text); });
}

} // namespace dravon38
