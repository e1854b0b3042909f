// media/stream/file/fuzz/VqvFuzz.cpp
//
// libFuzzer target of the file playback's VQV reading: the input is a file,
// downloaded whole, then in growing pieces (1, 2, 3, ... bytes) with a seek
// to a time taken from its first bytes, each read until the thread idles.
// No message is an answer; a crash, a sanitizer report, a hang or a leak is
// a fault. The same bytes are also appended as a data-generation stream's
// are, whole and in growing pieces.
//
// Fuzz build (scripts/fuzz.sh): target VqvFuzz.
// Seeds: media/stream/file/fuzz/Vqv/seeds.
#include "media/stream/decode/AppendState.h"
#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/file/FilePlayback.h"
#include "media/stream/file/tests/RecordingPlaybackHost.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/CTFileManager.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using FuzzHost = filetests::RecordingPlaybackHost;

void settle(FilePlayback& playback, FuzzHost& host)
{
    for (int i = 0; i < 200; ++i) {
        playback.tick();
        for (int kind = 0; kind < NetStreamBuffer::kKindCount; ++kind)
            host.buffer.takeAll(kind);
        if (playback.threadIdle() && playback.queuedMessages() == 0)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void play(const uint8_t* data, size_t size, size_t step, int32_t seekMs)
{
    FuzzHost host;
    host.withFileManager = false;
    host.decodingFinished = false;
    host.buffer.setBufferTime(100);
    // No file manager: the bytes go to a memory reader.
    auto* playback = new FilePlayback(&host, 11, true);
    playback->open({ "http://127.0.0.1/fuzz.vqv", 0, "" });
    size_t at = 0;
    for (size_t piece = step; at < size; piece += step ? 1 : 0) {
        const size_t n = step ? std::min(piece, size - at) : size;
        playback->onData(data + at, n, int64_t(size));
        at += n;
        settle(*playback, host);
    }
    if (seekMs >= 0) {
        playback->requestSeek(seekMs);
        playback->wake();
        settle(*playback, host);
    }
    playback->onData(nullptr, 0, 0);
    settle(*playback, host);
    playback->releaseRef();
}

class DropTarget final : public AppendTarget {
public:
    void pushAppended(std::shared_ptr<MediaMessageBuffer>) override { }
    void seekPoint(double, double) override { }
    uint32_t appendStreamId() override { return 1; }
};

// The bytes as a data-generation stream's appended data: whole, then in
// growing pieces with a reset and an end of sequence between the halves.
void append(const uint8_t* data, size_t size)
{
    DropTarget target;
    AppendState whole(&target);
    whole.parse(data, size);
    whole.endSequence();
    AppendState pieces(&target);
    size_t at = 0;
    for (size_t piece = 1; at < size; ++piece) {
        const size_t n = std::min(piece, size - at);
        pieces.parse(data + at, n);
        at += n;
        if (at >= size / 2 && at - n < size / 2) {
            pieces.reset(false);
            pieces.endSequence();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    append(data, size);
    play(data, size, 0, -1);
    const int32_t seekMs = size > 2 ? int32_t(data[1]) << 6 | data[2] : 0;
    play(data, size, 1, seekMs);
    return 0;
}
