#include <dravon38/Dravon38Widget.h>
#include <dravon38/VariableNames.h>

#include "component/ComponentAccess.h"
#include "component/DefaultPlatform.h"
#include "component/ScreenKeys.h"
#include "component/ScreenSignals.h"
#include "control/Dravon38.h"
#include "platform/qt/FooterBar.h"
#include "platform/qt/QtContainer.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPictureLoader.h"
#include "platform/qt/RecentChangesView.h"
#include "services/FileNames.h"
#include "services/ProcessContext.h"
#include "services/Prozedur.h"

#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

namespace dravon38 {

namespace {

// A language code is only letters, digits, '-' and '_' (it becomes part of a file name); "en" otherwise.
std::string safeLanguageCode(const std::string& code)
{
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

// Without language texts every text shows its key; a missing file is reported.
std::shared_ptr<const LanguageTexts> loadTexts(ProcessContext& ctx, const std::string& code)
{
    auto texts = std::make_shared<LanguageTexts>();
    Prozedur p{"Dravon38Widget.LanguageTexts", ctx.errors()};
    p([&] {
        std::string path = ctx.paths().PfadErmitteln("Languages\\" + code + ".ini");
        for (char& c : path)
            if (c == '\\')
                c = '/';
        if (!std::filesystem::is_regular_file(path))
            throw PlatformError(errorNumber::FileNotFound, "File not found: " + path);
        *texts = LanguageTexts::load(path);
    });
    return texts;
}

// What the Qt controls need from the component: its texts, the footer's own
// picture loading, and the error reporting for what happens inside Qt's events.
qt::ScreenServices services(ProcessContext& ctx, const std::string& language)
{
    qt::ScreenServices s;
    s.texts = loadTexts(ctx, safeLanguageCode(language));
    s.pictures = [&ctx](std::string_view name) {
        try {
            return ctx.pictureLoader().load(ctx.paths().PfadErmitteln(name));
        } catch (const PlatformError& e) {
            // A key picture fails as every other picture does: the operator
            // is told which one, and the log names it.
            showPictureNotLoaded(ctx, name);
            throw PlatformError(e.number(), e.description() + ": " + std::string(name), e.source());
        } catch (...) {
            showPictureNotLoaded(ctx, name);
            throw;
        }
    };
    s.report = [&ctx](std::string_view procedure, std::exception_ptr failure) {
        Prozedur p{procedure, ctx.errors()};
        p([&] { std::rethrow_exception(failure); });
    };
    s.designFactors = [&ctx] { return QPointF(ctx.resolution.FaktorX, ctx.resolution.FaktorY); };
    return s;
}

// Who is logged in as the host says it now; nobody named when its answer fails.
ScreenOperator operatorOf(const ScreenOptions& o) noexcept
{
    try {
        return o.currentOperator ? o.currentOperator() : o.screenOperator;
    } catch (...) {
        return {};
    }
}

// Both are told from the event loop, so that a host's slot never runs inside
// one of the screen's own steps and may call the widget back; a screen gone
// meanwhile is told nothing.
void tellSetpointWritten(QPointer<Dravon38Widget> screen, const AuditEntry& e)
{
    if (!screen || !variables::isFieldIndex(e.field))
        return;
    const int bobbin = (e.field - 1) / 20 + 1;
    const int setpoint = (e.field - 1) % 20 + 1;
    const bool written = e.outcome == AuditOutcome::Written;
    QMetaObject::invokeMethod(
        screen.data(),
        [screen, bobbin, setpoint, value = QString::fromStdString(e.newValue), written,
         reason = QString::fromStdString(e.reason)] {
            if (screen)
                Q_EMIT screen->setpointWritten(bobbin, setpoint, value, written, reason);
        },
        Qt::QueuedConnection);
}

void tellLinkState(QPointer<Dravon38Widget> screen, const LinkStatus& s)
{
    if (!screen)
        return;
    QMetaObject::invokeMethod(
        screen.data(),
        [screen, up = s.up, problem = s.problem, reason = QString::fromStdString(s.reason)] {
            if (screen)
                Q_EMIT screen->linkStateChanged(up, problem, reason);
        },
        Qt::QueuedConnection);
}

// The platform of a host's screen: the default platform on the host's
// variables and file base, with pictures and message boxes of Qt.
Platform screenPlatform(const ScreenOptions& o, QPointer<Dravon38Widget> screen,
                        std::shared_ptr<const std::optional<ScreenOperator>> hostOperator)
{
    DefaultSettings settings;
    settings.fileBase = o.fileBase;
    if (!o.configFolder.empty() || !o.stateFolder.empty() || !o.dataFolder.empty()) {
        const auto orBase = [&o](const std::filesystem::path& p) { return p.empty() ? o.fileBase : p; };
        settings.folders = FileBaseFolders{orBase(o.configFolder), orBase(o.stateFolder), orBase(o.dataFolder)};
    }
    settings.operationPermitted = o.operationPermitted ? -1 : 0;
    settings.variables = o.variables;
    settings.panelId = o.panelId;
    // The level of the host's operator is read once, as the screen reads its level.
    settings.accessLevel = operatorOf(o).level;
    auto who = [set = hostOperator, current = o.currentOperator, fixed = o.screenOperator] {
        if (set && *set)
            return **set;
        return current ? current() : fixed;
    };
    // A row saved on the plant store names who saved it.
    settings.operatorName = [who] {
        try {
            return who().name;
        } catch (...) {
            return std::string();
        }
    };
    Platform p = defaultPlatform(settings);
    p.pictureLoader = [] { return std::make_unique<qt::QtPictureLoader>(); };
    if (o.messageBoxes == MessageBoxes::Unattended) {
        p.messageBox = [sink = o.messageSink] {
            return std::make_unique<qt::QtMessageBox>(nullptr, qt::QtMessageBox::autoAccept([sink](const QString& t) {
                                                          if (sink)
                                                              sink(t.toStdString());
                                                      }));
        };
    } else {
        // Boxes stand over the screen's window, as long as it is there.
        p.messageBox = [screen] { return std::make_unique<qt::QtMessageBox>(screen.data()); };
    }
    // The host hears of each setpoint write as the trail records it, and of the
    // link as the refresh finds it: from the event loop, once the screen's step is over.
    if (!o.keepsAuditTrail)
        p.auditTrail = nullptr;
    p.auditTrail = [trail = std::move(p.auditTrail), screen](PfadDienst& paths, const std::string& own) {
        std::unique_ptr<AuditTrail> inner = trail ? trail(paths, own) : nullptr;
        return std::make_unique<SetpointWriteTap>(inner ? std::move(inner) : std::make_unique<NoAuditTrail>(),
                                                  [screen](const AuditEntry& e) { tellSetpointWritten(screen, e); });
    };
    if (o.valueStates) {
        auto states =
            std::make_shared<LinkStateTap>(o.valueStates, [screen](const LinkStatus& s) { tellLinkState(screen, s); });
        p.valueStates = [states] { return states; };
    }
    p.decimalSeparator = o.decimalSeparator;
    p.screenOperator = who;
    p.signChange = o.signChange;
    return p;
}

} // namespace

// The screen owns its process context (shared with whoever made it), the
// container of its children and the component, and lets them go in the
// reverse order: the component terminates on a container and a context that
// are both still there. A widget made without options has none of them until
// setOptions(); the host's key handler and operator are its own from the start.
struct Dravon38Widget::Private {
    Private() = default;
    Private(std::shared_ptr<ProcessContext> p, std::string l) : process(std::move(p)), language(std::move(l)) {}

