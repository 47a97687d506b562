#pragma once

#include "control/RefreshNames.h"
#include "platform/AuditTrail.h"
#include "platform/CompanionControls.h"
#include "platform/Container.h"
#include "platform/RuntimeControls.h"
#include "platform/VbArray.h"
#include "services/ErrorReporting.h"
#include "services/PresetDatabase.h"
#include "services/PresetDef.h"
#include "services/ProcessContext.h"

#include <dravon38/ValueState.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dravon38 {

class Prozedur;

// Configuration of one footer key.
struct FooterTaste {
    std::string Bild;         // relative picture file name of the key
    bool Freigegeben = false; // the key exists on the current machine
};

// A single child control; using it while it could not be created fails with
// error 91, which the guarded step reports.
template <class C> class SingleControl {
public:
    C* operator->() const
    {
        if (!c_)
            throw PlatformError(errorNumber::ObjectNotSet, "Object variable not set");
        return c_.get();
    }
    C& operator*() const { return *operator->(); }
    C* get() const noexcept { return c_.get(); }
    void reset(std::unique_ptr<C> c) { c_ = std::move(c); }

private:
    std::unique_ptr<C> c_;
};

// The bobbin-station screen of one machine. The host creates it on a
// container, calls UserControl_Initialize and UserControl_Show, may call the
// public methods, and destroys it. Events of the children reach the handlers
// below; no failure ever leaves a public method or handler.
class Dravon38 {
public:
    Dravon38(ProcessContext& process, Container& container);
    Dravon38(const Dravon38&) = delete;
    Dravon38& operator=(const Dravon38&) = delete;
    ~Dravon38();

    // Public methods.
    void FußzeileFreigabe(bool Freigabe);
    void IniLesen();
    void IniSchreiben();
    void EingabeDarstellen(bool MitGruen);
    void WerteLesen(bool NurLesen);
    void WerteSchreiben();
    void Werteanzeigen();

    // Life cycle.
    void UserControl_Initialize();
    void UserControl_Show();
    void UserControl_Resize();
    void UserControl_Terminate();
    void TimerZyklus_Timer();

