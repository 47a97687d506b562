#include "ScreenOnWindow.h"

#include "component/DefaultPlatform.h"
#include "control/Dravon38.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPictureLoader.h"
#include "platform/qt/QtTestSupport.h"
#include "services/ProcessContext.h"

namespace dravon38::test {

// The write is noted before the failure is looked up, so writes also holds attempts that threw and
// did not reach the store.
void WatchedVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    writes.emplace_back(std::string(name), value);
    if (const auto f = failures.find(name); f != failures.end())
        std::rethrow_exception(f->second);
    store_.VariableSchreiben(name, value);
}

Screen::Screen(const ScreenSettings& s)
{
    qt::test::app();
    SimulatorSettings sim;
    sim.machineNr = s.machine;
    sim.accessLevel = s.accessLevel;
    sim.resolution = s.resolution;
    sim.rightToLeft = s.rightToLeft;
    sim.designations = {"WR1", "WR2", "WR3", "WR4"};
    simulator = std::make_unique<MachineSimulator>(store, sim);
    variables = std::make_shared<WatchedVariables>(store);
    for (const char* folder : {"Standard", "Dravon38"})
        if (!s.pictures.empty() && std::filesystem::is_directory(s.pictures / folder))
            std::filesystem::copy(s.pictures / folder, base.path() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::skip_existing);

    DefaultSettings settings;
    settings.fileBase = base.path();
    settings.messages = nullptr;
    settings.variables = variables;
    settings.operationPermitted = s.operationPermitted ? -1 : 0;
    settings.store = s.store;
    settings.panelId = s.panelId;
    settings.operatorName = [who = s.currentOperator] { return who ? who().name : std::string(); };
    if (s.overLink) {
        link = std::make_unique<MemoryMachineLink>(*variables);
        settings.variables = std::shared_ptr<VariablenDienst>(link.get(), [](VariablenDienst*) {});
    }
    Platform platform = defaultPlatform(settings);
    if (link)
        platform.valueStates = [l = link.get()] { return std::shared_ptr<ValueStates>(l, [](ValueStates*) {}); };
    platform.pictureLoader = [] { return std::make_unique<qt::QtPictureLoader>(); };
    platform.messageBox = [this] {
        return std::make_unique<qt::QtMessageBox>(
            nullptr, qt::QtMessageBox::autoAccept([this](const QString& t) { messages.push_back(t.toStdString()); }));
    };
    if (s.auditTrail)
        platform.auditTrail = [make = s.auditTrail](PfadDienst&, const std::string&) { return make(); };
    platform.screenOperator = s.currentOperator;
    platform.signChange = s.signChange;
    // Linked into the test program, the component would take the program's name for its own.
    platform.ownFileName = [] { return std::string("Dravon38"); };

    window = std::make_unique<QWidget>();
    widget = ComponentAccess::create(std::make_shared<ProcessContext>(std::move(platform)), s.language, window.get());
    window->show();
    QCoreApplication::processEvents();
}

// Members go in reverse order of declaration: the window goes before messages, link, variables,
// simulator and store, which the component and its callbacks use. Keep window declared after them.
Screen::~Screen() = default;

Dravon38& Screen::component() const
{
    return ComponentAccess::component(*widget);
}

void Screen::tick()
{
    widget->refresh();
    QCoreApplication::processEvents();
}

// Spelled out here, not built from the name header, so that a wrong name there shows.
std::string stationVariable(int bobbin, std::string_view suffix)
{
    // The suffix must bring the closing bracket: bobbin 2 with "_durchist>" gives
    // "Ch1.WR1_T_dravon38<.mWR1_bobine2_durchist>".
    return "Ch1.WR1_T_dravon38<.mWR1_bobine" + std::to_string(bobbin) + std::string(suffix);
}

std::string stationVariable(std::string_view suffix)
{
    return "Ch1.WR1_T_dravon38<.mWR1" + std::string(suffix);
}

} // namespace dravon38::test
