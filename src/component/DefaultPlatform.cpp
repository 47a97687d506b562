#include "component/DefaultPlatform.h"

#include "component/DefaultAuditTrail.h"
#include "platform/PlatformError.h"
#include "platform/audit/AuditFile.h"
#include "platform/files/CollapsingErrorReporter.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/LogFileErrorReporter.h"
#include "platform/files/OwnFileName.h"
#include "platform/files/SniffingPictureLoader.h"
#include "platform/files/StreamMessageBox.h"
#include "platform/files/WritableFiles.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/sqlite/SqlitePresetEngine.h"
#include "platform/store/AuditForwarder.h"
#include "platform/store/PgPresetEngine.h"
#include "platform/store/PresetListener.h"

#include <dravon38/VariableNames.h>

#include <iostream>

namespace dravon38 {

namespace {

// The name the component library is built under (libDravon38.so).
constexpr const char* ComponentLibraryName = "Dravon38";

// Hands a store that others hold too to the process context. With a level of
// the host's login, the access level reads as that level: the component reads
// it from its variable as it always does, and the host's own store keeps what
// it holds.
class SharedVariables : public VariablenDienst {
public:
    SharedVariables(std::shared_ptr<VariablenDienst> v, int level) noexcept : v_(std::move(v)), level_(level) {}
    void VariableSchreiben(std::string_view name, const Variant& value) override { v_->VariableSchreiben(name, value); }
    Variant VariableLesen(std::string_view name) override
    {
        if (level_ >= 0 && name == variables::AccessLevel)
            return Variant(static_cast<std::int16_t>(level_));
        return v_->VariableLesen(name);
    }
    // The host's service may wait for its answers: the screen waits for them its own way.
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override
    {
        return v_->startWrite(name, value);
    }

private:
    std::shared_ptr<VariablenDienst> v_;
    int level_;
};

// The component's own file name: the shared library that holds it
// ("libDravon38b.so" calls itself "Dravon38b"). A program of ours that links
// the component in statically is not the component's file: there it keeps
// the name of the library it is built as.
std::string componentFileName()
{
    static const char anchor = 0;
    if (heldByMainProgram(&anchor))
        return ComponentLibraryName;
    return ownLibraryName();
}

std::string logName()
{
    try {
        const std::string own = componentFileName();
        if (!own.empty())
            return own + ".log";
    } catch (const PlatformError&) {
        // Without an own name the log still needs one.
    }
    return "Dravon38.log";
}

// The host's --store, set once at its start before any screen is made.
std::optional<store::StoreSettings>& processStore()
{
    static std::optional<store::StoreSettings> s;
    return s;
}

} // namespace

void useProcessStore(std::optional<store::StoreSettings> store)
{
    processStore() = std::move(store);
}

std::optional<store::StoreSettings> chosenStore(const DefaultSettings& settings, const FileBaseFolders& folders,
                                                std::vector<std::string>& problems)
{
    if (settings.store)
        return settings.store;
    if (processStore())
        return processStore();
    FileBasePathService paths(folders, -1);
    return store::readStoreSettings(paths, problems);
}

Platform defaultPlatform(DefaultSettings settings)
{
    // The path service and the log agree on the places, fixed now.
    const FileBaseFolders folders =
        FileBasePathService(settings.folders.value_or(FileBaseFolders::single(settings.fileBase)),
                            settings.operationPermitted)
            .folders();
    Platform p;
    const int level =
        settings.accessLevel >= 0 && settings.accessLevel <= variables::HighestAccessLevel ? settings.accessLevel : -1;
    if (settings.variables || level >= 0) {
        std::shared_ptr<VariablenDienst> v =
            settings.variables ? settings.variables : std::make_shared<MemoryVariableStore>();
        p.variables = [v, level] { return std::make_unique<SharedVariables>(v, level); };
    } else {
        p.variables = [] { return std::make_unique<MemoryVariableStore>(); };
    }
    p.paths = [folders, permitted = settings.operationPermitted] {
        return std::make_unique<FileBasePathService>(folders, permitted);
    };
    p.errorReporter = [log = folders.state / logName(), clock = settings.clock] {
        return std::make_unique<CollapsingErrorReporter>(std::make_unique<LogFileErrorReporter>(log, &std::cerr, clock),
                                                         clock);
    };
    p.messageBox = [out = settings.messages] { return std::make_unique<StreamMessageBox>(out); };
    p.pictureLoader = [] { return std::make_unique<SniffingPictureLoader>(); };
    std::vector<std::string> storeProblems;
    const std::optional<store::StoreSettings> plantStore = chosenStore(settings, folders, storeProblems);
    // A store setting that cannot be used is said at once: the panel then keeps its file base.
    for (const std::string& problem : storeProblems)
        std::cerr << "Dravon38: " << problem << '\n';
    if (plantStore) {
        // The engine on the screen's thread and the listener on its own tell one health, which the header reads.
        auto health = std::make_shared<store::StoreHealth>();
        p.presetEngine = [s = *plantStore, panel = settings.panelId, who = settings.operatorName, health] {
            return std::make_unique<store::PgPresetEngine>(s, panel, who, health);
        };
        p.presetChanges = [s = *plantStore, health](std::function<void(const std::string&)> changed) {
            return std::static_pointer_cast<void>(
                std::make_shared<store::PresetListener>(s, health, std::move(changed)));
        };
        // The panel keeps its own trail file as always; a forwarder copies it to the store's trail.
        p.auditTrail = [panel = settings.panelId, log = folders.state / logName(),
                        s = *plantStore](PfadDienst& paths, const std::string& own) -> std::unique_ptr<AuditTrail> {
            auto trail = defaultAuditTrail(paths, own, panel, log);
            std::string file;
            try {
                file = paths.PfadErmitteln(audit::auditFileName(own));
            } catch (const PlatformError&) {
                // The trail itself reports the name it cannot have; there is nothing to forward.
                return trail;
            }
            const std::string chain = panel.empty() ? localHostName() : panel;
            return std::make_unique<store::ForwardingTrail>(std::move(trail),
                                                            std::make_unique<store::AuditForwarder>(s, file, chain));
        };
        p.presetStoreAway = [health]() -> std::optional<PresetStoreAway> {
            if (const auto down = health->state())
                return PresetStoreAway{down->since, down->refusal};
            return std::nullopt;
        };
    } else {
        p.presetEngine = [] { return makeSqlitePresetEngine(); };
    }
    p.ownFileName = [] { return componentFileName(); };
    if (!p.auditTrail)
        p.auditTrail = [panel = settings.panelId, log = folders.state / logName()](PfadDienst& paths,
                                                                                   const std::string& own) {
            return defaultAuditTrail(paths, own, panel, log);
        };
    p.unwritableFile = [folders, onStore = plantStore.has_value()](const std::string& own) {
        FileBasePathService paths(folders, -1);
        // On the plant store the preset file of the base is not written.
        std::vector<std::string> names = {audit::auditFileName(own), logName()};
        if (!onStore)
            names.insert(names.begin() + 1, own + "\\" + own + ".mdb");
        return firstUnwritable(paths, names);
    };
    return p;
}

} // namespace dravon38
