/*
 * Shows the keyboard focus after a key press that is not a modifier alone, and hides it after any
 * mouse, touch or pen press. It sees these events through an event filter on the watched object.
 * shownChanged is emitted only when the state actually flips.
 */
#include "KeyboardFocusVisibility.hpp"

#include <QKeyEvent>

namespace {

// Modifier keys alone leave the state as it is, so holding Shift or Ctrl before a click does not
// show focus frames.
bool isModifierAlone(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyboardFocusVisibility::KeyboardFocusVisibility(QObject* watched, QObject* parent)
    : QObject(parent)
    , m_watched(watched)
{
    if (m_watched)
        m_watched->installEventFilter(this);
}

KeyboardFocusVisibility::~KeyboardFocusVisibility()
{
    // m_watched is a QPointer, so a watched object destroyed first reads as null here and is not
    // touched.
    if (m_watched)
        m_watched->removeEventFilter(this);
}

bool KeyboardFocusVisibility::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!isModifierAlone(static_cast<QKeyEvent*>(event)->key()))
            setShown(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setShown(false);
        break;
    default:
        break;
    }
    // The base implementation returns false, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void KeyboardFocusVisibility::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}
