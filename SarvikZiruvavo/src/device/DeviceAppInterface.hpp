// An application as its Device sees it. The Device has its applications made
// by a DeviceAppFactory, owns them, lists them to QML (deviceApps,
// activeDeviceApp) and drives them through these calls; whatever else an
// application offers the pages, QML finds on the object itself. The
// applications, a floor above, derive from it through DeviceApp.
#pragma once

#include <QObject>

class DeviceAppInterface : public QObject {
    Q_OBJECT
public:
    explicit DeviceAppInterface(QObject* parent = nullptr)
        : QObject(parent)
    { }

    // Called once by the Device on each new application, right after it was
    // made.
    virtual void initialize() = 0;
    // Connects the Device's data signals to the application (when it becomes
    // the active one), and undoes that.
    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    // Has the application configure the module again, to re-establish a
    // connection that was lost; false when that failed.
    virtual bool reconnect() = 0;
};
