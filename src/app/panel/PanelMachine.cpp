/*
 * Puts one of three sources behind the screen: the in-memory store the simulator runs on, that
 * store behind a simulated link, or a real link. open() is the only way to get an object; it
 * builds store and simulator first and then points the handed-out variables and states at a link
 * if there is one. While a real link is held, the simulator is not stepped, and awaitValues() has
 * something to wait for.
 */
#include "PanelMachine.h"

#include "SimulatedLink.h"
#include "VariableDump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <filesystem>
#include <iostream>

namespace dravon38::panel {

PanelMachine::PanelMachine(const PanelOptions& options) : store_(std::make_shared<MemoryVariableStore>())
{
    SimulatorSettings sim;
    sim.machineNr = options.machine;
    sim.accessLevel = options.accessLevel;
    sim.resolution = options.resolution;
    sim.rightToLeft = isRightToLeft(options.language);
    simulator_ = std::make_unique<MachineSimulator>(*store_, sim);
    variables_ = store_;
}

PanelMachine::~PanelMachine() = default;

std::unique_ptr<PanelMachine> PanelMachine::open(const PanelOptions& options, std::string& error)
{
    std::unique_ptr<PanelMachine> m(new PanelMachine(options));
    // Over a link, what goes wrong on it is logged beside the screen's own reports.
    m->linkLogFile_ = std::make_unique<LogFileErrorReporter>(options.folders.state / "Dravon38.log", &std::cerr);
    m->linkLog_ = std::make_unique<SharedReporter>(*m->linkLogFile_);
    // Members are destroyed in reverse order of declaration, so link_ goes before the two log
    // objects made above.
    m->link_ = connectPanel(options, *m->linkLog_, error);
    // No link and an empty error is the normal start on the embedded machine; only a filled error
    // ends it.
    if (!m->link_ && !error.empty())
        return nullptr;
    // A link held in memory goes before a real one: it is asked for to see the screen's cues.
    if (!options.simulateLink.empty()) {
        m->memoryLink_ = std::make_shared<MemoryMachineLink>(*m->store_);
        simulateLink(*m->memoryLink_, options.simulateLink);
        m->variables_ = m->memoryLink_;
        m->states_ = m->memoryLink_;
    } else if (m->link_) {
        m->variables_ = m->link_->variables;
        m->states_ = m->link_->variables;
    }
    return m;
}

void PanelMachine::awaitValues(int machine, std::chrono::milliseconds limit)
{
    if (!link_)
        return;
    QElapsedTimer waited;
    waited.start();
    // Events must be served here, or nothing queued for this thread would be handled while it
    // waits. Running out of time is not reported to the caller.
    while (waited.elapsed() < limit.count() && !link_->hasValues(machine)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void PanelMachine::advance(std::chrono::milliseconds dt)
{
    if (!link_)
        simulator_->advance(dt);
}

void PanelMachine::runOnWallClock()
{
    if (link_)
        return;
    clock_.start();
    // Each step is the time measured since the last one, so a timeout arriving after 130 ms
    // advances the machine by 130, not 100.
    QObject::connect(&steps_, &QTimer::timeout,
                     [this] { simulator_->advance(std::chrono::milliseconds(clock_.restart())); });
    steps_.start(100);
}

int PanelMachine::dumpedTo(const std::string& file, int status) const
{
    if (file.empty())
        return status;
    std::string error;
    const bool written = link_ ? dumpVariables(*link_->snapshot(), file, error) : dumpVariables(*store_, file, error);
    if (written)
        return status;
    std::cerr << error << '\n';
    // A failure status already set is kept: 0 becomes 1, but 2 stays 2.
    return status == 0 ? 1 : status;
}

} // namespace dravon38::panel
