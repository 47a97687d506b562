#pragma once

#include "PanelLink.h"
#include "PanelOptions.h"

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include "platform/files/LogFileErrorReporter.h"
#include "platform/link/LinkReports.h"
#include "platform/memory/MemoryMachineLink.h"
#include "platform/memory/MemoryVariableStore.h"
#include "simulator/MachineSimulator.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace dravon38::panel {

// What the panel's screen runs against, as a host of the screen gives it:
// the embedded machine (the simulator, also standing in for the panel
// runtime's own variables), that machine behind a link held in memory in one
// state (--simulate-link), or the machines behind a real link (--link or the
// link file's Url), whose faults go to the file base's log.
class PanelMachine {
public:
    // Nullopt, with error set, for a --link that is no link URL.
    static std::unique_ptr<PanelMachine> open(const PanelOptions& options, std::string& error);
    PanelMachine(const PanelMachine&) = delete;
    PanelMachine& operator=(const PanelMachine&) = delete;
    ~PanelMachine();

    // The variables and value states the screen gets (states null: always good).
    std::shared_ptr<VariablenDienst> variables() const { return variables_; }
    std::shared_ptr<ValueStates> states() const { return states_; }
    bool linked() const noexcept { return link_.has_value(); }

    // Over a link, serves events until the shown machine's values are there
    // (or limit has passed), so the screen starts from them rather than from nothing.
    void awaitValues(int machine, std::chrono::milliseconds limit);
    // Lets dt of machine time pass on the embedded machine (nothing over a link).
    void advance(std::chrono::milliseconds dt);
    // The embedded machine runs on the wall clock from now on, in small steps.
    void runOnWallClock();
    // Every process variable as it stands into file (empty: nothing); a
    // failure is said on standard error and turns a status of 0 into 1.
    int dumpedTo(const std::string& file, int status) const;

private:
    PanelMachine(const PanelOptions& options);

    std::shared_ptr<MemoryVariableStore> store_;
    std::unique_ptr<MachineSimulator> simulator_;
    std::shared_ptr<MemoryMachineLink> memoryLink_;
    std::unique_ptr<LogFileErrorReporter> linkLogFile_;
    std::unique_ptr<SharedReporter> linkLog_;
    std::optional<PanelLink> link_;
    std::shared_ptr<VariablenDienst> variables_;
    std::shared_ptr<ValueStates> states_;
    QElapsedTimer clock_;
    QTimer steps_;
};

} // namespace dravon38::panel
