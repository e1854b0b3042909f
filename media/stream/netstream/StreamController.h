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
#include <string>

class CorePlayer;
class NetStream;
class RtmpStreamController;
class ProgressiveStreamController;
class URLRequest;
struct LegacyNativeCall;

// What a stream on a null connection asks of the device's own player,
// which sits above this target: to play the URL on the stage video the
// stream is attached to (false: the stream is not shown there), and the
// pause, seek and stop of that playback (destroy: the stream goes). The
// stage video registers them at start-up; until then nothing plays there.
struct NativeVideoPlaybackHooks {
    bool (*play)(NetStream* stream, const std::string& url) = nullptr;
    void (*pause)(NetStream* stream, bool paused) = nullptr;
    void (*seek)(NetStream* stream, int32_t milliseconds) = nullptr;
    void (*stop)(NetStream* stream, bool destroy) = nullptr;
};
void setNativeVideoPlaybackHooks(const NativeVideoPlaybackHooks& hooks);
const NativeVideoPlaybackHooks& nativeVideoPlaybackHooks();
// The same for a video texture the stream feeds whose device plays movie
// files itself (play answers false when the stream feeds none). A texture
// is asked first; the stage video only when no texture took the play.
void setVideoTexturePlaybackHooks(const NativeVideoPlaybackHooks& hooks);
const NativeVideoPlaybackHooks& videoTexturePlaybackHooks();

class StreamController {
public:
    virtual ~StreamController() = default;
    virtual bool play2(LegacyNativeCall& call) = 0;
    virtual bool play(LegacyNativeCall& call) = 0;
    virtual bool seek(LegacyNativeCall& call) = 0;
    virtual bool pause(LegacyNativeCall& call) = 0;
    virtual bool publish(LegacyNativeCall& call) = 0;
    // The commands a close owes the server; true when any went.
    virtual bool sendCloseCommands(bool /*force*/) { return false; }
    // A pipeline reset forgets the controller's marks.
    virtual void resetFlags(bool /*clearLocalPause*/) { }
    virtual RtmpStreamController* asRtmp() { return nullptr; }
    virtual ProgressiveStreamController* asProgressive() { return nullptr; }
    virtual void checkPausedBuffer() { }
    virtual void setTransmit(bool /*on*/) { }
};

class RtmpStreamController final : public StreamController {
public:
    explicit RtmpStreamController(NetStream* stream);
    // A play first completes a close deferred from inside the stream's
    // own status handler, resets the stream unless it asks to keep
    // playing, and leaves the command to the server.
    bool play(LegacyNativeCall& call) override;
    // A play2 becomes a play for reset, append, stop and a resume before
    // any media; resume after media and switch go to the server with the
    // offset they need; a switch to a time already played fails here.
    bool play2(LegacyNativeCall& call) override;
    // The seek is announced and left to the server.
    bool seek(LegacyNativeCall& call) override;
    bool pause(LegacyNativeCall& call) override;
    bool publish(LegacyNativeCall& call) override;
    void resetFlags(bool clearLocalPause) override;
    void checkPausedBuffer() override;
    void setTransmit(bool on) override;
    // "seek" (or "seekRaw" after a seek served from the buffer) with the
    // call's arguments.
    void sendSeek(LegacyNativeCall& call, bool raw);
    // "pauseRaw" with paused and the stream time in whole seconds.
    void sendPauseRaw(LegacyNativeCall& call, bool paused);
    bool transmitStopped() const { return m_transmitStopped; }
    RtmpStreamController* asRtmp() override { return this; }
    // The server's "pause" a local pause still owes (force: send it in
    // any case).
    void sendPause(bool force);

    bool localPausePending() const { return m_localPausePending; }
    void setLocalPausePending(bool on) { m_localPausePending = on; }
    bool localPause() const { return m_localPause; }

private:
    NetStream* m_stream;
    CorePlayer* m_player;
    bool m_bufferFlushed = false;
    bool m_localPausePending = false;
    bool m_localPause = false;
    bool m_transmitStopped = false;
    uint8_t m_pauseState = 0;
};

class ProgressiveStreamController final : public StreamController {
public:
    explicit ProgressiveStreamController(NetStream* stream);
    ~ProgressiveStreamController() override;
    // A string names a file or URL: a native video name on a stream a stage
    // video shows plays on the device's player, any other through the file
    // player; null (content of version 10 and later) enters data
    // generation. The result (false for a refused URL) travels in the call
    // record.
    bool play(LegacyNativeCall& call) override;
    bool play2(LegacyNativeCall&) override { return true; }
    // At most ten seeks between two stream updates; the file player seeks
    // on its thread, data generation tells the script after the call.
    bool seek(LegacyNativeCall& call) override;
    bool pause(LegacyNativeCall& call) override;
    bool publish(LegacyNativeCall&) override { return false; }
    // A close stops the device's player.
    bool sendCloseCommands(bool force) override;
    ProgressiveStreamController* asProgressive() override { return this; }
    // Every stream update: the seeks of the next frame may come.
    void checkPausedBuffer() override { m_seekCount = 0; }

    // The name (its query cut) ends in a native video extension or, longer
    // than five characters, in ".m3u8"; case is ignored.
    static bool isNativeVideoName(const std::string& name);
    // A URL of the "asfunction:" scheme (after leading blanks, any case).
    static bool isScriptFunctionUrl(const std::string& url);
    bool nativePlayback() const { return m_nativePlayback; }
    int32_t seekCount() const { return m_seekCount; }
    // The policy check of a download a stream with checkPolicyFile set asks
    // for has answered: the request goes into the player's URL queue.
    static void onPolicyChecked(CorePlayer* player, URLRequest* request);

private:
    // A download of url for the file player, on the player's URL road.
    void requestDownload(CorePlayer* player, const std::string& url, bool startNonzero);

    NetStream* m_stream;
    bool m_nativePlayback = false;
    int32_t m_seekCount = 0;
};
