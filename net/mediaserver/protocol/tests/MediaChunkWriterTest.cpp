// net/mediaserver/protocol/tests/MediaChunkWriterTest.cpp
#include "net/mediaserver/protocol/MediaChunkWriter.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

using chunk_bytes::Bytes;

// One chunk as the peer reads it.
struct Chunk {
    uint32_t id;
    // Taken from the top two bits of the first byte; it says how much of the message header
    // follows.
    uint32_t fmt;
    // The 24-bit time as sent: absolute in fmt 0, a difference in fmt 1 and 2. It stays 0 for fmt
    // 3, which carries none.
    uint32_t field;
    // 0 when the chunk has no extended timestamp, since the parser starts from a zeroed Chunk.
    uint32_t extended;
    uint8_t type;
    uint32_t length;
    Bytes payload;
};

// Reads width bytes, most significant first, so 01 02 03 gives 0x010203. A width above 4 would
// shift the first bytes out.
uint32_t big(const uint8_t* p, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | p[i];
    return value;
}

// Reads the chunks of the writer's output after the handshake, following
// the Set Chunk Size messages it finds on chunk stream 2.
std::vector<Chunk> parseChunks(const Bytes& out, size_t from)
{
    // What a chunk stream remembers between chunks. Shorter headers leave out length and type, so
    // these must outlive the message that set them; done and message cover the message still being
    // put together.
    struct State {
        uint32_t length = 0;
        uint8_t type = 0;
        bool extended = false;
        uint32_t done = 0;
        Bytes message;
    };
    std::map<uint32_t, State> states;
    std::vector<Chunk> chunks;
    // The protocol's default, in force until a Set Chunk Size message has been read.
    uint32_t chunkSize = 128;
    size_t at = from;
    while (at < out.size()) {
        Chunk chunk {};
        chunk.fmt = out[at] >> 6;
        chunk.id = out[at] & 0x3F;
        ++at;
        // Low six bits of 0 or 1 are markers for a longer id. After 0, one byte plus 64 reaches 64
        // to 319; after 1, two bytes follow, low one first, so 01 00 01 gives 0 + 256 * 1 + 64 =
        // 320.
        if (chunk.id == 0)
            chunk.id = out[at++] + 64u;
        else if (chunk.id == 1) {
            chunk.id = out[at] + 256u * out[at + 1] + 64u;
            at += 2;
        }
        State& state = states[chunk.id];
        // Header bytes after the basic header, by fmt: time 3, length 3, type 1 and stream id 4
        // make 11. Fmt 1 drops the stream id, fmt 2 also length and type, fmt 3 has nothing. The
        // stream id is skipped without being recorded.
        static const size_t kHeader[4] = { 11, 7, 3, 0 };
        const uint8_t* h = &out[at];
        if (chunk.fmt <= 2) {
            chunk.field = big(h, 3);
            // Updated only by headers with a time field. A fmt 3 chunk keeps the earlier answer,
            // and so knows that four more bytes precede its payload.
            state.extended = chunk.field == 0xFFFFFF;
        }
        if (chunk.fmt <= 1) {
            state.length = big(h + 3, 3);
            state.type = h[6];
        }
        at += kHeader[chunk.fmt];
        if (state.extended) {
            chunk.extended = big(&out[at], 4);
            at += 4;
        }
        // A 300-byte message in chunks of 128 gives slices of 128, 128 and 44. The size is looked
        // up again for each chunk, so a change arriving between two chunks of a message already
        // applies to the rest of it.
        const uint32_t slice = std::min(chunkSize, state.length - state.done);
        chunk.payload.assign(out.begin() + long(at), out.begin() + long(at + slice));
        at += slice;
        chunk.type = state.type;
        chunk.length = state.length;
        state.message.insert(state.message.end(), chunk.payload.begin(), chunk.payload.end());
        state.done += slice;
        if (state.done == state.length) {
            // The new size counts once its own message is complete, hence for the chunk after it.
            if (chunk.id == 2 && state.type == 1)
                chunkSize = big(state.message.data(), 4);
            // Only the progress is reset. Length, type and the extended flag stay for a next
            // message whose header leaves them out.
            state.done = 0;
            state.message.clear();
        }
        chunks.push_back(chunk);
    }
    return chunks;
}