    // Events of the children.
    void Sollwert_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, Twips X, Twips Y);
    void Eingabemaske_EingabeAenderung();
    void Eingabemaske_Eingabefertig();
    void IniEingabe_EingabeFertig();
    void IniEingabe_LostFocus();
    void Fußzeile_TasteClick(std::int16_t Taste);

    // Whether a click on footer key Taste, in the state the screen is in now,
    // is one the screen leaves to its host: every key but 4, and keys 10 and
    // 11 unless they are OK and ESC of a waiting change.
    bool leavesKeyToHost(std::int16_t Taste) const;

    // The presets of machine (every machine for "") were changed elsewhere
    // (another panel, a tool): called on the screen's thread. The screen
    // reads them again at once, or as soon as no entry, limit edit or
    // waiting change is open, so that an edit in progress is never based on
    // limits other than those it was opened with.
    void presetsChangedElsewhere(const std::string& machine);

    // Ends a waiting change as ESC does, for a host that must (a logout):
    // each marked setpoint goes into the audit trail as discarded, with reason.
    void discardEntries(const std::string& reason);

    // Members, in declaration order, with their creation values.
    VbArray<PresetDef, 1, 90> Presets;
    VbArray<FooterTaste, 1, 10> FooterTasten;
    bool EingabeAktiv = false;
    bool Taste4Aktiv = false;
    bool AenderungOffen = false;
    std::int16_t AktIndex = 0;
    VbArray<Farbe, 1, 11> TastenFarbe;
    std::int16_t MaschinenNr = 0;
    std::string MaschinenBez;
    std::int16_t PasswortStufe = 0;
    std::int16_t BedienFreigabe = 0;
    std::string OcxName;
    bool NoBobbinChanger = false;
    VbArray<bool, 1, 4> BobbinWithBlankLenght;
    VbArray<bool, 1, 4> TensionArmWithoutSplicePosition;
    VbArray<bool, 1, 4> Bobbin;
    VbArray<std::int16_t, 1, 4> BobbinSym;
    VbArray<std::int16_t, 1, 4> BobbinMaterialSym;
    VbArray<bool, 1, 90> Geaendert;
    VbArray<std::int16_t, 1, 25> AlterZustand;
    bool Angezeigt = false;
    VbArray<bool, 1, 4> WithoutBobbin;
    VbArray<bool, 1, 4> WithoutTensionArm;
    VbArray<bool, 1, 4> OnlyBlank;

    // Child controls, with the indexes of their control arrays.
    SingleControl<dravon38::Header> Header;
    SingleControl<VWSIndex> Überschrift;
    SingleControl<Fusszeile> Fußzeile;
    SingleControl<dravon38::Eingabemaske> Eingabemaske;
    SingleControl<dravon38::IniEingabe> IniEingabe;
    SingleControl<VWSLangSelect> VWLanguage;
    ControlArray<PictureBox, 4> BobinenPic;
    ControlArray<Image, 4> BobinenSym1;
    ControlArray<Image, 4> BobinenSym2;
    ControlArray<VWSIndex, 12> Beschriftung;
    ControlArray<VWSVarIn, 72> Sollwert;
    ControlArray<VWSIndex, 91> BeschriftungIst;
    ControlArray<Label, 91> Istwert;
    ControlArray<dravon38::Feld, 43> Feld;
    SingleControl<PictureBox> BobinenUeberDecken;
    SingleControl<PictureBox> PendelUeberDecken;
    SingleControl<Line> Line1;
    SingleControl<Line> Line2;
    SingleControl<PictureBox> BobinenwechslerUeberdecken;
    ControlArray<Image, 25> WechslerIst;
    ControlArray<Image, 5> Bitfeld;
    SingleControl<Timer> TimerZyklus;

    ProcessContext& process() noexcept { return process_; }
    Container& container() noexcept { return container_; }

