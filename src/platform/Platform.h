#pragma once

#include "platform/AuditTrail.h"
#include "platform/Picture.h"
#include "platform/PresetEngine.h"
#include "platform/Services.h"

#include <dravon38/ScreenOperator.h>
#include <dravon38/ValueState.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dravon38 {

// The presets' server cannot be reached (or refuses the panel).
struct PresetStoreAway {
    std::chrono::system_clock::time_point since;
    std::string refusal; // the server's words when it refused the panel (a password); empty: it is only away
    bool operator==(const PresetStoreAway&) const = default;
};

// The outside world of the component, as factories. The process context
// creates each service on first use and keeps it for the process; the
// error reporter is created on the first report and released at termination.
struct Platform {
    std::function<std::unique_ptr<VariablenDienst>()> variables;
    std::function<std::unique_ptr<PfadDienst>()> paths;
    std::function<std::unique_ptr<Fehlermelder>()> errorReporter;
    std::function<std::unique_ptr<PresetEngine>()> presetEngine;
    std::function<std::unique_ptr<PictureLoader>()> pictureLoader;
    std::function<std::unique_ptr<MessageBox>()> messageBox;
    // The state of each value the variable service gives and of its link;
    // null: always up, every value Good (an in-process store).
    std::function<std::shared_ptr<ValueStates>()> valueStates;
    // Where the operator's changes are kept, made on first use with the
    // path service and the component's own name (which names its folder);
    // null: nowhere (NoAuditTrail).
    std::function<std::unique_ptr<AuditTrail>(PfadDienst& paths, const std::string& ownName)> auditTrail;
    // The relative name of the first file the screen writes (its audit trail,
    // preset file or log, named after the component's own name) that cannot
    // be written now, so that changes would be lost; nothing when every one
    // can be. Null: every one can.
    std::function<std::optional<std::string>(const std::string& ownName)> unwritableFile;
    // File name of the library that holds the component, without folder,
    // "lib" prefix and extension ("Dravon38").
    std::function<std::string()> ownFileName;
    // Decimal separator of the panel's locale, used for the actual diameter.
    std::string decimalSeparator = ".";
    // Who is logged in now, named in every entry of the audit trail; null: nobody named.
    std::function<ScreenOperator()> screenOperator;
    // Hears of changes of the preset rows made elsewhere (another panel, a
    // tool) where panels share their presets: calls changed, on a thread of
    // its own, with the machine designation ("" for every machine) until the
    // handle returned is released. Null: nobody else changes them (a file of the panel's own).
    std::function<std::shared_ptr<void>(std::function<void(const std::string& machine)> changed)> presetChanges;
    // Since when the presets' server cannot be reached, and why it refused the
    // panel when it did; nothing while it can, and always nothing for a file.
    // Never waits on the server.
    std::function<std::optional<PresetStoreAway>()> presetStoreAway;
    // Has a change signed with the operator's secret before it is stored: the
    // host calls the answer once, now or later, on the screen's thread; null: stored unsigned.
    std::function<void(const ChangeToSign& change, std::function<void(Signature)> answer)> signChange;
};

} // namespace dravon38
