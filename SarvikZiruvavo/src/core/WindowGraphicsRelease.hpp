// Lets a window that is often hidden give back its graphics memory while it
// is: its scene graph and OpenGL context go when it hides and are made anew
// when it shows again. A window keeps both by default, which for a detail
// window of a few charts is tens of megabytes (its drawing buffers, glyph
// textures and the software renderer's context) held for as long as it
// exists, shown or not.
//
// The freed memory first goes back to the heap; once the window's graphics
// are gone the heap is trimmed, so that the program's resident size falls
// back too.
//
// Not for a window holding Qt Data Visualization graphs: they keep OpenGL
// objects of their own that do not survive their context.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class WindowGraphicsRelease : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool releaseWhenHidden READ releaseWhenHidden WRITE setReleaseWhenHidden NOTIFY
            releaseWhenHiddenChanged)
    Q_PROPERTY(int releaseCount READ releaseCount NOTIFY releaseCountChanged)
public:
    explicit WindowGraphicsRelease(QObject* parent = nullptr);

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    bool releaseWhenHidden() const { return m_releaseWhenHidden; }
    void setReleaseWhenHidden(bool release);
    // How often the window's graphics went since it was set.
    int releaseCount() const { return m_releaseCount; }

signals:
    void windowChanged();
    void releaseWhenHiddenChanged();
    void releaseCountChanged();

private:
    void apply();
    void released();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_invalidated;
    bool m_releaseWhenHidden = true;
    int m_releaseCount = 0;
};