// A chunk stream whose source gives the messages the test queued, or, when
// endless, a copy of its pattern every time.
struct TestSource {
    // Owned by the source until next() hands them out; the destructor deletes those left over.
    std::deque<MediaMessageBuffer*> messages;
    // When set, it takes precedence over the queue, and next() never runs dry.
    std::unique_ptr<MediaMessageBuffer> pattern;
    // None once the writer took the record over.
    ChunkStreamState* record = new ChunkStreamState;
    // Null until the source is registered. The destructor reads it to choose between closing and
    // deleting the record, so the writer has to outlive the source.
    MediaChunkWriter* writer = nullptr;

    // A registered record goes to the writer, as a closed queue's does.
    ~TestSource()
    {
        for (MediaMessageBuffer* message : messages)
            delete message;
        if (writer && record)
            writer->closeChunkStream(record);
        else
            delete record;
    }
    // Queues a message whose payload counts 0, 1, 2 and on, wrapping to 0 after 255.
    void add(uint8_t type, uint32_t streamId, uint32_t timestamp, uint32_t length)
    {
        auto* message = new MediaMessageBuffer(length);
        message->setType(type);
        message->setStreamId(streamId);
        message->setTimestamp(timestamp);
        message->setDataSize(length);
        for (uint32_t i = 0; i < length; ++i)
            message->payload()[i] = uint8_t(i);
        messages.push_back(message);
    }
    // The callback given to setSource, with the source itself as self. The caller owns the
    // returned message. With nothing queued it returns null and leaves both outputs untouched.
    static MediaMessageBuffer* next(void* self, ChunkStreamState*, uint32_t* streamId, uint32_t* timestamp)
    {
        auto* source = static_cast<TestSource*>(self);
        MediaMessageBuffer* message = nullptr;
        if (source->pattern) {
            message = source->pattern->clone(nullptr);
        } else if (!source->messages.empty()) {
            message = source->messages.front();
            source->messages.pop_front();
        }
        if (message) {
            *streamId = message->streamId();
            *timestamp = message->timestamp();
        }
        return message;
    }
};

class WriterFixture : public ::testing::Test {
protected:
    // The writer gets plain pointers to ticks and to the fixture, so a test steers time and output
    // room by assigning the members.
    WriterFixture()
        : writer(clock, &ticks)
    {
        writer.setWriteCallback(collect, this);
    }

    static uint32_t clock(void* ticks) { return *static_cast<uint32_t*>(ticks); }
    // Plays an output buffer with room bytes left: it takes what fits and returns that count. A
    // return below length tells the writer to offer the remainder again later.
    static uint32_t collect(void* self, const uint8_t* source, uint32_t length)
    {
        auto* fixture = static_cast<WriterFixture*>(self);
        const uint32_t taken = std::min(length, fixture->room);
        fixture->out.insert(fixture->out.end(), source, source + taken);
        fixture->room -= taken;
        return taken;
    }

    void add(TestSource& source, uint32_t weight)
    {
        // The source is in place before registration, so the writer never sees a record that
        // cannot be asked for messages. The final 2 is the tag that takeNextMessage gives back.
        source.record->setSource(TestSource::next, &source);
        source.writer = &writer;
        writer.registerChunkStream(source.record, weight, 2);
    }
    // Completes the handshake so that chunks flow.
    void handshake()
    {
        // Order matters: the first step puts out the version byte and the first block, the S1
        // event supplies what the reply echoes, and the second step writes that reply. State 3
        // means chunks may follow.
        bool wrote = false;
        writer.writeStep(&wrote);
        Bytes s1(1536, 0x33);
        ASSERT_TRUE(writer.handleReaderEvent(ChunkReaderEvent::ServerBlock1Received, s1.data(), 9));
        writer.writeStep(&wrote);
        ASSERT_EQ(writer.handshakeState(), 3);
        // Chunk parsing begins here, past the handshake bytes, which would otherwise be read as
        // chunk headers.
        start = out.size();
    }
    // Steps until the writer writes nothing, releasing what it returns.
    size_t drain(size_t limit = SIZE_MAX)
    {
        // The last step, which writes nothing, is counted too. A source with a pattern may never
        // run dry, so such a test needs a limit or a closed send window to end the loop.
        size_t steps = 0;
        for (bool wrote = true; wrote && steps < limit; ++steps)
            delete writer.writeStep(&wrote);
        return steps;
    }
    std::vector<Chunk> chunks() const { return parseChunks(out, start); }
    // The writer's message after the reader raised event with a payload.
    bool raise(ChunkReaderEvent event, const Bytes& payload)
    {
        MediaMessageBuffer message(0);
        message.append(payload.data(), uint32_t(payload.size()));
        return writer.handleReaderEvent(event, &message, 0);
    }

