/*
 * Gives the window the panel's resolution as its minimum and first size and keeps one child screen
 * centred in it, placing it anew when the screen is set and on each resize.
 */
#include "PanelWindow.h"

#include <QColor>
#include <QPalette>
#include <QRect>

namespace dravon38::panel {

void drawOnDevicePixels()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

PanelWindow::PanelWindow(QSize panel) : panel_(panel)
{
    setWindowTitle(QStringLiteral("Dravon38"));
    // The colour of the station's panels, around a screen smaller than the monitor.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
    setPalette(pal);
    setAutoFillBackground(true);
    setMinimumSize(panel_);
    resize(panel_);
}

void PanelWindow::setScreen(QWidget* screen)
{
    screen_ = screen;
    screen_->setParent(this);
    centre();
}

void PanelWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centre();
}

void PanelWindow::centre()
{
    if (!screen_)
        return;
    // expandedTo keeps the offsets from going negative. A 1920 x 1080 window around a 1024 x 768
    // panel puts the screen at (448, 156).
    const QSize room = size().expandedTo(panel_);
    screen_->move((room.width() - panel_.width()) / 2, (room.height() - panel_.height()) / 2);
}

} // namespace dravon38::panel
