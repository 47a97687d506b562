#pragma once

#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace dravon38::qt {

// The band in the header that says the link to the machine is down, since
// when and why: two lines in the screen's language on a warning colour. The
// font shrinks to fit, down to a size still read from a step away; a reason
// still too long then ends in "...", never spilling out of the band.
class LinkLostBand : public QWidget {
public:
    // How the lines are set in the band as it stands.
    struct Layout {
        QFont font;
        QRectF text;           // where the lines go, between the sign and the padlock
        QString first, second; // as drawn: elided where even the smallest font is too wide
    };

    explicit LinkLostBand(QWidget* parent);
    // The first line, with "%1" where the time goes.
    void setLostText(const QString& text);
    // Operation is locked too: the band shows a padlock at its end, since it
    // covers the place where the header shows the lock.
    void setLocked(bool locked);
    bool locked() const noexcept { return locked_; }
    // Shows the band for a link lost at `since`, for `reason` (a line in the
    // screen's language); `now` decides whether the date is shown too.
    void showLost(const QDateTime& since, const QString& reason, const QDateTime& now);
    // The two lines in full (tests).
    const QString& firstLine() const noexcept { return first_; }
    const QString& secondLine() const noexcept { return second_; }
    Layout layout() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool rightToLeft() const { return first_.isRightToLeft(); }
    QString lostText_ = QStringLiteral("No connection to the machine since %1");
    QString first_, second_;
    bool locked_ = false;
};

} // namespace dravon38::qt