    // Declared before writer, so it already has its value when the writer is constructed with its
    // address.
    uint32_t ticks = 5000;
    MediaChunkWriter writer;
    Bytes out;
    uint32_t room = UINT32_MAX;
    size_t start = 0;
};

TEST_F(WriterFixture, HandshakeBlocks)
{
    // Four different bytes, so that a wrong byte order in the block would show.
    ticks = 0x01020304;
    bool wrote = false;
    EXPECT_EQ(writer.writeStep(&wrote), nullptr);
    EXPECT_TRUE(wrote);
    // One version byte and a block of 1536.
    ASSERT_EQ(out.size(), 1537u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(big(&out[1], 4), 0x01020304u);
    EXPECT_EQ(big(&out[5], 4), 0u);
    // The filler starts from 0x04, equal to the low byte of the time. At offset 8 it is 4 * 117 +
    // 1 = 469, cut to 0xD5; at offset 10 it is 213 * 117 + 1, cut to 0x5A. Odd offsets hold 0. The
    // extra 1 in the index skips the version byte.
    uint8_t x = 0x04;
    for (size_t offset = 8; offset < 1536; ++offset) {
        if (offset % 2 == 0) {
            x = uint8_t(x * 117 + 1);
            ASSERT_EQ(out[1 + offset], x) << offset;
        } else {
            ASSERT_EQ(out[1 + offset], 0) << offset;
        }
    }
    // Nothing until S1 arrived; then C2 is S1 with the time spent on it.
    writer.writeStep(&wrote);
    EXPECT_FALSE(wrote);
    // Bytes 4 to 7 come out as 12, 15, 18 and 21, none of them 0 or 77, so the check notices if
    // the writer fails to overwrite them.
    Bytes s1(1536);
    for (size_t i = 0; i < s1.size(); ++i)
        s1[i] = uint8_t(i * 3);
    writer.handleReaderEvent(ChunkReaderEvent::ServerBlock1Received, s1.data(), 77);
    // Cuts the reply after 1000 of its 1536 bytes. The next step has to go on with the remaining
    // 536, neither repeating nor losing any.
    room = 1000;
    writer.writeStep(&wrote);
    room = UINT32_MAX;
    writer.writeStep(&wrote);
    ASSERT_EQ(out.size(), 1537u + 1536u);
    Bytes expected = s1;
    expected[4] = expected[5] = expected[6] = 0;
    expected[7] = 77;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 1537));
    EXPECT_EQ(writer.handshakeState(), 3);
}

TEST_F(WriterFixture, HeadersShortenWhenTheLastHeaderAllows)
{
    handshake();
    TestSource source;
    add(source, 10);
    // The first message needs a full header. 140 differs by 40 with the same length and type, so
    // fmt 2 is enough; 180 repeats the difference of 40, so fmt 3. 150 lies before 180 and cannot
    // be sent as a difference, which forces fmt 0 again. The last one changes type and length but
    // not the stream, so fmt 1 with 170 - 150 = 20.
    source.add(20, 0, 100, 50);
    source.add(20, 0, 140, 50);
    source.add(20, 0, 180, 50);
    source.add(20, 0, 150, 50);
    source.add(18, 0, 170, 30);
    drain();
    const auto list = chunks();
    // Every message is shorter than 128 bytes, so chunk i is message i.
    ASSERT_EQ(list.size(), 5u);
    const uint32_t fmts[] = { 0, 2, 3, 0, 1 };
    const uint32_t fields[] = { 100, 40, 0, 150, 20 };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // 2 carries the control messages; the first registered stream gets 3.
        EXPECT_EQ(list[i].id, 3u);
        EXPECT_EQ(list[i].fmt, fmts[i]);
        EXPECT_EQ(list[i].field, fields[i]);
    }
    EXPECT_EQ(list[4].type, 18);
}

