#pragma once

#include "platform/PresetEngine.h"

#include <memory>

namespace dravon38 {

// The preset-database engine on SQLite.
std::unique_ptr<PresetEngine> makeSqlitePresetEngine();

} // namespace dravon38
