// The road of a module's data packets from the library's dispatcher thread
// to the thread that shows them (the thread the relay was made on).
//
// Queued signals would hold every packet that thread has not come to yet:
// a module that sends faster than the program decodes and draws (a flood, a
// recording played many times faster than it was made) made it hold more
// and more, without end. The relay holds at most `limits.packets` packets
// and `limits.bytes` bytes; beyond them the oldest waiting packet goes, so
// what is shown stays the newest. Dropped packets are counted, and the first
// drop is logged once.
//
// A source that can wait (a recording played back) waits for room instead,
// at most `limits.roomWait` per packet, and drops only after that: the
// library then holds its player back, so a recording played faster than the
// program can show it plays as fast as the program shows it, and loses
// nothing. A live module cannot wait: its packets are dropped at once.
//
// One queued call at a time carries what waits to the relay's thread, where
// appData and floatData are emitted in arrival order. A call takes no more
// than what waited when it began, so a flood never holds that thread in one
// call; a receiver that runs a nested event loop meanwhile only delivers the
// next packets early, never out of order.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class PacketRelay : public QObject {
    Q_OBJECT

public:
    struct Limits {
        int packets = 1000;
        qint64 bytes = 8 * 1024 * 1024;
        std::chrono::milliseconds roomWait { 1000 };
    };

    explicit PacketRelay(Limits limits);
    PacketRelay();

    // Whether posters wait for room (off at first). Switching it off also
    // releases a poster that waits: do so before the thread that posts is
    // joined. Any thread.
    void setWaitsForRoom(bool waits);

    // Any thread.
    void postAppData(uint contentId, const QByteArray& payload);
    void postFloatData(uint contentId, uint info, const QList<qreal>& values);

    // Packets waiting for the relay's thread, and their bytes.
    int waitingPackets() const;
    qint64 waitingBytes() const;
    // Packets dropped since the relay was made.
    quint64 droppedPackets() const { return m_dropped.load(); }

signals:
    void appData(uint contentId, QByteArray data);
    void floatData(uint contentId, uint info, QList<qreal> data);

protected:
    bool event(QEvent* event) override;

private:
    struct Packet {
        bool isFloat = false;
        uint contentId = 0;
        uint info = 0;
        QByteArray payload;
        QList<qreal> values;
        qint64 bytes = 0;
    };

    void post(Packet packet);
    void deliver();
    // Whether a packet of that many bytes would push an older one out.
    bool isFullFor(qint64 bytes) const;

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::deque<Packet> m_waiting;
    qint64 m_waitingBytes = 0;
    std::condition_variable m_room;
    bool m_waitsForRoom = false;
    // A poster waits for room: taking a packet wakes it.
    bool m_posterWaits = false;
    bool m_deliveryPosted = false;
    bool m_dropLogged = false;
    std::atomic<quint64> m_dropped { 0 };
};
