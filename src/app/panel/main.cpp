// dravon38-panel: the bobbin-station screen on its own window, against the
// embedded machine simulator or the machines behind a link, and a file base.
// The panel is a host of the screen like any integrator's: it makes the
// machine's variables, gives them to the screen with its options, puts the
// screen in a window and answers the keys the screen leaves to it.
#include "FirstFrame.h"
#include "JournalMessages.h"
#include "PanelAccounts.h"
#include "PanelDriver.h"
#include "PanelFonts.h"
#include "PanelHost.h"
#include "PanelLogin.h"
#include "PanelMachine.h"
#include "PanelOptions.h"
#include "PanelScreens.h"
#include "PanelTrend.h"
#include "PanelWindow.h"
#include "StopSignals.h"

#include "component/DefaultPlatform.h"
#include "platform/Conversions.h"
#include "platform/files/JournalStream.h"
#include "platform/files/LanguageTexts.h"
#include "platform/store/StoreSettings.h"

#include <dravon38/Dravon38Widget.h>
#include <dravon38/PanelResolutions.h>
#include <dravon38/VariableNames.h>

#include <QApplication>
#include <QScreen>

#include <chrono>
#include <iostream>
#include <optional>
#include <utility>

using namespace dravon38;

namespace {

// Before the first text: the fonts Qt is to know, from what the screen shows
// at its start (its language table, the machine's designation, the operators).
void chooseFonts(const panel::PanelOptions& options, panel::PanelMachine& machine, panel::PanelAccounts* accounts)
{
    std::vector<std::string> texts =
        LanguageTexts::load(options.folders.data / "Languages" / (options.language + ".ini")).allTexts();
    try {
        const Variant designation = machine.variables()->VariableLesen(variables::machineDesignation(options.machine));
        if (designation.isText())
            texts.push_back(convert::toText(designation));
    } catch (...) {
        // The screen reports a designation it cannot read; here it only has no text.
    }
    if (accounts)
        for (const accounts::Account& a : accounts->listed()) {
            texts.push_back(a.name);
            texts.push_back(a.displayName);
        }
    std::string why;
    if (panel::narrowFonts(texts, why) == panel::FontSet::System && !why.empty())
        writeLines(std::cerr, JournalPriority::Information, "Fonts: all of the system's, since " + why + '\n');
}

} // namespace

int main(int argc, char** argv)
{
    panel::StopSignals::block();
    panel::journalQtMessages();
    int status = 0;
    // Run from the build tree, the panel reads the built demo base and writes beside it.
    const auto options = panel::readCommandLine(
        argc, argv, FileBaseFolders{DRAVON38_DEMO_FILEBASE, DRAVON38_RUN_STATE, DRAVON38_DEMO_FILEBASE}, status);
    if (!options)
        return status;
    panel::PanelDriver::prepareDisplay(*options);
    panel::drawOnDevicePixels();
    QApplication app(argc, argv);
    panel::StopSignals stopSignals;

    std::string error;
    const auto machine = panel::PanelMachine::open(*options, error);
    if (!machine) {
        writeLines(std::cerr, JournalPriority::Error, "--link: " + error + '\n');
        return 2;
    }
    machine->awaitValues(options->machine, std::chrono::milliseconds(options->screenshot.empty() ? 2000 : 5000));

    // --store stands in for the file base's Parameter\Store.ini, and takes its password file.
    if (!options->store.empty()) {
        std::string error;
        auto store = store::storeSettingsFromUrl(options->store, error);
        if (!store) {
            writeLines(std::cerr, JournalPriority::Error, "--store: " + error + '\n');
            return 2;
        }
        std::vector<std::string> problems;
        DefaultSettings base;
        base.folders = options->folders;
        if (auto file = chosenStore(base, options->folders, problems))
            store->passwordFile = file->passwordFile;
        useProcessStore(std::move(store));
    }

    // What the screen reads is recorded for the trend (key 8) on its way.
    panel::PanelTrend trend(options->folders, options->machine, panel::isRightToLeft(options->language),
                            machine->variables(), machine->states());
    if (options->firstFrameOnly)
        trend.keepInMemoryOnly();
    ScreenOptions screenOptions;
    screenOptions.variables = trend.variables();
    screenOptions.valueStates = machine->states();
    screenOptions.configFolder = options->folders.config;
    screenOptions.stateFolder = options->folders.state;
    screenOptions.dataFolder = options->folders.data;
    screenOptions.language = options->language;
    screenOptions.operationPermitted = !options->operationLocked;
    // A first frame's run writes nothing, no reload entry in the trail either.
    screenOptions.keepsAuditTrail = !options->firstFrameOnly;
    screenOptions.panelId = options->panelId.empty() ? panel::linkFilePanelId(options->folders) : options->panelId;
    panel::PanelDriver driver(*options);
    if (panel::PanelDriver::drives(*options))
        driver.adapt(screenOptions);

    // With operator accounts in the file base, who is logged in sets the level
    // the screen acts on (nobody: the default level of Parameter\Users.ini);
    // without, the panel works at the level it was started with.
    panel::PanelAccounts::Place place;
    place.folders = options->folders;
    place.panelId = screenOptions.panelId;
    place.machineNr = options->machine;
    const auto accounts = panel::PanelAccounts::open(place, std::cerr);
    std::unique_ptr<panel::PanelLogin> login;
    auto optionsNow = [&] {
        return accounts ? panel::operatorOptions(screenOptions, *accounts, login) : screenOptions;
    };

    chooseFonts(*options, *machine, accounts.get());

    const QSize panelSize(options->resolution, panelHeightFor(options->resolution));
    panel::PanelWindow window(panelSize);
    panel::PanelScreens screens(window, optionsNow);
    // A window of its own has the panel's size; full screen it may be larger.
    if (!options->fullscreen)
        window.setFixedSize(panelSize);
    panel::PanelHost host(window, screens.current(), [&app] { app.quit(); });
    if (accounts) {
        accounts->setMachine(options->machine, screens.current().machineDesignation());
        login = std::make_unique<panel::PanelLogin>(window, screens, host, *accounts,
                                                    panel::isRightToLeft(options->language));
        host.keys().on(3, [&login](int) { login->loginKey(); });
    }
    trend.attach(
        window, [&screens]() -> Dravon38Widget& { return screens.current(); }, host.keys());
    // The login goes before its host, screens and window do.
    struct LoginEnds {
        std::unique_ptr<panel::PanelLogin>& login;
        ~LoginEnds() { login.reset(); }
    } loginEnds{login};
    if (panel::PanelDriver::drives(*options)) {
        // A picture shows the recorded hours and the header's warning as they stand.
        trend.awaitHistory();
        trend.checkWarning();
        status = driver.run(
            window, [&screens]() -> Dravon38Widget& { return screens.current(); }, *machine);
        return status == 0 ? machine->dumpedTo(options->dumpVariables, status) : status;
    }

    std::optional<panel::FirstFrame> firstFrame;
    if (options->firstFrameOnly)
        firstFrame.emplace(window, [&app] { app.quit(); });
    machine->runOnWallClock();
    if (options->fullscreen) {
        // The whole monitor also where no window manager honours the request (a kiosk on a bare X server).
        if (const QScreen* monitor = window.screen())
            window.setGeometry(monitor->geometry());
        window.showFullScreen();
    } else {
        window.show();
    }
    screens.current().setFocus();
    status = stopSignals.arrived() ? 0 : app.exec();
    return machine->dumpedTo(options->dumpVariables, status);
}
