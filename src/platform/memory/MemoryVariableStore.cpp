/*
 * Keeps named values in one hash map that all methods share. Writes go through set() and then tell
 * the observer; reads go through value(), which leaves a missing name to unbekannt() to throw.
 */
#include "platform/memory/MemoryVariableStore.h"

#include "platform/PlatformError.h"

#include <algorithm>

namespace dravon38 {

namespace {

[[noreturn]] void unbekannt(std::string_view name)
{
    throw PlatformError(errorNumber::UnknownVariable, "Process variable '" + std::string(name) + "' is not known",
                        "VariablenDienst");
}

} // namespace

void MemoryVariableStore::set(std::string_view name, Variant value)
{
    // Looked up first so that only a new name builds a std::string for its key.
    const auto it = values_.find(name);
    if (it != values_.end())
        it->second = std::move(value);
    else
        values_.emplace(std::string(name), std::move(value));
}

bool MemoryVariableStore::has(std::string_view name) const noexcept
{
    return values_.find(name) != values_.end();
}

std::vector<std::string> MemoryVariableStore::names() const
{
    std::vector<std::string> n;
    n.reserve(values_.size());
    for (const auto& [name, v] : values_)
        n.push_back(name);
    // The hash map has no dependable order, so sorting is what makes the result repeatable.
    std::sort(n.begin(), n.end());
    return n;
}

// The reference points into the map. It stays valid while other names are added, but a later set()
// of the same name changes what it shows.
const Variant& MemoryVariableStore::value(std::string_view name) const
{
    const auto it = values_.find(name);
    if (it == values_.end())
        unbekannt(name);
    return it->second;
}

void MemoryVariableStore::VariableSchreiben(std::string_view name, const Variant& value)
{
    set(name, value);
    // A copy of the observer and the caller's value rather than the map's: the
    // observer may write further variables or replace itself while it runs.
    if (onWrite) {
        const auto observer = onWrite;
        observer(name, value);
    }
}

Variant MemoryVariableStore::VariableLesen(std::string_view name)
{
    return value(name);
}

} // namespace dravon38
