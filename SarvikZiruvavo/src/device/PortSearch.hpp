// The device manager's search for modules. Each search lists the serial
// ports again, and each port that may hold a module (by its USB ids) is
// probed (probeModulePort: up to 3 attempts) on one of a few threads, at most
// maximumProbes ports at a time; the others wait for a thread in the order
// listed, except that the ports no probe has checked since they were listed
// go first, and those whose latest probe found nothing go last. A port
// that answers nothing costs its probe three attempts of two time-outs each;
// it so holds back neither the ports probed beside it, nor the playback
// entry, nor the next search, which lists the ports again. Only where more
// silent ports than there are probes are listed before a module not yet
// found, does the module wait for the end of their first probes; after that
// they wait behind it.
//
// Each probe opens the port through the library, which takes descriptors
// and threads; the bound keeps what a search costs the same however many
// ports there are. A probe begins only when the process can spare its
// descriptors (FileDescriptors.hpp): otherwise the port waits for the probes
// under way, or with none under way for the next search, and what was found
// on it stays; a port that a search passes over so is named in one warning
// while it is listed. passedOver() counts the ports passed over that no
// probe has checked yet, until a probe of each begins or it leaves the
// listing.
// The probe threads run no event loop, so they take no descriptor of their
// own (TaskThreads).
//
// A port is probed by one probe at a time: a search that finds a port's
// probe running, or the port waiting for one, leaves it so, and the port's
// next probe begins with the first search after it ended. So a port that
// answers is probed once a search, as before, and a silent one as soon as
// its three attempts are over.
//
// What the search knows: for each module port of the latest listing, the
// module its latest ended probe identified. A port that leaves the listing
// takes what was found on it along; one that comes back, or is listed with
// other USB ids, description or serial number, starts afresh (a probe that
// ends after that reports nothing), and so does one the owner has the search
// forget (another module answers there, and its listing may not show it).
//
// Lives on the GUI thread, which it reports to. The listing and the probes
// run on threads of its own; stop() (also the destructor) asks every probe
// to end after the step it is in and joins every thread.
#pragma once

#include "core/SarvikDeviceInfo.hpp"
#include "device/PortLister.hpp"
#include "device/TaskThreads.hpp"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class PortSearch : public QObject {
    Q_OBJECT

public:
    // Ports probed at once. A fourth beside three silent ones is probed at
    // once too.
    static constexpr int maximumProbes = 4;
    // What one probe opens: the port and the library's two wake-up pipes of
    // its connection, and one to spare.
    static constexpr int descriptorsPerProbe = 6;

    explicit PortSearch(QObject* parent = nullptr);
    ~PortSearch() override;
    PortSearch(const PortSearch&) = delete;
    PortSearch& operator=(const PortSearch&) = delete;

    // Lists the ports again, unless a listing is under way, and then probes
    // each module port that no probe holds, as threads and descriptors allow.
    // Nothing once stopped.
    void search();
    // A listing or a probe is under way.
    bool isSearching() const { return m_listing || !m_probing.isEmpty(); }
    // The ports waiting for a probe wait for the next search instead, and so
    // do those of a listing under way, which puts none in line as it ends
    // (the probes under way go on): a module about to be opened by its
    // Device is not to be probed meanwhile.
    void cancelWaitingProbes();
    // Forgets what was found on the port, as for a port listed anew: another
    // module answers there now. The port is among the first probed at the
    // next search, and a probe of it under way reports nothing.
    void forget(const QString& systemLocation);
    // One record per port of the latest listing whose latest ended probe
    // identified a module, in the order the ports were listed.
    QList<SarvikDeviceInfo> found() const;
    // The ports of the latest listing that a search passed over for want of
    // descriptors and that no probe of this listing has checked: what they
    // hold is not known. 0 once a probe of each has begun.
    int passedOver() const;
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
    // passedOver() changed.
    void passedOverChanged();

private:
    struct Port {
        SerialPortEntry entry;
        // Tells this listing of the port from an earlier one of the same name.
        quint64 id = 0;
        std::optional<SarvikDeviceInfo> module;
        // A probe of this listing ended.
        bool probed = false;
        // Passed over for want of descriptors, and said so: once while
        // listed, however often the descriptors run short.
        bool heldBack = false;
        // Passed over for want of descriptors since a probe of it last
        // began.
        bool passedOver = false;
    };

    void onListed(const QList<SerialPortEntry>& entries);
    void onProbed(const QString& location, quint64 id, const std::optional<SarvikDeviceInfo>& module);
    // Starts the probes of the ports waiting, in their order, while a thread
    // and the descriptors allow.
    void startWaitingProbes();
    void startProbe(Port& port);
    // Marks the ports waiting as passed over, and names each in a warning
    // once while it is listed.
    void passOverWaitingPorts(int freeDescriptors);
    // Emits passedOverChanged when passedOver() is not `before`.
    void tellPassedOver(int before);
    // Hands a probe thread's result to the GUI thread.
    template <typename Report> void report(Report onGuiThread);

    QList<Port> m_ports;
    // Ports a probe holds, also one that has left the listing meanwhile.
    QSet<QString> m_probing;
    // Ports of the latest listing waiting for a probe, in the order probed.
    QStringList m_waiting;
    bool m_listing = false;
    // The listing under way puts no port in line: the waiting probes were
    // cancelled after it began.
    bool m_listingCancelled = false;
    quint64 m_nextId = 1;
    std::atomic<bool> m_stopping { false };
    // Last: it goes first, waiting for its threads, which use the members.
    // The probes and the listing.
    TaskThreads m_threads { maximumProbes + 1 };
};
