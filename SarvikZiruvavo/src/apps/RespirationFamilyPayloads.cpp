/*
 * Decodes the respiration family's binary payloads: sleep status, vital signs, the movement value
 * of a respiration status, and moving and detection lists. A local Fields cursor reads 32-bit
 * values in order over a PayloadReader. sleep and vitalSigns read fixed layouts without a size
 * check, so a short payload leaves zeros in the trailing fields. The list readers check the item
 * count against the payload first and return nullopt when it does not fit. normalizedMovingList
 * passes its values through normalizedValue, a decibel-like scale.
 */
#include "RespirationFamilyPayloads.hpp"

#include "core/PayloadReader.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Reads values one after another; a read past the end yields 0.
class Fields {
public:
    Fields(const QByteArray& payload, qint64 at = 0)
        : m_payload(payload)
        , m_at(at)
    { }

    quint32 u32()
    {
        const quint32 value = m_payload.u32At(m_at);
        m_at += 4;
        return value;
    }

    float f32()
    {
        const float value = m_payload.f32At(m_at);
        m_at += 4;
        return value;
    }

    // Whether `count` more 32-bit items are there; 64-bit so that a count
    // read from the payload cannot wrap.
    bool holdsItems(quint64 count) const
    {
        // Checking m_at first keeps size minus m_at from going negative. For example, a size of 20
        // at offset 8 holds 12 / 4 = 3 items.
        return m_at <= m_payload.size() && count <= quint64(m_payload.size() - m_at) / 4;
    }

private:
    PayloadReader m_payload;
    qint64 m_at;
};

template <typename Convert>
std::optional<RespirationFamilyPayloads::MovingList> readLists(
    Fields& fields, quint32 frameCounter, quint32 count, Convert convert)
{
    // The count includes the head value, and the slow and fast lists each take count floats. For
    // example, count 3 reads 6 floats: slow, two slowList entries, fast, two fastList entries. A
    // count of 0 is refused.
    if (count == 0 || !fields.holdsItems(2 * quint64(count)))
        return std::nullopt;
    RespirationFamilyPayloads::MovingList list;
    list.frameCounter = frameCounter;
    list.slowList.reserve(int(count - 1));
    list.fastList.reserve(int(count - 1));
    list.slow = convert(fields.f32());
    for (quint32 i = 1; i < count; ++i)
        list.slowList.append(convert(fields.f32()));
    list.fast = convert(fields.f32());
    for (quint32 i = 1; i < count; ++i)
        list.fastList.append(convert(fields.f32()));
    return list;
}

} // namespace

RespirationFamilyPayloads::Sleep RespirationFamilyPayloads::sleep(const QByteArray& payload)
{
    Fields fields(payload);
    Sleep sleep;
    sleep.frameCounter = fields.u32();
    sleep.state = fields.u32();
    sleep.rpm = fields.f32();
    fields.f32(); // the distance is taken from the detection list
    sleep.signalQuality = fields.u32();
    return sleep;
}

RespirationFamilyPayloads::VitalSigns RespirationFamilyPayloads::vitalSigns(const QByteArray& payload)
{
    Fields fields(payload);
    VitalSigns v;
    v.frameCounter = fields.u32();
    v.state = fields.u32();
    v.rpm = fields.f32();
    v.distance = fields.f32();
    v.respirationConfidence = fields.f32();
    v.heartRate = fields.f32();
    v.heartDistance = fields.f32();
    v.heartConfidence = fields.f32();
    v.movementSlow = fields.f32();
    v.movementFast = fields.f32();
    v.movementStart = fields.f32();
    v.movementEnd = fields.f32();
    return v;
}

// A respiration status is read here as 32-bit fields, so the movement is the fifth field, at
// offset 16.
float RespirationFamilyPayloads::respirationMovement(const QByteArray& payload)
{
    // Behind the frame counter, state, rate and distance.
    return Fields(payload, 16).f32();
}

std::optional<RespirationFamilyPayloads::MovingList> RespirationFamilyPayloads::movingList(
    const QByteArray& payload)
{
    Fields fields(payload);
    const quint32 frameCounter = fields.u32();
    const quint32 count = fields.u32();
    return readLists(fields, frameCounter, count, [](float v) { return double(v); });
}

std::optional<RespirationFamilyPayloads::MovingList> RespirationFamilyPayloads::normalizedMovingList(
    const QByteArray& payload)
{
    Fields fields(payload);
    const quint32 frameCounter = fields.u32();
    fields.f32(); // start
    fields.f32(); // bin length
    const quint32 count = fields.u32();
    // The start and bin length are skipped, and every value is then mapped through
    // normalizedValue.
    return readLists(fields, frameCounter, count, normalizedValue);
}

std::optional<RespirationFamilyPayloads::DetectionList> RespirationFamilyPayloads::detectionList(
    const QByteArray& payload)
{
    Fields fields(payload);
    DetectionList list;
    list.frameCounter = fields.u32();
    list.count = fields.u32();
    if (!fields.holdsItems(list.count))
        return std::nullopt;
    // Only the first two distances are used; the rest are skipped unread.
    if (list.count >= 1)
        list.objectDistance = fields.f32();
    if (list.count >= 2)
        list.breathingDistance = fields.f32();
    // The rcs value follows the count distances, for example at offset 16 when count is 2; only
    // the distances were checked, so a missing rcs reads 0.
    Fields rcs(payload, 8 + 4 * int(list.count));
    list.rcs = rcs.f32();
    return list;
}

double RespirationFamilyPayloads::normalizedValue(float value)
{
    double v = value;
    // The comparison is false for NaN, which therefore also becomes 0.
    if (!(v >= 0)) // below 0, or NaN
        v = 0;
    else if (v > std::numeric_limits<float>::max())
        v = std::numeric_limits<float>::max();
    // The 0.01 keeps the logarithm finite: 0 maps to -20, and 1 maps to about 0.043.
    return 10.0 * std::log10(v + 0.01);
}
