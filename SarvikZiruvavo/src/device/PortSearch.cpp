#include "PortSearch.hpp"

#include "device/DeviceSearch.hpp"
#include "device/FileDescriptors.hpp"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

bool sameListing(const SerialPortEntry& a, const SerialPortEntry& b)
{
    return a.systemLocation == b.systemLocation && a.description == b.description
        && a.serialNumber == b.serialNumber && a.hasUsbIds == b.hasUsbIds && a.vendorId == b.vendorId
        && a.productId == b.productId;
}

} // namespace

template <typename Report> void PortSearch::report(Report onGuiThread)
{
    // Only memory can fail here, and no exception may leave a probe thread.
    try {
        QMetaObject::invokeMethod(this, std::move(onGuiThread), Qt::QueuedConnection);
    } catch (...) {
        qWarning().noquote() << "ERROR: a search result was lost";
    }
}

PortSearch::PortSearch(QObject* parent)
    : QObject(parent)
{ }

PortSearch::~PortSearch()
{
    stop();
}

void PortSearch::stop()
{
    m_stopping = true;
    m_waiting.clear();
    m_threads.waitForDone();
}

void PortSearch::search()
{
    if (m_listing || m_stopping)
        return;
    m_listing = m_threads.start([this] {
        QList<SerialPortEntry> entries;
        try {
            entries = PortLister::current().availablePorts();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("caught std::exception:") + QString::fromUtf8(e.what());
        } catch (...) {
            qWarning().noquote() << "caught unknown exception";
        }
        report([this, entries] { onListed(entries); });
    });
}

void PortSearch::cancelWaitingProbes()
{
    m_waiting.clear();
    m_listingCancelled = m_listing;
}

QList<SarvikDeviceInfo> PortSearch::found() const
{
    QList<SarvikDeviceInfo> modules;
    for (const Port& port : m_ports)
        if (port.module)
            modules.append(*port.module);
    return modules;
}

int PortSearch::passedOver() const
{
    return int(std::count_if(
        m_ports.begin(), m_ports.end(), [](const Port& port) { return port.passedOver && !port.probed; }));
}

void PortSearch::forget(const QString& systemLocation)
{
    for (Port& port : m_ports) {
        if (port.entry.systemLocation != systemLocation)
            continue;
        port.module.reset();
        port.probed = false;
        port.id = m_nextId++;
    }
}

void PortSearch::tellPassedOver(int before)
{
    if (passedOver() != before)
        emit passedOverChanged();
}

void PortSearch::onListed(const QList<SerialPortEntry>& entries)
{
    m_listing = false;
    if (m_stopping)
        return;
    const int passedOverBefore = passedOver();
    QList<Port> ports;
    for (const SerialPortEntry& entry : entries) {
        if (!isModulePort(entry))
            continue;
        const auto listedTwice = std::any_of(ports.begin(), ports.end(),
            [&entry](const Port& port) { return port.entry.systemLocation == entry.systemLocation; });
        if (listedTwice)
            continue;
        const auto before = std::find_if(m_ports.begin(), m_ports.end(),
            [&entry](const Port& port) { return sameListing(port.entry, entry); });
        if (before != m_ports.end()) {
            ports.append(*before);
        } else {
            Port port;
            port.entry = entry;
            port.id = m_nextId++;
            ports.append(port);
        }
    }
    m_ports = ports;
    // A port no probe of this listing has checked goes first, so that ports
    // probed again at every search do not keep it waiting where few probes
    // run at a time; a port whose latest probe found nothing waits behind
    // the others, so that a few silent ports do not keep the modules from
    // being listed.
    const auto rank = [](const Port& port) { return !port.probed ? 0 : port.module ? 1 : 2; };
    m_waiting.clear();
    // Unless the waiting probes were cancelled meanwhile: then the ports
    // wait for the next search.
    if (!m_listingCancelled)
        for (const int place : { 0, 1, 2 })
            for (const Port& port : qAsConst(m_ports))
                if (rank(port) == place && !m_probing.contains(port.entry.systemLocation))
                    m_waiting.append(port.entry.systemLocation);
    m_listingCancelled = false;
    startWaitingProbes();
    emit listed();
    tellPassedOver(passedOverBefore);
}

void PortSearch::startWaitingProbes()
{
    while (!m_stopping && !m_waiting.isEmpty() && m_probing.size() < maximumProbes) {
        // What the probes under way have not opened yet is counted too.
        const int needed = descriptorsPerProbe * (m_probing.size() + 1);
        if (!canSpareFileDescriptors(needed)) {
            // While probes run, the ports wait for them to end and check
            // again; with none running, this search probes none of them.
            if (m_probing.isEmpty())
                passOverWaitingPorts(freeFileDescriptors());
            return;
        }
        const QString location = m_waiting.takeFirst();
        const auto port = std::find_if(m_ports.begin(), m_ports.end(),
            [&location](const Port& listed) { return listed.entry.systemLocation == location; });
        if (port != m_ports.end())
            startProbe(*port);
    }
}

void PortSearch::passOverWaitingPorts(int freeDescriptors)
{
    for (Port& port : m_ports) {
        if (!m_waiting.contains(port.entry.systemLocation))
            continue;
        port.passedOver = true;
        if (port.heldBack)
            continue;
        port.heldBack = true;
        qWarning().noquote() << QStringLiteral(
            "WARNING: port %1 not probed now: too few file descriptors free "
            "(%2); it is tried again later")
                                    .arg(port.entry.systemLocation)
                                    .arg(freeDescriptors);
    }
}

void PortSearch::startProbe(Port& port)
{
    port.passedOver = false;
    m_probing.insert(port.entry.systemLocation);
    const bool started = m_threads.start([this, entry = port.entry, id = port.id] {
        const std::optional<SarvikDeviceInfo> module = probeModulePort(entry, m_stopping);
        report([this, location = entry.systemLocation, id, module] { onProbed(location, id, module); });
    });
    // Without a thread the next search tries again.
    if (!started)
        m_probing.remove(port.entry.systemLocation);
}

void PortSearch::onProbed(const QString& location, quint64 id, const std::optional<SarvikDeviceInfo>& module)
{
    m_probing.remove(location);
    if (m_stopping)
        return;
    const int passedOverBefore = passedOver();
    // A port that left the listing, or was listed anew, while it was probed:
    // the next search probes it again.
    const auto port
        = std::find_if(m_ports.begin(), m_ports.end(), [id](const Port& listed) { return listed.id == id; });
    if (port != m_ports.end()) {
        port->module = module;
        port->probed = true;
        emit probed(module.value_or(SarvikDeviceInfo()));
    }
    // After the list has followed: it may have had the waiting ports cancelled.
    startWaitingProbes();
    tellPassedOver(passedOverBefore);
}
