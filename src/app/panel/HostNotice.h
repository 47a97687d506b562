#pragma once

#include <QLabel>
#include <QTimer>

#include <chrono>

namespace dravon38::panel {

// A short notice over the lower part of the panel window, gone by itself after
// a moment ("Trend: not part of this panel application").
class HostNotice : public QLabel {
public:
    explicit HostNotice(QWidget* window, std::chrono::milliseconds shown = std::chrono::milliseconds(2500));

    // Shows text for the time given at construction; a new text starts the time again.
    void tell(const QString& text);

private:
    QTimer hide_;
};

} // namespace dravon38::panel
