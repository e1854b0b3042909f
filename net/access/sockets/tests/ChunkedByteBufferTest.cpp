// net/access/sockets/tests/ChunkedByteBufferTest.cpp
#include "net/access/sockets/ChunkedByteBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {
// This is the payload of a one-step chunk. The capacities in the last test fix it at 65524: 262120
// - 196596, the payload that a second, one-step chunk adds.
constexpr uint32_t kChunkData = ChunkedByteBuffer::kChunkStep - ChunkedByteBuffer::kChunkHeader;

// Values run up from the start byte and wrap after 255, so a block repeats every 256 bytes and a
// shift by any other distance shows up in a comparison.
std::vector<uint8_t> counting(size_t count, uint8_t from = 0)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}
}

TEST(ChunkedByteBuffer, GrowsInWholeChunksWhenAWriteReachesTheCapacity)
{
    // The counter is static and shared by all buffers, so the test compares against a baseline and
    // not against zero.
    const uint64_t before = ChunkedByteBuffer::liveChunkBytes();
    {
        ChunkedByteBuffer buffer;
        const uint8_t one = 7;
        ASSERT_TRUE(buffer.write(&one, 1));
        EXPECT_EQ(buffer.chunkCount(), 1u) << "the 8192-byte target takes one 64 KiB allocation";
        EXPECT_EQ(buffer.capacity(), kChunkData);
        EXPECT_EQ(ChunkedByteBuffer::liveChunkBytes(), before + kChunkData);

        // Filling the room exactly grows: the test is "reaches or passes".
        const auto rest = counting(kChunkData - 1);
        // 1 + 65523 bytes make exactly 65524, the whole capacity. A buffer that grew only when a
        // write no longer fitted would stay at one chunk here.
        ASSERT_TRUE(buffer.write(rest.data(), uint32_t(rest.size())));
        EXPECT_EQ(buffer.chunkCount(), 2u);
        EXPECT_EQ(buffer.capacity(), 2 * kChunkData) << "doubling, not the base, sets the target";
        EXPECT_EQ(buffer.available(), kChunkData);

        std::vector<uint8_t> out(kChunkData);
        buffer.read(out.data(), 1, true);
        EXPECT_EQ(out[0], 7) << "a peek leaves the byte";
        EXPECT_EQ(buffer.available(), kChunkData);
        buffer.read(out.data(), kChunkData, false);
        EXPECT_EQ(out[0], 7);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), out.begin() + 1));
        EXPECT_TRUE(buffer.isEmpty());
    }
    EXPECT_EQ(ChunkedByteBuffer::liveChunkBytes(), before) << "destruction frees every chunk";
}

TEST(ChunkedByteBuffer, ConsumedChunksMoveToTheTailAndDrainingResets)
{
    ChunkedByteBuffer buffer;
    const uint8_t one = 200;
    // Writing one byte first fixes the first chunk at a single step. Sent as one write into an
    // empty buffer, all the bytes would share one larger chunk, and there would be no head chunk
    // to recycle.
    ASSERT_TRUE(buffer.write(&one, 1));
    const auto first = counting(kChunkData + 99);
    ASSERT_TRUE(buffer.write(first.data(), uint32_t(first.size())));
    ASSERT_EQ(buffer.chunkCount(), 2u);
    const uint32_t capacity = buffer.capacity();

    // Skipping past the head chunk recycles it: positions drop by its size.
    ASSERT_TRUE(buffer.skip(kChunkData + 10));
    // 65534 bytes are skipped and the head chunk holds 65524, so the read position becomes 10. The
    // write position falls by the same amount, from 65624 to 100, which leaves 90 bytes held.
    EXPECT_EQ(buffer.readPosition(), 10u);
    EXPECT_EQ(buffer.writePosition(), 100u);
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.chunkCount(), 2u);

    // A write that runs on into the recycled chunk needs no growth and reads
    // back in order.
    const auto second = counting(capacity - kChunkData - 60, 3);
    // The length is 131048 - 65524 - 60 = 65464 bytes. Starting at position 100 it ends at 65564,
    // 40 bytes into the recycled chunk and far below the capacity that would trigger growth.
    ASSERT_TRUE(buffer.write(second.data(), uint32_t(second.size())));
    EXPECT_EQ(buffer.capacity(), capacity);
    std::vector<uint8_t> out(90 + second.size());
    buffer.read(out.data(), uint32_t(out.size()), false);
    // The skip took the single byte and all of the first block but its last 90 bytes, so those
    // come out ahead of the second block.
    EXPECT_TRUE(std::equal(first.end() - 90, first.end(), out.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin() + 90));

    EXPECT_FALSE(buffer.skip(1)) << "nothing is held";
    ASSERT_TRUE(buffer.write(first.data(), 5));
    ASSERT_TRUE(buffer.skip(5));
    EXPECT_EQ(buffer.readPosition(), 0u);
    EXPECT_EQ(buffer.writePosition(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u) << "more than 8192 bytes of capacity are freed when drained";
}

TEST(ChunkedByteBuffer, GrowthDoublesUpToTheMaximum)
{
    // 150000 bytes take one chunk of 196596; 46596 more reach that capacity.
    struct Case {
        int32_t maximum;
        uint32_t capacity;
    } cases[] = {
        { 0, 393192 }, // none: doubled
        { 200000, 262120 }, // capped: capacity plus the write decides
    };
    for (const Case& c : cases) {
        ChunkedByteBuffer buffer;
        buffer.setMaximum(c.maximum);
        // A maximum of 0 means no limit and reads back as -1.
        EXPECT_EQ(buffer.maximum(), c.maximum == 0 ? -1 : c.maximum);
        const auto bytes = counting(150000);
        ASSERT_TRUE(buffer.write(bytes.data(), 150000));
        ASSERT_EQ(buffer.capacity(), 196596u);
        ASSERT_TRUE(buffer.write(bytes.data(), 46596));
        // With the cap at 200000, doubling to 393192 is ruled out, so the target is 196596 + 46596
        // = 243192. The missing 46596 bytes take one 65524-byte chunk, giving 262120. The result
        // lies above the maximum: the cap restrains doubling but does not refuse the write.
        EXPECT_EQ(buffer.capacity(), c.capacity) << "maximum " << c.maximum;
        EXPECT_EQ(buffer.chunkCount(), 2u);
    }
}
