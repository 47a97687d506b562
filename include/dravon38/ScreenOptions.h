#pragma once

#include <dravon38/ScreenOperator.h>
#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace dravon38 {

/// How the screen shows its message boxes ("File '...' can not be loaded !",
/// the operator's "Operation not permitted").
enum class MessageBoxes {
    Interactive, ///< a modal box with an OK key on the screen until the operator confirms it
    Unattended,  ///< no box: each text goes to ScreenOptions::messageSink, so nothing ever waits
};

/// What a host gives the screen. Every member has a working default: a screen
/// made with ScreenOptions{} runs on the file base in the current folder.
struct ScreenOptions {
    /// The host's process variables, shared with the screen for as long as the
    /// screen lives; the screen waits for the answers to its writes its own way
    /// (VariablenDienst::startWrite). Null: an in-memory store that starts
    /// empty, so every read fails (and is reported) until someone writes it.
    std::shared_ptr<VariablenDienst> variables;
    /// The state of each of those values and of the link to the machine
    /// (often the same object as `variables`). Null: always up, every value Good.
    std::shared_ptr<ValueStates> valueStates;
    /// The panel's file base, holding "Parameter\Program.ini", the folders
    /// "Dravon38", "Standard" and "Languages"; the error log "Dravon38.log" is
    /// written there too. Empty: the current folder.
    std::filesystem::path fileBase;
    /// The file base as an installed panel PC lays it out, in three folders
    /// of the file base's own structure: each name is looked up in
    /// configFolder (/etc/dravon38), then stateFolder (/var/lib/dravon38),
    /// then dataFolder (/usr/share/dravon38); what the screen writes (its
    /// preset file, audit trail and log) goes to stateFolder alone, the first
    /// preset file copied there from the one found in the other two. Each one
    /// left empty is fileBase; all three empty: fileBase alone holds everything.
    std::filesystem::path configFolder;
    std::filesystem::path stateFolder; ///< see configFolder
    std::filesystem::path dataFolder;  ///< see configFolder
    /// Language of the texts, the file "Languages\<code>.ini" below the file
    /// base. A code of other than letters, digits, '-' and '_' reads as "en".
    std::string language = "en";
    /// False: a press on a setpoint field only shows "Standard.15000".
    bool operationPermitted = true;
    /// How the screen shows its message boxes.
    MessageBoxes messageBoxes = MessageBoxes::Interactive;
    /// With MessageBoxes::Unattended: receives each message text; null drops them.
    std::function<void(const std::string& text)> messageSink;
    /// Decimal separator of the panel's locale, for the actual diameter ("123.4").
    std::string decimalSeparator = ".";
    /// The panel's own id ("line3-left"), kept with the host name in every
    /// entry of the audit trail (Dravon38\Audit.db below the file base, which
    /// records each change the operator makes). Empty: the host name alone.
    std::string panelId;
    /// Who is logged in, for a host with a login of its own: the screen acts
    /// on the operator's level (read once, at creation), shows the name in its
    /// header and names the operator in every entry of the audit trail.
    ScreenOperator screenOperator;
    /// Who is logged in now, asked on the screen's thread at each entry of the
    /// audit trail and each refresh (the header follows within one): a host's
    /// way to say the operator changed. A new level takes a new screen. Null: screenOperator.
    std::function<ScreenOperator()> currentOperator;
    /// Has a change signed with the operator's secret before the screen stores
    /// it (a limit edit): the host asks, then calls answer once on the screen's
    /// thread, at once or later; the screen stays locked until then. Null: stored unsigned.
    std::function<void(const ChangeToSign& change, std::function<void(Signature)> answer)> signChange;
    /// False: the screen keeps no audit trail, neither opens nor writes it (a
    /// host's run that writes nothing, such as a measure of its start-up).
    bool keepsAuditTrail = true;
};

} // namespace dravon38