TEST_F(WriterFixture, ExtendedTimestampInEveryChunkOfTheMessage)
{
    handshake();
    TestSource source;
    add(source, 10);
    // 0x1000000 is one more than 24 bits can hold. The field then carries the marker 0xFFFFFF and
    // the real time follows in four bytes. 300 bytes need three chunks, and the fmt 3 ones repeat
    // those four bytes.
    source.add(9, 1, 0x1000000, 300);
    drain();
    const auto list = chunks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].fmt, 0u);
    EXPECT_EQ(list[0].field, 0xFFFFFFu);
    for (const Chunk& chunk : list)
        EXPECT_EQ(chunk.extended, 0x01000000u);
    EXPECT_EQ(list[1].fmt, 3u);
    EXPECT_EQ(list[2].payload.size(), 44u);
}

TEST_F(WriterFixture, WideChunkStreamIdsGetLongBasicHeaders)
{
    handshake();
    std::vector<std::unique_ptr<TestSource>> sources;
    // Ids are handed out in order from 3, so sources[i] has id i + 3: index 61 is 64, the first
    // too large for the short form, and the last is 320, the first too large for the two-byte
    // form.
    for (uint32_t id = 3; id <= 320; ++id) {
        // Held by pointer because the writer keeps the address of each source, and a growing
        // vector would move the objects themselves.
        sources.push_back(std::make_unique<TestSource>());
        add(*sources.back(), 1);
    }
    ASSERT_EQ(sources[61]->record->chunkStreamId, 64u);
    ASSERT_EQ(sources.back()->record->chunkStreamId, 320u);
    sources[61]->add(18, 1, 1, 1);
    drain();
    // Fmt 0 with marker 0, then 64 - 64 = 0.
    EXPECT_EQ(Bytes(out.begin() + long(start), out.begin() + long(start) + 2), Bytes({ 0x00, 0x00 }));
    // Moves past the bytes already checked, so the next comparison starts at the new chunk.
    start = out.size();
    sources.back()->add(18, 1, 1, 1);
    drain();
    // Fmt 0 with marker 1, then 320 - 64 = 256 with the low byte first: 00 01.
    EXPECT_EQ(Bytes(out.begin() + long(start), out.begin() + long(start) + 3), Bytes({ 0x01, 0x00, 0x01 }));
}

TEST_F(WriterFixture, WeightsShareThePicks)
{
    handshake();
    TestSource commands;
    commands.pattern = std::make_unique<MediaMessageBuffer>(1);
    commands.pattern->setType(20);
    commands.pattern->setDataSize(1);
    add(commands, 10);
    // The control stream, always ready: Window Acknowledgement Size messages
    // change nothing when they are written.
    for (int i = 0; i < 10100; ++i) {
        // There are as many control messages as steps below, so the control stream cannot run dry
        // and leave extra picks to the commands.
        auto* message = new MediaMessageBuffer(4);
        message->setType(5);
        message->setDataSize(4);
        writer.queueControl(message);
    }
    // The limit is needed, since the command pattern never ends. One pick in 101 makes 10100 / 101
    // = 100 expected command chunks.
    drain(10100);
    size_t commandChunks = 0;
    for (const Chunk& chunk : chunks())
        commandChunks += chunk.id == 3;
    // One pick in 101, give or take the window's start.
    EXPECT_GE(commandChunks, 95u);
    EXPECT_LE(commandChunks, 105u);
}

