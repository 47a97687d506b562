#pragma once

#include "platform/Platform.h"
#include "platform/VbArray.h"
#include "platform/files/ProfileFile.h"
#include "services/ErrorReporting.h"
#include "services/PresetDef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravon38 {

// Screen-resolution values shared by all instances; recomputed by each creation.
struct ResolutionValues {
    std::int16_t Aufloesung = 0;
    std::string AufloesungText;
    float FaktorX = 0;
    float FaktorY = 0;
    float TwipsProPixelX = 0;
    float TwipsProPixelY = 0;
    bool Arabisch = false;
};

// The line buffer of the component's own INI file.
struct IniBuffer {
    static constexpr int maxZeilen = 5000;
    std::vector<std::string> IniZeilen; // line n at IniZeilen[n - 1]
    std::int16_t IniZeilenAnzahl = 0;
    std::string IniDatei;
    bool IniOffen = false;
};

// The rows of the preset table taken by the last read.
struct PresetStore {
    VbArray<PresetDef, 1, 1000> PresetTabelle;
    std::int16_t PresetAnzahl = 0;
};

// Everything the component shares within one process: the services, the
// resolution values, the INI buffer, the preset table and the error reporter.
// Every screen made on it shares it; a widget made from ScreenOptions makes
// its own and holds it for as long as it lives, a test makes its own.
// The widget holds it by std::shared_ptr, so it never goes before the screen on it.
class ProcessContext {
public:
    explicit ProcessContext(Platform platform);
    ProcessContext(const ProcessContext&) = delete;
    ProcessContext& operator=(const ProcessContext&) = delete;
    ~ProcessContext();

    // Created on first use; throw PlatformError when the platform lacks the factory.
    VariablenDienst& variables();
    PfadDienst& paths();
    PresetEngine& presetEngine();
    PictureLoader& pictureLoader();
    MessageBox& messageBox();
    // Created on first use; without a factory, always up and every value Good.
    ValueStates& valueStates();
    // Created on first use; without a factory, or when it fails (reported
    // once, by the caller's guard), a trail that keeps nothing.
    AuditTrail& auditTrail();
    std::string ownFileName() const;
    // Asked anew each time: the relative name of the first file the screen
    // writes that cannot be written now; nothing when all can, or without a
    // factory. Throws what the check throws.
    std::optional<std::string> unwritableFile() const;
    const std::string& decimalSeparator() const noexcept { return platform_.decimalSeparator; }
    // Since when the presets' server cannot be reached; nothing while it can or without a factory.
    std::optional<PresetStoreAway> presetStoreAway() const;
    // Subscribes to the changes of the presets made elsewhere; null without a factory.
    std::shared_ptr<void> presetChanges(std::function<void(const std::string& machine)> changed) const;
    // Who is logged in now; nobody named without the platform's answer. Throws what the host's answer threw.
    ScreenOperator screenOperator() const;
    // The host's signature of a change; null: changes are stored unsigned.
    const std::function<void(const ChangeToSign&, std::function<void(Signature)>)>& signChange() const noexcept
    {
        return platform_.signChange;
    }

    ErrorReporting& errors() noexcept { return errors_; }

    ResolutionValues resolution;
    IniBuffer ini;
    PresetStore presets;
    // The profile files (Program.ini) a creation reads, each read once while it runs.
    profile::ProfileFiles profileFiles;

    // Back to the state of a fresh process: shared values cleared, services
    // and reporter released (they are created again on next use).
    void reset();

private:
    Platform platform_;
    ErrorReporting errors_;
    std::unique_ptr<VariablenDienst> variables_;
    std::unique_ptr<PfadDienst> paths_;
    std::unique_ptr<PresetEngine> presetEngine_;
    std::unique_ptr<PictureLoader> pictureLoader_;
    std::unique_ptr<MessageBox> messageBox_;
    std::shared_ptr<ValueStates> valueStates_;
    std::unique_ptr<AuditTrail> auditTrail_;
};

} // namespace dravon38
