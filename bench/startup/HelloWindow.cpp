// The yardstick of the panel's start-up: the smallest Qt Widgets program of
// the same kind, a window of the panel's size with one line of text, that
// reaches its first frame and then either exits (--first-frame-only) or
// writes the window as a PNG file (--screenshot FILE), as the panel does.
//
//   hello_window --resolution 1024 --first-frame-only
//   hello_window --resolution 1024 --screenshot /tmp/hello.png
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Quits once the window has painted itself for the first time.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

int heightFor(int width)
{
    return width == 800 ? 600 : width == 1280 ? 1024 : 768;
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1024;
    bool firstFrameOnly = false;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--resolution") && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--first-frame-only"))
            firstFrameOnly = true;
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
    }
    if (width != 800 && width != 1024 && width != 1280)
        width = 1024;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(width, heightFor(width));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello, world"), &window), 0, Qt::AlignCenter);
    FirstFrame first;
    window.installEventFilter(&first);
    window.show();
    if (firstFrameOnly || screenshot.empty())
        return app.exec();
    // As the panel driven for a picture: shown, then grabbed and written.
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(screenshot), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}
