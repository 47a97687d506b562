#pragma once

#include <dravon38/Dravon38Widget.h>

#include <memory>
#include <string>

namespace dravon38 {

class Dravon38;
class ProcessContext;
namespace qt {
class QtContainer;
}

// The inside of a screen, for code that links the component's own objects
// (the project's tests and benchmarks). Not installed and not exported: a
// host builds on <dravon38/Dravon38Widget.h> alone.
class ComponentAccess {
public:
    // A screen on a process context of the caller's making, with texts of
    // `language`; owned by parent, or by the caller without one.
    static Dravon38Widget* create(std::shared_ptr<ProcessContext> process, const std::string& language,
                                  QWidget* parent = nullptr);

    // The component itself, its container and its process context.
    static Dravon38& component(const Dravon38Widget& w);
    static qt::QtContainer& container(const Dravon38Widget& w);
    static ProcessContext& process(const Dravon38Widget& w);
};

} // namespace dravon38
