#pragma once

#include "component/ComponentAccess.h"
#include "platform/AuditTrail.h"
#include "platform/memory/MemoryMachineLink.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/store/StoreSettings.h"
#include "simulator/MachineSimulator.h"
#include "support/TestPlatform.h"

#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravon38 {
class Dravon38;
class ProcessContext;
} // namespace dravon38

namespace dravon38::test {

// The store of the embedded machine, with every write the component made.
class WatchedVariables : public VariablenDienst {
public:
    explicit WatchedVariables(MemoryVariableStore& store) : store_(store) {}
    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override
    {
        ++reads;
        return store_.VariableLesen(name);
    }
    std::vector<std::pair<std::string, Variant>> writes;
    // A write of one of these names throws what is given, as a machine link does.
    std::map<std::string, std::exception_ptr, std::less<>> failures;
    int reads = 0;

private:
    MemoryVariableStore& store_;
};

struct ScreenSettings {
    int resolution = 1280;
    int machine = 1;
    std::string language = "en";
    bool rightToLeft = false;
    int accessLevel = 5;
    bool operationPermitted = true;
    // The machine behind a link held in memory (Screen::link), whose writes
    // the screen waits for its own way.
    bool overLink = false;
    // A built file base whose pictures (and preset file) the screen gets too;
    // empty: the sources alone, without pictures.
    std::filesystem::path pictures{};
    // The screen's audit trail; empty: the panel's own, the SQLite file in the file base.
    std::function<std::unique_ptr<AuditTrail>()> auditTrail{};
    // Who the host says is logged in, and its signature of changes (ScreenOptions alike); empty: none.
    std::function<ScreenOperator()> currentOperator{};
    std::function<void(const ChangeToSign&, std::function<void(Signature)>)> signChange{};
    // The plant store the presets are on, and the panel's id; empty: the file base's preset file.
    std::optional<store::StoreSettings> store{};
    std::string panelId{};
};

// The screen as the panel runs it: a copy of the demo file base, the
// simulated machine (1 unless asked), Qt pictures and message boxes that confirm themselves
// and are recorded. The window is shown, so the show sequence ran.
class Screen {
public:
    explicit Screen(const ScreenSettings& s = {});
    ~Screen();

    Dravon38& component() const;
    template <class T = QWidget> T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
    // One refresh tick of the component's timer.
    void tick();

    DemoSourcesCopy base;
    MemoryVariableStore store;
    std::unique_ptr<MachineSimulator> simulator;
    std::shared_ptr<WatchedVariables> variables;
    std::unique_ptr<MemoryMachineLink> link; // with ScreenSettings::overLink
    std::vector<std::string> messages;
    std::unique_ptr<QWidget> window;
    Dravon38Widget* widget = nullptr;
};

// Name of a per-bobbin or station variable of machine WR1.
std::string stationVariable(int bobbin, std::string_view suffix);
std::string stationVariable(std::string_view suffix);

} // namespace dravon38::test
