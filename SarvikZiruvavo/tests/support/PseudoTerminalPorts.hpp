// The serial ports a test shows the program: pseudo-terminals (of simulated
// modules, or any path) that carry the USB ids, description and serial number
// the test chooses. It is the port lister in use while it lives, and ports
// may be added and removed meanwhile from any thread, also while a search
// on a pool thread asks for the list. A test may hold the searches in their
// listing (ListingHold): each asks for the list and waits there until the
// hold goes, and then gets the ports as they are by then.
#pragma once

#include "device/PortLister.hpp"

#include <condition_variable>
#include <mutex>

namespace simmodule {
class SimModule;
} // namespace simmodule

class PseudoTerminalPorts : public PortLister {
public:
    // A port of a module's USB serial converter (0x03EB, 0x2404) as the
    // system describes it.
    static SerialPortEntry usbPort(const QString& description = QStringLiteral("Sarvik Serial"),
        const QString& serialNumber = QString(), quint16 vendorId = 0x03EB, quint16 productId = 0x2404);

    // True when nobody holds the port: the library locks the ports it opens.
    static bool isFree(const QString& systemLocation);

    // While it lives (or until release()), every listing waits in
    // availablePorts. It must go before any search that may be held by it
    // is stopped, which waits for the listing.
    class ListingHold {
    public:
        explicit ListingHold(PseudoTerminalPorts& ports);
        ~ListingHold();
        ListingHold(const ListingHold&) = delete;
        ListingHold& operator=(const ListingHold&) = delete;
        // Lets the listings held go on, and the next ones pass.
        void release();

    private:
        PseudoTerminalPorts& m_ports;
    };

    // Installs itself; the destructor restores the system's lister.
    PseudoTerminalPorts();
    ~PseudoTerminalPorts() override;
    PseudoTerminalPorts(const PseudoTerminalPorts&) = delete;
    PseudoTerminalPorts& operator=(const PseudoTerminalPorts&) = delete;

    // Adds a port after the others; returns it as listed.
    SerialPortEntry add(SerialPortEntry port);
    // The module's pseudo-terminal as `port` (whose location is replaced).
    SerialPortEntry add(const simmodule::SimModule& module, SerialPortEntry port = usbPort());
    // Removes every port at that location; false when there was none.
    bool remove(const QString& systemLocation);
    void clear();

    // Waits first while a ListingHold lives.
    QList<SerialPortEntry> availablePorts() const override;
    // How many listings wait in a hold now.
    int listingsHeld() const;

private:
    mutable std::mutex m_mutex;
    QList<SerialPortEntry> m_ports;
    mutable std::condition_variable m_holdChanged;
    bool m_held = false;
    mutable int m_listingsHeld = 0;
};
