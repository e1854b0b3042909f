// media/stream/netstream/NetStreamProgressive.h
//
// NetStreamProgressive: what a stream on a null connection plays with: its
// file playback object (a reference of the stream's) and the append state
// of data generation, with the stream sides both of them call. The file
// playback's thread may ask for a close; the close itself waits for the
// next network tick on the main thread, since a close from that thread
// would wait for the thread itself.
#pragma once

#include "media/stream/decode/AppendState.h"
#include "media/stream/file/FilePlayback.h"
#include "player/movie/MovieConsumers.h"

#include <atomic>
#include <memory>
#include <string>

class NetStream;
namespace VHgc {
class RCObject;
}

// The receiver of a progressive download whose target is a stream's legacy
// object: it feeds the file playback the stream had when the download's
// response came (holding a reference of its own, so a stream that goes
// meanwhile leaves nothing dangling). Installed as the URL road's receiver
// at start-up.
std::unique_ptr<ProgressiveVideoLoader::Sink> progressiveVideoSinkFor(VHgc::RCObject* target);

struct NetStreamProgressive final : FilePlaybackHost, AppendTarget {
    explicit NetStreamProgressive(NetStream* stream);
    ~NetStreamProgressive();
    NetStreamProgressive(const NetStreamProgressive&) = delete;
    NetStreamProgressive& operator=(const NetStreamProgressive&) = delete;

    // FilePlaybackHost.
    void playbackStatus(const char* code, const char* level, const char* details) override;
    NetStreamBuffer& playbackBuffer() override;
    uint32_t secondBufferTime() override;
    bool hasNoAudioCodec() override;
    bool audioBufferedFor(uint32_t ms) override;
    void wakeStream() override;
    void queueDataMessage(std::shared_ptr<MediaMessageBuffer> message) override;
    void handOff(const std::string& url) override;
    bool mp4PlaysOnPlatform() override { return false; }
    bool hlsPlaysOnPlatform() override { return false; }
    void closeForFailedWrite() override { closeRequested.store(true); }
    CTFileManager* playerFileManager() override;

    // AppendTarget.
    void pushAppended(std::shared_ptr<MediaMessageBuffer> message) override;
    void seekPoint(double seconds, double position) override;
    uint32_t appendStreamId() override;

    NetStream* stream;
    FilePlayback* playback = nullptr;
    AppendState append;
    std::atomic<bool> closeRequested { false };
};
