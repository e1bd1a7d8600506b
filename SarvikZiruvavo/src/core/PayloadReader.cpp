/*
 * Builds readers over borrowed bytes, turning a null pointer or a size of zero or below into an
 * empty payload, and counts the whole 32-bit fields left past an offset.
 */
#include "PayloadReader.hpp"

PayloadReader::PayloadReader(const char* data, qint64 size)
    : m_data(data)
    , m_size(data != nullptr && size > 0 ? size : 0)
{ }

PayloadReader::PayloadReader(const QByteArray& payload)
    : PayloadReader(payload.constData(), payload.size())
{ }

PayloadReader::PayloadReader(const Bytes& packet)
    : PayloadReader(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()))
{ }

qint64 PayloadReader::wordsFrom(qint64 offset) const
{
    if (offset < 0 || offset >= m_size)
        return 0;
    // Trailing bytes that do not fill a field are dropped: a size of 10 from offset 3 leaves 7
    // bytes, so 1 word.
    return (m_size - offset) / 4;
}
