// player/sharedobjects/tests/BigEndianWriterTest.cpp
//
// The big-endian buffer: its growth rule, tagged records, and reads past
// the end, which set the error flag and never touch bytes outside; a
// reading form that follows bytes which move between reads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player/sharedobjects/BigEndianWriter.h"

namespace tvmplus {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes written(const BigEndianWriter& w)
{
    return Bytes(w.data(), w.data() + w.size());
}

TEST(BigEndianWriterTest, WritesBigEndian)
{
    BigEndianWriter w;
    EXPECT_TRUE(w.writeU8(0x01));
    EXPECT_TRUE(w.writeU16(0x0203));
    EXPECT_TRUE(w.writeU32(0x04050607));
    EXPECT_TRUE(w.writeDouble(1.0));
    EXPECT_TRUE(w.writeString("ab", BigEndianWriter::kShortString));
    EXPECT_TRUE(w.writeString("c", BigEndianWriter::kLongString));
    EXPECT_FALSE(w.writeString("c", 3)) << "other forms write nothing";
    EXPECT_EQ(written(w),
        (Bytes { 1, 2, 3, 4, 5, 6, 7, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 1, 'c' }));
    EXPECT_EQ(w.limit(), 256);
}

TEST(BigEndianWriterTest, GrowthDoublesThenStepsBy64KiB)
{
    // Each row: the position the buffer is full to, then one more byte. A
    // first request beyond the doubling gets what it needs and 1 KiB more
    // (64,512 + 1,024: 64 KiB exactly); from 65,537 bytes on, 64 KiB steps.
    BigEndianWriter w;
    const struct {
        int64_t fullTo;
        int32_t limit;
    } kSteps[] = { { 0, 256 }, { 256, 512 }, { 512, 1024 } };
    BigEndianWriter big;
    ASSERT_TRUE(big.reserve(64512));
    EXPECT_EQ(big.limit(), 65536);
    const struct {
        int64_t fullTo;
        int32_t limit;
    } kBigSteps[] = { { 65536, 131072 }, { 131072, 196608 }, { 196608, 262144 } };
    for (const auto& step : kBigSteps) {
        big.setPosition(step.fullTo);
        ASSERT_TRUE(big.writeU8(0));
        EXPECT_EQ(big.limit(), step.limit) << step.fullTo;
    }
    for (const auto& step : kSteps) {
        w.setPosition(step.fullTo);
        ASSERT_TRUE(w.writeU8(0));
        EXPECT_EQ(w.limit(), step.limit) << step.fullTo;
    }
    BigEndianWriter jump;
    ASSERT_TRUE(jump.reserve(1000));
    EXPECT_EQ(jump.limit(), 2024);
}

TEST(BigEndianWriterTest, RecordsTakeTheShortOrTheLongHeader)
{
    const Bytes body62(62, 0xAA);
    BigEndianWriter w;
    w.beginRecord(5, false);
    w.writeBytes(body62.data(), 62);
    EXPECT_TRUE(w.endRecord());
    ASSERT_GE(w.size(), 2);
    EXPECT_EQ(w.data()[0], 5 * 64 >> 8);
    EXPECT_EQ(w.data()[1], uint8_t(5 * 64 | 62));

    BigEndianWriter longForm;
    longForm.beginRecord(5, true);
    longForm.writeBytes(body62.data(), 62);
    longForm.writeU8(0xBB);
    EXPECT_TRUE(longForm.endRecord());
    EXPECT_EQ(Bytes(longForm.data(), longForm.data() + 6), (Bytes { 0x01, 0x7F, 0, 0, 0, 63 }));
    BigEndianWriter reader(longForm.data(), longForm.size());
    int64_t length = 0;
    EXPECT_EQ(reader.readRecordHeader(length), 5);
    EXPECT_EQ(length, 63);

    BigEndianWriter tooLong;
    tooLong.beginRecord(5, false);
    tooLong.writeBytes(body62.data(), 62);
    tooLong.writeU8(0);
    EXPECT_FALSE(tooLong.endRecord()) << "63 bytes need the long form";
    EXPECT_TRUE(tooLong.error());
}

TEST(BigEndianWriterTest, ReadsPastTheEndSetTheFlag)
{
    const uint8_t bytes[] = { 0x00, 0x05, 'a', 'b', 0x12 };
    BigEndianWriter r(bytes, sizeof bytes);
    EXPECT_EQ(r.readString(BigEndianWriter::kShortString), "") << "5 bytes announced, 3 there";
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.position(), 7) << "moved by the length all the same";
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_EQ(r.position(), 11);
    int64_t length = 0;
    EXPECT_EQ(r.readRecordHeader(length), -1);

