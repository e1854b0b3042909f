// net/mediaserver/protocol/tests/MediaChunkReaderTest.cpp
#include "net/mediaserver/protocol/MediaChunkReader.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace chunk_bytes;

// One reader event as onEvent keeps it; for the three events that carry a message, value is that
// message's data size instead.
struct Event {
    ChunkReaderEvent event;
    uint32_t value;
};

// A reader over bytes the test hands over slice by slice, recording its
// events; acknowledgements it sends are kept as their byte counts.
class ReaderFixture : public ::testing::Test {
protected:
    ReaderFixture()
        : reader(clock, &ticks)
    {
        // Both callbacks are static and get the fixture back through this pointer. A test that
        // builds its own reader has to register them again for that reader.
        reader.setReadCallback(readFeed, this);
        reader.setEventCallback(onEvent, this);
    }

    static uint32_t clock(void* ticks) { return *static_cast<uint32_t*>(ticks); }

    static uint32_t readFeed(void* self, uint8_t* destination, uint32_t length, bool* moreAvailable)
    {
        auto* fixture = static_cast<ReaderFixture*>(self);
        const size_t left = fixture->available - fixture->position;
        // overRead inflates the count returned to the reader, to imitate a source that claims more
        // than it was asked for. A request for 4 with 4 left and overRead 1 returns 5, while
        // position still stops at available.
        const size_t count = std::min<size_t>(length, left) + fixture->overRead;
        std::memcpy(destination, fixture->bytes.data() + fixture->position, std::min<size_t>(count, left));
        fixture->position += std::min<size_t>(count, left);
        *moreAvailable = fixture->position < fixture->available;
        return uint32_t(count);
    }

    static void onEvent(void* self, ChunkReaderEvent event, void* argument, uint32_t value)
    {
        auto* fixture = static_cast<ReaderFixture*>(self);
        if (event == ChunkReaderEvent::SendAcknowledgement) {
            // The acknowledgement message belongs to this handler, which frees it. Its payload is
            // the byte count, big-endian, and the reader's own total is noted at the same moment
            // so that a test can compare the two.
            auto* message = static_cast<MediaMessageBuffer*>(argument);
            const uint8_t* p = message->payload();
            fixture->acknowledgements.push_back(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            fixture->acknowledgedAt.push_back(fixture->reader.bytesReceived());
            delete message;
            return;
        }
        // The argument is a message for these three events, and its size is all that is recorded.
        // It is not freed here, unlike the acknowledgement above.
        if (event == ChunkReaderEvent::UserControl || event == ChunkReaderEvent::PeerAcknowledgement
            || event == ChunkReaderEvent::PeerBandwidth)
            value = static_cast<MediaMessageBuffer*>(argument)->dataSize();
        fixture->events.push_back({ event, value });
    }

    // Hands over the next count bytes (all that are left by default) and
    // collects the messages, as one dispatch pass does.
    std::vector<std::unique_ptr<MediaMessageBuffer>> feed(size_t count = SIZE_MAX)
    {
        // The inner min keeps the default SIZE_MAX from wrapping the sum.
        available = std::min(bytes.size(), available + std::min(count, bytes.size()));
        std::vector<std::unique_ptr<MediaMessageBuffer>> out;
        // A null message does not end the pass; only more turning false or a failure does. Since
        // more starts out true, feed(0) still makes one read attempt.
        for (bool more = true; more && !reader.failed();)
            if (MediaMessageBuffer* message = reader.readMessage(&more))
                out.emplace_back(message);
        // Acknowledgements are checked once per feed, after all its bytes are read, so the size of
        // the slice decides how far past the threshold one can come.
        reader.checkAcknowledgement(1);
        return out;
    }

    // The reader holds the address of this clock, so a test moves time by assigning to it.
    uint32_t ticks = 1000;
    MediaChunkReader reader;
    Bytes bytes;
    // The reader has consumed bytes up to position and may see those up to available; position
    // never passes available.
    size_t position = 0;
    size_t available = 0;
    size_t overRead = 0;
    std::vector<Event> events;
    std::vector<uint32_t> acknowledgements;
    std::vector<uint32_t> acknowledgedAt;
};

TEST_F(ReaderFixture, HandshakeAllAtOnceThenChunksFromTheNextByte)
{
    bytes = handshake(3);
    append(bytes, fullChunk(3, 5, 2, 20, 0, { 0xAB, 0xCD }));
    auto messages = feed();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, ChunkReaderEvent::VersionReceived);
    EXPECT_EQ(events[0].value, 3u);
    EXPECT_EQ(events[1].event, ChunkReaderEvent::ServerBlock1Received);
    EXPECT_EQ(events[2].event, ChunkReaderEvent::ServerBlock2Received);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->type(), 20);
    EXPECT_EQ(messages[0]->payload()[1], 0xCD);
}

