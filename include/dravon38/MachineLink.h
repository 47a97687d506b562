#pragma once

#include <dravon38/Export.h>
#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

/// @file
/// A host's link to its machines: MQTT (mqtt://, mqtts://) or Modbus TCP
/// (modbus://), opened as dravon38-panel opens it, for ScreenOptions::variables
/// and ScreenOptions::valueStates.

namespace dravon38 {

/// One report of a machine link: a fault of the link or of the machine's messages, or the link back.
struct LinkReport {
    std::int32_t number = 0; ///< the number the panel's error log gives it (30010 to 30047)
    std::string text;        ///< what happened, in English ("broker unreachable: ..."); never a secret
    std::string source;      ///< who saw it ("MachineLink")
};

/// Where a host's link goes and what the panel's own variables say beside it.
struct LinkOptions {
    /// "mqtt://HOST[:PORT]", "mqtts://HOST[:PORT]" or "modbus://HOST[:PORT]";
    /// empty: the Url of the link file.
    std::string url;
    /// The file base whose "Parameter\Link.ini" gives the rest (topic prefix,
    /// client id, user and password file, TLS files, timeouts, the tag map of a
    /// modbus:// link, the line's [Line] designations). Empty: the current folder.
    std::filesystem::path fileBase;
    /// The file base as an installed panel PC lays it out, as in ScreenOptions:
    /// the link file is looked up in configFolder, then stateFolder, then
    /// dataFolder, and the error log is written in stateFolder. Each one left
    /// empty is fileBase.
    std::filesystem::path configFolder;
    std::filesystem::path stateFolder; ///< see configFolder
    std::filesystem::path dataFolder;  ///< see configFolder
    /// Receives each report, on the link's own thread; it must be short and
    /// must not call back into the link. Null: the reports go to the file
    /// base's error log "Dravon38.log" and to standard error, as the panel's do.
    std::function<void(const LinkReport& report)> reports;
    /// The machine the screen shows (1 to the line's machine count); a link that polls reads only its station.
    int machine = 1;
    /// The operator's access level the screen reads at its creation (0 to 9).
    int accessLevel = 0;
    /// The panel's horizontal resolution the screen lays itself out for (800, 1024 or 1280).
    int resolution = 1024;
    /// The screen is mirrored for a right-to-left language.
    bool rightToLeft = false;
    /// The panel's id; it names the link's MQTT client ("dravon38-" + id). Empty: the link file's PanelId.
    std::string panelId;
};

class MachineLinkHandle;

/// Opens the link the options and the file base's "Parameter\Link.ini" describe, and starts it. Never
/// null: a link that cannot be made (no URL, a wrong one, a password file everyone can read, a tag map that
/// is refused) is reported and stands as a link that is down with that reason, which the screen shows.
DRAVON38_EXPORT std::unique_ptr<MachineLinkHandle> openMachineLink(const LinkOptions& options);

/// An open link to the machines, started and reconnecting on its own until
/// it is destroyed. Its variable service keeps the panel's own variables in
/// memory beside the link, as dravon38-panel does (variables::isPanelVariable:
/// the machine shown, the access level, the resolution, the right-to-left
/// flag, the machine count and every designation, from the options and the
/// link file's [Line]); a host changes one by writing it through variables().
/// Nothing it does throws.
class DRAVON38_EXPORT MachineLinkHandle {
public:
    MachineLinkHandle(const MachineLinkHandle&) = delete;
    MachineLinkHandle& operator=(const MachineLinkHandle&) = delete;
    /// Stops the link: a screen still holding its service sees it down (Stopped), its writes fail.
    ~MachineLinkHandle();

    /// For ScreenOptions::variables: the panel's own variables, and every other name over the link.
    std::shared_ptr<VariablenDienst> variables() const;
    /// For ScreenOptions::valueStates: the state of each of those values and of the link.
    std::shared_ptr<ValueStates> valueStates() const;
    /// The link as it stands: up, or down since when and why.
    LinkStatus status() const;
    /// Where the link goes ("mqtt://broker:1883, prefix dravon38"), for messages; never a secret.
    std::string describe() const;
    /// Blocks until the link is up and the machine shown has sent its first setpoint, or limit has
    /// passed; true in the first case. Lets a screen start from the machine's values rather than from nothing.
    bool waitForValues(std::chrono::milliseconds limit) const;

private:
    struct Private;
    explicit MachineLinkHandle(std::unique_ptr<Private> d);
    friend std::unique_ptr<MachineLinkHandle> openMachineLink(const LinkOptions& options);

    std::unique_ptr<Private> const d;
};

} // namespace dravon38
