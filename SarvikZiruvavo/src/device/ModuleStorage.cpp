/*
 * Reaches the files a module stores, through the connection's linkwell: noise maps through the
 * Osprey interface, and the crash dump and noise map deletion through the Dax file commands. The
 * noise map calls return false while the connection is closed and log library exceptions. The
 * crash dump calls open the connection with ensureOpen, leave each failure's text in the
 * connection's error text, and turn exceptions into that text through recordFailures.
 */
#include "ModuleStorage.hpp"

#include "device/LibraryCalls.hpp"
#include "device/ModuleConnection.hpp"

#include <linkwell/Linkwell.hpp>

#include <QFile>

namespace {

constexpr quint32 crashDumpFileType = 0x04554D50;
// Both noise map file types are deleted, each at index 0, in this order.
constexpr quint32 noiseMapFileTypes[] = { 0x05F09BCA, 0x05F09BCB };

} // namespace

ModuleStorage::ModuleStorage(ModuleConnection& connection)
    : m_connection(connection)
{ }

bool ModuleStorage::loadNoiseMap()
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    // The library returns 0 on success.
    return linkwell && logFailures([&] { return linkwell->get_osprey().load_noisemap() == 0; });
}

bool ModuleStorage::storeNoiseMap()
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    return linkwell && logFailures([&] { return linkwell->get_osprey().store_noisemap() == 0; });
}

bool ModuleStorage::deleteNoiseMap()
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    return linkwell && logFailures([&] {
        // The first failed delete ends the loop, so the second file type is not tried.
        for (const quint32 fileType : noiseMapFileTypes) {
            if (linkwell->get_dax().delete_file(fileType, 0) != 0)
                return false;
        }
        return true;
    });
}

bool ModuleStorage::storeCrashDumpToDisk(const QString& fileName)
{
    return m_connection.recordFailures([&] { return fetchCrashDump(fileName); });
}

bool ModuleStorage::fetchCrashDump(const QString& fileName)
{
    const auto fail = [this](const QString& text) {
        m_connection.setLastError(text);
        return false;
    };
    if (!m_connection.ensureOpen())
        return fail(QStringLiteral("failed to open sensor"));
    Bytes dump;
    // ensureOpen succeeded, so linkwell is not null here.
    if (m_connection.linkwell()->get_dax().get_file(crashDumpFileType, 0, &dump) != 0)
        return fail(QStringLiteral("failed to get crash dump from sensor"));
    // An empty dump counts as a failure and writes no file.
    if (dump.empty())
        return fail(QStringLiteral("empty crash dump"));
    QFile file(fileName);
    // Truncate keeps the tail of an older, longer file from outliving a shorter dump.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("failed to open file:") + fileName);
    const auto size = qint64(dump.size());
    // The flush pushes Qt's buffer to disk now, so a failed write is caught here rather than going
    // unnoticed when the file closes.
    if (file.write(reinterpret_cast<const char*>(dump.data()), size) != size || !file.flush()) {
        // A partial dump is no dump; the module still holds the whole one.
        file.remove();
        return fail(QStringLiteral("failed to write all bytes to file:") + fileName);
    }
    return true;
}

bool ModuleStorage::deleteCrashDumpOnModule()
{
    return m_connection.recordFailures([&] {
        if (!m_connection.ensureOpen()) {
            m_connection.setLastError(QStringLiteral("failed to open sensor"));
            return false;
        }
        // The dump is deleted at the same file type and index it is read from.
        if (m_connection.linkwell()->get_dax().delete_file(crashDumpFileType, 0) != 0) {
            m_connection.setLastError(QStringLiteral("failed to execute delete file command"));
            return false;
        }
        return true;
    });
}
