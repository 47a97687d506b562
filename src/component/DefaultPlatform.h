#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace dravon38 {

struct DefaultSettings {
    std::filesystem::path fileBase;             // empty: the current folder
    std::int16_t operationPermitted = -1;       // what the path service answers for BedienungErlaubt
    std::ostream* messages = &std::cerr;        // message boxes as lines; null drops them
    std::shared_ptr<VariablenDienst> variables; // null: a fresh MemoryVariableStore
    std::string panelId;                        // the panel's id in the audit trail, beside the host name
};

// The platform the component runs on without a panel: in-memory variables (or
// the given ones), the file base, a log file "<own name>.log" in the file base
// that also goes to standard error, messages on a stream, the sniffing
// picture loader, the SQLite preset engine, the own library name, and the
// audit trail in "<own name>\Audit.db".
Platform defaultPlatform(DefaultSettings settings);

} // namespace dravon38