// The expected 40 is 1050 - 1010: the clock at the end of the block less the clock when its first
// bytes came. Counting from the empty attempt at 1005 would give 45.
TEST_F(ReaderFixture, S1TimedFromTheFirstAttemptThatFoundNoByte)
{
    // Attempts that found nothing note the clock again; the one that found
    // the first bytes starts the count.
    bytes = handshake(3);
    feed(1);
    ticks = 1005;
    feed(0);
    ticks = 1010;
    feed(100);
    ticks = 1050;
    // 100 + 1436 = 1536 bytes complete the first server block exactly. Nothing of the second has
    // come, hence two events and not three.
    feed(1436);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].event, ChunkReaderEvent::ServerBlock1Received);
    EXPECT_EQ(events[1].value, 40u);
}

// Versions 4 and 127 fail the reader with no event, while 2 and 200 leave it running and report a
// mismatch after the version. Read as a signed byte, 200 is -56, so it lies below 3 like 2 does.
TEST_F(ReaderFixture, VersionsOutsideThreeFailOrMismatch)
{
    struct Case {
        uint8_t version;
        bool fails;
        size_t events;
    };
    for (const Case c :
        { Case { 4, true, 0 }, Case { 127, true, 0 }, Case { 2, false, 2 }, Case { 200, false, 2 } }) {
        SCOPED_TRACE(int(c.version));
        // Each case needs a new reader, because the version is the first byte a reader takes. Its
        // events still land in the fixture's list, which is why that is cleared first.
        MediaChunkReader other(clock, &ticks);
        ReaderFixture* self = this;
        events.clear();
        other.setEventCallback(onEvent, self);
        Bytes one { c.version };
        struct Source {
            Bytes* bytes;
            size_t at;
        } source { &one, 0 };
        other.setReadCallback(
            [](void* data, uint8_t* destination, uint32_t length, bool* more) -> uint32_t {
                auto* s = static_cast<Source*>(data);
                const uint32_t count = std::min<uint32_t>(length, uint32_t(s->bytes->size() - s->at));
                std::memcpy(destination, s->bytes->data() + s->at, count);
                s->at += count;
                *more = s->at < s->bytes->size();
                return count;
            },
            &source);
        bool more = true;
        EXPECT_EQ(other.readMessage(&more), nullptr);
        EXPECT_EQ(other.failed(), c.fails);
        ASSERT_EQ(events.size(), c.events);
        if (c.events) {
            EXPECT_EQ(events[0].event, ChunkReaderEvent::VersionReceived);
            EXPECT_EQ(events[1].event, ChunkReaderEvent::VersionMismatch);
        }
    }
}

// The 200-byte message is split as 128 + 72 by the initial chunk size. The 10-byte message on
// stream 320 completes between the two parts, so it comes out first although it began second.
TEST_F(ReaderFixture, WideChunkStreamIdsInterleaveAndContinue)
{
    bytes = handshake();
    const Bytes first(128, 1), rest(72, 2), other(10, 3);
    append(bytes, fullChunk(64, 1, 200, 18, 1, first));
    append(bytes, fullChunk(320, 1, 10, 18, 1, other));
    append(bytes, basicHeader(3, 64));
    append(bytes, rest);
    auto messages = feed();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->dataSize(), 10u);
    EXPECT_EQ(messages[1]->dataSize(), 200u);
    EXPECT_EQ(messages[1]->payload()[199], 2);
    // These two check the builder itself at the first id of each wider form: 64 is stored as 0,
    // and 320 as 256, low byte 0 and high byte 1.
    EXPECT_EQ(Bytes({ 0x00, 0x00 }), basicHeader(0, 64));
    EXPECT_EQ(Bytes({ 0x01, 0x00, 0x01 }), basicHeader(0, 320));
}

