// The recordings of one module's worker: the library's recorder on the
// worker's connection, started and stopped for the applications, its
// failures reported once, and for an embedded-platform module the session
// directory that a started recording makes, found on a pool thread.
//
// A piece of the worker (SarvikDevice), on the worker's thread: the worker's
// slots call it, and its signals are the worker's. The error callback's set
// and clear may also be called from the owner's thread (the connection's lock
// keeps close from deleting the recorder under them).
#pragma once

#include <linkwell/DataType.hpp>
#include <linkwell/RecordingOptions.hpp>

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

class ModuleConnection;

namespace Sarvik {
class DataRecorder;
}

class ModuleRecording : public QObject {
    Q_OBJECT

public:
    // The connection must outlive this object, and is closed (or discarded)
    // after stopDirectoryLookups.
    ModuleRecording(ModuleConnection& connection, QObject* parent);

    void setBasenameForDataType(Sarvik::DataType type, const QString& name);
    // The next recorder failure is reported once, as recordingError.
    void setupErrorCallback();
    void clearErrorCallback();
    // A start that fails is reported as recordingError as well.
    bool start(Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options);
    void stop(Sarvik::DataTypes dataTypes);
    // Stops the directory lookups and waits for them: each holds the
    // recorder.
    void stopDirectoryLookups();

signals:
    // After every recording start of an embedded-platform module: the
    // session's directory, or an empty text when it did not appear in time.
    void recordingDirectoryReady(QString directory);
    // The recorder's first failure after setupErrorCallback, or a start that
    // failed.
    void recordingError(QString error);

private:
    void startDirectoryLookup(Sarvik::DataRecorder& recorder, const std::string& sessionId);
    void onDirectoryReady();

    ModuleConnection& m_connection;
    QFutureWatcher<QString> m_directoryWatcher;
    // Every directory lookup still running holds the recorder: close stops
    // and waits for them before it deletes the connection.
    QList<QFuture<QString>> m_directoryLookups;
    std::shared_ptr<std::atomic_bool> m_stopLookups;
};
