/*
 * Builds a screen's controls as widgets on one host and routes presses and keyboard focus to its
 * setpoint fields. The create methods hand each control to the caller; the container remembers
 * only guarded pointers to the widgets it must find again, so one destroyed elsewhere reads as
 * null and is passed over. Panels behind controls are restacked as each is made, with the
 * background picture lowest. Sizes are kept in twips and turned into pixels with a scale read once
 * at construction. A mouse press on the bare surface and a press on the framed field both end in
 * the field's own press method.
 */
#include "platform/qt/QtContainer.h"

#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace dravon38::qt {

namespace {

// At 96 dots per inch this gives 1440 / 96 = 15 twips per pixel, which is also the fallback for an
// axis without a positive DPI, so px never divides by zero.
ScreenScale screenScale(const QWidget& host)
{
    // Twips per pixel as the panel's screen has them: 1440 twips to the logical inch.
    const int dx = host.logicalDpiX(), dy = host.logicalDpiY();
    ScreenScale s;
    s.x = dx > 0 ? 1440.0f / static_cast<float>(dx) : 15.0f;
    s.y = dy > 0 ? 1440.0f / static_cast<float>(dy) : 15.0f;
    return s;
}

// Rounds to the nearest pixel and never goes below 0. With 15 twips per pixel the default 19200 by
// 15360 twips become 1280 by 1024 pixels.
int px(Twips t, float per)
{
    return std::max(0, static_cast<int>(std::lround(t / per)));
}

} // namespace

// A press on the surface, outside every child that takes it, goes to the field
// whose cell holds it.
class QtContainer::SurfacePresses : public QObject {
public:
    explicit SurfacePresses(QtContainer& c) : c_(c) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress || o != c_.host_.data())
            return false;
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint at = m->position().toPoint();
        const int k = c_.fieldAt(at);
        FieldWidget* f = k ? c_.field(k) : nullptr;
        // False lets the press go on to the host as usual; only a press that a field has taken is
        // swallowed.
        if (!f)
            return false;
        // The field hears of the press at its nearest point.
        const QRect r = f->geometry();
        // QRect's right and bottom are the last pixels inside it, so the clamped point is still on
        // the field. For a field at x 100 with width 50, a press at x 160 is moved to 149 and
        // reaches the field as 49 in its own coordinates.
        const QPoint inside(std::clamp(at.x(), r.left(), r.right()), std::clamp(at.y(), r.top(), r.bottom()));
        f->press(inside - r.topLeft(), m);
        return true;
    }

private:
    QtContainer& c_;
};

// The host must not be null: its DPI is read in the initialiser list. The event filter keeps a
// reference to this container and is removed from the host by Qt when presses_ is destroyed.
QtContainer::QtContainer(QWidget* host, ScreenServices services)
    : host_(host), services_(std::move(services)), scale_(screenScale(*host)),
      presses_(std::make_unique<SurfacePresses>(*this)), waiter_(host)
{
    host->installEventFilter(presses_.get());
    // Must come before the dialog texts are taken: they and texts() dereference this pointer
    // without a check.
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
    // The host owns the background as its child and may have deleted it already; the guarded
    // pointer is then null and the delete does nothing.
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
    auto f = std::make_unique<QtFusszeile>(host_, d, scale_, services_.texts, services_.pictures, services_.report);
    footer_ = f->widget();
    return f;
}

std::unique_ptr<dravon38::Eingabemaske> QtContainer::createEingabemaske(const ControlDesign& d)
{
    return std::make_unique<QtEingabemaske>(host_, d, scale_, dialogTexts_, services_.report, services_.texts);
}

std::unique_ptr<dravon38::IniEingabe> QtContainer::createIniEingabe(const ControlDesign& d)
{
    return std::make_unique<QtIniEingabe>(host_, d, scale_, dialogTexts_, services_.texts, services_.report);
}

std::unique_ptr<dravon38::Feld> QtContainer::createFeld(const ControlDesign& d)
{
    auto f = withBackdrop(std::make_unique<QtFeld>(host_, d, scale_), d);
    neighbours_.emplace_back(f->widget());
    return f;
}

std::unique_ptr<VWSVarIn> QtContainer::createVarIn(const ControlDesign& d)
{
    auto f = std::make_unique<QtVarIn>(host_, d, scale_, services_.report);
    // The design index is the key under which fieldAt, field and the focus find the widget. 0
    // means no field there, and a second field with the same index takes the place of the first.
    fields_[d.index] = f->widget();
    return f;
}

