#include "platform/qt/QtContainer.h"

#include <QScreen>

#include <cmath>

namespace dravon38::qt {

namespace {

ScreenScale screenScale(const QWidget& host)
{
    // Twips per pixel as the panel's screen has them: 1440 twips to the logical inch.
    const int dx = host.logicalDpiX(), dy = host.logicalDpiY();
    ScreenScale s;
    s.x = dx > 0 ? 1440.0f / static_cast<float>(dx) : 15.0f;
    s.y = dy > 0 ? 1440.0f / static_cast<float>(dy) : 15.0f;
    return s;
}

int px(Twips t, float per)
{
    return std::max(0, static_cast<int>(std::lround(t / per)));
}

} // namespace

QtContainer::QtContainer(QWidget* host, ScreenServices services)
    : host_(host), services_(std::move(services)), scale_(screenScale(*host))
{
    if (!services_.texts)
        services_.texts = std::make_shared<LanguageTexts>();
    dialogTexts_ = DialogTexts::from(*services_.texts);
    // The surface: the background picture below every child.
    background_ = new PictureWidget(host, true);
    background_->setObjectName(QStringLiteral("Hintergrund"));
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);
    background_->lower();
    applySize();
}

QtContainer::~QtContainer()
{
    delete background_.data();
}

std::unique_ptr<dravon38::Header> QtContainer::createHeader(const ControlDesign& d)
{
    auto h = std::make_unique<QtHeader>(host_, d, scale_, services_.texts);
    header_ = h->widget();
    return h;
}

std::unique_ptr<Fusszeile> QtContainer::createFusszeile(const ControlDesign& d)
{
    return std::make_unique<QtFusszeile>(host_, d, scale_, services_.texts, services_.pictures, services_.report);
}

std::unique_ptr<dravon38::Eingabemaske> QtContainer::createEingabemaske(const ControlDesign& d)
{
    return std::make_unique<QtEingabemaske>(host_, d, scale_, dialogTexts_, services_.report);
}

std::unique_ptr<dravon38::IniEingabe> QtContainer::createIniEingabe(const ControlDesign& d)
{
    return std::make_unique<QtIniEingabe>(host_, d, scale_, dialogTexts_, services_.texts, services_.report);
}

std::unique_ptr<dravon38::Feld> QtContainer::createFeld(const ControlDesign& d)
{
    return std::make_unique<QtFeld>(host_, d, scale_);
}

std::unique_ptr<VWSVarIn> QtContainer::createVarIn(const ControlDesign& d)
{
    return std::make_unique<QtVarIn>(host_, d, scale_, services_.report);
}

std::unique_ptr<VWSIndex> QtContainer::createIndex(const ControlDesign& d)
{
    return std::make_unique<QtIndex>(host_, d, scale_, services_.texts);
}

std::unique_ptr<VWSLangSelect> QtContainer::createLangSelect(const ControlDesign&)
{
    return std::make_unique<QtLangSelect>(services_.texts);
}

std::unique_ptr<Label> QtContainer::createLabel(const ControlDesign& d)
{
    return std::make_unique<QtLabel>(host_, d, scale_);
}

std::unique_ptr<Image> QtContainer::createImage(const ControlDesign& d, PictureBox* parent)
{
    QWidget* on = host_;
    if (parent) {
        auto* box = dynamic_cast<QtPictureBox*>(parent);
        if (!box || !box->widget())
            throw PlatformError(errorNumber::ObjectNotSet, "Object variable not set");
        on = box->widget();
    }
    return std::make_unique<QtImage>(on, d, scale_);
}

std::unique_ptr<PictureBox> QtContainer::createPictureBox(const ControlDesign& d)
{
    return std::make_unique<QtPictureBox>(host_, d, scale_);
}

std::unique_ptr<Line> QtContainer::createLine(const ControlDesign& d)
{
    return std::make_unique<QtLine>(host_, d, scale_);
}

std::unique_ptr<Timer> QtContainer::createTimer(const ControlDesign& d)
{
    return std::make_unique<QtTimer>(d, services_.report);
}

void QtContainer::Width(Twips w)
{
    if (!std::isfinite(w) || w < 0)
        throw PlatformError(errorNumber::InvalidCall, "Invalid procedure call or argument");
    width_ = w;
    applySize();
}

void QtContainer::Height(Twips h)
{
    if (!std::isfinite(h) || h < 0)
        throw PlatformError(errorNumber::InvalidCall, "Invalid procedure call or argument");
    height_ = h;
    applySize();
}

void QtContainer::applySize()
{
    const QSize size(px(width_, scale_.x), px(height_, scale_.y));
    // A size already in place changes nothing, so a resize handler that sets it again ends there.
    if (host_ && (host_->minimumSize() != size || host_->maximumSize() != size))
        host_->setFixedSize(size);
    if (background_ && background_->geometry() != QRect(QPoint(0, 0), size))
        background_->setGeometry(QRect(QPoint(0, 0), size));
}

void QtContainer::hostResized(QSize size)
{
    if (background_ && background_->geometry() != QRect(QPoint(0, 0), size))
        background_->setGeometry(QRect(QPoint(0, 0), size));
}

void QtContainer::Picture(const dravon38::Picture& p)
{
    if (background_)
        background_->setPicture(drawable(p), QSize(p.widthPx, p.heightPx));
}

} // namespace dravon38::qt
