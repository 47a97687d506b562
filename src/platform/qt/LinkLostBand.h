#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

namespace dravon38::qt {

// The band in the header that says the link to the machine is down and since
// when: two lines in the screen's language on a warning colour, shrunk to fit.
class LinkLostBand : public QWidget {
public:
    // The words of the band; since holds "%1" where the time goes.
    struct Words {
        QString lost = QStringLiteral("No connection to the machine");
        QString since = QStringLiteral("since %1 - the values shown are not live");
    };

    explicit LinkLostBand(QWidget* parent);
    void setWords(const Words& w);
    // Operation is locked too: the band shows a padlock at its end, since it
    // covers the place where the header shows the lock.
    void setLocked(bool locked);
    bool locked() const noexcept { return locked_; }
    // Shows the band for a link lost at `since`; `now` decides whether the date is shown too.
    void showLost(const QDateTime& since, const QDateTime& now);
    // The two lines as drawn (tests).
    const QString& firstLine() const noexcept { return first_; }
    const QString& secondLine() const noexcept { return second_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Words words_;
    QString first_, second_;
    bool locked_ = false;
};

} // namespace dravon38::qt
