// net/p2p/base/tests/P2PVarintTest.cpp: varints both ways with their bounds
// and saturation, length prefixes, option fields and the 16-bit checksum.
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PChecksum.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

class P2PVarintTest : public P2PFixture { };

TEST_F(P2PVarintTest, EncodesMostSignificantGroupFirst)
{
    struct Case {
        uint64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        { 0, { 0x00 } },
        { 127, { 0x7f } },
        { 128, { 0x81, 0x00 } },
        { 300, { 0x82, 0x2c } },
        { 16384, { 0x81, 0x80, 0x00 } },
        { UINT64_MAX, { 0x81, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(p2pVarintEncode(c.value, nullptr), c.bytes.size());
        uint8_t out[kP2PVarintMaxBytes] = {};
        ASSERT_EQ(p2pVarintEncode(c.value, out), c.bytes.size());
        EXPECT_EQ(Bytes(out, out + c.bytes.size()), c.bytes);
        uint64_t decoded = 1;
        EXPECT_EQ(p2pVarintDecode(c.bytes.data(), &decoded, c.bytes.data() + c.bytes.size()), c.bytes.size());
        EXPECT_EQ(decoded, c.value);
        P2PBuffer buffer;
        EXPECT_EQ(p2pVarintAppend(c.value, &buffer), 1);
        EXPECT_EQ(Bytes(buffer.data(), buffer.data() + buffer.length()), c.bytes);
    }
    EXPECT_EQ(p2pVarintAppend(1, nullptr), 0);
}

TEST_F(P2PVarintTest, DecodingStopsAtTheEndAndSaturatesWideValues)
{
    struct Case {
        const char* name;
        Bytes bytes;
        size_t used;
        uint64_t value;
    };
    const Case cases[] = {
        { "two bytes", { 0x81, 0x00 }, 2, 128 },
        { "stops at the last byte", { 0x05, 0x81 }, 1, 5 },
        { "lone continuation", { 0x81 }, 0, 0 },
        { "empty", {}, 0, 0 },
        { "eleven bytes saturate", { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f }, 11,
            UINT64_MAX },
        { "leading zero groups", { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, 11,
            1 },
        { "just below 2^64", { 0x81, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7e }, 10,
            UINT64_MAX - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t value = 77;
        EXPECT_EQ(p2pVarintDecode(c.bytes.data(), value, c.bytes.data() + c.bytes.size()), c.used);
        EXPECT_EQ(value, c.used ? c.value : 77) << "stored only on success";
    }
    const uint8_t one = 1;
    EXPECT_EQ(p2pVarintDecode(nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(p2pVarintDecode(&one, nullptr, &one), 0u) << "start at the end";
    EXPECT_EQ(p2pVarintDecode(&one, nullptr, nullptr), 1u) << "no bound given";
}

TEST_F(P2PVarintTest, LengthPrefixMustFitTheBytesThatFollow)
{
    const Bytes fits = { 0x05, 1, 2, 3, 4, 5 };
    uint32_t length = 0;
    EXPECT_EQ(p2pVarintDecodeLength(fits.data(), &length, fits.data() + fits.size()), 1u);
    EXPECT_EQ(length, 5u);
    length = 9;
    EXPECT_EQ(p2pVarintDecodeLength(fits.data(), &length, fits.data() + 5), 0u) << "one byte short";
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(p2pVarintDecodeLength(fits.data(), &length, nullptr), 0u);
    EXPECT_EQ(p2pVarintDecodeLength(fits.data() + 1, &length, fits.data()), 0u) << "end before start";
    const Bytes huge = { 0x81, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f };
    EXPECT_EQ(p2pVarintDecodeLength(huge.data(), &length, huge.data() + huge.size()), 0u);
}

TEST_F(P2PVarintTest, OptionFieldsCarryLengthTypeAndValue)
{
    P2PBuffer buffer;
    EXPECT_EQ(p2pOptionAppend(1, "abc", 3, &buffer), 1);
    EXPECT_EQ(p2pOptionAppend(300, nullptr, 2, &buffer), 1) << "a null value only lengthens";
    EXPECT_EQ(Bytes(buffer.data(), buffer.data() + buffer.length()),
        Bytes({ 0x04, 0x01, 'a', 'b', 'c', 0x04, 0x82, 0x2c, 0x00, 0x00 }));
    EXPECT_EQ(p2pOptionAppend(1, "a", 1, nullptr), 0);

    // A failed append leaves the buffer at its length before the option.
    P2PBuffer bounded(nullptr, 4, P2PBuffer::kBounded);
    bounded.setLength(1);
    EXPECT_EQ(p2pOptionAppend(1, "abc", 3, &bounded), 0);
    EXPECT_EQ(bounded.length(), 1u);
}

TEST_F(P2PVarintTest, ChecksumIsTheComplementOfTheFoldedWordSum)
{
    struct Case {
        Bytes bytes;
        uint16_t checksum;
    };
    const Case cases[] = {
        { {}, 0xffff }, { { 0x00, 0x01 }, 0xfffe }, { { 0x01 }, 0xfffe },
        { { 0x12, 0x34, 0x56 }, uint16_t(~(0x1234 + 0x56)) },
        { { 0xff, 0xff, 0x00, 0x02 }, 0xfffd }, // 0x10001 folds to 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(p2pChecksum16(c.bytes.data(), c.bytes.size()), c.checksum);
}

} // namespace
} // namespace p2p
