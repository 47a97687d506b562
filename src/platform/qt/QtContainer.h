#pragma once

#include "platform/Container.h"
#include "platform/files/LanguageTexts.h"
#include "platform/qt/DialogTexts.h"
#include "platform/qt/QtControls.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace dravon38::qt {

// What the Qt controls need besides their design: the language texts, a way
// for the footer bar to load its key pictures, and where failures inside Qt's
// events are reported.
struct ScreenServices {
    std::shared_ptr<const LanguageTexts> texts = std::make_shared<LanguageTexts>();
    PictureSource pictures;
    FailureReport report;
};

// The hosting container on a widget: children are made on it (images inside
// a picture box on that box) in creation order, so each lies above those made
// before it. Its surface shows the background picture; its size is the
// host's fixed size. Twips per pixel come from the screen's logical DPI.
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

    // The header band, once made (the host shows the machine on it).
    HeaderBand* header() const noexcept { return header_.data(); }
    // The host was resized from outside: take its size over.
    void hostResized(QSize px);

private:
    void applySize();

    QPointer<QWidget> host_;
    ScreenServices services_;
    DialogTexts dialogTexts_;
    ScreenScale scale_;
    Twips width_ = 19200, height_ = 15360;
    QPointer<PictureWidget> background_;
    QPointer<HeaderBand> header_;
};

} // namespace dravon38::qt