    // A u32 length near 4 GiB moves the position without wrapping it.
    const uint8_t huge[] = { 0xFF, 0xFF, 0xFF, 0xFF };
    BigEndianWriter h(huge, sizeof huge);
    EXPECT_EQ(h.readString(BigEndianWriter::kLongString), "");
    EXPECT_EQ(h.position(), 4 + int64_t(0xFFFFFFFF));
    EXPECT_EQ(h.readU8(), 0u);
    EXPECT_EQ(h.remaining(), 0);

    BigEndianWriter empty(nullptr, 0);
    EXPECT_EQ(empty.readDouble(), 0.0);
    EXPECT_TRUE(empty.error());
}

TEST(BigEndianWriterTest, AReadingFormRefusesWrites)
{
    const uint8_t bytes[] = { 1 };
    BigEndianWriter r(bytes, sizeof bytes);
    EXPECT_FALSE(r.writeU8(2));
    EXPECT_TRUE(r.error());
    EXPECT_EQ(bytes[0], 1);
}

// Bytes that move to a new allocation at every look, the old one freed
// (as a byte array grown by a constructor the reader runs), with the
// length a read may change.
class MovingBytes final : public BigEndianSource {
public:
    explicit MovingBytes(Bytes bytes)
        : m_bytes(std::move(bytes))
    {
    }
    const uint8_t* bytes(int32_t& length) override
    {
        m_at = std::make_unique<uint8_t[]>(m_bytes.size() + 1);
        std::copy(m_bytes.begin(), m_bytes.end(), m_at.get());
        length = int32_t(m_bytes.size());
        ++looks;
        return m_at.get();
    }
    Bytes& contents() { return m_bytes; }
    int looks = 0;

private:
    Bytes m_bytes;
    std::unique_ptr<uint8_t[]> m_at;
};

TEST(BigEndianWriterTest, AFollowingReaderReadsTheBytesAsTheyAreAtEachRead)
{
    MovingBytes source({ 9, 9, 0x01, 0x02, 0x03, 0, 2, 'a', 'b' });
    BigEndianWriter r(source, 2);
    EXPECT_EQ(r.readU8(), 0x01u) << "from the position given";
    EXPECT_EQ(r.readU16(), 0x0203u);
    // Bytes added or changed between two reads are what the next one reads.
    source.contents().insert(source.contents().end(), { 0x40, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ(r.remaining(), 12);
    EXPECT_EQ(r.readString(BigEndianWriter::kShortString), "ab");
    source.contents()[9] = 0x3F;
    source.contents()[10] = 0xF0;
    EXPECT_EQ(r.readDouble(), 1.0);
    EXPECT_FALSE(r.error());
    EXPECT_GE(source.looks, 5) << "one look a read at least";
    // Bytes cut under the position end the reading as for any reading form.
    source.contents().resize(4);
    r.setPosition(3);
    EXPECT_EQ(r.readU16(), 0u);
    EXPECT_TRUE(r.error());
    EXPECT_EQ(r.limit(), 4);
    EXPECT_EQ(r.remaining(), 0);
    EXPECT_FALSE(r.writeU8(1)) << "a following form writes nothing";
}

} // namespace
} // namespace tvmplus