TEST_F(WriterFixture, ClosingMidMessageQueuesAnAbortFirst)
{
    handshake();
    TestSource other;
    add(other, 10);
    other.add(18, 1, 10, 20);
    TestSource closed;
    add(closed, 10);
    closed.add(18, 1, 10, 300);
    bool wrote = false;
    // Two steps give each source one chunk: the 20 bytes of other are complete, while closed has
    // sent 128 of its 300.
    delete writer.writeStep(&wrote);
    delete writer.writeStep(&wrote);
    // The writer takes the record over and removes it at its next pass.
    const uint32_t closedId = closed.record->chunkStreamId;
    // The id was copied beforehand because the record belongs to the writer from this call on.
    writer.closeChunkStream(closed.record);
    // Keeps the destructor of closed from closing the same record a second time.
    closed.record = nullptr;
    drain();
    const auto list = chunks();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[1].id, closedId);
    // The abort is a type 2 message on the control stream, with the id of the dropped stream as
    // its payload. The 172 bytes still owed must not show up after it.
    EXPECT_EQ(list[2].id, 2u);
    EXPECT_EQ(list[2].type, 2);
    EXPECT_EQ(big(list[2].payload.data(), 4), closedId);
    for (size_t i = 3; i < list.size(); ++i)
        EXPECT_NE(list[i].id, closedId);
}

TEST_F(WriterFixture, AudioAsksForWholeChunksWhenItIsWritten)
{
    handshake();
    TestSource audio;
    add(audio, 10);
    // The first 128 bytes leave at the default size. Then the control stream announces 1000, and
    // the remaining 872 fit into one chunk. parseChunks finds the right end only if the
    // announcement comes between the two.
    audio.add(8, 1, 10, 1000);
    drain();
    const auto list = chunks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].payload.size(), 128u);
    EXPECT_EQ(list[1].id, 2u);
    EXPECT_EQ(list[1].type, 1);
    EXPECT_EQ(big(list[1].payload.data(), 4), 1000u);
    EXPECT_EQ(list[2].payload.size(), 872u);
    EXPECT_EQ(writer.chunkSize(), 1000u);
}

TEST_F(WriterFixture, PeerBandwidthSetsTheWindow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, uint8_t>> requests;
        uint32_t window;
    };
    // Type 0 is hard, 1 soft and 2 dynamic; a new writer starts with a window of 250000. The
    // dynamic request for 200000 takes effect after a hard one, but after a soft one the window
    // stays at 100000.
    const Case cases[] = {
        { "hard, raised to 1000", { { 500, 0 } }, 1000 },
        { "soft never widens", { { 400000, 1 } }, 250000 },
        { "soft narrows", { { 100000, 1 } }, 100000 },
        { "dynamic after a hard one", { { 300000, 0 }, { 200000, 2 } }, 200000 },
        { "dynamic after a soft one", { { 100000, 1 }, { 200000, 2 } }, 100000 },
        { "zero or less is ignored", { { 0, 0 }, { -5, 0 } }, 250000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new writer for each case, because the window and the kind of the previous request
        // influence the next.
        MediaChunkWriter fresh(clock, &ticks);
        for (auto [bandwidth, type] : c.requests) {
            MediaMessageBuffer message(0);
            Bytes payload;
            // A negative value travels as its two's complement, so -5 is sent as FF FF FF FB.
            chunk_bytes::big(payload, uint32_t(bandwidth), 4);
            payload.push_back(type);
            message.append(payload.data(), 5);
            // True even for a request that is ignored: it does not end the connection.
            EXPECT_TRUE(fresh.handleReaderEvent(ChunkReaderEvent::PeerBandwidth, &message, 0));
        }
        EXPECT_EQ(fresh.sendWindow(), c.window);
    }
    // The change goes to the peer as a Window Acknowledgement Size.
    handshake();
    Bytes payload;
    chunk_bytes::big(payload, 500, 4);
    payload.push_back(0);
    EXPECT_TRUE(raise(ChunkReaderEvent::PeerBandwidth, payload));
    EXPECT_EQ(writer.sendLimit(), 251000u);
    drain();
    const auto list = chunks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 5);
    EXPECT_EQ(big(list[0].payload.data(), 4), 1000u);
}

