// The application of embedded-platform modules, which have no detection
// application of their own: the program drives their radar chip directly
// (down-conversion, frequency band, frame area) and receives each radar
// frame as float samples. Down-converted frames become amplitude and phase
// per range bin (rawBasebandReceived), other frames pass on as RF samples
// (rfDataReceived). It records the float stream and writes the recording
// parameter file beside each recording, from which playback rebuilds the
// range axis. Settings live under "DAX/" and the shared "Logging/" keys.
#pragma once

#include "apps/RawApp.hpp"

#include <QList>
#include <QString>

class DaxApp : public RawApp {
    Q_OBJECT
    Q_PROPERTY(int downConversion READ downConversion WRITE setDownConversion NOTIFY downConversionChanged)
    Q_PROPERTY(int moduleDownConversion READ moduleDownConversion CONSTANT)
    Q_PROPERTY(bool floatDataOutputEnabled READ floatDataOutputEnabled WRITE setFloatDataOutputEnabled NOTIFY
            floatDataOutputEnabledChanged)

public:
    explicit DaxApp(Device* parent);

    // 1: the chip down-converts (frames of I/Q bins); 0: RF samples. Frames
    // are read by the new value at once; the chip takes it at the next
    // execute.
    int downConversion() const { return m_downConversion; }
    void setDownConversion(int value)
    {
        assign(m_downConversion, qint32(value), &DaxApp::downConversionChanged);
    }
    // What the module reported of its down-conversion: downConversion at
    // first, and on "Defaults".
    int moduleDownConversion() const;
    bool floatDataOutputEnabled() const { return m_floatDataOutputEnabled; }
    void setFloatDataOutputEnabled(bool enabled)
    {
        assign(m_floatDataOutputEnabled, enabled, &DaxApp::floatDataOutputEnabledChanged);
    }
    // Metres between two baseband bins: the module's zone step.
    double binLength() const { return m_binLength; }

    // The module has no baseband outputs of that kind: always off.
    void setBasebandOutputEnabled(bool enabled) override;
    bool basebandOutputEnabled() const override;
    void setBasebandAmplitudePhaseOutputEnabled(bool enabled) override;
    bool basebandAmplitudePhaseOutputEnabled() const override;

signals:
    void floatDataOutputEnabledChanged();
    void downConversionChanged(int value);
    void rawBasebandReceived(uint frameCounter, double binLength, double rangeOffset,
        QList<qreal> amplitudeValues, QList<qreal> phaseValues);
    void rfDataReceived(uint frameCounter, double binLength, double rangeOffset, QList<qreal> values);

protected:
    QMetaObject::Connection connectFrames() override;
    // The float output while chosen, and the chip's down-conversion. Neither
    // value has a baseband bit: the chip's frames flow whatever the float
    // output setting is.
    void addToConfiguration(SarvikDeviceConfiguration& config) const override;
    // The float stream is all this module sends: nothing while the user
    // chose not to record it.
    RecordedOutput recordedOutput() const override;
    void saveOutputs(QSettings& settings) const override;
    void loadOutputs(const QSettings& settings) override;
    // The zone and the down-conversion.
    void storeApplied(QSettings& settings, const ZoneGrid::Zone& zone) override;

private slots:
    void onDataFloat(uint contentId, uint frameCounter, QList<qreal> data);
    // Writes the recording parameter file into the directory of a recording
    // that has just started; only into an existing absolute directory.
    void writeRecordingMetadata(QString directory);

private:
    qint32 m_downConversion = 0;
    double m_binLength = 0.0;
    bool m_floatDataOutputEnabled = false;
};
