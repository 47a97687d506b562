#include "QtTestSupport.h"

#include "control/Dravon38.h"
#include "platform/defaults/DefaultPlatform.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPictureLoader.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace dravon38::qt::test {

namespace {

// The application lives from before the first test to after the last, and
// goes before the program's static objects do.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app(); }
    void TearDown() override { application.reset(); }
    static inline std::unique_ptr<QApplication> application;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

QApplication& app()
{
    static int argc = 1;
    static char name[] = "dravon38-widget-test";
    static char* argv[] = {name, nullptr};
    if (!QtEnvironment::application)
        QtEnvironment::application = std::make_unique<QApplication>(argc, argv);
    return *QtEnvironment::application;
}

void PaintCounter::watch(QWidget* w)
{
    if (w)
        w->installEventFilter(this);
}

int PaintCounter::count(const QWidget* w) const
{
    const auto it = counts_.find(w);
    return it == counts_.end() ? 0 : it->second;
}

int PaintCounter::total() const
{
    int n = 0;
    for (const auto& [w, c] : counts_)
        n += c;
    return n;
}

bool PaintCounter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        ++counts_[o];
    return false;
}

void WatchedVariables::VariableSchreiben(std::string_view name, const Variant& value)
{
    writes.emplace_back(std::string(name), value);
    store_.VariableSchreiben(name, value);
}

namespace {

std::filesystem::path freshFolder()
{
    static std::atomic<int> n{0};
    std::random_device rd;
    const auto p = std::filesystem::temp_directory_path() /
                   ("dravon38-screen-" + std::to_string(rd()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(p);
    return p;
}

} // namespace

Screen::Screen(const ScreenSettings& s) : base(freshFolder())
{
    app();
    const std::filesystem::path data = DRAVON38_DATA_SOURCE;
    for (const char* folder : {"Parameter", "Dravon38", "Standard", "Languages"}) {
        if (std::filesystem::exists(data / folder))
            std::filesystem::copy(data / folder, base / folder, std::filesystem::copy_options::recursive);
    }
    SimulatorSettings sim;
    sim.machineNr = 1;
    sim.accessLevel = s.accessLevel;
    sim.resolution = s.resolution;
    sim.rightToLeft = s.rightToLeft;
    sim.designations = {"WR1", "WR2", "WR3", "WR4"};
    simulator = std::make_unique<MachineSimulator>(store, sim);
    variables = std::make_shared<WatchedVariables>(store);

    DefaultSettings settings;
    settings.fileBase = base;
    settings.messages = nullptr;
    settings.variables = variables;
    Platform platform = defaultPlatform(settings);
    platform.bildLader = [] { return std::make_unique<QtPictureLoader>(); };
    platform.meldungsfenster = [this] {
        return std::make_unique<QtMessageBox>(
            nullptr, QtMessageBox::autoAccept([this](const QString& t) { messages.push_back(t.toStdString()); }));
    };
    platform.eigenerDateiname = [] { return std::string("Dravon38"); };
    context = std::make_unique<ProcessContext>(std::move(platform));

    window = std::make_unique<QWidget>();
    Dravon38WidgetOptions o;
    o.language = s.language;
    widget = new Dravon38Widget(*context, o, window.get());
    window->show();
    QCoreApplication::processEvents();
}

Screen::~Screen()
{
    window.reset();
    context.reset();
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

void Screen::tick()
{
    component().TimerZyklus_Timer();
    QCoreApplication::processEvents();
}

std::string stationVariable(int bobbin, const std::string& suffix)
{
    return "Ch1.WR1_T_dravon38<.mWR1_bobine" + std::to_string(bobbin) + suffix;
}

std::string stationVariable(const std::string& suffix)
{
    return "Ch1.WR1_T_dravon38<.mWR1" + suffix;
}

} // namespace dravon38::qt::test
