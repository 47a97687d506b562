#pragma once

#include "platform/files/FileBaseFolders.h"

#include <QKeyCombination>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dravon38::panel {

// How the panel is started: the file base, what the embedded machine and
// panel runtime tell the component, and whether to run or take a picture.
struct PanelOptions {
    FileBaseFolders folders; // --base, --config, --state, --data over the default
    int machine = 1;
    int resolution = 1024;
    int accessLevel = 5;
    std::string language = "en";
    bool operationLocked = false;
    bool fullscreen = false;
    std::string screenshot; // empty: run interactively
    // Start as for an operator and exit once the window's first frame is
    // painted, writing nothing: what the panel's start-up costs.
    bool firstFrameOnly = false;
    int ticks = 4; // refresh ticks before the picture
    // Before the picture: footer keys clicked, in order, then a setpoint field pressed (0: none),
    // then keys typed on the keyboard by name ("F10", "Tab", "Return", "5").
    std::vector<int> pressKeys;
    int pressField = 0;
    std::vector<std::string> typeKeys;
    // At exit every process variable of the machine goes to this file, one
    // "name=value" line each (empty: none).
    std::string dumpVariables;
    std::string panelId; // the panel's id in the audit trail (empty: the host name alone)
    // In a screenshot, the screen's own message boxes: the last one drawn over
    // the picture, each confirmed at once (and said on standard error).
    bool showMessages = false;
    // The machine behind a link held in memory in this state (see SimulatedLink.h); empty: no link.
    std::string simulateLink;
    bool version = false; // print the version and exit
    // The machine link ("mqtt://HOST:PORT", "modbus://HOST:PORT"); empty: the link file's Url, and
    // without one the embedded simulator.
    std::string link;
    // The plant store the presets are on ("postgresql://USER@HOST:PORT/DB"); empty: Parameter\Store.ini,
    // and without one the file base's preset file.
    std::string store;
};

// Parses the command line (arguments[0] is the program); nullopt with
// error set when an option is unknown or its value is out of range, and
// with the help text for --help. defaults: the places without --base.
std::optional<PanelOptions> parsePanelOptions(const QStringList& arguments, const FileBaseFolders& defaults,
                                              std::string& error);

// The panel's command line as main() gets it: the options to run with, or
// nullopt with the exit status set after --help or --version (0, printed on
// standard output) or a wrong call (2, said on standard error). The file base
// without --base: the one installed beside the program's own file, else buildTree.
std::optional<PanelOptions> readCommandLine(int argc, char** argv, const FileBaseFolders& buildTree, int& status);

// The key a --type name stands for ("F10", "Tab", "Return", "5", "Shift+Tab");
// nullopt when the name is no key. Needs no application object.
std::optional<QKeyCombination> keyNamed(const std::string& name);

// Why the panel must not run on the options' file base, in one line: a folder
// that is no file base would get the panel's log and audit trail made in it.
// Empty when it may.
std::string fileBaseRefusal(const PanelOptions& options);

// The language codes the file base has tables for: the names of the files
// "Languages/<code>.ini" in any of its places, sorted; none when none has
// such a folder.
std::vector<std::string> availableLanguages(const FileBaseFolders& base);

// Right-to-left languages of the language files.
bool isRightToLeft(const std::string& language);

} // namespace dravon38::panel
