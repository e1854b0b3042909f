// net/p2p/tests/P2PWireTest.cpp: the packet header's identifier, the chunk
// reader's ends, the body cursor's cut fields, acknowledgement bodies and
// the user data writer.
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

// Tests the packet code from both sides. Hand-written bytes go straight into the readers, while
// the writer tests build a packet through a host's P2PInstance, finish it, open the datagram with
// the same host's crypto and compare the first chunk. The class adds nothing to P2PCoreFixture
// except the suite name.
class P2PWireTest : public P2PCoreFixture { };

// The identifier goes out least significant byte first, XORed with the two four-byte words behind
// it. With length 6 the bytes 0x44 and 0x55 follow, so 4, 3, 2, 1 becomes 0x40, 0x56, 0x02, 0x01.
TEST_F(P2PWireTest, ShortDatagramsScrambleTheirIdentifierWithZeroFill)
{
    // Four bytes hold just the identifier; at twelve both following words are complete.
    for (uint32_t length = 4; length <= 12; ++length) {
        SCOPED_TRACE(length);
        uint8_t datagram[12] = {};
        for (uint32_t i = 4; i < length; ++i)
            datagram[i] = uint8_t(0x11 * i);
        // Must come after the filler loop, because the written bytes depend on what already stands
        // at offsets 4 to 11.
        p2pWriteScrambledId(datagram, length, 0x01020304);
        // Bytes past the end count as zero on both sides.
        uint8_t expected[4] = { 4, 3, 2, 1 };
        for (uint32_t k = 0; k < 4; ++k) {
            expected[k] ^= 4 + k < length ? datagram[4 + k] : 0;
            expected[k] ^= 8 + k < length ? datagram[8 + k] : 0;
        }
        EXPECT_EQ(Bytes(datagram, datagram + 4), Bytes(expected, expected + 4));
        // XOR undoes itself, so combining the same words again gives back the plain identifier.
        EXPECT_EQ(p2pScrambleWords(datagram, length), 0x01020304u);
    }
    // Least significant byte first on any host.
    const uint8_t four[4] = { 0x02, 0, 0, 0 };
    EXPECT_EQ(p2pScrambleWords(four, 4), 2u);
}

