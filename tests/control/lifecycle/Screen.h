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
    explicit Screen(std::int16_t resolution = 1280, std::unique_ptr<MemoryContainer> c = nullptr)
        : container(c ? std::move(c) : std::make_unique<MemoryContainer>())
    {
        set(variables::Resolution, Variant(resolution));
        set(variables::RightToLeft, Variant(false));
        set(variables::CurrentMachine, Variant(std::int16_t{1}));
        set(variables::machineDesignation(1), Variant(std::string("M1")));
        set(variables::AccessLevel, Variant(std::int16_t{3}));
        set(variables::MachineCount, Variant(std::int16_t{1}));
        component = std::make_unique<Dravon38>(platform.context(), *container);
    }

    void set(std::string_view name, Variant v) { platform.variables.set(std::string(name), std::move(v)); }
    void file(const std::string& relative, const std::string& bytes = "GIF89a")
    {
        platform.base.write(relative, bytes);
    }
    void programIni(const std::string& text) { file("Parameter\\Program.ini", text); }

    // An index of -1 stands for a control that is not part of an indexed group, the same
    // convention as ControlDesign::index.
    template <class T = Control> T& child(std::string_view name, int index = -1)
    {
        return container->child<T>(name, index);
    }
    MemoryFusszeile& footer() { return child<MemoryFusszeile>("Fußzeile"); }
    MemoryTimer& timer() { return child<MemoryTimer>("TimerZyklus"); }
    Dravon38& c() { return *component; }
    Records& records() { return platform.records; }
    // A full path below the file base, as the stand-in path service makes it.
    std::string path(std::string relative) const
    {
        for (char& ch : relative)
            if (ch == '\\')
                ch = '/';
        return (platform.base.path() / relative).string();
    }

    // Declaration order matters: members are destroyed in reverse, so the component goes first,
    // while the platform and the container it was built on still exist.
    TestPlatform platform;
    std::unique_ptr<MemoryContainer> container;
    std::unique_ptr<Dravon38> component;
};

} // namespace dravon38::test
