#pragma once

#include <QSize>
#include <QWidget>

namespace dravon38::panel {

// The panel draws on the panel's own pixels: Qt's scaling (a scale factor, a
// desktop of 120 dots per inch) would make a 1024 x 768 screen 1280 x 960 and
// push the footer with OK and ESC off a 1024 x 768 panel, and a fractional
// scale blurs the screen's one-pixel lines. The screen instead lays itself out
// for the screen's density. Call before the application object is made.
void drawOnDevicePixels();

// The panel's window: the screen at the panel's resolution, filling the window
// exactly, or centred on the panel colour when the window is larger (full
// screen on a bigger monitor).
class PanelWindow : public QWidget {
public:
    explicit PanelWindow(QSize panel);
    // The screen widget it shows; the window owns it.
    void setScreen(QWidget* screen);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void centre();

    QSize panel_;
    QWidget* screen_ = nullptr;
};

} // namespace dravon38::panel
