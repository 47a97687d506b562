#pragma once

#include "services/ProcessContext.h"

#include <cstdint>
#include <string>
#include <string_view>

// INI file access. The component's own INI file is read whole into the shared
// line buffer and searched by the component's own strict parser; the machine
// configuration is read key by key through the profile-file functions.
namespace dravon38 {

bool OpenIni(ProcessContext& ctx, std::string_view Datei, bool MitPfad, bool MitMeldung);
void CloseIni(ProcessContext& ctx);
std::string FindeIniEintrag(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung);
std::string InputIniString(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung);
bool InputIniBoolean(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, bool MitMeldung);
std::int16_t LoadIniInteger(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag,
                            std::string_view Datei, bool MitPfad, bool MitMeldung);
bool LoadIniBoolean(ProcessContext& ctx, std::string_view Sektion, std::string_view Eintrag, std::string_view Datei,
                    bool MitPfad, bool MitMeldung);

} // namespace dravon38
