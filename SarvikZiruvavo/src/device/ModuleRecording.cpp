/*
 * Drives the library recorder on the worker's connection: base names, start and stop, and a
 * one-shot error callback. Each call reads the connection's linkwell and does nothing, or reports
 * a failure, while it is closed. Library exceptions are logged through logFailures, except in
 * start, where they also become recordingError. For a DaxDevice module, start launches a directory
 * lookup on the Qt thread pool. The watcher brings the newest lookup's result back as
 * recordingDirectoryReady, and the list keeps every lookup still running, so stopDirectoryLookups
 * can raise their stop flag and wait for them.
 */
#include "ModuleRecording.hpp"

#include "core/SarvikDeviceInfo.hpp"
#include "device/LibraryCalls.hpp"
#include "device/ModuleConnection.hpp"
#include "device/RecordingDirectoryLookup.hpp"

#include <linkwell/Linkwell.hpp>

#include <QDebug>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

ModuleRecording::ModuleRecording(ModuleConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_directoryWatcher(this)
    , m_stopLookups(std::make_shared<std::atomic_bool>(false))
{
    // The watcher belongs to this object, so onDirectoryReady runs on this object's thread, not
    // the pool's.
    connect(
        &m_directoryWatcher, &QFutureWatcher<QString>::finished, this, &ModuleRecording::onDirectoryReady);
}

void ModuleRecording::setBasenameForDataType(Sarvik::DataType type, const QString& name)
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    if (!linkwell)
        return;
    logFailures([&] {
        linkwell->get_data_recorder().set_basename_for_data_type(type, name.toUtf8().toStdString());
        return true;
    });
}

void ModuleRecording::setupErrorCallback()
{
    // The recorder may report from more than one thread; the flag lets one
    // report through however close together they come.
    auto reported = std::make_shared<std::atomic_bool>(false);
    // withRecorder holds the connection's lock and skips a closed connection, so while closed no
    // callback is set.
    m_connection.withRecorder([&](Sarvik::DataRecorder& recorder) {
        logFailures([&] {
            // Each setup makes its own flag, so a report through an earlier callback does not
            // silence this one; the signal is emitted on whichever thread the recorder calls from.
            recorder.set_error_callback([this, recorder = &recorder, reported](const std::string& text) {
                if (reported->exchange(true))
                    return;
                // The callback removes itself, so later failures go unreported until
                // setupErrorCallback runs again.
                recorder->set_error_callback({});
                emit recordingError(QString::fromUtf8(text.data(), int(text.size())));
            });
            return true;
        });
    });
}

void ModuleRecording::clearErrorCallback()
{
    m_connection.withRecorder([](Sarvik::DataRecorder& recorder) {
        logFailures([&] {
            recorder.set_error_callback({});
            return true;
        });
    });
}

// The recorder's error callback never hears of a start that fails, and the
// application would show a recording that does not run.
bool ModuleRecording::start(
    Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options)
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    if (!linkwell) {
        qWarning().noquote() << "WARNING: cannot start recording with null ptr linkwell";
        emit recordingError(QStringLiteral("cannot start recording: no connection to the module"));
        return false;
    }
    QString failure;
    try {
        Sarvik::DataRecorder& recorder = linkwell->get_data_recorder();
        // The lookup starts before start_recording, so it is already waiting while the start makes
        // the session directory.
        if (m_connection.deviceInfo().deviceType == SarvikDeviceInfo::DaxDevice)
            startDirectoryLookup(recorder, options.get_session_id());
        // Zero means started; any other result is a refusal, reported with the data types in hex,
        // e.g. 31 as "0x1f".
        if (recorder.start_recording(dataTypes, logPath.toUtf8().toStdString(), options) == 0)
            return true;
        failure = QStringLiteral("the recorder refused data types 0x%1 in \"%2\"")
                      .arg(quint32(dataTypes), 0, 16)
                      .arg(logPath);
    } catch (const std::exception& e) {
        logLibraryException(e);
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        logUnknownLibraryException();
        failure = QStringLiteral("unknown exception");
    }
    emit recordingError(QStringLiteral("cannot start recording: ") + failure);
    return false;
}

void ModuleRecording::stop(Sarvik::DataTypes dataTypes)
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    if (!linkwell)
        return;
    logFailures([&] {
        linkwell->get_data_recorder().stop_recording(dataTypes);
        return true;
    });
}

void ModuleRecording::startDirectoryLookup(Sarvik::DataRecorder& recorder, const std::string& sessionId)
{
    // Finished lookups need no waiting for any more.
    m_directoryLookups.erase(std::remove_if(m_directoryLookups.begin(), m_directoryLookups.end(),
                                 [](const QFuture<QString>& lookup) { return lookup.isFinished(); }),
        m_directoryLookups.end());
    // The lookup captures the flag that is current now, so a later stopDirectoryLookups that swaps
    // in a new flag still stops this one.
    const QFuture<QString> lookup = QtConcurrent::run([&recorder, sessionId, stop = m_stopLookups] {
        return findRecordingDirectory(recorder, sessionId, *stop);
    });
    m_directoryLookups.append(lookup);
    // The watcher follows only the newest lookup: an older one still running finishes without a
    // signal.
    m_directoryWatcher.setFuture(lookup);
}

void ModuleRecording::stopDirectoryLookups()
{
    m_stopLookups->store(true);
    for (QFuture<QString>& lookup : m_directoryLookups)
        lookup.waitForFinished();
    m_directoryLookups.clear();
    // A fresh flag keeps the next lookups from starting out already stopped.
    m_stopLookups = std::make_shared<std::atomic_bool>(false);
}

void ModuleRecording::onDirectoryReady()
{
    emit recordingDirectoryReady(m_directoryWatcher.result());
}
