// The library connection of one module, as its worker (SarvikDevice) holds
// it: the module's record, the recording's player for a playback module, the
// connection itself and the worker's error text. The worker's feature pieces
// (configure, recording, storage, upgrade) get it by reference and run on the
// worker's thread, so they share one connection and never race for it.
//
// Only the worker's thread opens, resets and closes the connection, and only
// it calls through linkwell(). The record, the player, the error text and
// whether the connection is open sit behind one lock that close takes as
// well, so the owner's thread may read or set them directly and reach the
// recorder through withRecorder: such a call never meets a connection that is
// being deleted.
//
// The module on a port may be another one by the time the port is opened: a
// user may swap modules on one USB socket after the search identified the
// first, before or while it is in use. Once the owner asks for it
// (checkIdentityOnOpen), every connection made from then on (the library's
// own reopening after a reset included) first identifies the module that
// answers, with the search's reads of its mode, model, serial number and
// firmware (readModuleIdentity), and takes it only when it is the record's
// module; the same module pays those reads and nothing more. Another module
// gets nothing but those reads: the connection is dropped, otherModule()
// holds its record, and no open is tried again.
#pragma once

#include "core/SarvikDeviceInfo.hpp"

#include <linkwell/Bytes.hpp>

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PacketRelay;

namespace Sarvik {
class DataPlayer;
class DataRecorder;
class Linkwell;
} // namespace Sarvik

class ModuleConnection {
public:
    // What the connection hands every data packet of the module to; it runs
    // on the library's dispatcher thread.
    using PacketHandler = std::function<bool(const Bytes& packet)>;

    // The relay carries the packets to the owner's thread; it must outlive
    // the connection.
    ModuleConnection(SarvikDeviceInfo info, PacketRelay& relay, PacketHandler handler);
    // Deletes a connection that is still open without idling the module.
    ~ModuleConnection();
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;

    // -- any thread

    QString lastError() const;
    void setLastError(const QString& text);
    bool isOpen() const;
    // The player of a playback module (not owned; it must outlive the
    // connection).
    void setDataPlayer(Sarvik::DataPlayer* player);
    Sarvik::DataPlayer* dataPlayer() const;
    void setDeviceInfo(const SarvikDeviceInfo& info);
    SarvikDeviceInfo deviceInfo() const;
    // The port the module is found on now (it left its port for its
    // bootloader).
    void setPortName(const QString& portName);
    // Runs the call on the connection's recorder, under the lock; nothing
    // while closed.
    void withRecorder(const std::function<void(Sarvik::DataRecorder&)>& call);
    // From now on every connection made identifies the module first and
    // takes no other (otherModule); the module on the connection open now is
    // no longer taken for the record's, so close leaves it as it is.
    void checkIdentityOnOpen();
    // The record of the module that answered an open in place of the
    // record's; nothing while none did. Once one did, open fails at once.
    std::optional<SarvikDeviceInfo> otherModule() const;
    // Another module answered in the record's place through a client of the
    // caller's own (a bootloader's).
    void setOtherModule(const SarvikDeviceInfo& other);

    // -- the worker's thread only

    // The open connection, or null.
    Sarvik::Linkwell* linkwell() const { return m_linkwell.get(); }
    // Makes the connection when there is none, takes the module's packets
    // and checks that the module answers (idling the older module first when
    // asked to). False for an unidentified module outside its safe mode,
    // when the library failed, which is logged, and once another module
    // answered. While the identity is to be checked, false too when no
    // module identifies itself, or another one does (a warning names it);
    // the connection is dropped then.
    bool open(bool idleFirst);
    // The connection, opened first when there is none.
    bool ensureOpen() { return m_linkwell || open(true); }
    // Resets a Corvid and waits until it answers again; the module that
    // answers on the reopened port is identified again where identities are
    // checked (false when it is another).
    bool resetCorvid();
    // Idles the module (stops the frames of an embedded-platform module) and
    // deletes the connection; nothing while closed. What holds on to parts
    // of the connection lets go first (beforeClose). A module whose identity
    // is still to be checked is not idled.
    void close();
    void setBeforeClose(std::function<void()> beforeClose) { m_beforeClose = std::move(beforeClose); }
    // Deletes the connection without a word to the module.
    void discard();

    // Runs a library call; an exception's text becomes the error text and
    // counts as false.
    template <typename Call> bool recordFailures(Call&& call)
    {
        try {
            return call();
        } catch (const std::exception& e) {
            setLastError(QStringLiteral("caught std::exception:") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            setLastError(QStringLiteral("caught unknown exception"));
        }
        return false;
    }

private:
    bool create(const SarvikDeviceInfo& info);
    // Whether the module on the connection is still to be identified.
    bool identityToCheck() const;
    void forgetIdentity();
    // Identifies the module that answers; true when it is the record's.
    bool recordsModuleAnswers(const SarvikDeviceInfo& info);
    void attachHandlers(quint32 deviceType);
    bool moduleAnswers(quint32 deviceType, bool idleFirst);

    // Guards m_linkwell (written only on the worker thread, read from any),
    // m_dataPlayer, m_deviceInfo, m_lastError, m_checkIdentity,
    // m_identityKnown and m_otherModule.
    mutable std::mutex m_mutex;
    PacketRelay& m_relay;
    PacketHandler m_handler;
    std::function<void()> m_beforeClose;
    std::unique_ptr<Sarvik::Linkwell> m_linkwell;
    Sarvik::DataPlayer* m_dataPlayer = nullptr;
    SarvikDeviceInfo m_deviceInfo;
    QString m_lastError;
    bool m_checkIdentity = false;
    // The module on the open connection was identified as the record's.
    bool m_identityKnown = false;
    std::optional<SarvikDeviceInfo> m_otherModule;
};
