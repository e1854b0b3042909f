// media/jpegxr/tests/JxrByteStreamTest.cpp
#include "media/jpegxr/JxrByteStream.h"

#include "media/jpegxr/tests/JxrHeapFixture.h"

#include <vector>

using namespace jpegxr;

namespace {

// Copies the bytes already stored; bits still pending in the bit buffer are left out, so callers
// flush first when they need them.
std::vector<uint8_t> bytesOf(const JxrByteStream& s)
{
    return std::vector<uint8_t>(s.bytes(), s.bytes() + s.size());
}

class JxrByteStreamTest : public JxrHeapFixture { };

TEST_F(JxrByteStreamTest, SeeksClampAndReportFailedTargets)
{
    const uint8_t ten[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    JxrInputStream in(ten, 10);
    // A target at the size is already outside: it clamps to 9, the last byte, and the position
    // reached is returned.
    EXPECT_EQ(in.seek(10, JxrByteStream::kFromStart), 9);
    EXPECT_EQ(in.position(), 9);
    EXPECT_EQ(in.seek(-3, JxrByteStream::kFromStart), 0);
    // Counts back from the size: 10 - 2 = 8.
    EXPECT_EQ(in.seek(2, JxrByteStream::kFromEnd), 8);
    EXPECT_EQ(in.seek(1, JxrByteStream::kFromPosition), 9);
    EXPECT_EQ(in.readByte(), 10);
    EXPECT_EQ(in.readByte(), 0xFF) << "past the end reads 0xFF";
    EXPECT_EQ(in.position(), 10);

    // An empty read stream stays at 0 rather than moving before its data.
    const uint8_t guard[2] = { 0x42, 0x43 };
    // Starting at the second guard byte means that a clamp to size - 1 would land on 0x42 and show
    // up as a wrong read.
    JxrInputStream empty(guard + 1, 0);
    EXPECT_EQ(empty.seek(5, JxrByteStream::kFromStart), 0);
    EXPECT_EQ(empty.position(), 0);
    EXPECT_EQ(empty.readByte(), 0xFF);
}

TEST_F(JxrByteStreamTest, OutputGrowsOnWritesAndSeeksPastTheEnd)
{
    JxrOutputStream out;
    const uint8_t four[4] = { 9, 8, 7, 6 };
    EXPECT_EQ(out.write(four, 4), 4);
    // Position 4 is one past the four bytes, so the stream grows to five, and the added byte reads
    // as 0.
    EXPECT_EQ(out.seek(4, JxrByteStream::kFromStart), 4);
    EXPECT_EQ(out.size(), 5);
    out.seek(4, JxrByteStream::kFromStart);
    EXPECT_EQ(out.readByte(), 0);

    JxrOutputStream big;
    for (int i = 0; i < 65536; ++i) {
        uint8_t b = uint8_t(i);
        ASSERT_EQ(big.write(&b, 1), 1);
    }
    // After 65536 single-byte writes the capacity is already twice the size, so a full buffer has
    // grown before the next write asks for it.
    EXPECT_EQ(big.capacity(), 131072);
    EXPECT_GT(big.capacity(), big.size());

    const uint8_t data[1] = { 1 };
    JxrInputStream in(data, 1);
    EXPECT_EQ(in.write(four, 4), 0) << "a stream over caller memory refuses writes";
}

TEST_F(JxrByteStreamTest, BitsGoOutMostSignificantFirstAndAFullByteWaits)
{
    JxrOutputStream out;
    for (int bit : { 1, 0, 1, 1, 0, 0, 1, 0 })
        out.putBit(uint32_t(bit));
    EXPECT_EQ(out.bitBuffer(), 0xB2);
    EXPECT_EQ(out.bitCount(), 8);
    EXPECT_EQ(out.size(), 0) << "a full byte stays pending";
    // The ninth bit pushes the waiting byte out, and the mark follows to 1.
    out.putBit(1);
    EXPECT_EQ(bytesOf(out), std::vector<uint8_t>({ 0xB2 }));
    EXPECT_EQ(out.mark(), 1);

    JxrOutputStream three;
    // 5 is 101 in binary; the flush fills the low five bits with zeros, giving 10100000, or 0xA0.
    three.putBits3(5);
    three.flushBits();
    EXPECT_EQ(bytesOf(three), std::vector<uint8_t>({ 0xA0 }));
}

TEST_F(JxrByteStreamTest, VariableLengthEscapeForms)
{
    struct Case {
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    // One case for each form: 0 is the single byte 0xFE, 300 fits two bytes, 0xFB00 needs the 0xFB
    // prefix and four bytes, and 2^32 the 0xFC prefix and eight.
    const Case cases[] = {
        { 0, { 0xFE } },
        { 300, { 0x01, 0x2C } },
        { 0xFB00, { 0xFB, 0x00, 0x00, 0xFB, 0x00 } },
        { uint64_t(1) << 32, { 0xFC, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 } },
    };
    for (const Case& c : cases) {
        JxrOutputStream out;
        out.putVlwEsc(c.value);
        out.flushBits();
        EXPECT_EQ(bytesOf(out), c.bytes) << c.value;
    }
}

TEST_F(JxrByteStreamTest, ReaderAlignsAndMarksTheByteBoundary)
{
    const uint8_t data[4] = { 0xA5, 0x3C, 0xFF, 0x01 };
    JxrInputStream in(data, 4);
    EXPECT_EQ(in.getBits(3), 5u);
    // 0xA5 starts with 101; the five bits left of it are dropped, so the next read starts at 0x3C.
    in.alignReader();
    EXPECT_EQ(in.getBits(8), 0x3Cu);
    in.markByteBoundary();
    EXPECT_EQ(in.mark(), 2);
    // Mark 2 plus 1 is offset 3, which skips the 0xFF.
    in.seekFromMark(1);
    EXPECT_EQ(in.getBits(8), 0x01u);
    EXPECT_EQ(in.getBits(4), 0xFu) << "past the end the reader sees 1-bits";
}

} // namespace
