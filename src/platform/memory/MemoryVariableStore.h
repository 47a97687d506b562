#pragma once

#include <dravon38/Variant.h>

#include "platform/Services.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravon38 {

// The embedded store of named process variables: what the component runs
// against when no panel runtime is there. A write creates the variable; a read
// of a name the store does not hold fails with an error naming it. Reads of
// numeric values allocate nothing, so the 500 ms refresh stays cheap.
class MemoryVariableStore : public VariablenDienst {
public:
    // Called after each successful VariableSchreiben with the name and the value
    // written; it may read and write the store itself. What it throws reaches
    // the writer. Seeding with set() does not call it.
    std::function<void(std::string_view name, const Variant& value)> onWrite;

    // Seeds or replaces a value without telling onWrite (the machine's own side).
    void set(std::string_view name, Variant value);
    bool has(std::string_view name) const noexcept;
    // The names of every variable held, sorted.
    std::vector<std::string> names() const;
    // The held value; throws PlatformError naming the variable when there is none.
    const Variant& value(std::string_view name) const;

    void VariableSchreiben(std::string_view name, const Variant& value) override;
    Variant VariableLesen(std::string_view name) override;

private:
    // Lets find() take a string_view without building a std::string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::unordered_map<std::string, Variant, NameHash, std::equal_to<>> values_;
};

// Forwards to a VariablenDienst that outlives it, so that the owner of a store
// can hand it to a process context and keep using it.
class VariablenDienstRef : public VariablenDienst {
public:
    explicit VariablenDienstRef(VariablenDienst& target) noexcept : target_(target) {}

    void VariableSchreiben(std::string_view name, const Variant& value) override
    {
        target_.VariableSchreiben(name, value);
    }
    Variant VariableLesen(std::string_view name) override { return target_.VariableLesen(name); }
    std::shared_ptr<PendingWrite> startWrite(std::string_view name, const Variant& value) override
    {
        return target_.startWrite(name, value);
    }

private:
    VariablenDienst& target_;
};

} // namespace dravon38