template <class C> std::unique_ptr<C> QtContainer::withBackdrop(std::unique_ptr<C> c, const ControlDesign& d)
{
    using Look = ControlDesign::Backdrop::Look;
    const ControlDesign::Backdrop& b = d.backdrop;
    if (b.look == Look::None || !host_)
        return c;
    const BackdropWidget::Look look = b.look == Look::SetpointRow ? BackdropWidget::Look::SetpointRow
                                      : b.look == Look::ActualRow ? BackdropWidget::Look::ActualRow
                                      : b.look == Look::Column    ? BackdropWidget::Look::Column
                                                                  : BackdropWidget::Look::Panel;
    auto* w = new BackdropWidget(host_, look, QRectF(b.left, b.top, b.width, b.height), services_.designFactors);
    w->setObjectName(widgetName(d) + QStringLiteral("_Backdrop"));
    // Above the background and below every control, each above those made
    // before it (a row's band above its column's tint).
    backdrops_.emplace_back(w);
    // Each lower() puts a widget at the very bottom, so going from newest to oldest leaves the
    // oldest lowest. With A made before B, B is lowered first and A then goes beneath it; the
    // background follows last and ends below both.
    for (auto it = backdrops_.rbegin(); it != backdrops_.rend(); ++it)
        if (*it)
            (*it)->lower();
    if (background_)
        background_->lower();
    // Rows' bands and columns' tints end where the columns shown end: at the
    // right edge of the last column tint that is shown.
    if (look == BackdropWidget::Look::SetpointRow || look == BackdropWidget::Look::ActualRow ||
        look == BackdropWidget::Look::Column)
        w->setColumnsEnd([this](QPointF f) -> std::optional<int> {
            // Worked out anew on each call, so columns made, hidden or destroyed later are taken
            // into account. The result is one past the last pixel: a tint at x 100 with width 50
            // has right() 149 and gives 150. Without a shown column there is no end.
            std::optional<int> end;
            for (const QPointer<BackdropWidget>& b : backdrops_)
                if (b && b->look() == BackdropWidget::Look::Column && host_ && b->isVisibleTo(host_))
                    end = std::max(end.value_or(0), b->placedFor(f).right() + 1);
            return end;
        });
    c->setBackdrop(w);
    return c;
}

std::unique_ptr<VWSIndex> QtContainer::createIndex(const ControlDesign& d)
{
    return withBackdrop(std::make_unique<QtIndex>(host_, d, scale_, services_.texts), d);
}

std::unique_ptr<VWSLangSelect> QtContainer::createLangSelect(const ControlDesign&)
{
    return std::make_unique<QtLangSelect>(services_.texts);
}

std::unique_ptr<Label> QtContainer::createLabel(const ControlDesign& d)
{
    auto l = withBackdrop(std::make_unique<QtLabel>(host_, d, scale_), d);
    neighbours_.emplace_back(l->widget());
    // An actual value changes on every tick: standing on a row's band it
    // paints the band behind itself and repaints alone. The topmost panel
    // shown at its place is the one it stands on.
    if (!d.widestValue.empty())
        l->widget()->setUnderlay([this](const QRect& at) -> const BackdropWidget* {
            // Newest first, because withBackdrop stacks later panels above earlier ones.
            for (auto it = backdrops_.rbegin(); it != backdrops_.rend(); ++it)
                if (*it && (*it)->isVisible() && (*it)->geometry().intersects(at))
                    return it->data();
            return nullptr;
        });
    return l;
}

std::unique_ptr<Image> QtContainer::createImage(const ControlDesign& d, PictureBox* parent)
{
    QWidget* on = host_;
    if (parent) {
        // A parent has to be a Qt picture box whose widget still exists; anything else raises the
        // error instead of placing the image on the host.
        auto* box = dynamic_cast<QtPictureBox*>(parent);
        if (!box || !box->widget())
            throw PlatformError(errorNumber::ObjectNotSet, "Object variable not set");
        on = box->widget();
    }
    return withBackdrop(std::make_unique<QtImage>(on, d, scale_), d);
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
    // Checked before the member changes, so a refused value (negative, infinite or NaN) leaves the
    // old size in force. Zero is accepted.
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

// Only the background follows the new size; width_ and height_ keep the twips last set.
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

void QtContainer::showOperationLocked(bool locked, const QString& why)
{
    if (header_)
        header_->setLockNotice(locked ? why : QString());
    for (const auto& [k, f] : fields_)
        if (f)
            f->setOperationLocked(locked);
}

void QtContainer::pressFooterKey(int n)
{
    if (FooterKey* key = footer_ ? footer_->key(n) : nullptr; key && key->isEnabled())
        key->click();
}

FieldWidget* QtContainer::field(int index) const
{
    const auto it = fields_.find(index);
    return it == fields_.end() ? nullptr : it->second.data();
}

bool QtContainer::takesPress(const FieldWidget* w) const
{
    // isVisibleTo asks whether the field would show if the host did, so the answer does not depend
    // on the host being on screen already.
    return w && host_ && w->isVisibleTo(host_) && w->isEnabled();
}

// The rectangles gathered include hidden and disabled fields, which therefore still bound their
// neighbours' cells, though only a field that takes a press can be the answer. Fields are tried in
// ascending index, so the lowest wins where cells overlap.
int QtContainer::fieldAt(QPoint point) const
{
    std::vector<QRect> around;
    for (const auto& [k, f] : fields_)
        if (f)
            around.push_back(f->geometry());
    for (const QPointer<QWidget>& n : neighbours_)
        if (n)
            around.push_back(n->geometry());
    for (const auto& [k, f] : fields_)
        if (takesPress(f) && fieldCell(f->geometry(), around).contains(point))
            return k;
    return 0;
}

void QtContainer::moveFieldFocus(FocusMove move)
{
    std::vector<FocusTarget> targets;
    for (const auto& [k, f] : fields_)
        if (takesPress(f))
            targets.push_back({k, f->geometry()});
    const int next = nextFocus(targets, focused_, move);
    // The old field is looked up by index, not among the targets, so its frame is cleared even if
    // it has since been hidden or disabled.
    if (FieldWidget* old = field(focused_); old && next != focused_)
        old->setFocusFrame(false);
    focused_ = next;
    if (FieldWidget* now = field(focused_))
        now->setFocusFrame(true);
}

bool QtContainer::pressFocusedField()
{
    FieldWidget* f = field(focused_);
    // Asked again here because the field may have been hidden, disabled or destroyed since the
    // frame was put on it.
    if (!takesPress(f))
        return false;
    f->press(f->rect().center());
    return true;
}

} // namespace dravon38::qt
