#pragma once

#include <string>

namespace dravon38 {
class MemoryVariableStore;
}

namespace dravon38::panel {

// Writes every variable of the store to file, one "name=value" line each in
// the order of their names, the value as text (a value without one shows as
// "?"). False, with error set, when the file cannot be written.
bool dumpVariables(const MemoryVariableStore& store, const std::string& file, std::string& error);

} // namespace dravon38::panel
