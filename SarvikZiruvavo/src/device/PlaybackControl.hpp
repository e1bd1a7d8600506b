// A recording played back through the playback Device: opening it (its index
// file, the module parameter file or the embedded platform's parameters
// beside it, the module parameter file of a session split into part folders
// in the session folder above, and the module settings the text header of
// its application data names, which fill the Device's module record), the
// player, and the controls the playback bar binds to (loop mode, position,
// state, rate) with what the pages show of the recording. On the GUI thread,
// a part of its Device, whose playback properties and signals it feeds.
#pragma once

#include "core/SarvikDeviceInfo.hpp"
#include "core/TextLogHeader.hpp"

#include <linkwell/DataPlayer.hpp>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class WorkerChannel;

namespace Sarvik {
class DataReader;
}

class PlaybackControl : public QObject {
    Q_OBJECT

public:
    // `record` is the Device's module record, which an opened recording
    // fills; `deactivate` deactivates the Device. Both, and the worker, must
    // outlive this object.
    PlaybackControl(
        SarvikDeviceInfo& record, WorkerChannel& worker, std::function<void()> deactivate, QObject* parent);
    ~PlaybackControl() override;

    bool hasPlayer() const { return m_player != nullptr; }
    bool loopModeEnabled() const;
    void setLoopModeEnabled(bool enabled);
    qint64 duration() const;
    qint64 position() const;
    void setPosition(qint64 ms);
    Sarvik::DataPlayer::State state() const;
    void setState(Sarvik::DataPlayer::State state);
    float rate() const;
    void setRate(float rate);
    // Starts the player (a configure succeeded), and stops it.
    void play();
    void stop();
    // The module parameter file as text, and the summary of the index file;
    // empty when there is none.
    QString parameters();
    QString metaString();
    // Whether the recording holds every data type of the mask.
    bool recordingHasDataTypes(quint32 mask) const;

    // Why the last opening was refused, and what the user should know about
    // the recording opened last (see Device).
    QString errorString() const { return m_error; }
    QString noticeString() const { return m_notice; }
    // Leaves the reason; false.
    bool refuse(const QString& reason);
    // Opens the recording of the index file for playback: fills the record,
    // deactivates the Device once the recording's parameters are open, hands
    // the new player and the record to the worker (whose connection must be
    // closed) and starts the position updates. False, with the reason in
    // errorString, when it is refused.
    bool open(const QString& path);
    // The numbers of a parameter file line "key = {n, n};"; empty when the
    // line is not one of that key.
    static QList<float> parseParameterLine(const QString& line, const QString& key);
    // The applications a recording of this module profile can feed.
    static std::optional<quint32> supportedAppsForProfile(quint32 profileId);
    // The detection zone the recording opened into the record was made
    // with: the zone its text header names, else its range vector; nothing
    // when it holds neither (a raw-radar recording's zone is its zone
    // limits).
    static std::optional<TextLogHeader::Zone> recordedZone(const SarvikDeviceInfo& record);
    // The sensitivity its text header names.
    static std::optional<quint32> recordedSensitivity(const SarvikDeviceInfo& record);

signals:
    void loopModeEnabledChanged();
    // Also every 250 ms while there is a player, whether the position moved
    // or not: the playback bar tells the end of a recording by it.
    void positionChanged();
    void positionUpdatedManually();
    void stateChanged();
    void rateChanged();
    void durationChanged();
    // The player stopped by itself: the recording can no longer be read
    // (its files were removed or cut while it played). The reason names
    // what; stateChanged comes first.
    void failed(QString reason);

private:
    bool openFile(const QString& path);
    // Has the player's failures, which it meets on the worker's reading
    // thread, told here on the GUI thread.
    void hearFailures(Sarvik::DataPlayer& player);
    void onPlayerFailed(quint64 player, const QString& reason);
    // Reads the recording's module parameter file into the record;
    // deactivates the Device once the file is open. False (with the reason
    // in errorString) when it lacks what playback needs. A span that cannot
    // be a module's is left for the default, and said so in noticeString.
    bool readModuleParameterFile(const QString& path);
    // Keeps in the record the module settings the text header at the start
    // of the recording's application data names, where they can be a
    // module's.
    void readTextLogHeader(Sarvik::DataReader& reader);
    // Leaves the one-line notice of parameter-file values the recording
    // plays without, and logs it.
    void noticeUnusableParameters(const QStringList& keys);

    SarvikDeviceInfo& m_record;
    WorkerChannel& m_worker;
    std::function<void()> m_deactivate;
    // The worker reads from the player until it has a new one or is gone.
    std::unique_ptr<Sarvik::DataPlayer> m_player;
    // Counts the players made, so that a failure of one replaced since is
    // told apart from the current one's.
    quint64 m_playerNumber = 0;
    QTimer m_positionTimer;
    QString m_parameters;
    QString m_metaString;
    QString m_error;
    QString m_notice;
};
