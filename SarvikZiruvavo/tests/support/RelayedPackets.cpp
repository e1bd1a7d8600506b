/*
 * Two connections, one per relay signal, add to one counter; device is the sender and this the
 * context, so both end with this object.
 */
#include "RelayedPackets.hpp"

#include "device/Device.hpp"

#include <QtEndian>

RelayedPackets::RelayedPackets(Device& device, uint contentId, quint32 frameCounter)
{
    connect(&device, &Device::sigNewDataApp, this, [=](uint id, const QByteArray& data) {
        // The size check comes before the first four bytes are read as the frame counter.
        if (id == contentId && data.size() >= 4
            && qFromLittleEndian<quint32>(data.constData()) == frameCounter)
            ++m_count;
    });
    connect(&device, &Device::sigNewDataFloat, this, [=](uint id, uint info, const QList<qreal>&) {
        if (id == contentId && info == frameCounter)
            ++m_count;
    });
}
