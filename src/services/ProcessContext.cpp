/*
 * Turns the factories held in the Platform into the services one process shares. An accessor fills
 * its slot on the first call and returns the same object from then on, until reset() empties the
 * slots. Services the component can't do without throw when they can't be made, while optional
 * ones fall back to a neutral answer. Questions whose answer may change, such as who is logged in,
 * go to the platform on each call and are not stored.
 */
#include "services/ProcessContext.h"

#include "platform/PlatformError.h"

namespace dravon38 {

namespace {

// A factory that throws or returns null leaves the slot empty, so the next call tries again.
template <class T, class F> T& firstUse(std::unique_ptr<T>& slot, const F& factory, const char* what)
{
    if (!slot) {
        if (!factory)
            throw PlatformError(errorNumber::ObjectNotSet, std::string("No ") + what + " configured");
        slot = factory();
        if (!slot)
            throw PlatformError(errorNumber::ObjectNotSet, std::string("The ") + what + " could not be created");
    }
    return *slot;
}

} // namespace

// errors_ reads the member platform_, not the moved-from parameter, so platform_ must stay
// declared before errors_ in the class.
ProcessContext::ProcessContext(Platform platform) : platform_(std::move(platform)), errors_(platform_.errorReporter) {}

ProcessContext::~ProcessContext() = default;

VariablenDienst& ProcessContext::variables()
{
    return firstUse(variables_, platform_.variables, "process-variable service");
}

PfadDienst& ProcessContext::paths()
{
    return firstUse(paths_, platform_.paths, "path service");
}

PresetEngine& ProcessContext::presetEngine()
{
    return firstUse(presetEngine_, platform_.presetEngine, "preset database engine");
}

PictureLoader& ProcessContext::pictureLoader()
{
    return firstUse(pictureLoader_, platform_.pictureLoader, "picture loader");
}

MessageBox& ProcessContext::messageBox()
{
    return firstUse(messageBox_, platform_.messageBox, "message box");
}

ValueStates& ProcessContext::valueStates()
{
    if (!valueStates_ && platform_.valueStates)
        valueStates_ = platform_.valueStates();
    // The fallback isn't stored in the slot: a factory that returned null is asked again on the
    // next call.
    return valueStates_ ? *valueStates_ : alwaysGoodValueStates();
}

AuditTrail& ProcessContext::auditTrail()
{
    if (!auditTrail_) {
        std::unique_ptr<AuditTrail> made;
        try {
            // paths() and ownFileName() may throw as well; inside the try, their failure also ends
            // in a NoAuditTrail.
            if (platform_.auditTrail)
                made = platform_.auditTrail(paths(), ownFileName());
        } catch (...) {
            // A trail that cannot be made is reported once; the screen goes on without one.
            auditTrail_ = std::make_unique<NoAuditTrail>();
            throw;
        }
        auditTrail_ = made ? std::move(made) : std::make_unique<NoAuditTrail>();
    }
    return *auditTrail_;
}

std::optional<PresetStoreAway> ProcessContext::presetStoreAway() const
{
    if (!platform_.presetStoreAway)
        return std::nullopt;
    return platform_.presetStoreAway();
}

std::shared_ptr<void> ProcessContext::presetChanges(std::function<void(const std::string& machine)> changed) const
{
    if (!platform_.presetChanges)
        return nullptr;
    return platform_.presetChanges(std::move(changed));
}

std::optional<std::string> ProcessContext::unwritableFile() const
{
    if (!platform_.unwritableFile)
        return std::nullopt;
    // ownFileName() throws without its factory, so it is asked only once a check exists to use the
    // name.
    return platform_.unwritableFile(ownFileName());
}

std::string ProcessContext::ownFileName() const
{
    if (!platform_.ownFileName)
        throw PlatformError(errorNumber::ObjectNotSet, "The component's own file name is not known");
    return platform_.ownFileName();
}

ScreenOperator ProcessContext::screenOperator() const
{
    return platform_.screenOperator ? platform_.screenOperator() : ScreenOperator{};
}

// References handed out earlier by variables(), paths() and the like dangle afterwards, so callers
// must fetch them again.
void ProcessContext::reset()
{
    resolution = {};
    ini = {};
    presets.PresetAnzahl = 0;
    presets.PresetTabelle.fill(PresetDef{});
    profileFiles.clear();
    errors_.reset();
    variables_.reset();
    paths_.reset();
    presetEngine_.reset();
    pictureLoader_.reset();
    messageBox_.reset();
    valueStates_.reset();
    // Also drops a NoAuditTrail left by a failure, so the next auditTrail() tries the factory
    // again.
    auditTrail_.reset();
}

} // namespace dravon38
