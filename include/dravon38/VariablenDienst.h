#pragma once

#include <dravon38/Export.h>
#include <dravon38/Variant.h>
#include <dravon38/WriteOutcome.h>

#include <memory>
#include <string_view>

namespace dravon38 {

/// The named process variables of the panel runtime, as the screen reads and
/// writes them (every name is listed in <dravon38/VariableNames.h>). A host
/// implements it on its own runtime; the screen calls it only on the thread
/// that runs the widget. The screen writes through startWrite and waits for
/// the answer its own way: a service that waits for its machine's answers
/// overrides it, makes a PendingWrite and settles it (from any thread) when
/// the answer comes; a service that writes at once needs only the two
/// operations.
class DRAVON38_EXPORT VariablenDienst {
public:
    VariablenDienst() = default;
    VariablenDienst(const VariablenDienst&) = delete;
    VariablenDienst& operator=(const VariablenDienst&) = delete;
    virtual ~VariablenDienst() = default;

    /// Writes value to the variable. Throwing (any exception) fails the write:
    /// the screen reports it in its error log and goes on.
    virtual void VariableSchreiben(std::string_view name, const Variant& value) = 0;
    /// The variable's current value. Throwing fails the read: the screen
    /// reports it and what it would have shown keeps its previous content.
    virtual Variant VariableLesen(std::string_view name) = 0;

    /// Sends the write and returns at once with it on its way; the caller waits for it and ends it
    /// (PendingWrite::result()). Throwing fails the write. Default: VariableSchreiben, then a write taken.
    virtual std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value)
    {
        VariableSchreiben(name, value);
        return PendingWrite::accepted(name);
    }
};

} // namespace dravon38