TEST_F(WriterFixture, OutputStopsPastTenWindowsWithoutAcknowledgements)
{
    handshake();
    TestSource video;
    // The pattern never ends, so drain() returns only because the writer stops by itself.
    video.pattern = std::make_unique<MediaMessageBuffer>(4096);
    video.pattern->setType(9);
    video.pattern->setStreamId(1);
    video.pattern->setDataSize(4096);
    add(video, 1);
    drain();
    const uint32_t stopped = writer.bytesSent();
    // 2750000 is eleven times the starting window of 250000. The margin of 200 leaves room for a
    // last chunk of 128 bytes and its header, begun before the limit was passed.
    EXPECT_GT(stopped, 2750000u);
    EXPECT_LE(stopped, 2750000u + 200u);
    // Starts as true, so the check shows that the step itself cleared it.
    bool wrote = true;
    delete writer.writeStep(&wrote);
    EXPECT_FALSE(wrote);
    // The peer's acknowledgement of what arrived opens the gate again.
    ticks += 1000;
    Bytes count;
    // Leaves 100000 bytes unacknowledged, less than one window.
    chunk_bytes::big(count, stopped - 100000, 4);
    EXPECT_TRUE(raise(ChunkReaderEvent::PeerAcknowledgement, count));
    delete writer.writeStep(&wrote);
    EXPECT_TRUE(wrote);
    // So does an acknowledgement of our own waiting to go out.
    MediaChunkWriter other(clock, &ticks);
    auto* own = new MediaMessageBuffer(4);
    own->setDataSize(4);
    EXPECT_TRUE(other.handleReaderEvent(ChunkReaderEvent::SendAcknowledgement, own, 0));
}

TEST_F(WriterFixture, VersionEventsDecideWhetherTheConnectionGoesOn)
{
    // The result tells whether the connection may go on: version 3 passes, while 2 or a mismatch
    // ends it. None of these events needs a payload.
    EXPECT_TRUE(writer.handleReaderEvent(ChunkReaderEvent::VersionReceived, nullptr, 3));
    EXPECT_FALSE(writer.handleReaderEvent(ChunkReaderEvent::VersionReceived, nullptr, 2));
    EXPECT_FALSE(writer.handleReaderEvent(ChunkReaderEvent::VersionMismatch, nullptr, 0));
    EXPECT_TRUE(writer.handleReaderEvent(ChunkReaderEvent::ServerBlock2Received, nullptr, 0));
}

