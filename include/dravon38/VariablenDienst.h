#pragma once

#include <dravon38/Export.h>
#include <dravon38/Variant.h>

#include <string_view>

namespace dravon38 {

// The named process variables of the panel runtime, as the screen reads and
// writes them (every name is listed in <dravon38/VariableNames.h>). A host
// implements it on its own runtime; the screen calls it only on the thread
// that runs the widget.
class DRAVON38_EXPORT VariablenDienst {
public:
    VariablenDienst() = default;
    VariablenDienst(const VariablenDienst&) = delete;
    VariablenDienst& operator=(const VariablenDienst&) = delete;
    virtual ~VariablenDienst() = default;

    // Writes value to the variable. Throwing (any exception) fails the write:
    // the screen reports it in its error log and goes on.
    virtual void VariableSchreiben(std::string_view name, const Variant& value) = 0;
    // The variable's current value. Throwing fails the read: the screen
    // reports it and what it would have shown keeps its previous content.
    virtual Variant VariableLesen(std::string_view name) = 0;
};

} // namespace dravon38
