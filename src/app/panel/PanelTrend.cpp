/*
 * Samples taken from the screen's variable reads pass through the sampler's callback and a small
 * shared target to the recorder, which is built on the same history the estimates read. The target
 * has no recorder until attach sets one, so earlier samples are dropped. attach must also come
 * before a warning or the view can appear, since screen_ and window_ are empty until then. A timer
 * and each opening of the view run the same warning check, which touches the header only when the
 * text or the screen has changed.
 */
#include "PanelTrend.h"

#include "platform/PlatformError.h"
#include "platform/files/FileBasePathService.h"
#include "platform/files/JournalStream.h"
#include "platform/files/ProfileFile.h"
#include "platform/qt/TrendView.h"

#include <dravon38/Dravon38Widget.h>

#include <QDateTime>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace dravon38::panel {

namespace {

std::int64_t systemNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr int DefaultWarnMinutes = 5;

} // namespace

int warnMinutesFrom(const std::string& path)
{
    try {
        const std::string text = profile::profileString(path, "Trend", "WarnMinutes", "", 64);
        // Digits alone, six at most, keep std::stoi from throwing: "-5" or "5 min" gives the
        // default, "900" is cut to 600, and "0" passes and turns the warning off.
        const bool number = !text.empty() && text.size() <= 6 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        return number ? std::min(std::stoi(text), 600) : DefaultWarnMinutes;
    } catch (const PlatformError&) {
        return DefaultWarnMinutes;
    }
}

PanelTrend::PanelTrend(FileBaseFolders folders, int machineNr, bool rightToLeft,
                       std::shared_ptr<VariablenDienst> variables, std::shared_ptr<ValueStates> states, Clock clock)
    : folders_(std::move(folders)), machineNr_(machineNr), rightToLeft_(rightToLeft),
      clock_(clock ? std::move(clock) : Clock(systemNow))
{
    // The callback holds the shared target and not this object, so it may still be called after
    // the object has gone.
    sampler_ = std::make_shared<trend::ReadSampler>(
        std::move(variables), std::move(states), clock_,
        [target = target_](const std::string& machine, const trend::TrendSample& s) {
            // Only the machine shown is recorded, from the moment the screen is there.
            if (target->recorder && machine == target->machine)
                target->recorder->record(machine, s);
        });
    // Once a panel has run for a few seconds the estimate has something to say.
    watch_.setInterval(5000);
    connect(&watch_, &QTimer::timeout, this, [this] { checkWarning(); });
}

PanelTrend::~PanelTrend()
{
    // Done before the members are destroyed, so the callback finds null here and not a pointer to
    // a deleted recorder.
    target_->recorder = nullptr;
}

void PanelTrend::attach(QWidget& window, std::function<Dravon38Widget&()> current, HostKeys& keys)
{
    screen_ = std::move(current);
    Dravon38Widget& screen = screen_();
    target_->machine = screen.machineDesignation();
    // The clamp keeps the cast within 16 bits: 40000 becomes 32767 and -1 becomes 0.
    sampler_->watch(target_->machine, static_cast<std::int16_t>(std::clamp(machineNr_, 0, 32767)));
    FileBasePathService paths(folders_, -1);
    trend::TrendRecorder::Options o;
    try {
        if (!inMemoryOnly_)
            o.path = paths.PfadErmitteln(screen.componentName() + "\\Trend.db");
        warnMinutes_ = warnMinutesFrom(paths.PfadErmitteln("Parameter\\Trend.ini"));
    } catch (const PlatformError& e) {
        writeLines(std::cerr, JournalPriority::Warning, "Trend: " + e.description() + "; kept in memory only\n");
    }
    recorder_ = std::make_unique<trend::TrendRecorder>(history_, o, [](const PlatformError& e) {
        writeLines(std::cerr, JournalPriority::Warning,
                   "Trend: " + e.description() + "; the trend is kept in memory only\n");
    });
    window_ = &window;
    // Recording starts with this assignment; target_->machine was set above, so the callback's
    // machine test already has its name to compare.
    target_->recorder = recorder_.get();
    keys.on(8, [this](int) { open(); });
    watch_.start();
}

void PanelTrend::awaitHistory()
{
    if (recorder_)
        recorder_->flush();
}

QString PanelTrend::words(const char* key, const char* english) const
{
    const std::string k = std::string("Trend.") + key;
    // A text equal to its key counts as missing and the English is used; that also covers the time
    // before attach, when there is no screen to ask.
    const std::string t = screen_ ? screen_().text(k) : k;
    return t == k ? QString::fromUtf8(english) : QString::fromStdString(t);
}

std::array<trend::EmptyEstimate, 4> PanelTrend::estimates() const
{
    // One clock reading serves as the end of the span and as the time of the estimate, so the two
    // cannot differ.
    const std::int64_t t = clock_();
    return trend::estimatesOf(history_->between(target_->machine, t - trend::EstimateLookBackMs, t), t);
}

void PanelTrend::open()
{
    // The view is made when first opened: the first frame does not show it.
    if (!view_ && window_)
        view_ = new qt::TrendView(
            window_, history_, [this](const char* key, const char* english) { return words(key, english); },
            rightToLeft_, clock_);
    if (!view_)
        return;
    view_->open(target_->machine, [this] { return estimates(); });
    checkWarning();
}

void PanelTrend::checkWarning()
{
    if (!screen_)
        return;
    // Left empty when the warning is off or no bobbin is due, and the empty text then replaces the
    // old notice.
    std::string text;
    if (warnMinutes_ > 0) {
        const auto e = estimates();
        int soonest = -1;
        for (int n = 0; n < 4; ++n) {
            const auto& b = e[static_cast<std::size_t>(n)];
            // The strict comparison lets the lower bobbin win a tie. With a limit of 5 and running
            // bobbins at 4.2, 7, 3.6 and 3.6 minutes, soonest ends at 2, and the header names
            // bobbin 3 with about 4 min.
            if (b.running() && b.minutes <= warnMinutes_ &&
                (soonest < 0 || b.minutes < e[static_cast<std::size_t>(soonest)].minutes))
                soonest = n;
        }
        if (soonest >= 0) {
            const double minutes = e[static_cast<std::size_t>(soonest)].minutes;
            // At 0.3 minutes rounding gives 0, which is shown as 1.
            const long shown = std::max(1L, std::lround(minutes));
            text = words("Warning", "Bobbin %1 empty in about %2 min").arg(soonest + 1).arg(shown).toStdString();
        }
    }
    Dravon38Widget& screen = screen_();
    // The same text must be set again on a new screen, so both are compared. warnedOn_ turns null
    // when its screen is deleted, so a new screen at the same address is not taken for the old
    // one.
    if (text == warning_ && warnedOn_ == &screen)
        return;
    warning_ = text;
    warnedOn_ = &screen;
    screen.showHostNotice(text, true);
}

} // namespace dravon38::panel