// The connection fills its output buffer pass by pass, either one writeStep
// at a time or with writeSteps; both must put out the same bytes and give
// back the same finished messages in the same order, whatever the buffer's
// capacity and the pass's budget cut.
TEST(WriterSteps, UnderOneHoldTheSameAsOneByOne)
{
    struct Case {
        const char* name;
        uint32_t capacity;
        uint32_t budget;
    };
    // 1u << 30 is above every capacity, so in those cases the full buffer alone ends a pass. The
    // small capacities cut headers, payloads and the handshake at many places.
    const Case cases[] = {
        { "whole buffers", 8192, 1u << 30 },
        { "a budget below the buffer", 4096, 700 },
        { "chunks cut across passes", 100, 65 },
        { "a byte a pass", 1, 1u << 30 },
    };
    struct Pass {
        MediaChunkWriter writer;
        uint32_t ticks = 5000;
        Bytes out;
        uint32_t filled = 0;
        uint32_t capacity = 0;
        uint32_t budget = 0;
        std::vector<uint32_t> finished;
        Pass()
            : writer(clock, &ticks)
        {
            writer.setWriteCallback(collect, this);
        }
        static uint32_t clock(void* ticks) { return *static_cast<uint32_t*>(ticks); }
        static uint32_t collect(void* self, const uint8_t* source, uint32_t length)
        {
            auto* pass = static_cast<Pass*>(self);
            // filled never exceeds capacity because of this cap, so the subtraction cannot wrap.
            const uint32_t taken = std::min(length, pass->capacity - pass->filled);
            pass->out.insert(pass->out.end(), source, source + taken);
            pass->filled += taken;
            return taken;
        }
        static bool goOn(void* self)
        {
            auto* pass = static_cast<Pass*>(self);
            // The budget is checked between steps and may be overshot. With 65, a pass at 65 bytes
            // still goes on and one at 66 stops, while the capacity of 100 is a hard end.
            return pass->filled < pass->capacity && pass->filled <= pass->budget;
        }
        void keep(MediaMessageBuffer* message)
        {
            // The timestamps differ for all queued messages, so the list shows both which ones
            // finished and in what order.
            finished.push_back(message->timestamp());
            delete message;
        }
        // One pass as the send loop makes it; false once nothing was written.
        bool run(bool batched)
        {
            filled = 0;
            if (batched) {
                // The finished messages come back linked through next, in the order they finished.
                // The link has to be read before keep() deletes the message.
                MediaMessageBuffer* chain = writer.writeSteps(goOn, this);
                while (chain) {
                    MediaMessageBuffer* next = chain->next;
                    keep(chain);
                    chain = next;
                }
            } else {
                // Asks goOn before every step, including the first, to stop where the batched form
                // stops.
                for (bool wrote = true; wrote && goOn(this);)
                    if (MediaMessageBuffer* message = writer.writeStep(&wrote))
                        keep(message);
            }
            return filled > 0;
        }
    };
    auto transcript = [](const Case& c, bool batched, std::vector<uint32_t>* finished) {
        Pass pass;
        pass.capacity = c.capacity;
        pass.budget = c.budget;
        // Declared after pass and therefore destroyed before it, so the sources can still give
        // their records back to a live writer.
        TestSource video;
        TestSource commands;
        TestSource audio;
        for (TestSource* source : { &video, &commands, &audio }) {
            source->record->setSource(TestSource::next, source);
            source->writer = &pass.writer;
        }
        pass.writer.registerChunkStream(video.record, 1, 1);
        pass.writer.registerChunkStream(commands.record, 10, 2);
        pass.writer.registerChunkStream(audio.record, 3, 3);
        for (uint32_t i = 0; i < 6; ++i) {
            // Times 100 to 105 for video, alternating between 300 and 4096 bytes, and 200 to 205
            // for commands. Together with audio 300 and 301 this makes the 14 finished messages
            // checked below.
            video.add(9, 1, 100 + i, i % 2 ? 4096 : 300);
            commands.add(20, 0, 200 + i, 30);
        }
        audio.add(8, 1, 300, 1000);
        audio.add(8, 1, 301, 20);
        pass.writer.queueUserControl(Bytes({ 0, 7, 0, 0, 0, 9 }).data(), 6);
        bool handshook = false;
        // The bound keeps a writer that never falls silent from hanging the test. It leaves room
        // for the slowest case, which moves one byte a pass.
        for (int passes = 0; passes < 100000; ++passes) {
            const bool wrote = pass.run(batched);
            // In state 2 the writer waits for S1, and without the event no further byte would
            // come. The continue gives it another pass even if this one wrote nothing.
            if (!handshook && pass.writer.handshakeState() == 2) {
                Bytes s1(1536, 0x33);
                EXPECT_TRUE(
                    pass.writer.handleReaderEvent(ChunkReaderEvent::ServerBlock1Received, s1.data(), 9));
                handshook = true;
                continue;
            }
            if (!wrote && handshook)
                break;
        }
        *finished = pass.finished;
        return pass.out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> single;
        std::vector<uint32_t> batched;
        const Bytes one = transcript(c, false, &single);
        const Bytes held = transcript(c, true, &batched);
        EXPECT_EQ(one, held);
        EXPECT_EQ(single, batched);
        // Every media message and command finished, the control one excepted.
        EXPECT_EQ(batched.size(), 14u);
        // The two video sizes average 2198 bytes, so six messages come to about 6 * 2200. The
        // bound shows that real payload went out and that two empty outputs did not merely match.
        EXPECT_GT(one.size(), 6u * 2200u + 1000u);
    }
}

TEST_F(WriterFixture, WholeMessagesForMessageTransports)
{
    handshake();
    TestSource source;
    add(source, 10);
    // Longer than a 128-byte chunk, to show that takeNextMessage hands it over in one piece.
    source.add(20, 0, 5100, 300);
    void* producer = nullptr;
    uint32_t tag = 0;
    std::unique_ptr<MediaMessageBuffer> message(writer.takeNextMessage(&producer, &tag));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->dataSize(), 300u);
    // The producer is the pointer given to setSource, and the tag is the one from registration.
    // Together they tell the caller where the message came from.
    EXPECT_EQ(producer, &source);
    EXPECT_EQ(tag, 2u);
    // Timestamps count from the base the connection set.
    EXPECT_EQ(message->timestamp(), 5100u);
    // The queue is empty again, which is reported as null.
    EXPECT_EQ(writer.takeNextMessage(&producer, &tag), nullptr);
}

} // namespace
