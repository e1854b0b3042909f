// net/mediaserver/protocol/tests/MediaMessageBufferTest.cpp
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MediaMessageBuffer, EmptyBufferHoldsOnlyItsZeroPad)
{
    // The count is shared by all buffers of the process, so the tests compare with its earlier
    // value instead of 0.
    const int64_t before = MediaMessageBuffer::heldBytes();
    {
        // The inner scope destroys the buffer before the count is read again.
        MediaMessageBuffer buffer(0);
        EXPECT_EQ(buffer.capacity(), 0u);
        EXPECT_EQ(buffer.dataSize(), 0u);
        const uint8_t zero[4] = {};
        EXPECT_EQ(std::memcmp(buffer.payload(), zero, 4), 0);
        // The pad answers a first-byte question of an empty payload.
        buffer.setType(9);
        EXPECT_EQ(buffer.codecId(), 0);
    }
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before);
}

TEST(MediaMessageBuffer, AppendGrowsExactlyAndTheCountFollows)
{
    const int64_t before = MediaMessageBuffer::heldBytes();
    MediaMessageBuffer buffer(4);
    const uint8_t bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Ten bytes do not fit into four, so the capacity becomes exactly 10, with no reserve.
    ASSERT_TRUE(buffer.append(bytes, 10));
    EXPECT_EQ(buffer.capacity(), 10u);
    EXPECT_EQ(buffer.dataSize(), 10u);
    EXPECT_EQ(std::memcmp(buffer.payload(), bytes, 10), 0);
    // The zero pad moves along to the new end of the data.
    EXPECT_EQ(buffer.payload()[10], 0);
    // The count follows the capacity; the pad is not part of it.
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before + 10);
    // A size the 24-bit field cannot hold is refused, not wrapped.
    MediaMessageBuffer full(0);
    // Sets the header field without allocating 16 MB. One more byte would make 0x1000000, which
    // needs 25 bits.
    full.setSizeField(0xFFFFFF);
    EXPECT_FALSE(full.append(bytes, 1));
    EXPECT_EQ(full.dataSize(), 0xFFFFFFu);
}

TEST(MediaMessageBuffer, HeaderFieldsKeepTheirWireOrder)
{
    MediaMessageBuffer buffer(1);
    buffer.setTimestamp(0x12345678);
    // The field has 24 bits, so the top byte AB is dropped and 0x123456 is read back.
    buffer.setStreamId(0xAB123456);
    buffer.setSizeField(0x010203);
    const uint8_t* header = buffer.header();
    // The low 24 bits come first, high byte leading, and the top byte 12 follows them.
    const uint8_t timestamp[4] = { 0x34, 0x56, 0x78, 0x12 };
    EXPECT_EQ(std::memcmp(header + 4, timestamp, 4), 0);
    EXPECT_EQ(buffer.timestamp(), 0x12345678u);
    EXPECT_EQ(buffer.streamId(), 0x123456u);
    EXPECT_EQ(buffer.dataSize(), 0x010203u);
    // The size field alone leaves the capacity as it was.
    EXPECT_EQ(buffer.capacity(), 1u);
}

TEST(MediaMessageBuffer, ClassAndCodecByType)
{
    struct Case {
        uint8_t type;
        int mediaClass;
        int codec;
    };
    // The payload byte is 0xA7: audio reads its codec from the high half, A, and video from the
    // low half, 7. 40 is 8 + 32 and 0x29 is 9 + 32, and both count like the plain type. -1 means
    // no codec.
    const Case cases[] = {
        { 8, MediaMessageBuffer::kAudio, 0xA },
        { 40, MediaMessageBuffer::kAudio, 0xA },
        { 9, MediaMessageBuffer::kVideo, 0x7 },
        { 0x29, MediaMessageBuffer::kVideo, 0x7 },
        { 23, MediaMessageBuffer::kAggregate, -1 },
        { 18, MediaMessageBuffer::kData, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        MediaMessageBuffer buffer(0);
        const uint8_t first = 0xA7;
        buffer.append(&first, 1);
        buffer.setType(c.type);
        EXPECT_EQ(buffer.mediaClass(), c.mediaClass);
        EXPECT_EQ(buffer.codecId(), c.codec);
    }
}

TEST(MediaMessageBuffer, CloneCopiesHeaderAndWholePayloadArea)
{
    MediaMessageBuffer source(6);
    const uint8_t bytes[6] = { 9, 8, 7, 6, 5, 4 };
    source.append(bytes, 6);
    source.setType(18);
    source.setTimestamp(77);
    // Smaller than the source, so cloning into it has to enlarge it from 2 to 6 bytes before
    // copying.
    MediaMessageBuffer small(2);
    ASSERT_EQ(source.clone(&small), &small);
    EXPECT_EQ(small.capacity(), 6u);
    EXPECT_EQ(std::memcmp(small.header(), source.header(), MediaMessageBuffer::kHeaderSize), 0);
    EXPECT_EQ(std::memcmp(small.payload(), bytes, 6), 0);
    // Without a target, clone allocates a new buffer that the caller must delete.
    MediaMessageBuffer* fresh = source.clone(nullptr);
    EXPECT_EQ(fresh->timestamp(), 77u);
    delete fresh;
}

TEST(MediaMessageBufferDeathTest, ACapacityWithoutRoomForThePadEndsTheProcess)
{
    // The statement runs in a child process, so the test run survives it. The text must appear in
    // what the child writes to stderr.
    EXPECT_DEATH({ MediaMessageBuffer buffer(MediaMessageBuffer::kTooLarge); }, "cannot be allocated");
}

} // namespace
