// net/p2p/base/tests/P2PBitVectorTest.cpp: the bit order, resizing with the
// bits above the count kept clear, and the refused indices.
#include "net/p2p/base/P2PBitVector.h"
#include "net/p2p/base/tests/P2PFixture.h"

namespace p2p {
namespace {

// Each test takes one vector through a run of changes, so a check depends on the state the lines
// before it left. Bit i is in byte i / 8 with the value 1 << (i % 8).
class P2PBitVectorTest : public P2PFixture { };

TEST_F(P2PBitVectorTest, TenBitsTakeTwoBytesAndShrinkingClearsTheCutBits)
{
    P2PBitVector vector(10);
    EXPECT_EQ(vector.byteCount(), 2u);
    for (uint64_t i = 0; i < 10; ++i)
        ASSERT_EQ(vector.setBit(true, i), 1);
    EXPECT_EQ(vector.bits()[0], 0xff);
    EXPECT_EQ(vector.bits()[1], 0x03) << "least significant bit first";
    // Index 10 is one past the end: setting it is refused, and testing it reads as false.
    EXPECT_EQ(vector.setBit(true, 10), 0);
    EXPECT_FALSE(vector.testBit(10));

    // Nine bits keep just bit 8, so the second byte goes from 0x03 to 0x01.
    EXPECT_EQ(vector.setBitCount(9), 1);
    EXPECT_EQ(vector.bits()[1], 0x01);
    EXPECT_FALSE(vector.testBit(9));
    EXPECT_EQ(vector.setBitCount(10), 1);
    EXPECT_FALSE(vector.testBit(9)) << "a bit cut off does not come back";

    EXPECT_EQ(vector.setBitCount(8), 1);
    EXPECT_EQ(vector.byteCount(), 1u);
    EXPECT_EQ(vector.bits()[0], 0xff) << "a whole last byte keeps every bit";
    // Growing from one byte to three must bring in zero bytes, although the second one held 0x01
    // earlier.
    EXPECT_EQ(vector.setBitCount(24), 1);
    EXPECT_EQ(vector.bits()[1], 0);
    EXPECT_EQ(vector.bits()[2], 0);
    // Clearing bit 3 takes 0x08 from 0xff and leaves 0xf7.
    EXPECT_EQ(vector.setBit(false, 3), 1);
    EXPECT_EQ(vector.bits()[0], 0xf7);
}

TEST_F(P2PBitVectorTest, BytesAreCopiedAndANullSourceIsRefused)
{
    const uint8_t bytes[] = { 0x05, 0x80 };
    // 0x05 sets bits 0 and 2, and 0x80 in the second byte sets bit 8 + 7 = 15.
    P2PBitVector vector(bytes, 2);
    EXPECT_EQ(vector.bitCount(), 16u);
    EXPECT_TRUE(vector.testBit(0));
    EXPECT_FALSE(vector.testBit(1));
    EXPECT_TRUE(vector.testBit(2));
    EXPECT_TRUE(vector.testBit(15));
    EXPECT_EQ(vector.assignBytes(nullptr, 1), 0);
    EXPECT_EQ(vector.bitCount(), 16u);
    EXPECT_EQ(vector.assignBytes(bytes, 1), 1);
    EXPECT_EQ(vector.bitCount(), 8u);
    // 2^40 bits would take 2^37 bytes. The refusal leaves the count at 8.
    EXPECT_EQ(vector.setBitCount(uint64_t(1) << 40), 0) << "storage is 32-bit sized";
    EXPECT_EQ(vector.bitCount(), 8u);
    EXPECT_EQ(vector.setBitCount(0), 1);
    EXPECT_FALSE(vector.testBit(0));
}

} // namespace
} // namespace p2p
