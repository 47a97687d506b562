#pragma once

#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <string>
#include <vector>

// A screen of machine 1 ("M1") on recording stand-ins, with its members set
// as creation would leave them: operation permitted, operator at level 3,
// panel at 1024 x 768. The machine holds a value for every variable the
// screen reads, so a refresh reports nothing.
namespace dravon38::test {

inline std::string setpoint(int n, int j)
{
    return variables::bobbinVariable("M1", n, variables::setpointSuffix(j));
}

struct InputScreen {
    TestPlatform platform;
    // How the screen's writes wait: no real time, a write unanswered is past its deadline.
    NoTimeWaiter waiter;
    MemoryContainer container;
    Dravon38 c{platform.context(), container};

    InputScreen()
    {
        container.waiter = &waiter;
        c.MaschinenNr = 1;
        c.MaschinenBez = "M1";
        c.OcxName = "Dravon38";
        c.BedienFreigabe = -1;
        c.PasswortStufe = 3;
        auto& a = platform.context().resolution;
        a.Aufloesung = 1024;
        a.AufloesungText = "1024";
        a.FaktorX = 0.8f;
        a.FaktorY = 0.75f;
        container.texts["Standard.15000"] = "Operation not permitted";
        seedMachine();
        container.clearRecords();
    }

    // Setpoint j of bobbin n holds n * 100 + j on the machine.
    void seedMachine()
    {
        auto& v = platform.variables;
        for (int n = 1; n <= 4; ++n) {
            for (int j : variables::SetpointSlots)
                v.set(setpoint(n, j), std::int16_t(n * 100 + j));
            v.set(variables::bobbinVariable("M1", n, "_durchist>"), std::int16_t{0});
            v.set(variables::bobbinVariable("M1", n, "_pendist>"), std::int16_t{0});
        }
        for (const char* s : {"_bobine_wechlr>", "_bobine_wechou>", "_bobine_wechvz>", "_bobine_wechbit>",
                              "_bobine_wechist>", "_bobine_aender>"})
            v.set(variables::stationVariable("M1", s), std::int16_t{0});
        v.set(std::string(variables::MachineCount), std::int16_t{1});
    }

    MemoryFusszeile& footer() { return container.child<MemoryFusszeile>("Fußzeile"); }
    MemoryHeader& header() { return container.child<MemoryHeader>("Header"); }
    MemoryEingabemaske& dialog() { return container.child<MemoryEingabemaske>("Eingabemaske"); }
    MemoryIniEingabe& editor() { return container.child<MemoryIniEingabe>("IniEingabe"); }
    MemoryVarIn& field(int k) { return container.child<MemoryVarIn>("Sollwert", k); }

    void press(int k) { c.Sollwert_MouseDown(static_cast<std::int16_t>(k), 1, 0, 0, 0); }

    // Field indexes whose Geaendert mark is set.
    std::vector<int> marks() const
    {
        std::vector<int> m;
        for (int k = 1; k <= 90; ++k)
            if (c.Geaendert(k))
                m.push_back(k);
        return m;
    }

    // Setpoint variables written, in order.
    std::vector<std::string> writtenNames() const
    {
        std::vector<std::string> names;
        for (const auto& w : platform.records.variableWrites)
            names.push_back(w.first);
        return names;
    }
};

} // namespace dravon38::test