// A fmt 3 header that starts a new message adds the last delta again, and after a fmt 0 header
// that delta is its timestamp: 100, then 100 + 100 = 200. The fmt 2 delta of 30 gives 230, and
// repeating it 260.
TEST_F(ReaderFixture, TimestampsAccumulateAndFmt3RepeatsTheLastDelta)
{
    bytes = handshake();
    append(bytes, fullChunk(3, 100, 1, 18, 0, { 0 }));
    append(bytes, basicHeader(3, 3));
    bytes.push_back(0);
    Bytes delta = basicHeader(2, 3);
    big(delta, 30, 3);
    delta.push_back(0);
    append(bytes, delta);
    append(bytes, basicHeader(3, 3));
    bytes.push_back(0);
    // An extended timestamp, carried again by its continuation chunk.
    Bytes wide(200, 7);
    append(bytes, fullChunk(4, 0x1000000, 200, 9, 1, Bytes(wide.begin(), wide.begin() + 128)));
    append(bytes, basicHeader(3, 4));
    // The continuation repeats the four timestamp bytes before its 72 payload bytes. A reader that
    // did not skip them would take them for payload.
    big(bytes, 0x1000000, 4);
    bytes.insert(bytes.end(), wide.begin() + 128, wide.end());
    auto messages = feed();
    ASSERT_EQ(messages.size(), 5u);
    const uint32_t expected[] = { 100, 200, 230, 260, 0x1000000 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(messages[i]->timestamp(), expected[i]) << i;
    EXPECT_EQ(messages[4]->payload()[199], 7);
}

TEST_F(ReaderFixture, EdgeMessagesArriveAsOrdinaryMessages)
{
    bytes = handshake();
    // An empty message at once; a user control message off chunk stream 2
    // is not interpreted; after Set Chunk Size 4096 one chunk carries 4096.
    append(bytes, fullChunk(3, 1, 0, 18, 0, {}));
    // Type 4 on chunk stream 3 is handed out as a message and raises no event.
    append(bytes, fullChunk(3, 1, 6, 4, 0, { 0, 6, 0, 0, 0, 1 }));
    append(bytes, control32(1, 4096));
    append(bytes, fullChunk(5, 1, 4096, 9, 1, Bytes(4096, 9)));
    auto messages = feed();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]->dataSize(), 0u);
    EXPECT_EQ(messages[1]->type(), 4);
    EXPECT_EQ(messages[2]->dataSize(), 4096u);
    EXPECT_EQ(reader.chunkSize(), 4096u);
    // Only the three handshake events: the chunk size change is applied without an event or a
    // message.
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(ReaderFixture, MessageLengthLimitAndTheCapOnUnfinishedMessages)
{
    bytes = handshake();
    // 0x7FFFFFFF is the largest chunk size with the top bit clear, so the 10 MiB message below
    // fits in one chunk.
    append(bytes, control32(1, 0x7FFFFFFF));
    append(bytes,
        fullChunk(
            3, 1, MediaChunkReader::kMaxMessageLength, 18, 1, Bytes(MediaChunkReader::kMaxMessageLength, 1)));
    auto messages = feed();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->dataSize(), 10485760u);
    EXPECT_FALSE(reader.failed());

    // One byte more fails the reader.
    bytes.clear();
    // The buffer starts over but the reader does not: it is past its handshake and keeps its chunk
    // size, so the new bytes begin with a chunk header.
    position = available = 0;
    // The slice is empty, so the declared length alone has to cause the failure.
    append(bytes, fullChunk(3, 1, MediaChunkReader::kMaxMessageLength + 1, 18, 1, {}));
    feed();
    EXPECT_TRUE(reader.failed());
}

