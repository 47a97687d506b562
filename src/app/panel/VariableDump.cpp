#include "VariableDump.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "platform/files/SafeFileWriter.h"
#include "platform/memory/MemoryVariableStore.h"

namespace dravon38::panel {

bool dumpVariables(const MemoryVariableStore& store, const std::string& file, std::string& error)
{
    try {
        // Only a regular file (or none) is replaced: a dump to a device or through a link is refused.
        SafeFileWriter out(file);
        for (const std::string& name : store.names()) {
            std::string text = "?";
            try {
                text = convert::toText(store.value(name));
            } catch (...) {
                // A value with no text form (raw bytes) still shows that it is there.
            }
            out.stream() << name << '=' << text << '\n';
        }
        out.commit();
    } catch (const PlatformError& e) {
        error = "--dump-variables: " + e.description();
        return false;
    }
    return true;
}

} // namespace dravon38::panel
