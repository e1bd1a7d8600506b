/*
 * Decodes one baseband payload into a BasebandFrame. The 24-byte header holds the frame counter at
 * 0, the claimed value count at 4, the bin length at 8 and the range offset at 20. An amplitude
 * list and then a phase list follow as 32-bit floats. For IQ content the two lists are in-phase
 * and quadrature parts, and each pair becomes power and angle. The amplitude then goes through the
 * chosen scale. For example, I=3 and Q=4 give power 25 and phase atan2(4,3)≈0.927 rad, so
 * logarithmic gives ≈13.98 and linear gives 5.
 */
#include "BasebandFrameDecoder.hpp"

#include "core/PayloadReader.hpp"

#include <linkwell/protocol_parser.h>

#include <QDebug>

#include <cmath>

namespace {

const qint64 headerSize = 24;

void warnMismatch(const char* list, quint32 expected, int actual)
{
    qWarning().nospace() << "WARNING: mismatch between expected and actual number of " << list << " floats";
    qWarning() << "  |- expected:" << expected;
    qWarning() << "  |- actual:" << actual;
}

} // namespace

bool BasebandFrameDecoder::isBasebandFrame(uint contentId)
{
    return contentId == LINKWELL_CONTENT_ID_BASEBAND_IQ || contentId == LINKWELL_CONTENT_ID_BASEBAND_AP;
}

BasebandFrame BasebandFrameDecoder::decode(uint contentId, const QByteArray& data, Scale scale)
{
    // Fields beyond the end of the payload read as zero.
    const PayloadReader payload(data);
    BasebandFrame frame;
    frame.contentId = contentId;
    frame.frameCounter = payload.u32At(0);
    const quint32 count = payload.u32At(4);
    frame.binLength = payload.f32At(8);
    frame.rangeOffset = payload.f32At(20);

    // The count comes from the module: the lists are bounded by what the
    // payload holds, not by what it claims.
    const int amplitudeCount = int(qMin<qint64>(count, payload.wordsFrom(headerSize)));
    frame.amplitudeValues.reserve(amplitudeCount);
    for (int k = 0; k < amplitudeCount; ++k)
        frame.amplitudeValues.append(payload.f32At(headerSize + 4 * qint64(k)));
    if (quint32(amplitudeCount) != count)
        warnMismatch("amplitude", count, amplitudeCount);

    const qint64 phaseOffset = headerSize + 4 * qint64(amplitudeCount);
    // The phase list never runs past the amplitude list, so that amplitudeValues[k] below always
    // exists for every phase index k.
    const int phaseCount = int(qMin<qint64>(amplitudeCount, payload.wordsFrom(phaseOffset)));
    frame.phaseValues.reserve(phaseCount);
    const bool iq = contentId == LINKWELL_CONTENT_ID_BASEBAND_IQ;
    for (int k = 0; k < phaseCount; ++k) {
        double value = payload.f32At(phaseOffset + 4 * qint64(k));
        double& amplitude = frame.amplitudeValues[k];
        if (iq) {
            const double inPhase = amplitude;
            amplitude = inPhase * inPhase + value * value;
            value = std::atan2(value, inPhase);
        }
        amplitude = scale == Scale::Logarithmic ? 10.0 * std::log10(amplitude) : std::sqrt(amplitude);
        frame.phaseValues.append(value);
    }
    // This compares against the claimed count, not amplitudeCount, so a short amplitude list warns
    // a second time here.
    if (quint32(phaseCount) != count)
        warnMismatch("phase", count, phaseCount);
    return frame;
}
