// The device manager's search for modules. Each search lists the serial
// ports again, and each port that may hold a module (by its USB ids) is
// probed on a thread of its own (probeModulePort: up to 3 attempts). A port
// that answers nothing costs its probe three attempts of two time-outs each;
// it so holds back neither the other ports, nor the playback entry, nor the
// next search, which lists the ports again and probes the others anew.
//
// A port is probed by one probe at a time: a search that finds a port's
// probe still running leaves it to it, and the port's next probe begins with
// the first search after it ended. So a port that answers is probed once a
// search, as before, and a silent one as soon as its three attempts are over.
//
// What the search knows: for each module port of the latest listing, the
// module its latest ended probe identified. A port that leaves the listing
// takes what was found on it along; one that comes back, or is listed with
// other USB ids, description or serial number, starts afresh (a probe that
// ends after that reports nothing).
//
// Lives on the GUI thread, which it reports to. The listing and the probes
// run on a thread pool of its own; stop() (also the destructor) asks every
// probe to end after the step it is in and joins every thread.
#pragma once

#include "core/SarvikDeviceInfo.hpp"
#include "device/PortLister.hpp"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <optional>

class PortSearch : public QObject {
    Q_OBJECT

public:
    explicit PortSearch(QObject* parent = nullptr);
    ~PortSearch() override;
    PortSearch(const PortSearch&) = delete;
    PortSearch& operator=(const PortSearch&) = delete;

    // Lists the ports again, unless a listing is under way, and then probes
    // each module port that no probe holds. Nothing once stopped.
    void search();
    // A listing or a probe is under way.
    bool isSearching() const { return m_listing || !m_probing.isEmpty(); }
    // One record per port of the latest listing whose latest ended probe
    // identified a module, in the order the ports were listed.
    QList<SarvikDeviceInfo> found() const;
    // Asks each probe to end after the step it is in (at most one reply's
    // time-out away) and waits for the listing and the probes. Nothing is
    // reported afterwards.
    void stop();

signals:
    // A listing was taken: found() holds only the ports it lists.
    void listed();
    // A probe of a port still listed ended: `record` is the module it
    // identified (`identified` false when none), now in found().
    void probed(const SarvikDeviceInfo& record);

private:
    struct Port {
        SerialPortEntry entry;
        // Tells this listing of the port from an earlier one of the same name.
        quint64 id = 0;
        std::optional<SarvikDeviceInfo> module;
    };

    void onListed(const QList<SerialPortEntry>& entries);
    void onProbed(const QString& location, quint64 id, const std::optional<SarvikDeviceInfo>& module);
    void startProbe(const Port& port);
    // Hands a pool thread's result to the GUI thread.
    template <typename Report> void report(Report onGuiThread);

    QList<Port> m_ports;
    // Ports a probe holds, also one that has left the listing meanwhile.
    QSet<QString> m_probing;
    bool m_listing = false;
    quint64 m_nextId = 1;
    std::atomic<bool> m_stopping { false };
    // Last: it goes first, waiting for its threads, which use the members.
    QThreadPool m_pool;
};
