// net/mediaserver/protocol/fuzz/ChunkReaderFuzz.cpp
//
// libFuzzer target of the chunk reader: after a good handshake (S0 = 3,
// S1, S2) the input is the server's byte stream, handed over in slices
// whose sizes the first input byte varies, as the receive thread hands
// over what each socket read brought. The reader's events go to a chunk
// writer, as on a connection, and the writer then runs a few steps into a
// bounded output. A failed reader is an answer; a crash, a sanitizer
// report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target ChunkReaderFuzz.
// Seeds: net/mediaserver/protocol/fuzz/ChunkReader/seeds.
#include "net/mediaserver/protocol/MediaChunkReader.h"
#include "net/mediaserver/protocol/MediaChunkWriter.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Feed {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t available = 0;
};

uint32_t readFeed(void* data, uint8_t* destination, uint32_t length, bool* moreAvailable)
{
    auto* feed = static_cast<Feed*>(data);
    const size_t count = std::min<size_t>(length, feed->available - feed->position);
    std::memcpy(destination, feed->bytes.data() + feed->position, count);
    feed->position += count;
    *moreAvailable = feed->position < feed->available;
    return uint32_t(count);
}

void toWriter(void* writer, ChunkReaderEvent event, void* argument, uint32_t value)
{
    if (event == ChunkReaderEvent::UserControl)
        return;
    static_cast<MediaChunkWriter*>(writer)->handleReaderEvent(event, argument, value);
}

uint32_t sink(void*, const uint8_t*, uint32_t length)
{
    return std::min(length, 4096u);
}

uint32_t clock(void* ticks)
{
    return (*static_cast<uint32_t*>(ticks) += 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x40000)
        return 0;
    uint32_t ticks = 0;
    MediaChunkReader reader(clock, &ticks);
    MediaChunkWriter writer(clock, &ticks);
    writer.setWriteCallback(sink, nullptr);
    Feed feed;
    feed.bytes.push_back(3);
    feed.bytes.resize(1 + 2 * MediaChunkReader::kHandshakeBlockSize, 0x11);
    feed.bytes.insert(feed.bytes.end(), data + 1, data + size);
    reader.setReadCallback(readFeed, &feed);
    reader.setEventCallback(toWriter, &writer);
    const size_t slice = size_t(data[0]) * 61 + 1;
    while (feed.available < feed.bytes.size() && !reader.failed()) {
        feed.available = std::min(feed.bytes.size(), feed.available + slice);
        for (bool more = true; more && !reader.failed();)
            delete reader.readMessage(&more);
        reader.checkAcknowledgement(1);
        bool wrote = true;
        for (int step = 0; step < 8 && wrote; ++step)
            delete writer.writeStep(&wrote);
    }
    return 0;
}
