/*
 * Makes controls that live in memory and keeps the books on them: which exist, what was written to
 * them and how often they were read. A create call first asks checkCreate, then builds the control
 * and hands it to keep, which enters it in children_ while the caller gets the ownership. Later
 * property access comes back through MemoryChild, which looks in failing first and then adds to
 * writes or readCounts.
 */
#include "platform/memory/MemoryContainer.h"

#include "platform/memory/MemoryControls.h"

#include "platform/Conversions.h"

#include <algorithm>

namespace dravon38 {

// ---- MemoryChild --------------------------------------------------------

MemoryChild::~MemoryChild()
{
    // A second control with the same name and index takes over the map entry, so the older one
    // must not erase it when it goes; the comparison with this sees to that.
    const auto it = container_.children_.find(id());
    if (it != container_.children_.end() && it->second == this)
        container_.children_.erase(it);
}

std::string MemoryChild::id() const
{
    return MemoryContainer::key(design_.name, design_.index);
}

// A non-empty failing keeps this true even with recording off, because the name must still be
// checked.
bool MemoryChild::watched() const noexcept
{
    return container_.recording || !container_.failing.empty();
}

void MemoryChild::wroteText(std::string_view property, const std::string& value) const
{
    const std::string name = id() + "." + std::string(property);
    // Thrown before the log entry and, as the setters call wrote() first, before the new value is
    // stored: a failed write leaves neither a trace nor a change.
    if (container_.failing.count(name))
        throw PlatformError(errorNumber::PropertyNotSupported, "Test failure on " + name);
    if (container_.recording)
        container_.writes.push_back(name + "=" + value);
}

void MemoryChild::readText(std::string_view property) const
{
    const std::string name = id() + "." + std::string(property);
    if (container_.failing.count(name))
        throw PlatformError(errorNumber::PropertyNotSupported, "Test failure on " + name);
    if (container_.recording)
        ++container_.readCounts[name];
}

// ---- MemoryContainer ----------------------------------------------------

MemoryContainer::MemoryContainer(float twipsPerPixelX, float twipsPerPixelY)
    : tppX_(twipsPerPixelX), tppY_(twipsPerPixelY)
{
}

MemoryContainer::~MemoryContainer() = default;

std::string MemoryContainer::key(std::string_view name, int index)
{
    std::string k(name);
    // A negative index means a control outside an array: Sollwert with 22 gives "Sollwert(22)",
    // with -1 plain "Sollwert".
    if (index >= 0)
        k += "(" + std::to_string(index) + ")";
    return k;
}

void MemoryContainer::checkCreate(const ControlDesign& d) const
{
    if (refuseChildren.count(key(d.name, d.index)))
        throw PlatformError(errorNumber::ObjectNotSet, "Test refuses to create " + key(d.name, d.index));
}

template <class T> std::unique_ptr<T> MemoryContainer::keep(std::unique_ptr<T> c)
{
    // T is a contract type that does not know MemoryChild, so the cast goes across to the other
    // base of the same object.
    auto* child = dynamic_cast<MemoryChild*>(c.get());
    children_[child->id()] = child;
    return c;
}

std::unique_ptr<Header> MemoryContainer::createHeader(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Header>(std::make_unique<MemoryHeader>(*this, d));
}
std::unique_ptr<Fusszeile> MemoryContainer::createFusszeile(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Fusszeile>(std::make_unique<MemoryFusszeile>(*this, d));
}
std::unique_ptr<Eingabemaske> MemoryContainer::createEingabemaske(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Eingabemaske>(std::make_unique<MemoryEingabemaske>(*this, d));
}
std::unique_ptr<IniEingabe> MemoryContainer::createIniEingabe(const ControlDesign& d)
{
    checkCreate(d);
    return keep<IniEingabe>(std::make_unique<MemoryIniEingabe>(*this, d));
}
std::unique_ptr<Feld> MemoryContainer::createFeld(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Feld>(std::make_unique<MemoryFeld>(*this, d));
}
std::unique_ptr<VWSVarIn> MemoryContainer::createVarIn(const ControlDesign& d)
{
    checkCreate(d);
    return keep<VWSVarIn>(std::make_unique<MemoryVarIn>(*this, d));
}
std::unique_ptr<VWSIndex> MemoryContainer::createIndex(const ControlDesign& d)
{
    checkCreate(d);
    return keep<VWSIndex>(std::make_unique<MemoryIndex>(*this, d));
}
std::unique_ptr<VWSLangSelect> MemoryContainer::createLangSelect(const ControlDesign& d)
{
    checkCreate(d);
    // Hands over the container's own map, so entries put into texts after creation are found too.
    return keep<VWSLangSelect>(std::make_unique<MemoryLangSelect>(*this, d, texts));
}
std::unique_ptr<Label> MemoryContainer::createLabel(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Label>(std::make_unique<MemoryLabel>(*this, d));
}
std::unique_ptr<Image> MemoryContainer::createImage(const ControlDesign& d, PictureBox*)
{
    checkCreate(d);
    return keep<Image>(std::make_unique<MemoryImage>(*this, d, tppX_, tppY_));
}
std::unique_ptr<PictureBox> MemoryContainer::createPictureBox(const ControlDesign& d)
{
    checkCreate(d);
    return keep<PictureBox>(std::make_unique<MemoryPictureBox>(*this, d));
}
std::unique_ptr<Line> MemoryContainer::createLine(const ControlDesign& d)
{
    checkCreate(d);
    return keep<Line>(std::make_unique<MemoryLine>(*this, d));
}
std::unique_ptr<Timer> MemoryContainer::createTimer(const ControlDesign& d)
{
    checkCreate(d);
    auto t = keep<Timer>(std::make_unique<MemoryTimer>(*this, d));
    // The caller owns the timer; an entry here may be used only while that owner keeps it.
    timers.push_back(t.get());
    return t;
}

// The container's own properties do not look in failing, so a name such as "UserControl.Width"
// there has no effect.
void MemoryContainer::Width(Twips w)
{
    if (recording)
        writes.push_back("UserControl.Width=" + number(w));
    width_ = w;
}

void MemoryContainer::Height(Twips h)
{
    if (recording)
        writes.push_back("UserControl.Height=" + number(h));
    height_ = h;
}

void MemoryContainer::Picture(const dravon38::Picture& p)
{
    if (recording)
        writes.push_back("UserControl.Picture=" + pictureName(p));
    picture_ = p;
}

// End the prefix with the dot: "Sollwert(2" also finds the writes of Sollwert(22), "Sollwert(2)."
// does not. An empty prefix returns the whole log.
std::vector<std::string> MemoryContainer::writesOf(std::string_view prefix) const
{
    std::vector<std::string> r;
    std::copy_if(writes.begin(), writes.end(), std::back_inserter(r),
                 [&](const std::string& w) { return w.rfind(prefix, 0) == 0; });
    return r;
}

} // namespace dravon38
