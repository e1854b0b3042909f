// media/stream/file/tests/RecordingPlaybackHost.h: the stream side a file
// player talks to, for tests and the fuzz target: it owns the play buffer,
// records statuses, data messages, hand-offs and failed-write closes, and
// answers the buffer's questions as a stream whose decoding has finished.
#pragma once

#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/file/FilePlayback.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/CTFileManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filetests {

// Implements both interfaces with fixed answers or with public fields that a test sets beforehand
// and reads afterwards. The constructor makes the object the owner of its own buffer, so the
// buffer's questions come back here and the object must not move while in use. The fields have no
// lock, so tests let the player settle before relying on them.
class RecordingPlaybackHost final : public FilePlaybackHost, public PlayBufferOwner {
public:
    RecordingPlaybackHost() { buffer.setOwner(this); }
    void playbackStatus(const char* code, const char*, const char* details) override
    {
        // Recorded before onStatus runs, so the handler already finds its own code in the list.
        // The handler comes last because it may release the player.
        statuses.push_back(code);
        // A null leaves the earlier text in place, so a test that expects new details clears the
        // field first.
        if (details)
            lastDetails = details;
        if (onStatus)
            onStatus(code);
    }
    NetStreamBuffer& playbackBuffer() override { return buffer; }
    uint32_t secondBufferTime() override { return 0; }
    bool hasNoAudioCodec() override { return true; }
    bool audioBufferedFor(uint32_t) override { return false; }
    void wakeStream() override { }
    void queueDataMessage(std::shared_ptr<MediaMessageBuffer> m) override { data.push_back(std::move(m)); }
    void handOff(const std::string& url) override { handedOff = url; }
    bool mp4PlaysOnPlatform() override { return false; }
    bool hlsPlaysOnPlatform() override { return false; }
    void closeForFailedWrite() override { ++closes; }
    // Turning withFileManager off gives the player a null manager. Otherwise the pointer stays
    // owned by this host.
    CTFileManager* playerFileManager() override { return withFileManager ? &files : nullptr; }

    PlayBufferState playBufferState() override
    {
        PlayBufferState s;
        s.hasFilePlayer = true;
        // Read at each call, so a test can change the answer midway; the fields not set here keep
        // their defaults.
        s.decodingFinished = decodingFinished;
        return s;
    }
    int32_t playBufferClock() override { return 0; }
    void rebufferRaised() override { }
    void bufferingEntered(bool, bool) override { }
    void fullyFlushed(bool) override { }
    void takeDecoderConfig(std::shared_ptr<MediaMessageBuffer>) override { }
    void postBufferStatus(const char*, const std::string&) override { }
    void recordStartStop(bool, bool) override { }
    void seekTimeSet(double) override { }

    NetStreamBuffer buffer;
    CTFileManager files;
    bool withFileManager = true;
    bool decodingFinished = true;
    std::vector<std::string> statuses;
    std::string lastDetails;
    std::vector<std::shared_ptr<MediaMessageBuffer>> data;
    std::string handedOff;
    int closes = 0;
    std::function<void(const std::string&)> onStatus;
};

} // namespace filetests