    // The header shows who is logged in, as the host says it now; an
    // unchanged answer leaves the header alone.
    void showOperator()
    {
        Prozedur p{"Dravon38Widget.Operator", process->errors()};
        p([&] {
            const ScreenOperator who = process->screenOperator();
            const std::string& name = who.displayName.empty() ? who.name : who.displayName;
            if (shownOperator && *shownOperator == name)
                return;
            core->Header->Operator(name);
            shownOperator = name;
        });
    }

    void init(Dravon38Widget* q)
    {
        qt::ScreenServices s = services(*process, language);
        texts = s.texts;
        container = std::make_unique<qt::QtContainer>(q, std::move(s));
        core = std::make_unique<Dravon38>(*process, *container);
        Prozedur p{"Dravon38Widget.Create", process->errors()};
        p([&] { core->UserControl_Initialize(); });
        p([&] {
            if (qt::HeaderBand* h = container->header())
                h->setDesignation(QString::fromStdString(core->MaschinenBez));
        });
        // Whether operation is permitted is fixed at creation; a locked screen says so before any press.
        p([&] {
            container->showOperationLocked(core->BedienFreigabe == 0,
                                           QString::fromStdString(container->texts().text("Standard.15000")));
        });
        // The host hears of the keys the screen leaves to it, after the screen
        // has seen them, in the state the screen was in at the press.
        p([&] {
            Fusszeile* footer = core->Fußzeile.get();
            if (!footer)
                return;
            footer->TasteClick = [this, q, own = footer->TasteClick](std::int16_t key) {
                const bool host = core->leavesKeyToHost(key);
                if (own)
                    own(key);
                if (!host)
                    return;
                if (hostKey)
                    hostKey(key);
                Q_EMIT q->hostKeyPressed(key);
            };
        });
        keys = std::make_unique<ScreenKeys>(*container, *core);
        q->installEventFilter(keys.get());
        q->setFocusPolicy(Qt::StrongFocus);
        showOperator();
        // A host's operator may change while the screen lives: the header
        // follows at every refresh, the screen's own tick as a host's refresh().
        p([&] {
            if (Timer* t = core->TimerZyklus.get())
                t->Tick = [this, own = std::move(t->Tick)] {
                    if (own)
                        own();
                    showOperator();
                };
        });
        // Presets shared with other panels: a change made elsewhere reaches
        // this screen from the store's thread, and is handed to the screen
        // on its own thread. The handle is let go before the widget is, so
        // the store's thread never calls into a widget that is gone.
        p([&] {
            presetChanges = process->presetChanges([this, q](const std::string& machine) {
                QMetaObject::invokeMethod(
                    q,
                    [this, machine] {
                        guarded("Dravon38Widget.PresetsChanged", [&] { core->presetsChangedElsewhere(machine); });
                    },
                    Qt::QueuedConnection);
            });
        });
    }

