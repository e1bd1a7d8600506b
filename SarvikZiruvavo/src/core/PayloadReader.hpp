// The fields of a module's payload, as the applications and the worker read
// them: little-endian 32-bit integers and IEEE single-precision floats at byte
// offsets. The payload comes from the module and may be shorter than its
// kind promises: a field that does not lie wholly inside it (past its end, or
// at a negative offset) reads as 0, and nothing is read outside it.
//
// A reader only looks at the bytes it was given: they must outlive it.
#pragma once

#include <linkwell/Bytes.hpp>

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

class PayloadReader {
public:
    PayloadReader(const char* data, qint64 size);
    explicit PayloadReader(const QByteArray& payload);
    explicit PayloadReader(const Bytes& packet);

    qint64 size() const { return m_size; }
    // Whether the `length` bytes at offset lie wholly inside the payload.
    bool holds(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && length <= m_size && offset <= m_size - length;
    }
    // How many whole 32-bit fields lie from offset to the end (0 from an
    // offset at or past the end).
    qint64 wordsFrom(qint64 offset) const;

    // Every frame of a stream is read field by field: these stay inline.
    quint32 u32At(qint64 offset) const
    {
        return holds(offset, 4) ? qFromLittleEndian<quint32>(m_data + offset) : 0;
    }
    float f32At(qint64 offset) const
    {
        const quint32 bits = u32At(offset);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const char* m_data;
    qint64 m_size;
};
