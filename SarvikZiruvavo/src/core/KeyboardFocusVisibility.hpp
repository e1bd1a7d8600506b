// Whether the program shows which control has the keyboard: from the user's
// last key press (other than a modifier alone) until they next press a mouse
// button, touch the screen or press with a tablet's pen. The styled controls
// frame themselves (FocusFrame.qml) while they have the keyboard and this is
// shown, so that a key changes only what the user can see is chosen, while a
// control the mouse gave the keyboard keeps its look until a key is pressed.
//
// It watches the events of every window of the application it is made for,
// through an event filter on it, and lets every event through. The QML
// documents reach one as the singleton SvKeyboardFocus (QmlTypes.cpp).
#pragma once

#include <QObject>
#include <QPointer>

class KeyboardFocusVisibility : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    // Watches the events sent to watched (the application, for every
    // window); none while watched is null.
    explicit KeyboardFocusVisibility(QObject* watched, QObject* parent = nullptr);
    ~KeyboardFocusVisibility() override;

    bool shown() const { return m_shown; }

signals:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(bool shown);

    QPointer<QObject> m_watched;
    bool m_shown = false;
};