    // Runs a step of the host's call on the screen; no failure leaves the
    // widget, and without a screen there is nothing to run it on.
    template <class F> void guarded(std::string_view procedure, F&& f) noexcept
    {
        if (!core)
            return;
        Prozedur p{procedure, process->errors()};
        p(std::forward<F>(f));
    }

    std::shared_ptr<ProcessContext> process;
    std::string language;
    std::shared_ptr<const LanguageTexts> texts;
    QPointer<qt::RecentChangesView> recentChanges;
    std::unique_ptr<qt::QtContainer> container;
    std::unique_ptr<Dravon38> core;
    std::unique_ptr<ScreenKeys> keys;
    std::function<void(int)> hostKey;
    std::shared_ptr<void> presetChanges;
    std::optional<std::string> shownOperator;
    // The operator the host set by setOperator(), once it has: it names the
    // operator in the header and the trail over what the options said.
    std::shared_ptr<std::optional<ScreenOperator>> hostOperator = std::make_shared<std::optional<ScreenOperator>>();
    bool inResize = false;
};

Dravon38Widget::Dravon38Widget(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("Dravon38"));
}

Dravon38Widget::Dravon38Widget(const ScreenOptions& options, QWidget* parent) : Dravon38Widget(parent)
{
    setOptions(options);
}

Dravon38Widget::Dravon38Widget(std::unique_ptr<Private> p, QWidget* parent) : QWidget(parent), d(std::move(p))
{
    setObjectName(QStringLiteral("Dravon38"));
    d->init(this);
}

Dravon38Widget::~Dravon38Widget()
{
    d->presetChanges.reset();
    d->keys.reset();
    d->hostKey = nullptr;
    d->guarded("Dravon38Widget.Destroy", [&] { d->core->UserControl_Terminate(); });
    // The component goes before its container and its context.
    d->core.reset();
    d->container.reset();
}

void Dravon38Widget::setOptions(const ScreenOptions& options)
{
    if (d->core) {
        d->guarded("Dravon38Widget.setOptions", [] {
            throw PlatformError(errorNumber::InvalidCall,
                                "The screen takes its options once; these are not taken (a new widget takes them)",
                                "Dravon38Widget");
        });
        return;
    }
    d->language = options.language;
    // The message box stands over this widget, so its platform is made here.
    d->process = std::make_shared<ProcessContext>(screenPlatform(options, this, d->hostOperator));
    d->init(this);
    // Already on the host's window, the screen shows itself as a shown widget does.
    if (isVisible())
        d->guarded("Dravon38Widget.Show", [&] { d->core->UserControl_Show(); });
}

bool Dravon38Widget::hasScreen() const noexcept
{
    return d->core != nullptr;
}

std::string Dravon38Widget::componentName() const
{
    return d->core ? d->core->OcxName : std::string();
}

std::string Dravon38Widget::machineDesignation() const
{
    return d->core ? d->core->MaschinenBez : std::string();
}

void Dravon38Widget::showHostNotice(const std::string& text, bool warning)
{
    d->guarded("Dravon38Widget.showHostNotice", [&] {
        d->core->Header->Notice(warning ? HeaderNotice::Warning : HeaderNotice::Info, text);
        if (!text.empty())
            d->core->Header->Notice(warning ? HeaderNotice::Info : HeaderNotice::Warning, {});
    });
}

void Dravon38Widget::refresh()
{
    d->guarded("Dravon38Widget.refresh", [&] { d->core->TimerZyklus_Timer(); });
    if (d->core)
        d->showOperator();
}

void Dravon38Widget::discardEntries()
{
    d->guarded("Dravon38Widget.discardEntries", [&] { d->core->WerteLesen(false); });
}

void Dravon38Widget::discardEntries(const std::string& reason)
{
    d->guarded("Dravon38Widget.discardEntries", [&] { d->core->discardEntries(reason); });
}

bool Dravon38Widget::changesWaiting() const
{
    return d->core->EingabeAktiv || d->core->AenderungOffen;
}

void Dravon38Widget::writeSetpoints()
{
    d->guarded("Dravon38Widget.writeSetpoints", [&] { d->core->WerteSchreiben(); });
}

void Dravon38Widget::loadLimits()
{
    d->guarded("Dravon38Widget.loadLimits", [&] { d->core->IniLesen(); });
}

void Dravon38Widget::saveLimits()
{
    d->guarded("Dravon38Widget.saveLimits", [&] { d->core->IniSchreiben(); });
}

void Dravon38Widget::releaseFields(bool keepMarks)
{
    d->guarded("Dravon38Widget.releaseFields", [&] { d->core->EingabeDarstellen(keepMarks); });
}

void Dravon38Widget::releaseFooter(bool release)
{
    d->guarded("Dravon38Widget.releaseFooter", [&] { d->core->FußzeileFreigabe(release); });
}

void Dravon38Widget::showActualValues()
{
    d->guarded("Dravon38Widget.showActualValues", [&] { d->core->Werteanzeigen(); });
}

void Dravon38Widget::showRecentChanges()
{
    constexpr std::size_t Shown = 100;
    // The view opens at once; the trail is read off the screen's thread (it
    // may wait for the disk and for what was just recorded to be committed).
    d->guarded("Dravon38Widget.showRecentChanges", [&] {
        if (!d->recentChanges)
            d->recentChanges = new qt::RecentChangesView(this, d->texts, d->process->resolution.Arabisch);
        std::shared_ptr<AuditReader> reader = d->process->auditTrail().reader();
        // The failure of a read is reported once it is known, in the screen's error log.
        auto report = [process = d->process](std::exception_ptr failure) {
            Prozedur later{"Dravon38Widget.showRecentChanges", process->errors()};
            later([&] { std::rethrow_exception(failure); });
        };
        d->recentChanges->read(std::move(reader), d->core->MaschinenBez, Shown, std::move(report));
    });
}

void Dravon38Widget::setHostKeyHandler(std::function<void(int key)> handler)
{
    d->hostKey = std::move(handler);
}

void Dravon38Widget::setOperator(const std::string& name, int level)
{
    std::optional<ScreenOperator>& set = *d->hostOperator;
    if (set && name == set->name && level == set->level)
        return;
    set = ScreenOperator{name, {}, level};
    Q_EMIT operatorChanged(QString::fromStdString(name), level);
    // The header names the new operator at once; a screen not yet made names it when it is.
    if (d->core)
        d->showOperator();
}

std::string Dravon38Widget::keyCaption(int key) const
{
    const qt::FooterKey* k = d->container && d->container->footer() ? d->container->footer()->key(key) : nullptr;
    return k ? k->caption().toStdString() : std::string();
}

std::string Dravon38Widget::text(std::string_view textKey) const
{
    try {
        return d->container ? d->container->texts().text(textKey) : std::string(textKey);
    } catch (...) {
        return std::string(textKey);
    }
}

void Dravon38Widget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        d->guarded("Dravon38Widget.Show", [&] { d->core->UserControl_Show(); });
}

void Dravon38Widget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!d->container)
        return;
    d->container->hostResized(e->size());
    if (d->inResize)
        return;
    d->inResize = true;
    d->guarded("Dravon38Widget.Resize", [&] { d->core->UserControl_Resize(); });
    d->inResize = false;
}

Dravon38Widget* ComponentAccess::create(std::shared_ptr<ProcessContext> process, const std::string& language,
                                        QWidget* parent)
{
    return new Dravon38Widget(std::make_unique<Dravon38Widget::Private>(std::move(process), language), parent);
}

Dravon38& ComponentAccess::component(const Dravon38Widget& w)
{
    return *w.d->core;
}

qt::QtContainer& ComponentAccess::container(const Dravon38Widget& w)
{
    return *w.d->container;
}

ProcessContext& ComponentAccess::process(const Dravon38Widget& w)
{
    return *w.d->process;
}

} // namespace dravon38

// The widget's meta-object code in this file, beside the widget's other
// members, so that the debugging information describes the whole class here
// (what scripts/check-abi reads the ABI from).
#include "dravon38/moc_Dravon38Widget.cpp"
