#pragma once

#include <dravon38/WriteOutcome.h>

#include "platform/CompanionControls.h"
#include "platform/ControlDesign.h"
#include "platform/Picture.h"
#include "platform/RuntimeControls.h"

#include <memory>

namespace dravon38 {

// The hosting container of one component instance: it makes the child
// controls and gives the component its own surface (size, picture) and the
// screen's twips per pixel. Each create call gets the child's design; the
// returned control is owned by the component, its screen side by the
// container. Images inside a picture box get their container passed. It
// also says how the component waits for the answer to a write.
class Container {
public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container() = default;

    virtual std::unique_ptr<Header> createHeader(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Fusszeile> createFusszeile(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Eingabemaske> createEingabemaske(const ControlDesign& d) = 0;
    virtual std::unique_ptr<IniEingabe> createIniEingabe(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Feld> createFeld(const ControlDesign& d) = 0;
    virtual std::unique_ptr<VWSVarIn> createVarIn(const ControlDesign& d) = 0;
    virtual std::unique_ptr<VWSIndex> createIndex(const ControlDesign& d) = 0;
    virtual std::unique_ptr<VWSLangSelect> createLangSelect(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Label> createLabel(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Image> createImage(const ControlDesign& d, PictureBox* parent) = 0;
    virtual std::unique_ptr<PictureBox> createPictureBox(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Line> createLine(const ControlDesign& d) = 0;
    virtual std::unique_ptr<Timer> createTimer(const ControlDesign& d) = 0;

    // The component's own size in twips.
    virtual Twips Width() const = 0;
    virtual void Width(Twips w) = 0;
    virtual Twips Height() const = 0;
    virtual void Height(Twips h) = 0;
    // The background bitmap drawn on the component's surface.
    virtual void Picture(const dravon38::Picture& p) = 0;

    // Twips per pixel of the screen the component is shown on.
    virtual float TwipsPerPixelX() const = 0;
    virtual float TwipsPerPixelY() const = 0;

    // How the component's writes wait for their answers, as the screen it
    // is on waits. Default: blocking the thread (blockingWriteWaiter()).
    virtual WriteWaiter& writeWaiter() { return blockingWriteWaiter(); }
};

} // namespace dravon38