// A chunk is a type byte, a two-byte length with the high byte first, then the body. When
// nextChunk returns false, the type it leaves tells why: 0 for a clean end, otherwise the type
// byte at which reading stopped.
TEST_F(P2PWireTest, ChunkListsEndCleanOrInPadding)
{
    struct Case {
        const char* name;
        Bytes plain;
        int chunks;
        uint8_t endType;
    };
    // In the second case two bytes remain, one short of a chunk header, and that still counts as a
    // clean end. In the last case the header promises nine bytes and one is there.
    const Case cases[] = {
        { "ends after a chunk", { 0x01, 0x00, 0x01, 0xaa }, 1, 0x00 },
        { "two bytes left", { 0x01, 0x00, 0x00, 0x00, 0x00 }, 1, 0x00 },
        { "padding", { 0x01, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff }, 1, 0xff },
        { "a body past the end", { 0x10, 0x00, 0x09, 0x00 }, 0, 0x10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PPacketReader reader;
        reader.reset(c.plain.data(), uint32_t(c.plain.size()), 0);
        uint8_t type = 0;
        const uint8_t* body = nullptr;
        uint32_t length = 0;
        int count = 0;
        while (reader.nextChunk(&type, &body, &length))
            ++count;
        EXPECT_EQ(count, c.chunks);
        // Type held 0x01 after the good chunk, so the two clean cases pass only if the failing
        // call sets it back to 0.
        EXPECT_EQ(type, c.endType);
    }
}

TEST_F(P2PWireTest, CutFieldsMakeTheChunkMalformed)
{
    // Ten bytes wider than 64 bits saturate.
    const Bytes wide { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f };
    P2PChunkReader reader(wide.data(), uint32_t(wide.size()));
    uint64_t value = 0;
    // Ten groups of seven one-bits make 70 bits. The read still succeeds, so an oversized number
    // does not make a chunk malformed.
    ASSERT_TRUE(reader.readVarint(&value));
    EXPECT_EQ(value, ~uint64_t(0));
    struct Case {
        const char* name;
        Bytes body;
    };
    // 0x81 has its continuation bit set with nothing behind it, and the prefix 0x03 announces
    // three bytes where one is left.
    const Case cases[] = {
        { "varint still continuing", { 0x05, 0x81 } },
        { "prefix longer than the rest", { 0x05, 0x03, 0xaa } },
        { "address cut", { 0x05, 0x00, 127, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PChunkReader cut(c.body.data(), uint32_t(c.body.size()));
        uint8_t first = 0;
        // The leading 0x05 reads normally, which shows that the reader turns malformed at the cut
        // field and not before.
        ASSERT_TRUE(cut.readByte(&first));
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        P2PAddress address;
        // The second byte picks the read under test: 0x81 the varint, 0x03 the prefixed bytes,
        // anything else the address. A new case with another second byte would land in
        // readAddress.
        const bool read = first == 0x05 && c.body[1] == 0x81 ? cut.readVarint(&value)
            : c.body[1] == 0x03                              ? cut.readPrefixed(&bytes, &length)
                                                             : cut.readAddress(&address);
        EXPECT_FALSE(read);
        // Once malformed, nothing more reads.
        EXPECT_FALSE(cut.ok());
        EXPECT_FALSE(cut.readByte(&first));
    }
}

// C + 1 is by definition missing, so both forms start at C + 2. Bit i of bitmap byte b, lowest bit
// first, names C + 2 + 8b + i: 0x80 in byte 1 gives 10 + 2 + 8 + 7 = 27. A range pair holds the
// missing count and the received count, each less one: after 10, (1, 2) skips 11 and 12 and names
// 13 to 15, then (0, 0) skips 16 and names 17.
TEST_F(P2PWireTest, AcknowledgementsNameTheSequenceNumbersBeyondTheCumulative)
{
    struct Case {
        const char* name;
        uint8_t type;
        Bytes tail;
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
    };
    // Flow 3, buffer 8, cumulative 10; then the bitmap or the pairs.
    const Case cases[] = {
        { "bitmap 0xFF: eight at once from C + 2", 0x50, { 0xff }, { { 12, 19 } } },
        { "bitmap bits of two bytes", 0x50, { 0x01, 0x80 }, { { 12, 12 }, { 27, 27 } } },
        { "range (0, 0): exactly C + 2", 0x51, { 0x00, 0x00 }, { { 12, 12 } } },
        { "ranges after ranges", 0x51, { 0x01, 0x02, 0x00, 0x00 }, { { 13, 15 }, { 17, 17 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body { 0x03, 0x08, 0x0a };
        body.insert(body.end(), c.tail.begin(), c.tail.end());
        P2PAcknowledgement ack;
        // A fresh set for each case, so no ranges carry over; it is given up with release, not
        // delete.
        P2PRangeSet* got = new P2PRangeSet;
        ASSERT_TRUE(p2pReadAcknowledgement(c.type, body.data(), uint32_t(body.size()), &ack, got));
        EXPECT_EQ(ack.flowId, 3u);
        EXPECT_EQ(ack.bufferAvailable, 8u);
        EXPECT_EQ(ack.cumulative, 10u);
        P2PRangeSet* expected = new P2PRangeSet;
        for (const auto& range : c.ranges)
            expected->addRange(range.first, range.second);
        // Equal counts before the intersection and an unchanged count after it prove the sets
        // equal. Counts alone would not: 12 to 19 and 13 to 20 both hold eight values but share
        // seven. The first comparison has to precede intersect, which changes got.
        EXPECT_EQ(got->valueCount(), expected->valueCount());
        got->intersect(expected);
        EXPECT_EQ(got->valueCount(), expected->valueCount());
        got->release();
        expected->release();
    }
    // A pair cut in half is malformed.
    const Bytes cut { 0x03, 0x08, 0x0a, 0x00 };
    P2PAcknowledgement ack;
    P2PRangeSet* ranges = new P2PRangeSet;
    EXPECT_FALSE(p2pReadAcknowledgement(0x51, cut.data(), uint32_t(cut.size()), &ack, ranges));
    // The caller still owns the set after a failed read.
    ranges->release();
}

TEST_F(P2PWireTest, UserDataCarriesItsOptionTerminatorAndNoDataWhenAbandoned)
{
    P2PTestHost host(net, 43001);
    P2PInstance& instance = host.instance();
    const uint8_t data[3] = { 'c', 'o', 'n' };
    struct Case {
        const char* name;
        uint8_t flags;
        Bytes body;
    };
    // All three cases pass the same data and no options. Flag 0x80 still needs the zero
    // terminator, or a reader would take 'c' for the start of an option. With 0x02 the data is
    // left out although it was passed in.
    const Case cases[] = {
        { "options, empty list", 0x80, { 0x80, 0x02, 0x05, 0x01, 0x00, 'c', 'o', 'n' } },
        { "abandoned", 0x02, { 0x02, 0x02, 0x05, 0x01 } },
        { "whole", 0x00, { 0x00, 0x02, 0x05, 0x01, 'c', 'o', 'n' } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instance.beginPacket(P2PWireLimits::kSessionChunkRoom, false);
        ASSERT_TRUE(p2pWriteUserData(&instance, c.flags, 2, 5, 1, nullptr, 0, data, sizeof data));
        // Counts the body without the chunk header: eight bytes in the first case.
        EXPECT_EQ(instance.chunkBodyLength(), c.body.size());
        ASSERT_TRUE(instance.finishPacket(nullptr, 0));
        const Bytes plain = open(host.crypto(), nullptr,
            Bytes(instance.datagram(), instance.datagram() + instance.datagramLength()));
        uint8_t type = 0;
        Bytes body;
        ASSERT_TRUE(firstChunk(plain, &type, &body));
        EXPECT_EQ(type, P2PChunk::kUserData);
        EXPECT_EQ(body, c.body);
    }
    // What does not fit leaves the packet as it was.
    instance.beginPacket(8, false);
    EXPECT_FALSE(p2pWriteUserData(&instance, 0, 2, 5, 1, nullptr, 0, data, sizeof data));
    EXPECT_EQ(instance.chunkBodyLength(), 0u);
    // The argument is a chunk type, which has one byte in the header, so 256 is refused even
    // though a header would fit in the eight bytes.
    EXPECT_FALSE(instance.beginChunk(256));
}

TEST_F(P2PWireTest, AChunkThatDoesNotFitLeavesTheOneBeforeInThePacket)
{
    // A full packet of fragments, then an acknowledgement that finds no
    // room and is dropped: the last fragment must still go out.
    P2PTestHost host(net, 43002);
    P2PInstance& instance = host.instance();
    const Bytes fragment = { 0x00, 0x02, 0x05, 0x01, 'l', 'a', 's', 't' };
    // Leaves two bytes spare after the fragment, one too few for another chunk header.
    instance.beginPacket(P2PWireLimits::kChunkHeaderBytes + uint32_t(fragment.size()) + 2, false);
    ASSERT_TRUE(instance.beginChunk(P2PChunk::kUserData));
    ASSERT_TRUE(instance.appendToChunk(fragment.data(), uint32_t(fragment.size())));
    EXPECT_FALSE(instance.beginChunk(P2PChunk::kRangeAcknowledgement));
    // The varint 7 takes one byte and would fit in the spare room. It has to be refused, or it
    // would be added to the end of the fragment's chunk.
    EXPECT_FALSE(instance.appendVarintToChunk(7));
    // No new chunk was opened, so dropping must not take away the finished fragment.
    instance.dropChunk();
    ASSERT_TRUE(instance.finishPacket(nullptr, 0));
    const Bytes plain = open(
        host.crypto(), nullptr, Bytes(instance.datagram(), instance.datagram() + instance.datagramLength()));
    uint8_t type = 0;
    Bytes body;
    ASSERT_TRUE(firstChunk(plain, &type, &body));
    EXPECT_EQ(type, P2PChunk::kUserData);
    // An exact match rules out both a stray 7 at the end and a lost fragment.
    EXPECT_EQ(body, fragment);
}

} // namespace
} // namespace p2p
