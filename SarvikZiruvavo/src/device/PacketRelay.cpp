/*
 * Producer threads hand packets to postAppData or postFloatData, which size each packet and pass
 * it to post. Under the mutex, post may wait on m_room until there is room, then appends the
 * packet, drops the oldest ones beyond the limits, and posts a delivery event only if none is
 * outstanding. On the relay's thread, event routes that event to deliver. deliver takes packets
 * one at a time under the lock, wakes a waiting poster, and emits outside the lock.
 * m_deliveryPosted is what keeps it to one event in flight.
 */
#include "PacketRelay.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>

#include <utility>

namespace {

// What a waiting packet holds beyond its data: the entry and the array
// headers.
constexpr qint64 packetOverhead = 96;

// The event that carries what waits to the relay's thread: a plain event
// costs one allocation, a queued call three.
const QEvent::Type deliveryEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

PacketRelay::PacketRelay(Limits limits)
    : m_limits(limits)
{ }

PacketRelay::PacketRelay()
    : PacketRelay(Limits())
{ }

void PacketRelay::postAppData(uint contentId, const QByteArray& payload)
{
    Packet packet;
    packet.contentId = contentId;
    packet.payload = payload;
    // The size is an estimate, not the memory actually used: a 1000-byte payload counts as 1096
    // bytes against the byte limit.
    packet.bytes = packetOverhead + payload.size();
    post(std::move(packet));
}

void PacketRelay::postFloatData(uint contentId, uint info, const QList<qreal>& values)
{
    Packet packet;
    packet.isFloat = true;
    packet.contentId = contentId;
    packet.info = info;
    packet.values = values;
    // Where qreal is double, 100 values count as 96 + 100 × 8 = 896 bytes.
    packet.bytes = packetOverhead + qint64(values.size()) * qint64(sizeof(qreal));
    post(std::move(packet));
}

void PacketRelay::setWaitsForRoom(bool waits)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waitsForRoom = waits;
    }
    // The wait predicate in post checks m_waitsForRoom, so this wakeup lets a waiting poster
    // return as soon as waiting is switched off.
    m_room.notify_all();
}

bool PacketRelay::isFullFor(qint64 bytes) const
{
    // An empty queue is never full, so a single packet larger than the byte limit is still taken.
    // With the default limits, 1000 waiting packets is full, and so is 999 whose bytes plus the
    // new ones exceed 8 MiB.
    return !m_waiting.empty()
        && (m_waiting.size() >= size_t(m_limits.packets) || m_waitingBytes + bytes > m_limits.bytes);
}

void PacketRelay::post(Packet packet)
{
    bool postDelivery = false;
    bool firstDrop = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // When the predicate holds, when waiting is switched off, or when the deadline passes, the
        // wait ends and the packet is appended anyway. The loop below then makes room by dropping
        // the oldest packets.
        if (m_waitsForRoom && isFullFor(packet.bytes)) {
            const auto deadline = std::chrono::steady_clock::now() + m_limits.roomWait;
            m_posterWaits = true;
            m_room.wait_until(lock, deadline, [&] { return !m_waitsForRoom || !isFullFor(packet.bytes); });
            m_posterWaits = false;
        }
        m_waitingBytes += packet.bytes;
        m_waiting.push_back(std::move(packet));
        // The newest packet stays, whatever its size.
        while (m_waiting.size() > 1
            && (m_waiting.size() > size_t(m_limits.packets) || m_waitingBytes > m_limits.bytes)) {
            m_waitingBytes -= m_waiting.front().bytes;
            m_waiting.pop_front();
            m_dropped.fetch_add(1);
            // std::exchange sets m_dropLogged for good, so only the first drop of the relay's
            // whole life is logged.
            firstDrop = firstDrop || !std::exchange(m_dropLogged, true);
        }
        // Only the first post since deliver last reset the flag posts an event; later posts ride
        // on that same event.
        postDelivery = !std::exchange(m_deliveryPosted, true);
    }
    if (firstDrop)
        qWarning().noquote() << QStringLiteral(
            "WARNING: the module sends more data than the program can show: the oldest packets beyond %1 "
            "waiting (%2 bytes) are dropped")
                                    .arg(m_limits.packets)
                                    .arg(m_limits.bytes);
    // Posting happens after the lock is released. Qt owns the posted event and delivers it on the
    // relay's thread.
    if (postDelivery)
        QCoreApplication::postEvent(this, new QEvent(deliveryEvent));
}

int PacketRelay::waitingPackets() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiting.size());
}

qint64 PacketRelay::waitingBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingBytes;
}

bool PacketRelay::event(QEvent* event)
{
    if (event->type() != deliveryEvent)
        return QObject::event(event);
    deliver();
    return true;
}

void PacketRelay::deliver()
{
    size_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Packets that come from here on are carried by the next call.
        m_deliveryPosted = false;
        // This snapshot caps the call at what was waiting when it began. Packets that arrive later
        // get the event posted after the reset above.
        count = m_waiting.size();
    }
    for (size_t i = 0; i < count; ++i) {
        Packet packet;
        bool posterWaits = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // A nested event loop inside a receiver may already have run another deliver that
            // emptied the queue.
            if (m_waiting.empty())
                return;
            packet = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_waitingBytes -= packet.bytes;
            posterWaits = m_posterWaits;
        }
        // Taking a packet frees room, which is the condition a timed-out-in-waiting poster in post
        // is blocked on.
        if (posterWaits)
            m_room.notify_all();
        // Emitting outside the lock lets a receiver post again without deadlocking on the mutex.
        if (packet.isFloat)
            emit floatData(packet.contentId, packet.info, packet.values);
        else
            emit appData(packet.contentId, packet.payload);
    }
}
