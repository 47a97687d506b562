/*
 * Filters Qt events so that a key press acts on the container instead of reaching the watched
 * object. Function keys become footer keys, and navigation keys move or press the field focus. A
 * true result ends the event here, while false from the base class lets it travel on. Both
 * references are kept, so container and component must outlive the filter.
 */
#include "component/ScreenKeys.h"

#include "control/Dravon38.h"
#include "platform/qt/QtContainer.h"

#include <QKeyEvent>

namespace dravon38 {

ScreenKeys::ScreenKeys(qt::QtContainer& container, const Dravon38& component)
    : container_(container), component_(component)
{
}

bool ScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* e = static_cast<const QKeyEvent*>(event);
    const int key = e->key();
    // The function key codes are consecutive, so the distance from F1 gives the footer key: F4 is
    // 3 + 1 = 4. F12 falls through to the default.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F11) {
        container_.pressFooterKey(key - Qt::Key_F1 + 1);
        return true;
    }
    using qt::FocusMove;
    switch (key) {
    case Qt::Key_Tab:
        container_.moveFieldFocus(e->modifiers() & Qt::ShiftModifier ? FocusMove::Previous : FocusMove::Next);
        return true;
    case Qt::Key_Backtab:
        container_.moveFieldFocus(FocusMove::Previous);
        return true;
    case Qt::Key_Left:
        container_.moveFieldFocus(FocusMove::Left);
        return true;
    case Qt::Key_Right:
        container_.moveFieldFocus(FocusMove::Right);
        return true;
    case Qt::Key_Up:
        container_.moveFieldFocus(FocusMove::Up);
        return true;
    case Qt::Key_Down:
        container_.moveFieldFocus(FocusMove::Down);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        container_.pressFocusedField();
        return true;
    case Qt::Key_Escape:
        // Without a waiting change key 11 is the host's exit key: Escape leaves it alone.
        if (component_.AenderungOffen)
            container_.pressFooterKey(11);
        // The press is used up even when no change is waiting, so the watched object does not see
        // it.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace dravon38
