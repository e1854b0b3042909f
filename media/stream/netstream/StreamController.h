// media/stream/netstream/StreamController.h
//
// StreamController: the one object per stream that the dispatcher hands
// the five stream commands to ("play2" and "loadMetadata", "play",
// "seek", "pause", "publish"). Each answers true when it handled the
// command completely and false when the dispatcher is to send it to the
// server as a command message, with the arguments as the controller left
// them. The call record's arguments are: the stream's peer, the command
// name, the responder, then the command's own arguments (times already in
// milliseconds).
//
// RtmpStreamController serves a stream on a media-server connection: it
// keeps the stream's state and leaves the commands to the server.
// ProgressiveStreamController serves a stream on a null connection, where
// no server exists: every command ends with it.
#pragma once

#include <cstdint>

class NetStream;
class RtmpStreamController;
class ProgressiveStreamController;
struct LegacyNativeCall;

class StreamController {
public:
    virtual ~StreamController() = default;
    virtual bool play2(LegacyNativeCall& call) = 0;
    virtual bool play(LegacyNativeCall& call) = 0;
    virtual bool seek(LegacyNativeCall& call) = 0;
    virtual bool pause(LegacyNativeCall& call) = 0;
    virtual bool publish(LegacyNativeCall& call) = 0;
    virtual RtmpStreamController* asRtmp() { return nullptr; }
    virtual ProgressiveStreamController* asProgressive() { return nullptr; }
};

class RtmpStreamController final : public StreamController {
public:
    explicit RtmpStreamController(NetStream* stream);
    // A play first completes a close deferred from inside the stream's
    // own status handler; then the stream plays the name given.
    bool play(LegacyNativeCall& call) override;
    bool play2(LegacyNativeCall&) override { return false; }
    bool seek(LegacyNativeCall&) override { return false; }
    bool pause(LegacyNativeCall& call) override;
    bool publish(LegacyNativeCall& call) override;
    RtmpStreamController* asRtmp() override { return this; }

private:
    NetStream* m_stream;
};

class ProgressiveStreamController final : public StreamController {
public:
    explicit ProgressiveStreamController(NetStream* stream);
    bool play(LegacyNativeCall& call) override;
    bool play2(LegacyNativeCall&) override { return true; }
    bool seek(LegacyNativeCall&) override { return true; }
    bool pause(LegacyNativeCall& call) override;
    bool publish(LegacyNativeCall&) override { return true; }
    ProgressiveStreamController* asProgressive() override { return this; }

private:
    NetStream* m_stream;
};
