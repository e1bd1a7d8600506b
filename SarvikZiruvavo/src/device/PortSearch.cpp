#include "PortSearch.hpp"

#include "device/DeviceSearch.hpp"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// A probe of a silent port keeps its thread for its whole probe: no probe may
// wait for a thread behind it. A computer has far fewer module ports.
constexpr int maximumThreads = 64;

bool sameListing(const SerialPortEntry& a, const SerialPortEntry& b)
{
    return a.systemLocation == b.systemLocation && a.description == b.description
        && a.serialNumber == b.serialNumber && a.hasUsbIds == b.hasUsbIds && a.vendorId == b.vendorId
        && a.productId == b.productId;
}

} // namespace

template <typename Report> void PortSearch::report(Report onGuiThread)
{
    // Only memory can fail here, and no exception may leave a pool thread.
    try {
        QMetaObject::invokeMethod(this, std::move(onGuiThread), Qt::QueuedConnection);
    } catch (...) {
        qWarning().noquote() << "ERROR: a search result was lost";
    }
}

PortSearch::PortSearch(QObject* parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(maximumThreads);
}

PortSearch::~PortSearch()
{
    stop();
}

void PortSearch::stop()
{
    m_stopping = true;
    m_pool.waitForDone();
}

void PortSearch::search()
{
    if (m_listing || m_stopping)
        return;
    m_listing = true;
    m_pool.start([this] {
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

QList<SarvikDeviceInfo> PortSearch::found() const
{
    QList<SarvikDeviceInfo> modules;
    for (const Port& port : m_ports)
        if (port.module)
            modules.append(*port.module);
    return modules;
}

void PortSearch::onListed(const QList<SerialPortEntry>& entries)
{
    m_listing = false;
    if (m_stopping)
        return;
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
    for (const Port& port : qAsConst(m_ports))
        if (!m_probing.contains(port.entry.systemLocation))
            startProbe(port);
    emit listed();
}

void PortSearch::startProbe(const Port& port)
{
    m_probing.insert(port.entry.systemLocation);
    m_pool.start([this, entry = port.entry, id = port.id] {
        const std::optional<SarvikDeviceInfo> module = probeModulePort(entry, m_stopping);
        report([this, location = entry.systemLocation, id, module] { onProbed(location, id, module); });
    });
}

void PortSearch::onProbed(const QString& location, quint64 id, const std::optional<SarvikDeviceInfo>& module)
{
    m_probing.remove(location);
    if (m_stopping)
        return;
    // A port that left the listing, or was listed anew, while it was probed:
    // the next search probes it again.
    const auto port
        = std::find_if(m_ports.begin(), m_ports.end(), [id](const Port& listed) { return listed.id == id; });
    if (port == m_ports.end())
        return;
    port->module = module;
    emit probed(module.value_or(SarvikDeviceInfo()));
}