private:
    ErrorReporting& errors() noexcept { return process_.errors(); }
    // The text of a text key in the screen's language; a failing look-up is
    // reported under p and shows the key.
    std::string screenText(Prozedur& p, const std::string& key);
    // Writes one variable and waits for its answer as the screen waits (its
    // container's waiter); throws what the write failed with.
    void writeVariable(std::string_view name, const Variant& value);
    void createChildren();
    void connectEvents();
    // Carries a line's design coordinates over to this screen's twips per pixel (once per creation).
    void designLineOnScreen(Line& linie);

    // The audit trail (Audit.cpp). Each hook is one call in the procedure it
    // records; it hands one entry to the trail through the procedure's guard,
    // so a failing trail is reported under that procedure and changes nothing
    // the procedure does.
    void rememberValueAtPress(Prozedur& p, int k) noexcept;
    void auditRefusedPress(Prozedur& p, int k, std::string_view reason) noexcept;
    // Writes value (of field k) to setpoint j of bobbin i and records how it
    // ended; throws what the write threw, so the procedure reports it as before.
    void writeSetpointAudited(Prozedur& p, int i, int j, int k, const Variant& value);
    // One entry per marked setpoint field, with the value entered in it.
    void auditPending(Prozedur& p, AuditAction action, AuditOutcome outcome, const char* reason) noexcept;
    void auditDiscarded(Prozedur& p) noexcept;
    // OK refused while the link is down: each pending setpoint, not sent.
    void auditNotSent(Prozedur& p) noexcept;
    std::optional<PresetDef> limitsBeforeEdit(int k) const noexcept;
    void auditLimitEdit(Prozedur& p, int k, const std::optional<PresetDef>& before,
                        const std::string& signedBy) noexcept;
    void auditReload(Prozedur& p, std::int16_t records) noexcept;
    void auditWriteBack(Prozedur& p) noexcept;
    AuditEntry auditEntry(AuditAction action, AuditOutcome outcome, int k) const;
    void recordAudit(Prozedur& p, const AuditEntry& entry) noexcept;

    // Values the screen cannot trust (ShownStates.cpp). The state of a value
    // is looked up right before it is read, so a value is never drawn better
    // than it was when read.
    // The states of the values the variable service gives; nothing when it
    // has no link (every value good, so the refresh looks nothing up).
    const ValueStates* linkStates(Prozedur& p);
    ValueState lookUpState(Prozedur& p, const ValueStates* states, bool linkUp, const std::string& name);
    // Draws field k or label k in state s, when that is not the state it was last drawn in.
    void showFieldState(Prozedur& p, int k, ValueState s);
    void showLabelState(Prozedur& p, int k, ValueState s);
    // A word read with its state; nothing, and a state that is not Good, when it cannot be read.
    std::optional<std::int16_t> readWord(Prozedur& p, const ValueStates* states, bool linkUp, const std::string& name,
                                         ValueState& state);
    void reportNeverReceived(Prozedur& p, const std::string& name);
    // Runs the read of a value in state `state` as a step of p. A value that
    // is not good and cannot be read is reported once, like one never
    // received: its element shows it is not live already.
    template <class Read> void readValue(Prozedur& p, ValueState state, const std::string& name, Read&& read);
    // Chain g (0 to 2, AlterZustand 21 to 23) drawn neutral, and back.
    void showChainUnknown(Prozedur& p, int g, int bits, int firstImage);
    void showChainKnown(Prozedur& p, int g, int bits, int firstImage, std::int16_t word);
    void showLampsUnknown(Prozedur& p);
    void showLinkBand(Prozedur& p, const LinkStatus& link);
    // The link is up as far as anyone can tell; a status that cannot be read counts as up.
    bool linkUp(Prozedur& p);

    // Whether the operator's changes can be kept (Storage.cpp): the text that
    // says which file cannot be written, in the screen's language, also shown
    // by the header for as long as it holds; nothing when every file can be.
    std::optional<std::string> cannotStore(Prozedur& p);
    void auditLimitRefused(Prozedur& p, int k, const std::optional<PresetDef>& before, const std::string& why) noexcept;
    // The header's notices (Notices.cpp): how many changes wait for OK or
    // ESC, and how many of the values shown are not live; each tells the
    // header only when its count changed.
    void showChangesWaiting(Prozedur& p);
    void showNotLive(Prozedur& p);
    // The presets' server (PresetSharing.cpp): read the limits again when
    // they changed elsewhere and nothing is being edited; the header says
    // while the server cannot be reached, and why a save was refused.
    void applyChangedPresets(Prozedur& p);
    bool nothingBeingEdited() const;
    void showStoreAway(Prozedur& p);
    std::optional<std::string> storeAwayText(Prozedur& p);
    void showPresetsChanged(Prozedur& p, const PresetWriteBack::Changed& c);

    // The operator's level is the one that edits limits and access levels.
    bool editsLimits() const noexcept;

    // A limit edit as the editor handed it back (Entry.cpp): the field, the
    // limits in the editor's steps and the level as the editor holds them
    // (nothing where a value could not be read), and the record before.
    struct LimitEdit {
        std::int16_t field = 0;
        std::optional<double> min, max;
        std::optional<Variant> level;
        std::optional<PresetDef> before;
    };
    // Takes the edit into the field's record, saves the parameter set and
    // releases the screen; signedBy names who signed it (empty: unsigned).
    void storeLimits(Prozedur& p, const LimitEdit& edit, const std::string& signedBy);
    // Hands the edit to the host's signature and keeps the screen locked until it answers.
    void askSignature(Prozedur& p, LimitEdit edit);
    // The host's answer: signed, the edit is stored; otherwise nothing is, and the screen is released.
    void limitsSigned(Signature s);
    // The field's record as the edit would make it.
    PresetDef editedPreset(const LimitEdit& edit) const;
    void auditLimitNotSigned(Prozedur& p, const LimitEdit& edit, Signature s) noexcept;
    // Keys 10 and 11 back from OK and ESC to their own look, number and picture
    // (key 10 locked), each step through p; for OK and for ESC alike.
    void okEscKeysBack(Prozedur& p);

    ProcessContext& process_;
    Container& container_;
    bool terminated_ = false;
    // Names the refresh reads, built once per machine designation.
    RefreshNames names_;
    // Set while the component sets its own size, so the resize that follows does not start over.
    bool settingSize_ = false;

    // Set while the confirmed setpoints are written and their answers awaited:
    // a refresh tick meanwhile is skipped (the screen keeps painting, but the
    // component is not entered again until the writes are done).
    bool writing_ = false;
    // The state each setpoint field and actual-value label was last drawn
    // in, so that an unchanged refresh asks no control about it.
    VbArray<ValueState, 1, 72> fieldStates_;
    VbArray<ValueState, 1, 91> labelStates_;
    // Names reported once as never received, or as unreadable while their
    // state was not good.
    std::set<std::string, std::less<>> reportedOnce_;
    // Elements drawn as unknown: the three changer chains and the status lamps.
    std::array<bool, 3> chainUnknown_{};
    // The counts the header's notices show now (0: no notice).
    int changesWaitingShown_ = 0;
    int notLiveShown_ = 0;
    // Fields drawn with the red edge of a write the machine did not take.
    std::array<bool, 73> refusedShown_{};
    bool lampsUnknown_ = false;
    // The pictures the changer images had before they were drawn neutral.
    VbArray<Picture, 1, 25> chainPictures_;
    // The pictures of the unknown look, loaded once when first needed.
    std::optional<Picture> unknownLamp_, neutralUpright_, neutralLying_;
    // Since when and why the band says the link is down; nothing while no band is shown.
    std::optional<LinkDown> linkDownShown_;
    // The input dialog's entry: the field it is open on (0 when none), that
    // field's mark before the press, and whether the dialog announced a change.
    // An entry that ends without a change gives the field its mark back, so a
    // field only pressed keeps following the machine and is not written.
    struct OpenEntry {
        std::int16_t field = 0;
        bool markBefore = false;
        bool changed = false;
    };
    OpenEntry entry_;
    // Per field: the machine's value the field showed when the operator
    // pressed it to start an edit, the "before" of its audit entry.
    std::array<std::optional<std::string>, 91> valueAtPress_;
    // What the last IniSchreiben achieved in the preset file.
    PresetWriteBack lastWriteBack_;
    // The presets changed elsewhere and are read again once nothing is being edited.
    bool presetsChanged_ = false;
    // Since when the header says the presets' server cannot be reached; nothing while it does not.
    std::optional<PresetStoreAway> storeAwayShown_;
    // A limit edit waiting for the host's signature; nothing while none waits.
    std::optional<LimitEdit> signing_;
    // Held while the instance lives: an answer to a signature that comes
    // after the instance is gone finds it expired and does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Set while the limit editor saves a parameter set it did not change.
    bool saveUnchanged_ = false;
    struct QuietSave {
        QuietSave(bool& slot, bool quiet) noexcept : slot_(slot) { slot_ = quiet; }
        QuietSave(const QuietSave&) = delete;
        QuietSave& operator=(const QuietSave&) = delete;
        ~QuietSave() { slot_ = false; }
        bool& slot_;
    };
    // The footer key whose click is being handled, for the entries it causes; 0 when the host called.
    std::int16_t auditKey_ = 0;
    struct AuditKey {
        AuditKey(std::int16_t& slot, std::int16_t key) noexcept : slot_(slot) { slot_ = key; }
        AuditKey(const AuditKey&) = delete;
        AuditKey& operator=(const AuditKey&) = delete;
        ~AuditKey() { slot_ = 0; }
        std::int16_t& slot_;
    };
};

} // namespace dravon38
