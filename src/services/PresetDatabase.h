#pragma once

#include "services/ProcessContext.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The preset database routines on the shared preset table.
namespace dravon38 {

// Takes the rows of machine Maschinentyp (all of them for Variable "alle",
// else those named Variable) into the shared table; the number taken.
std::int16_t INI_Datenbank_Einlesen(ProcessContext& ctx, std::string_view Datenbank, std::string_view Maschinentyp,
                                    std::string_view Variable);
// Last position in the table whose name (letter case ignored) and offset match; -1 if none.
std::int16_t INI_Daten_Lesen(ProcessContext& ctx, std::string_view Variable, std::int16_t Offset);
// What a write-back achieved, for the audit trail: a failing step is
// reported as it always was, and the result says what landed all the same.
struct PresetWriteBack {
    std::int16_t wanted = 0;             // records that were to be written
    std::vector<std::int16_t> positions; // table positions whose record was updated on its row
    bool committed = false;              // the save was committed: what was updated is in the file
    // Another panel (or a tool) changed a row since it was read: nothing of the save is stored.
    struct Changed {
        std::string panel, time, by; // who saved it last, and when ("HH:MM"); panel empty for a tool
    };
    std::optional<Changed> changed;

    bool landed(std::int16_t position) const
    {
        return committed && std::find(positions.begin(), positions.end(), position) != positions.end();
    }
};

// Writes the records of the table (all for "alle") back to their rows, in one transaction.
PresetWriteBack INI_Datenbank_Schreiben(ProcessContext& ctx, std::string_view Datenbank, std::string_view Variable);

} // namespace dravon38
