#include "services/ProcessContext.h"

#include "platform/PlatformError.h"

namespace dravon38 {

namespace {

template <class T, class F> T& firstUse(std::unique_ptr<T>& slot, const F& factory, const char* what)
{
    if (!slot) {
        if (!factory)
            throw PlatformError(fehlernummer::ObjektFehlt, std::string("No ") + what + " configured");
        slot = factory();
        if (!slot)
            throw PlatformError(fehlernummer::ObjektFehlt, std::string("The ") + what + " could not be created");
    }
    return *slot;
}

} // namespace

ProcessContext::ProcessContext(Platform platform) : platform_(std::move(platform)), fehler_(platform_.fehlermelder) {}

ProcessContext::~ProcessContext() = default;

VariablenDienst& ProcessContext::variablen()
{
    return firstUse(variablen_, platform_.variablenDienst, "process-variable service");
}

PfadDienst& ProcessContext::pfade()
{
    return firstUse(pfade_, platform_.pfadDienst, "path service");
}

PresetEngine& ProcessContext::presetEngine()
{
    return firstUse(presetEngine_, platform_.presetEngine, "preset database engine");
}

PictureLoader& ProcessContext::bildLader()
{
    return firstUse(bildLader_, platform_.bildLader, "picture loader");
}

Meldungsfenster& ProcessContext::meldungen()
{
    return firstUse(meldungen_, platform_.meldungsfenster, "message box");
}

std::string ProcessContext::eigenerDateiname() const
{
    if (!platform_.eigenerDateiname)
        throw PlatformError(fehlernummer::ObjektFehlt, "The component's own file name is not known");
    return platform_.eigenerDateiname();
}

void ProcessContext::reset()
{
    aufloesung = {};
    ini = {};
    presets.PresetAnzahl = 0;
    presets.PresetTabelle.fill(PresetDef{});
    fehler_.reset();
    variablen_.reset();
    pfade_.reset();
    presetEngine_.reset();
    bildLader_.reset();
    meldungen_.reset();
}

} // namespace dravon38
