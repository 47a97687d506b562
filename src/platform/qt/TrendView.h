#pragma once

#include "platform/trend/TimeToEmpty.h"
#include "platform/trend/TrendHistory.h"

#include <QFrame>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace dravon38::qt {

// The trend of one machine over the whole screen: per bobbin the actual
// diameter between its minimum and maximum setpoints (the limit lines) and
// the tension arm below it, over the last 15 minutes, hour or eight hours
// (keys a finger can hit), live while it shows the present; a finger drags it
// back in time, and "Now" brings it back. Splices are marked, and where the
// values were not good (the link down, a value the machine marked) the lines
// break and the stretch is shaded: nothing is drawn through a gap. Beside
// each bobbin its diameter and its time to empty ("empty in about 12 min", or
// "–" while it stands or nothing is known). Right to left, the whole view is
// mirrored and time runs from right to left. Closed by its key, Escape or
// F8; Page Up and Down change the span, the arrows move in time; while open
// no key reaches the screen behind it. Drawn with QPainter: a few
// polylines need no chart library. Named "Trend"; its keys "Trend_Range15",
// "Trend_Range60", "Trend_Range480", "Trend_Live", "Trend_Close".
class TrendView : public QFrame {
public:
    // A text of the view's language ([Trend] key), english when there is none.
    using Words = std::function<QString(const char* key, const char* english)>;
    // The time to empty of bobbins 1 to 4 now.
    using Estimates = std::function<std::array<trend::EmptyEstimate, 4>()>;
    // Milliseconds since 1970 UTC, now.
    using Clock = std::function<std::int64_t()>;

    TrendView(QWidget* parent, std::shared_ptr<const trend::TrendHistory> history, Words words, bool rightToLeft,
              Clock clock);

    // Opens over the whole parent on the present of machine (its designation), 15 minutes, live.
    void open(const std::string& machine, Estimates estimates);
    // Shows the last `minutes` (15, 60 or 480; any other is taken as the nearest of them).
    void setRange(int minutes);
    int rangeMinutes() const noexcept { return rangeMinutes_; }
    // How far back from the present the view shows, in milliseconds (0: live).
    std::int64_t offsetMs() const noexcept { return offsetMs_; }
    void setOffsetMs(std::int64_t offset);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layOut();
    void closeView();
    void markKeys();
    QRect chartArea() const;

    std::shared_ptr<const trend::TrendHistory> history_;
    Words words_;
    Clock clock_;
    Estimates estimates_;
    std::string machine_;
    QLabel* title_ = nullptr;
    std::array<QPushButton*, 3> ranges_{};
    QPushButton* live_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer tick_;
    int rangeMinutes_ = 15;
    std::int64_t offsetMs_ = 0;
    bool dragging_ = false;
    double dragStartX_ = 0;
    std::int64_t dragStartOffset_ = 0;
};

} // namespace dravon38::qt
