#pragma once

#include "platform/CompanionControls.h"
#include "platform/Container.h"
#include "platform/RuntimeControls.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

class MemoryContainer;

// Every child control the in-memory container makes derives from this: it
// knows its name and index, and reports each property write and read to the
// container, which records it and may be told to make it fail.
// The container must outlive its controls.
class MemoryChild {
public:
    MemoryChild(MemoryContainer& c, const ControlDesign& d) : container_(c), design_(d) {}
    virtual ~MemoryChild();
    const ControlDesign& design() const noexcept { return design_; }
    // "Sollwert(22)" or "Fußzeile".
    std::string id() const;

protected:
    // Records a write; value is only formed when someone is watching.
    template <class Value> void wrote(std::string_view property, Value&& value) const
    {
        if (watched())
            wroteText(property, std::forward<Value>(value)());
    }
    void read(std::string_view property) const
    {
        if (watched())
            readText(property);
    }

private:
    bool watched() const noexcept;
    void wroteText(std::string_view property, const std::string& value) const;
    void readText(std::string_view property) const;

    MemoryContainer& container_;
    ControlDesign design_;
};

// The working default of the hosting container: controls that keep their
// properties in memory. Tests use it as the recording stand-in: it logs every
// property write in order ("Sollwert(22).Value=5"), counts reads, and makes
// chosen properties or children fail.
class MemoryContainer : public Container {
public:
    explicit MemoryContainer(float twipsPerPixelX = 15, float twipsPerPixelY = 15);
    ~MemoryContainer() override;

    std::unique_ptr<Header> createHeader(const ControlDesign& d) override;
    std::unique_ptr<Fusszeile> createFusszeile(const ControlDesign& d) override;
    std::unique_ptr<Eingabemaske> createEingabemaske(const ControlDesign& d) override;
    std::unique_ptr<IniEingabe> createIniEingabe(const ControlDesign& d) override;
    std::unique_ptr<Feld> createFeld(const ControlDesign& d) override;
    std::unique_ptr<VWSVarIn> createVarIn(const ControlDesign& d) override;
    std::unique_ptr<VWSIndex> createIndex(const ControlDesign& d) override;
    std::unique_ptr<VWSLangSelect> createLangSelect(const ControlDesign& d) override;
    std::unique_ptr<Label> createLabel(const ControlDesign& d) override;
    std::unique_ptr<Image> createImage(const ControlDesign& d, PictureBox* parent) override;
    std::unique_ptr<PictureBox> createPictureBox(const ControlDesign& d) override;
    std::unique_ptr<Line> createLine(const ControlDesign& d) override;
    std::unique_ptr<Timer> createTimer(const ControlDesign& d) override;

    Twips Width() const override { return width_; }
    void Width(Twips w) override;
    Twips Height() const override { return height_; }
    void Height(Twips h) override;
    void Picture(const dravon38::Picture& p) override;
    const dravon38::Picture& picture() const noexcept { return picture_; }
    float TwipsPerPixelX() const override { return tppX_; }
    float TwipsPerPixelY() const override { return tppY_; }
    WriteWaiter& writeWaiter() override { return *waiter; }

    // Recording. Each write: id + "." + property + "=" + value.
    std::vector<std::string> writes;
    std::map<std::string, int> readCounts; // id + "." + property -> reads
    bool recording = true;
    void clearRecords()
    {
        writes.clear();
        readCounts.clear();
    }
    // Writes whose text starts with prefix ("Sollwert(22).").
    std::vector<std::string> writesOf(std::string_view prefix) const;

    // Failure injection: "Sollwert(22).Value" fails on read and write; a
    // name in refuseChildren ("Bitfeld(3)", "Fußzeile") is not created.
    std::set<std::string> failing;
    std::set<std::string> refuseChildren;
    // Language texts for VWSLangSelect::Text.
    std::map<std::string, std::string> texts;

    // Look-up of created children (tests); throws std::out_of_range if absent.
    template <class T> T& child(std::string_view name, int index = -1) const
    {
        return dynamic_cast<T&>(*children_.at(key(name, index)));
    }
    bool hasChild(std::string_view name, int index = -1) const { return children_.count(key(name, index)) != 0; }
    // Every timer made by this container.
    std::vector<Timer*> timers;
    // How the component's writes wait: blocking, unless a test gives a waiter
    // of its own (never null; it must outlive the container's component).
    WriteWaiter* waiter = &blockingWriteWaiter();

private:
    friend class MemoryChild;
    static std::string key(std::string_view name, int index);
    void checkCreate(const ControlDesign& d) const;
    template <class T> std::unique_ptr<T> keep(std::unique_ptr<T> c);

    float tppX_, tppY_;
    Twips width_ = 19200, height_ = 15360;
    dravon38::Picture picture_;
    std::map<std::string, MemoryChild*> children_;
};

} // namespace dravon38
