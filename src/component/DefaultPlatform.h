#pragma once

#include "platform/Platform.h"
#include "platform/files/FileBaseFolders.h"
#include "platform/store/StoreSettings.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace dravon38 {

struct DefaultSettings {
    std::filesystem::path fileBase;             // empty: the current folder
    std::optional<FileBaseFolders> folders;     // the places of an installed base, instead of fileBase
    std::int16_t operationPermitted = -1;       // what the path service answers for BedienungErlaubt
    std::ostream* messages = &std::cerr;        // message boxes as lines; null drops them
    std::shared_ptr<VariablenDienst> variables; // null: a fresh MemoryVariableStore
    std::string panelId;                        // the panel's id in the audit trail, beside the host name
    std::function<std::chrono::system_clock::time_point()> clock; // of the log; empty: the system clock
    int accessLevel = -1; // 0 to 9: what the panel variable of the access level reads; -1: what the variables hold
    // The plant store the presets are on; nothing: the process's (useProcessStore), else the
    // file base's "Parameter\Store.ini", else the preset file of the file base.
    std::optional<store::StoreSettings> store;
    std::function<std::string()> operatorName; // who is logged in now, stamped on the rows saved on the store
};

// The plant store a host's command line names (--store URL), for every screen
// of the process made from now on; nothing: each file base's own choice.
void useProcessStore(std::optional<store::StoreSettings> store);

// The store a screen on these places uses, as defaultPlatform chooses it; problems
// of the file base's "Parameter\Store.ini" go to problems, one line each.
std::optional<store::StoreSettings> chosenStore(const DefaultSettings& settings, const FileBaseFolders& folders,
                                                std::vector<std::string>& problems);

// The platform the component runs on without a panel: in-memory variables (or
// the given ones), the file base (one folder, or the places of an installed
// base), a log file "<own name>.log" in the file base (its state place)
// that also goes to standard error (repeats of a report within a minute
// counted, not written; the file rotated at 4 MB, three old ones kept),
// messages on a stream, the sniffing picture loader, the SQLite preset
// engine (or the plant store's, see store), the own library name, the audit trail in "<own name>\Audit.db",
// and the check of whether the trail, the preset file and the log can be written.
// With an access level given, the component reads it from the panel variable
// of the access level, whatever the variables hold there.
Platform defaultPlatform(DefaultSettings settings);

} // namespace dravon38
