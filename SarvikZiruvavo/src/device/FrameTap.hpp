// The baseband and pulse-Doppler frames among a module's application data,
// taken off as the Device relays the data to its applications: each baseband
// frame is decoded (amplitudes on the Device's scale) and handed on whole,
// and the pulse-Doppler half rows are assembled into matrices that wait for
// the 3-D surface of their Doppler instance. On the GUI thread, a part of its
// Device, whose signals it feeds.
#pragma once

#include "device/BasebandFrameDecoder.hpp"
#include "device/PulseDopplerDecoder.hpp"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace QtDataVisualization {
class QSurface3DSeries;
}

class FrameTap : public QObject {
    Q_OBJECT

public:
    explicit FrameTap(QObject* parent = nullptr);

    BasebandFrameDecoder::Scale scale() const { return m_scale; }
    // False when the scale was that already.
    bool setScale(BasebandFrameDecoder::Scale scale);

    // One packet of application data: the content id and the payload behind
    // it.
    void take(uint contentId, const QByteArray& data);

    // Hands the oldest complete pulse-Doppler matrix of the instance to the
    // series.
    void updatePulseDopplerArray(QtDataVisualization::QSurface3DSeries* series, uint dopplerInstance);
    // Drops every pulse-Doppler matrix, complete or not.
    void resetPulseDopplerData();

signals:
    void basebandFrame(uint contentId, uint frameCounter, double binLength, double rangeOffset,
        QList<qreal> amplitudeValues, QList<qreal> phaseValues);
    void pulseDopplerSurfaceReady(uint dopplerInstance);

private:
    BasebandFrameDecoder::Scale m_scale = BasebandFrameDecoder::Scale::Linear;
    PulseDopplerDecoder m_pulseDoppler;
};
