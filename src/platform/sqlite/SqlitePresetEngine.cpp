#include "platform/sqlite/SqlitePresetEngine.h"

namespace dravon38 {

// Placeholder until the engine is written.
std::unique_ptr<PresetEngine> makeSqlitePresetEngine() { return nullptr; }

} // namespace dravon38
