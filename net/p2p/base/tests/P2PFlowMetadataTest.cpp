// net/p2p/base/tests/P2PFlowMetadataTest.cpp: flow signatures encoded and
// decoded, the group kinds behind the group-support setting, and the
// descriptor's one-time kind.
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "runtime/gc/FixedMalloc.h"

#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

class P2PFlowMetadataTest : public P2PFixture {
protected:
    // Answers an empty vector when the codec refuses, so an expected value of {} means refusal. On
    // success the codec hands over a buffer from the runtime's allocator; it is copied and then
    // freed here, or the fixture would report storage left allocated.
    Bytes encoded(P2PFlowMetadataCodec& codec, const P2PFlowDescriptor* descriptor)
    {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!codec.encode(descriptor, &bytes, &length))
            return {};
        Bytes out(bytes, bytes + length);
        VHgc::libraryFreeHook(bytes);
        return out;
    }
};

TEST_F(P2PFlowMetadataTest, EncodesEachKindsSignature)
{
    P2PFlowMetadataCodec codec;
    P2PFlowDescriptor* stream = P2PFlowDescriptor::connection(1, 5);
    // The bytes are 'T', 'C', a flag byte and the identifier. Bit 0x01 carries the descriptor's
    // flag and bit 0x04 announces an identifier, so flag 1 with identifier 5 gives 0x05, 0x05.
    EXPECT_EQ(encoded(codec, stream), (Bytes { 0x54, 0x43, 0x05, 0x05 }));
    codec.release(stream);

    P2PFlowDescriptor* replication = codec.makeReplicationDescriptor(300);
    // The identifier is written in seven-bit groups, highest first, with the top bit set on all
    // but the last. 300 = 2 * 128 + 44, which gives 0x82, 0x2c.
    EXPECT_EQ(encoded(codec, replication), (Bytes { 0x47, 0x52, 0x82, 0x2c }));
    uint64_t identifier = 0;
    EXPECT_TRUE(codec.replicationIdentifier(replication, &identifier));
    EXPECT_EQ(identifier, 300u);
    codec.release(replication);

    // A connection flow decoded without an identifier encodes back without one.
    const uint8_t bare[] = { 0x54, 0x43, 0x00 };
    P2PFlowDescriptor* decoded = codec.decode(bare, sizeof bare);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(encoded(codec, decoded), Bytes(bare, bare + sizeof bare));
    EXPECT_FALSE(codec.replicationIdentifier(decoded, &identifier));
    codec.release(decoded);

    // The last two rows expect no bytes. Kind 1 cannot be set through setKind, so that descriptor
    // keeps kind 0, and a descriptor without a usable kind has no signature.
    const struct {
        int32_t kind;
        Bytes bytes;
    } groupKinds[] = { { 2, { 'G', 'C' } }, { 3, { 'F', 'C' } }, { 4, { 'F', 'D' } }, { 7, {} }, { 1, {} } };
    for (const auto& c : groupKinds) {
        SCOPED_TRACE(c.kind);
        // This descriptor lives on the stack, so unlike those from the codec it is not passed to
        // release.
        P2PFlowDescriptor empty;
        empty.setKind(c.kind);
        EXPECT_EQ(encoded(codec, &empty), c.bytes);
    }
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(codec.encode(nullptr, &bytes, &length), 0);
}

TEST_F(P2PFlowMetadataTest, DecodesSignaturesAndRefusesTheRest)
{
    // One input with the codec's setting and the expected answer. Kind -1 is the replication flow,
    // and kinds 2 to 4 are the group kinds.
    struct Case {
        Bytes bytes;
        uint64_t groupSupport;
        int32_t kind; // 0: refused
        uint32_t flag;
        bool hasIdentifier;
        uint64_t identifier;
    };
    // The setting gates group signatures: 'G', 'C' decodes with 1 and is refused with 0.
    // Replication is outside it, as its row decodes with 0. Bytes after a complete signature are
    // ignored, as the trailing 0x99 and 0xff show.
    const Case cases[] = {
        { { 0x54, 0x43, 0x05, 0x05 }, 1, 1, 1, true, 5 },
        { { 0x54, 0x43, 0x01 }, 1, 1, 1, false, 0 },
        { { 0x54, 0x43, 0xfa, 0x00 }, 1, 1, 0, false, 0 }, // other flag bits ignored
        { { 0x54, 0x43, 0x04 }, 1, 0, 0, false, 0 }, // identifier announced, missing
        { { 0x54, 0x43, 0x04, 0x82 }, 1, 0, 0, false, 0 }, // identifier cut short
        { { 0x54, 0x43 }, 1, 0, 0, false, 0 },
        { { 0x47, 0x52, 0x82, 0x2c, 0x99 }, 0, -1, 0, true, 300 },
        { { 0x47, 0x52 }, 1, 0, 0, false, 0 },
        { { 'G', 'C' }, 1, 2, 0, false, 0 },
        { { 'G', 'C' }, 0, 0, 0, false, 0 },
        { { 0x46, 0x43, 0xff }, 1, 3, 0, false, 0 },
        { { 'F', 'D' }, 1, 4, 0, false, 0 },
        { { 'F', 'D' }, 0, 0, 0, false, 0 },
        { { 'F', 'X' }, 1, 0, 0, false, 0 },
        { { 'G', 'X' }, 1, 0, 0, false, 0 },
        { { 'X', 'C' }, 1, 0, 0, false, 0 },
        { { 'T' }, 1, 0, 0, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        P2PFlowMetadataCodec codec(c.groupSupport);
        P2PFlowDescriptor* descriptor = codec.decode(c.bytes.data(), uint32_t(c.bytes.size()));
        if (!c.kind) {
            EXPECT_EQ(descriptor, nullptr);
            // A refusal gives no descriptor, so there is nothing to inspect or release.
            continue;
        }
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->kind(), c.kind);
        EXPECT_EQ(descriptor->flag(), c.flag);
        // Starts at 0 because rows without an identifier expect 0 afterwards: a call that answers
        // false must leave the output alone.
        uint64_t identifier = 0;
        EXPECT_EQ(descriptor->identifier(&identifier), c.hasIdentifier);
        EXPECT_EQ(identifier, c.identifier);
        // The caller receives the one reference, and the release below gives it back.
        EXPECT_EQ(descriptor->referenceCount(), 1);
        codec.release(descriptor);
    }
}

TEST_F(P2PFlowMetadataTest, KindIsSetOnceAndNeverToConnection)
{
    P2PFlowDescriptor descriptor;
    // A refused kind leaves the descriptor unset, so a valid kind can still be given afterwards.
    // Once that has happened, even another valid group kind is refused.
    EXPECT_FALSE(descriptor.setKind(1));
    EXPECT_EQ(descriptor.kind(), 0);
    EXPECT_TRUE(descriptor.setKind(2));
    EXPECT_FALSE(descriptor.setKind(3));
    EXPECT_EQ(descriptor.kind(), 2);
}

} // namespace
} // namespace p2p
