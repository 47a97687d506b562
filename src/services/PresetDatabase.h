#pragma once

#include "services/ProcessContext.h"

#include <cstdint>
#include <string_view>

// The preset database routines on the shared preset table.
namespace dravon38 {

// Takes the rows of machine Maschinentyp (all of them for Variable "alle",
// else those named Variable) into the shared table; the number taken.
std::int16_t INI_Datenbank_Einlesen(ProcessContext& ctx, std::string_view Datenbank, std::string_view Maschinentyp,
                                    std::string_view Variable);
// Last position in the table whose name (letter case ignored) and offset match; -1 if none.
std::int16_t INI_Daten_Lesen(ProcessContext& ctx, std::string_view Variable, std::int16_t Offset);
// Writes the records of the table (all for "alle") back to their rows, in one transaction.
void INI_Datenbank_Schreiben(ProcessContext& ctx, std::string_view Datenbank, std::string_view Variable);

} // namespace dravon38
