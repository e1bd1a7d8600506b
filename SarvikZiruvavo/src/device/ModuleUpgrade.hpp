// How a module's worker installs an Intel HEX image on it: checks the image,
// sends the module into its bootloader, finds it again by its serial number
// when it comes back on another port, writes the pages and starts the new
// application. Only the chosen module is programmed: its connection
// identifies the module before the bootloader command (ModuleConnection),
// and a bootloader known beforehand (the chosen module waited in it, or was
// found in it) must answer as it did before a page is written. Another
// module is sent nothing more; the failure names it.
//
// A piece of the worker (SarvikDevice), on the worker's thread, over the
// worker's connection; its signals are the worker's.
#pragma once

#include "core/SarvikDeviceInfo.hpp"
#include "firmware/MemorySegment.hpp"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ModuleConnection;

namespace Sarvik {
class Bootloader;
}

class ModuleUpgrade : public QObject {
    Q_OBJECT

public:
    // The waits of an upgrade: before the bootloader command (every model but
    // the Corvid needs a moment after being idled), between the searches for
    // the module in its bootloader, and for the bootloader's answer to the
    // application start. Tests shorten them; set them before the upgrade
    // starts.
    struct Waits {
        std::chrono::milliseconds beforeBootloader { 1000 };
        std::chrono::milliseconds betweenSearches { 1000 };
        unsigned startApplicationSeconds = 12;
    };

    ModuleUpgrade(ModuleConnection& connection, QObject* parent);

    void setWaits(const Waits& waits) { m_waits = waits; }

    // Whether an upgrade takes the Intel HEX image: it loads, and its data
    // can be placed in the module's flash and cut into pages. Reads the whole
    // file; builds no pages.
    static bool canInstall(const QString& hexFileName);

    // Installs the image; reports status and progress on the way. The
    // failure text goes to the connection's error text. Ends closed. An image
    // that cannot be used fails before the module is touched; a failure
    // after the module entered its bootloader leaves it there, where the
    // search finds it and it can be programmed again.
    bool install(const QString& hexFileName, const QString& versionInfo);

signals:
    void progress(double percent);
    void status(QString info);

private:
    bool run(const QString& hexFileName, const QString& versionInfo);
    bool enterBootloader(const SarvikDeviceInfo& info);
    // The search's record of the module waiting in its bootloader, found by
    // its serial number; its port becomes the connection's.
    std::optional<SarvikDeviceInfo> findInBootloader(const SarvikDeviceInfo& info);
    // Whether the bootloader that answers is the expected one (the same
    // version, module id and tail); otherwise the failure is the error text,
    // and another module's record the connection's otherModule.
    bool isExpectedBootloader(Sarvik::Bootloader& bootloader, const SarvikDeviceInfo& expected);
    // Writes the pages through a bootloader client of its own on the port,
    // once the bootloader that answers is the expected one, where given.
    bool programPages(const QList<MemorySegment>& pages, const QString& portName,
        const std::optional<SarvikDeviceInfo>& expected);

    ModuleConnection& m_connection;
    Waits m_waits;
};
