#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>

namespace dravon38 {

struct DefaultSettings {
    std::filesystem::path fileBase;             // empty: the current folder
    std::int16_t operationPermitted = -1;       // what the path service answers for BedienungErlaubt
    std::ostream* messages = &std::cerr;        // message boxes as lines; null drops them
    std::shared_ptr<VariablenDienst> variables; // null: a fresh MemoryVariableStore
};

// The platform the component runs on without a panel: in-memory variables (or
// the given ones), the file base, a log file "<own name>.log" in the file base
// that also goes to standard error, messages on a stream, the sniffing
// picture loader, the SQLite preset engine and the own library name.
Platform defaultPlatform(DefaultSettings settings);

} // namespace dravon38
