/*
 * One mutex guards a port list that stands in for the system's lister. A ListingHold sets a flag
 * under that mutex. availablePorts then waits on the condition variable, counted in
 * m_listingsHeld, until release clears the flag and wakes every waiter. Each woken listing then
 * copies the list as it is at that moment.
 */
#include "PseudoTerminalPorts.hpp"

#include "simmodule/SimModule.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

SerialPortEntry PseudoTerminalPorts::usbPort(
    const QString& description, const QString& serialNumber, quint16 vendorId, quint16 productId)
{
    SerialPortEntry port;
    port.description = description;
    port.serialNumber = serialNumber;
    port.hasUsbIds = true;
    port.vendorId = vendorId;
    port.productId = productId;
    return port;
}

bool PseudoTerminalPorts::isFree(const QString& systemLocation)
{
    // An open that fails, for a missing or inaccessible path, counts as not free; O_NONBLOCK keeps
    // the open itself from waiting on the terminal.
    const int fd = ::open(systemLocation.toUtf8().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A non-blocking exclusive flock fails at once when another descriptor holds the lock; closing
    // the descriptor drops any lock taken here.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

PseudoTerminalPorts::PseudoTerminalPorts()
{
    PortLister::install(this);
}

PseudoTerminalPorts::~PseudoTerminalPorts()
{
    PortLister::install(nullptr);
}

SerialPortEntry PseudoTerminalPorts::add(SerialPortEntry port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.append(port);
    return port;
}

SerialPortEntry PseudoTerminalPorts::add(const simmodule::SimModule& module, SerialPortEntry port)
{
    port.systemLocation = QString::fromStdString(module.pty_path());
    return add(port);
}

bool PseudoTerminalPorts::remove(const QString& systemLocation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every entry at the location goes, duplicates too; comparing the sizes tells whether any did.
    const int before = m_ports.size();
    m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(),
                      [&](const SerialPortEntry& port) { return port.systemLocation == systemLocation; }),
        m_ports.end());
    return m_ports.size() != before;
}

void PseudoTerminalPorts::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ports.clear();
}

QList<SerialPortEntry> PseudoTerminalPorts::availablePorts() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_held) {
        ++m_listingsHeld;
        // The predicate guards against spurious wake-ups, and a listing that comes after release
        // finds m_held false and does not wait.
        m_holdChanged.wait(lock, [this] { return !m_held; });
        --m_listingsHeld;
    }
    return m_ports;
}

int PseudoTerminalPorts::listingsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listingsHeld;
}

PseudoTerminalPorts::ListingHold::ListingHold(PseudoTerminalPorts& ports)
    : m_ports(ports)
{
    std::lock_guard<std::mutex> lock(m_ports.m_mutex);
    m_ports.m_held = true;
}

PseudoTerminalPorts::ListingHold::~ListingHold()
{
    release();
}

void PseudoTerminalPorts::ListingHold::release()
{
    {
        std::lock_guard<std::mutex> lock(m_ports.m_mutex);
        // Notifying after the lock is dropped lets the woken listings take the mutex at once;
        // calling release again, as the destructor does, only clears the flag anew.
        m_ports.m_held = false;
    }
    m_ports.m_holdChanged.notify_all();
}
