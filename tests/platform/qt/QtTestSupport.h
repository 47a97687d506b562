#pragma once

#include "platform/memory/MachineSimulator.h"
#include "platform/memory/MemoryVariableStore.h"
#include "platform/qt/Dravon38Widget.h"
#include "services/ProcessContext.h"

#include <QApplication>
#include <QObject>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dravon38::qt::test {

// The one application object of a widget test program.
QApplication& app();

// Counts paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* w);
    int count(const QWidget* w) const;
    int total() const;
    void clear() { counts_.clear(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::map<const QObject*, int> counts_;
};

// The store of the embedded machine, with every write the component made.
class WatchedVariables : public VariablenDienst {
public:
    explicit WatchedVariables(MemoryVariableStore& store) : store_(store) {}
    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override { return store_.VariableLesen(name); }
    std::vector<std::pair<std::string, Variant>> writes;

private:
    MemoryVariableStore& store_;
};

struct ScreenSettings {
    int resolution = 1280;
    std::string language = "en";
    bool rightToLeft = false;
    int accessLevel = 5;
};

// The screen as the panel runs it: a copy of the demo file base in a temporary
// folder, the simulated machine 1, Qt pictures and message boxes that confirm
// themselves and are recorded. The window is shown, so the show sequence ran.
class Screen {
public:
    explicit Screen(const ScreenSettings& s = {});
    ~Screen();

    Dravon38& component() const { return widget->component(); }
    template <class T = QWidget> T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
    // One refresh tick of the component's timer.
    void tick();

    std::filesystem::path base;
    MemoryVariableStore store;
    std::unique_ptr<MachineSimulator> simulator;
    std::shared_ptr<WatchedVariables> variables;
    std::vector<std::string> messages;
    std::unique_ptr<ProcessContext> context;
    std::unique_ptr<QWidget> window;
    Dravon38Widget* widget = nullptr;
};

// Name of a per-bobbin variable of machine WR1.
std::string stationVariable(int bobbin, const std::string& suffix);
std::string stationVariable(const std::string& suffix);

} // namespace dravon38::qt::test
