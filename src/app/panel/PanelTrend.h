#pragma once

#include "HostKeys.h"

#include "platform/files/FileBaseFolders.h"
#include "platform/trend/Estimates.h"
#include "platform/trend/ReadSampler.h"
#include "platform/trend/TrendHistory.h"
#include "platform/trend/TrendRecorder.h"

#include <dravon38/ValueState.h>
#include <dravon38/VariablenDienst.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace dravon38 {
class Dravon38Widget;
}
namespace dravon38::qt {
class TrendView;
}

namespace dravon38::panel {

// The panel's trend, footer key 8 (Trend): it records what the screen reads
// of its machine (diameters, tension arms, setpoints, lamps, splice counter,
// each with its state) at the screen's refresh, for eight hours, in memory
// and in the state folder's "Dravon38\Trend.db"; the key opens the trend
// view over the screen; the header warns when a running bobbin will be empty
// within WarnMinutes ("Parameter\Trend.ini", [Trend], default 5; 0 never).
// The file is opened and written on a thread of its own, so neither start-up
// nor the refresh waits for the disk.
class PanelTrend : public QObject {
public:
    // variables and states: what the host gives its screen; the screen gets variables() instead.
    // Milliseconds since 1970 UTC, now.
    using Clock = std::function<std::int64_t()>;
    // machineNr: the number of the machine the screen shows, kept with each
    // sample; clock empty: the system's.
    PanelTrend(FileBaseFolders folders, int machineNr, bool rightToLeft, std::shared_ptr<VariablenDienst> variables,
               std::shared_ptr<ValueStates> states, Clock clock = {});
    PanelTrend(const PanelTrend&) = delete;
    PanelTrend& operator=(const PanelTrend&) = delete;
    ~PanelTrend() override;

    // The host's variables with the screen's reads recorded: for ScreenOptions::variables.
    std::shared_ptr<VariablenDienst> variables() const { return sampler_; }

    // Once the screen exists: records its machine, opens the file, takes key 8
    // and starts watching the bobbins for the header's warning. screen gives
    // the screen in the window now: the panel makes a new one at each login,
    // and the warning follows it there.
    void attach(QWidget& window, std::function<Dravon38Widget&()> screen, HostKeys& keys);
    // Before attach: the history is kept in memory only, Trend.db neither
    // opened nor made (a run that writes nothing, --first-frame-only).
    void keepInMemoryOnly() noexcept { inMemoryOnly_ = true; }
    // Waits until what the file held is in the history (a driven panel's picture shows it).
    void awaitHistory();
    // Puts the warning of the soonest empty bobbin into the header, or takes it away.
    void checkWarning();
    // Opens the trend view on the screen's machine.
    void open();

    const std::shared_ptr<trend::TrendHistory>& history() const noexcept { return history_; }
    int warnMinutes() const noexcept { return warnMinutes_; }

private:
    QString words(const char* key, const char* english) const;
    std::array<trend::EmptyEstimate, 4> estimates() const;

    // Where the sampler's samples go; the screen may keep the sampler longer
    // than the panel keeps this object, which then takes the recorder away.
    struct Target {
        trend::TrendRecorder* recorder = nullptr;
        std::string machine;
    };

    FileBaseFolders folders_;
    int machineNr_;
    bool rightToLeft_;
    std::shared_ptr<Target> target_ = std::make_shared<Target>();
    std::shared_ptr<trend::TrendHistory> history_ = std::make_shared<trend::TrendHistory>();
    std::shared_ptr<trend::ReadSampler> sampler_;
    std::unique_ptr<trend::TrendRecorder> recorder_;
    std::function<Dravon38Widget&()> screen_;
    QPointer<Dravon38Widget> warnedOn_; // the screen whose header has warning_
    QPointer<QWidget> window_;          // the window the view opens over
    bool inMemoryOnly_ = false;
    qt::TrendView* view_ = nullptr;
    Clock clock_;
    int warnMinutes_ = 5;
    std::string warning_; // the text in the header now; empty: none
    QTimer watch_;
};

// The minutes of "Parameter\Trend.ini" [Trend] WarnMinutes at path: 5 when
// the file or the key is missing, refused or no whole number; at most 600.
int warnMinutesFrom(const std::string& path);

} // namespace dravon38::panel
