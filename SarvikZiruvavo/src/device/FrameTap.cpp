/*
 * Routes each application-data packet by its content id: baseband frames are decoded with the
 * current amplitude scale and emitted field by field, while pulse-Doppler half rows are handed to
 * the decoder, which holds them until a matrix is ready.
 */
#include "FrameTap.hpp"

#include "device/PulseDopplerSurface.hpp"

#include <optional>

FrameTap::FrameTap(QObject* parent)
    : QObject(parent)
{ }

bool FrameTap::setScale(BasebandFrameDecoder::Scale scale)
{
    if (scale == m_scale)
        return false;
    m_scale = scale;
    return true;
}

void FrameTap::take(uint contentId, const QByteArray& data)
{
    // A packet whose content id is neither kind is dropped without a trace.
    if (BasebandFrameDecoder::isBasebandFrame(contentId)) {
        const BasebandFrame frame = BasebandFrameDecoder::decode(contentId, data, m_scale);
        emit basebandFrame(frame.contentId, frame.frameCounter, frame.binLength, frame.rangeOffset,
            frame.amplitudeValues, frame.phaseValues);
    } else if (PulseDopplerDecoder::isPulseDopplerRow(contentId)) {
        // An instance comes back when this half row makes a matrix ready. An empty result emits
        // nothing.
        if (const std::optional<uint> instance = m_pulseDoppler.addHalfRow(contentId, data))
            emit pulseDopplerSurfaceReady(*instance);
    }
}

void FrameTap::updatePulseDopplerArray(QtDataVisualization::QSurface3DSeries* series, uint dopplerInstance)
{
    PulseDopplerSurface::update(series, m_pulseDoppler, dopplerInstance);
}

void FrameTap::resetPulseDopplerData()
{
    m_pulseDoppler.reset();
}
