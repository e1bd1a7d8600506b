// The payload reader every decoder of the program uses: little-endian fields
// wholly inside the payload are read, any other reads as 0 and touches no
// byte outside it, however the offset was computed from the module's counts.
#include "core/PayloadReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Twelve bytes: 0x04030201, 1.5f and a NaN with a payload of its own.
QByteArray twelveBytes()
{
    QByteArray bytes;
    char field[4];
    for (const quint32 bits : { 0x04030201u, 0x3FC00000u, 0x7FC01234u }) {
        qToLittleEndian(bits, field);
        bytes.append(field, 4);
    }
    return bytes;
}

quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(PayloadReaderTest, FieldsInsideAreReadAndAnyOtherReadsAsZero)
{
    const QByteArray bytes = twelveBytes();
    const PayloadReader payload(bytes);
    const struct {
        qint64 offset;
        quint32 u32;
    } rows[] = {
        { 0, 0x04030201u },
        { 1, 0x00040302u },
        { 8, 0x7FC01234u },
        { 9, 0 }, // runs past the end by one byte
        { 12, 0 }, // at the end
        { 4096, 0 },
        { -1, 0 }, // before the start
        { -4, 0 },
        { std::numeric_limits<qint64>::max(), 0 },
        { std::numeric_limits<qint64>::min(), 0 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.u32, payload.u32At(row.offset)) << row.offset;
        EXPECT_EQ(row.u32, bitsOf(payload.f32At(row.offset))) << row.offset;
    }
    EXPECT_EQ(1.5f, payload.f32At(4));
    // A float is its bits: a NaN keeps its payload.
    EXPECT_TRUE(std::isnan(payload.f32At(8)));
    EXPECT_EQ(0x7FC01234u, bitsOf(payload.f32At(8)));
}

TEST(PayloadReaderTest, WordsFromCountsWholeFieldsUpToTheEnd)
{
    const QByteArray bytes = twelveBytes();
    const PayloadReader payload(bytes);
    const struct {
        qint64 offset;
        qint64 words;
    } rows[] = { { 0, 3 }, { 1, 2 }, { 8, 1 }, { 9, 0 }, { 12, 0 }, { 13, 0 }, { -4, 0 } };
    for (const auto& row : rows)
        EXPECT_EQ(row.words, payload.wordsFrom(row.offset)) << row.offset;
    EXPECT_EQ(12, payload.size());
    EXPECT_TRUE(payload.holds(8, 4));
    EXPECT_FALSE(payload.holds(8, 5));
    EXPECT_FALSE(payload.holds(0, -1));
}

TEST(PayloadReaderTest, EmptyAndNullPayloadsHoldNothing)
{
    const QByteArray empty;
    const Bytes none;
    for (const PayloadReader& payload : { PayloadReader(empty), PayloadReader(none),
             PayloadReader(nullptr, 16), PayloadReader("abcd", -4) }) {
        EXPECT_EQ(0, payload.size());
        EXPECT_EQ(0u, payload.u32At(0));
        EXPECT_EQ(0, payload.wordsFrom(0));
    }
}

TEST(PayloadReaderTest, LibraryPacketsReadAsTheirBytes)
{
    const QByteArray bytes = twelveBytes();
    const Bytes packet(bytes.constBegin(), bytes.constEnd());
    const PayloadReader payload(packet);
    EXPECT_EQ(12, payload.size());
    EXPECT_EQ(0x04030201u, payload.u32At(0));
    EXPECT_EQ(1.5f, payload.f32At(4));
    EXPECT_EQ(0u, payload.u32At(10));
}

} // namespace
