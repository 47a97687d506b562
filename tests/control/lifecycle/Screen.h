#pragma once

#include <dravon38/VariableNames.h>

#include "control/Dravon38.h"
#include "platform/memory/MemoryContainer.h"
#include "platform/memory/MemoryControls.h"
#include "support/TestPlatform.h"

#include <memory>
#include <string>
#include <string_view>

namespace dravon38::test {

// A component on recording stand-ins, with the panel variables creation
// reads: machine 1 "M1" at the given resolution, access level 3.
struct Screen {
    explicit Screen(std::int16_t aufloesung = 1280, std::unique_ptr<MemoryContainer> c = nullptr)
        : container(c ? std::move(c) : std::make_unique<MemoryContainer>())
    {
        setzen(variables::Resolution, Variant(aufloesung));
        setzen(variables::RightToLeft, Variant(false));
        setzen(variables::CurrentMachine, Variant(std::int16_t{1}));
        setzen(variables::machineDesignation(1), Variant(std::string("M1")));
        setzen(variables::AccessLevel, Variant(std::int16_t{3}));
        setzen(variables::MachineCount, Variant(std::int16_t{1}));
        komponente = std::make_unique<Dravon38>(platform.context(), *container);
    }

    void setzen(std::string_view name, Variant v) { platform.variables.set(std::string(name), std::move(v)); }
    void datei(const std::string& relativ, const std::string& inhalt = "GIF89a")
    {
        platform.base.write(relativ, inhalt);
    }
    void programmIni(const std::string& inhalt) { datei("Parameter\\Program.ini", inhalt); }

    template <class T = Control> T& kind(std::string_view name, int index = -1)
    {
        return container->child<T>(name, index);
    }
    MemoryFusszeile& fusszeile() { return kind<MemoryFusszeile>("Fußzeile"); }
    MemoryTimer& timer() { return kind<MemoryTimer>("TimerZyklus"); }
    Dravon38& c() { return *komponente; }
    Records& records() { return platform.records; }
    // A full path below the file base, as the stand-in path service makes it.
    std::string pfad(std::string relativ) const
    {
        for (char& ch : relativ)
            if (ch == '\\')
                ch = '/';
        return (platform.base.path() / relativ).string();
    }

    TestPlatform platform;
    std::unique_ptr<MemoryContainer> container;
    std::unique_ptr<Dravon38> komponente;
};

} // namespace dravon38::test
