#include "WindowGraphicsRelease.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

WindowGraphicsRelease::WindowGraphicsRelease(QObject* parent)
    : QObject(parent)
{ }

void WindowGraphicsRelease::setWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    if (m_window) {
        disconnect(m_invalidated);
        m_window->setPersistentOpenGLContext(true);
        m_window->setPersistentSceneGraph(true);
    }
    m_window = window;
    m_releaseCount = 0;
    if (m_window) {
        // Emitted on the render thread, once the window's graphics are gone.
        m_invalidated = connect(m_window, &QQuickWindow::sceneGraphInvalidated, this,
            &WindowGraphicsRelease::released, Qt::QueuedConnection);
    }
    apply();
    emit windowChanged();
    emit releaseCountChanged();
}

void WindowGraphicsRelease::setReleaseWhenHidden(bool release)
{
    if (m_releaseWhenHidden == release)
        return;
    m_releaseWhenHidden = release;
    apply();
    emit releaseWhenHiddenChanged();
}

void WindowGraphicsRelease::apply()
{
    if (!m_window)
        return;
    m_window->setPersistentOpenGLContext(!m_releaseWhenHidden);
    m_window->setPersistentSceneGraph(!m_releaseWhenHidden);
}

void WindowGraphicsRelease::released()
{
#ifdef __GLIBC__
    // The renderer's buffers were large blocks among many small ones: the
    // heap keeps such pages unless asked to return them.
    malloc_trim(0);
#endif
    ++m_releaseCount;
    emit releaseCountChanged();
}
