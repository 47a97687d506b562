/*
 * Connects the component to Qt's event flow. Private builds the container and then the core on top
 * of it, and the constructor, the show and resize events and the destructor each pass on to one
 * UserControl_ method of the core. Those calls run through guarded(), so an exception from them
 * does not travel into Qt's event handling.
 */
#include "platform/qt/Dravon38Widget.h"

#include "control/Dravon38.h"
#include "platform/qt/QtContainer.h"
#include "platform/qt/QtPictureLoader.h"
#include "services/ProcessContext.h"

#include <QResizeEvent>
#include <QShowEvent>

namespace dravon38::qt {

namespace {

std::shared_ptr<const LanguageTexts> loadTexts(ProcessContext& ctx, const std::string& code)
{
    try {
        std::string path = ctx.pfade().PfadErmitteln("Languages\\" + code + ".ini");
        // Backslashes become '/' so that the path also opens on systems where '\' is not a
        // separator.
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return std::make_shared<LanguageTexts>(LanguageTexts::load(path));
    } catch (...) {
        // Without language texts every text shows its key.
        return std::make_shared<LanguageTexts>();
    }
}

ScreenServices services(ProcessContext& ctx, const Dravon38WidgetOptions& o)
{
    ScreenServices s;
    s.texts = loadTexts(ctx, safeLanguageCode(o.language));
    // Holds ctx by reference, so the process context must outlive every call of this function.
    s.pictures = [&ctx](std::string_view name) {
        QtPictureLoader loader;
        return loader.load(ctx.pfade().PfadErmitteln(name));
    };
    return s;
}

template <class F> void guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

std::string safeLanguageCode(const std::string& code)
{
    // Empty or longer than 16 characters gives "en". "de-AT" passes, while "../x" falls back
    // because '.' and '/' are not accepted, which keeps the code a plain file name part.
    if (code.empty() || code.size() > 16)
        return "en";
    for (char c : code) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return "en";
    }
    return code;
}

struct Dravon38Widget::Private {
    Private(Dravon38Widget* q, ProcessContext& ctx, const Dravon38WidgetOptions& o)
        : container(q, services(ctx, o)), core(ctx, container)
    {
    }
    // Must stay declared before core: core is constructed with it, and reverse destruction removes
    // core while the container still exists.
    QtContainer container;
    Dravon38 core;
    bool inResize = false;
};

Dravon38Widget::Dravon38Widget(ProcessContext& process, const Dravon38WidgetOptions& options, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(this, process, options))
{
    setObjectName(QStringLiteral("Dravon38"));
    guarded([&] { d->core.UserControl_Initialize(); });
    // Read after initialisation, so a designation assigned there is the one shown.
    if (HeaderBand* h = d->container.header())
        h->setDesignation(QString::fromStdString(d->core.MaschinenBez));
}

Dravon38Widget::~Dravon38Widget()
{
    guarded([&] { d->core.UserControl_Terminate(); });
}

Dravon38& Dravon38Widget::component() const
{
    return d->core;
}

QtContainer& Dravon38Widget::container() const
{
    return d->container;
}

void Dravon38Widget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as a restored window, and do not
    // repeat the show sequence.
    if (!e->spontaneous())
        guarded([&] { d->core.UserControl_Show(); });
}

void Dravon38Widget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    d->container.hostResized(e->size());
    // The component may resize this widget from UserControl_Resize and so re-enter here. The
    // nested call still passes the new size to the container but does not start the component's
    // resize again.
    if (d->inResize)
        return;
    d->inResize = true;
    guarded([&] { d->core.UserControl_Resize(); });
    d->inResize = false;
}

} // namespace dravon38::qt
