// Counts the data packets a Device relays to its applications that carry one
// content id and frame counter, so that a test can wait for one packet it had
// the module send among the module's streams. A frame counter is the first
// four bytes of an application data packet (little-endian) and the info
// field of a float data packet.
#pragma once

#include <QObject>

class Device;

class RelayedPackets : public QObject {
    Q_OBJECT

public:
    RelayedPackets(Device& device, uint contentId, quint32 frameCounter);

    // The packets relayed since construction.
    int count() const { return m_count; }

private:
    int m_count = 0;
};
