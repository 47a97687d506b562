#include "VariableDump.h"

#include "platform/Conversions.h"
#include "platform/memory/MemoryVariableStore.h"

#include <fstream>

namespace dravon38::panel {

bool dumpVariables(const MemoryVariableStore& store, const std::string& file, std::string& error)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& name : store.names()) {
        std::string text = "?";
        try {
            text = convert::toText(store.value(name));
        } catch (...) {
            // A value with no text form (raw bytes) still shows that it is there.
        }
        out << name << '=' << text << '\n';
    }
    out.flush();
    if (!out) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

} // namespace dravon38::panel