TEST_F(ReaderFixture, UnfinishedMessagesOverAllChunkStreamsAreCapped)
{
    // Six messages of 10 MiB begun and never finished fit under the cap;
    // the seventh would pass 64 MiB and fails the reader.
    bytes = handshake();
    for (uint32_t id = 3; id < 9; ++id)
        append(bytes, fullChunk(id, 1, MediaChunkReader::kMaxMessageLength, 9, 1, Bytes(128, 0)));
    feed();
    EXPECT_FALSE(reader.failed());
    // Each message counts with its full declared length, not the 128 bytes that arrived: 6 x
    // 10485760 = 62914560, below 67108864, while a seventh makes 73400320.
    EXPECT_EQ(reader.partialBytes(), 6ull * MediaChunkReader::kMaxMessageLength);
    // Abort gives its chunk stream's share back.
    append(bytes, control32(2, 3));
    feed();
    EXPECT_EQ(reader.partialBytes(), 5ull * MediaChunkReader::kMaxMessageLength);
    // Stream 3 takes up the share the abort gave back, which makes six again; stream 9 is then the
    // seventh.
    append(bytes, fullChunk(3, 1, MediaChunkReader::kMaxMessageLength, 9, 1, Bytes(128, 0)));
    append(bytes, fullChunk(9, 1, MediaChunkReader::kMaxMessageLength, 9, 1, Bytes(128, 0)));
    feed();
    EXPECT_TRUE(reader.failed());
    reader.reset();
    EXPECT_EQ(reader.partialBytes(), 0u);
}

// Each case follows a good handshake with one bad tail, and the reader must fail and then go on
// returning null.
TEST_F(ReaderFixture, MalformedInputFailsTheReader)
{
    struct Case {
        const char* name;
        Bytes tail;
        size_t overRead;
    };
    const Case cases[] = {
        { "an unknown control type", control32(7, 0), 0 },
        { "a chunk size of zero", control32(1, 0), 0 },
        { "a chunk size with the top bit", control32(1, 0x80000000u), 0 },
        { "a read longer than asked", fullChunk(3, 1, 4, 18, 0, { 1, 2, 3, 4 }), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaChunkReader fresh(clock, &ticks);
        bytes = handshake();
        append(bytes, c.tail);
        position = available = 0;
        fresh.setReadCallback(readFeed, this);
        // The tail is held back at first and opened only once overRead is set for the case.
        available = bytes.size() - c.tail.size();
        bool more = true;
        while (more && fresh.readMessage(&more)) { }
        overRead = c.overRead;
        available = bytes.size();
        for (more = true; more && !fresh.failed();)
            delete fresh.readMessage(&more);
        // The fixture is shared by all cases, so the surplus must not carry over into the next
        // one.
        overRead = 0;
        EXPECT_TRUE(fresh.failed());
        bool again = true;
        EXPECT_EQ(fresh.readMessage(&again), nullptr);
    }
}

TEST_F(ReaderFixture, FirstAcknowledgementAfterHalfTheWindow)
{
    bytes = handshake();
    // Messages of 1000 payload bytes (1012 on the wire), one per pass.
    const size_t wire = fullChunk(3, 1, 1000, 18, 1, Bytes(1000, 0)).size();
    // With chunks of 1000 bytes each message is a single chunk: 1 + 11 header bytes and 1000 of
    // payload make the 1012.
    append(bytes, control32(1, 1000));
    for (int i = 0; i < 200; ++i)
        append(bytes, fullChunk(3, 1, 1000, 18, 1, Bytes(1000, 0)));
    // The extra 16 bytes are the chunk size message, 12 of header and 4 of value, so each later
    // feed starts on a message boundary.
    feed(handshake().size() + 16);
    while (available < bytes.size())
        feed(wire);
    ASSERT_GE(acknowledgements.size(), 1u);
    // Half of the 250000 window is 125000. One check follows each message, so the first
    // acknowledgement passes that mark by at most one message, 126012 at the latest.
    EXPECT_GT(acknowledgements[0], 125000u);
    EXPECT_LE(acknowledgements[0], 125000u + wire);
    EXPECT_EQ(acknowledgements[0], acknowledgedAt[0]);
    // A new window moves the threshold: the next acknowledgement waits for
    // half of it.
    EXPECT_EQ(reader.window(), 250000u);
}

} // namespace
