#pragma once

#include "platform/Container.h"
#include "platform/files/LanguageTexts.h"
#include "platform/qt/DialogTexts.h"
#include "platform/qt/FieldCells.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtWriteWaiter.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace dravon38::qt {

// What the Qt controls need besides their design: the language texts, a way
// for the footer bar to load its key pictures, and where failures inside Qt's
// events are reported.
struct ScreenServices {
    std::shared_ptr<const LanguageTexts> texts = std::make_shared<LanguageTexts>();
    PictureSource pictures;
    FailureReport report;
    // FaktorX and FaktorY of the screen as the component has worked them out,
    // for what is placed from the design alone (the panels behind controls).
    // None: the design size.
    std::function<QPointF()> designFactors;
};

// The hosting container on a widget: children are made on it (images inside
// a picture box on that box) in creation order, so each lies above those made
// before it. Its surface shows the background picture; its size is the
// host's fixed size. Twips per pixel come from the screen's logical DPI.
//
// A press on the surface within a setpoint field's cell (halfway to its
// neighbours) is a press on that field; the fields keep the rectangles the
// layout gives them.
class QtContainer : public Container {
public:
    QtContainer(QWidget* host, ScreenServices services);
    ~QtContainer() override;

    std::unique_ptr<dravon38::Header> createHeader(const ControlDesign& d) override;
    std::unique_ptr<Fusszeile> createFusszeile(const ControlDesign& d) override;
    std::unique_ptr<dravon38::Eingabemaske> createEingabemaske(const ControlDesign& d) override;
    std::unique_ptr<dravon38::IniEingabe> createIniEingabe(const ControlDesign& d) override;
    std::unique_ptr<dravon38::Feld> createFeld(const ControlDesign& d) override;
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
    float TwipsPerPixelX() const override { return scale_.x; }
    float TwipsPerPixelY() const override { return scale_.y; }
    // The screen's own wait for a write's answer: it paints, input to it is dropped.
    WriteWaiter& writeWaiter() override { return waiter_; }

    // The header band, once made (the host shows the machine on it).
    HeaderBand* header() const noexcept { return header_.data(); }
    // The footer key bar, once made.
    FooterBar* footer() const noexcept { return footer_.data(); }
    // The language texts the controls show.
    const LanguageTexts& texts() const noexcept { return *services_.texts; }
    // The host was resized from outside: take its size over.
    void hostResized(QSize px);

    // Operation is not permitted on this screen: the header band shows a
    // lock with `why`, every field is drawn as locked (false: neither).
    void showOperationLocked(bool locked, const QString& why);
    // Footer key n (1 to 11) pressed as a finger presses it; a locked key does nothing.
    void pressFooterKey(int n);
    // Moves the keyboard's focus frame over the shown fields that take a
    // press (none before the first move).
    void moveFieldFocus(FocusMove move);
    // The field the frame stands on, 0 when none.
    int focusedField() const noexcept { return focused_; }
    // A press on the framed field, as Enter makes it; false without one that takes it.
    bool pressFocusedField();
    // The field whose cell holds point (host pixels), 0 when none: shown,
    // taking a press, its cell from the drawn rectangles of the fields, actual
    // values and frame pieces.
    int fieldAt(QPoint point) const;

private:
    class SurfacePresses;
    void applySize();
    // Makes the panel a control's design puts behind it, just above the background.
    template <class C> std::unique_ptr<C> withBackdrop(std::unique_ptr<C> c, const ControlDesign& d);
    FieldWidget* field(int index) const;
    bool takesPress(const FieldWidget* w) const;

    QPointer<QWidget> host_;
    ScreenServices services_;
    DialogTexts dialogTexts_;
    ScreenScale scale_;
    Twips width_ = 19200, height_ = 15360;
    QPointer<PictureWidget> background_;
    QPointer<HeaderBand> header_;
    QPointer<FooterBar> footer_;
    std::map<int, QPointer<FieldWidget>> fields_;
    // What a field's cell reaches halfway to, besides the other fields.
    std::vector<QPointer<QWidget>> neighbours_;
    std::vector<QPointer<BackdropWidget>> backdrops_;
    int focused_ = 0;
    std::unique_ptr<SurfacePresses> presses_;
    QtWriteWaiter waiter_;
};

} // namespace dravon38::qt
