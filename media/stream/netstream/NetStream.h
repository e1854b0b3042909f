// media/stream/netstream/NetStream.h
//
// NetStream: the native stream behind one script or legacy NetStream. It
// belongs to a connection's session (NetConnection, which routes messages
// to it through NetStreamHooks) and holds what a stream plays or
// publishes with: its command controller, its four outgoing channels (one
// message queue each, registered with the connection's chunk writer),
// eight bandwidth meters, its buffer and reliability settings, and the
// texts it reports. It is also what reports back to its owner: status and
// call results go to the legacy peer's "onStatus" and "onResult";
// ScriptOwnedNetStream sends them to its script object instead.
//
// Ownership: the legacy peer (kind 16) holds the stream as its native
// data; the peer's release function unlinks the stream from its
// connection's list under the connection's stream-list lock first and
// then deletes it, so a thread walking the list never meets a stream
// being destroyed. A stream outlives its connection: when the session
// closes it tells each stream, which forgets it and lets go of its
// channels while the writer still stands.
//
// Lock order: the connection's stream-list lock, then attachLock or
// decoderLock of the stream.
#pragma once

#include "legacy/objects/RCScriptAtom.h"
#include "legacy/objects/ScriptAtom.h"
#include "media/sound/SoundXform.h"
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/decode/ReplayQueue.h"
#include "media/stream/decode/StreamAudioDecoder.h"
#include "media/stream/decode/StreamDecoderClient.h"
#include "media/stream/decode/StreamSideQueues.h"
#include "media/stream/decode/VideoOutputHost.h"
#include "media/stream/netstream/BandwidthMeter.h"
#include "media/stream/netstream/PublishClock.h"
#include "media/stream/netstream/PublishSources.h"
#include "media/stream/netstream/StreamQueueMarks.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "platform/ios/ThreadEvent.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AppendState;
class CorePlayer;
class FilePlayback;
class LegacyScriptObject;
struct NetStreamProgressive;
class MediaMessageBuffer;
class MediaMessageQueue;
class NetStreamPlayoutFeed;
class StreamAudioPlayer;
class NetStream;
class SObject;
class StreamDisplays;
class NetConnection;
class PeerToPeerTransport;
class SecurityContext;
class StreamController;
class View;
struct LegacyNativeCall;
namespace tvmplus {
class ScriptObject;
}

// What the script object that owns a stream does for it.
class NetStreamOwner {
public:
    // The cached metaData and xmpData of "info" become undefined.
    virtual void forgetStreamMetadata() = 0;
    // A status as a "netStatus" event of the owner; the listener's answer.
    // keys (null-ended) name extra properties, values holds theirs.
    virtual bool deliverStatus(const char* code, const char* level, const char* description,
        const char* details, const ScriptAtom* info, bool wantResult, const char* const* keys = nullptr,
        const ScriptAtom* values = nullptr)
        = 0;
    // The client's (else the owner's own) handler name with the values;
    // true when it ran.
    virtual bool callClientHandler(const char* name, const ScriptAtom* values, int32_t count) = 0;
    // A client method a peer or server calls, with its answer in result
    // (the caller releases it); true when it was found and ran.
    virtual bool callClientMethod(
        const char* name, const ScriptAtom* values, int32_t count, ScriptAtom* result)
    {
        return callClientHandler(name, values, count);
    }
    // A "mediaTypeData" NetDataEvent {handler, args} stamped seconds, when
    // someone listens.
    virtual void dispatchDataEvent(
        const char* handler, const ScriptAtom* values, int32_t count, double seconds)
        = 0;
    // The owner's client "onPeerConnect" asked about subscriber's owner:
    // a Boolean answer decides, anything else accepts.
    virtual bool askPeerConnect(NetStreamOwner* subscriber) = 0;
    // Where the script object of a peer stream (subscriber) is held:
    // kPeerAttached in this publisher's peerStreams, kPeerUnconnected in
    // the connection's unconnectedPeerStreams, kPeerNowhere in neither
    // (it has gone). Those lists keep the peer streams' objects alive.
    enum PeerPlace { kPeerNowhere = 0, kPeerUnconnected = 1, kPeerAttached = 2 };
    virtual void placePeerStream(NetStreamOwner* subscriber, PeerPlace place)
    {
        (void)subscriber, (void)place;
    }
    // The content version of the owner's movie.
    virtual int ownerContentVersion() = 0;
    // The stream lets go of the owner's legacy peer.
    virtual void streamGone() = 0;
    // The owner's object encoding (3 writes commands in the newer form).
    virtual uint32_t ownerObjectEncoding() = 0;
    // The script object whose values the stream's codecs carry.
    virtual tvmplus::ScriptObject* scriptContext() = 0;
    // A responder (a wrapped script Responder, kind 39) gets value as its
    // result (isResult) or status; false when it is no Responder.
    virtual bool deliverResponderResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value) = 0;

protected:
    ~NetStreamOwner() = default;
};

// Where a stream's decoders come from. hardware: a decoder of codec that
// takes the stream's media itself (by default the target view's, through
// View::createVideoDecoder); wrapper: the threaded decoder; audio: the
// separate audio decoder (none by default). Tests set their own.
struct NetStreamDecoderFactory {
    MediaDecoder* (*hardware)(NetStream* stream, View* view, int32_t codec) = nullptr;
    MediaDecoder* (*wrapper)(NetStream* stream) = nullptr;
    MediaDecoder* (*audio)(NetStream* stream) = nullptr;
    // The stream's "now" in ms; by default its player's clock.
    int32_t (*clock)(NetStream* stream) = nullptr;
};
void setNetStreamDecoderFactory(const NetStreamDecoderFactory& factory);
const NetStreamDecoderFactory& netStreamDecoderFactory();

// The platform's own decoders (its AVC decoder) for a stream, made by the
// view the stream's pictures go to; the threaded decoder asks it first.
class ViewPlatformDecoders final : public PlatformDecoderFactory {
public:
    MediaDecoder* createDecoder(int32_t videoCodec, int32_t audioCodec) override;
    View* view = nullptr;
};

class NetStream : public NetStreamHooks,
                  public PlayBufferOwner,
                  public DirectPlayOwner,
                  public StreamAudioSource {
public:
    // The peer kinds the stream's code tests.
    static constexpr uint8_t kKindStream = 16;
    static constexpr uint8_t kKindConnection = 15;
    static constexpr uint8_t kKindResponder = 39;

    enum Direction : int32_t { kIdle = 0, kPublishing = 1, kPlaying = 2 };
    enum Meter : int {
        kVideoMeter,
        kAudioMeter,
        kDataMeter,
        kTotalMeter,
        kVideoCountMeter,
        kPlaybackMeter,
        kEncodedMeter,
        kDecodeTimingMeter,
        kMeterCount
    };
    // The outgoing channels: audio, video, data and control, and a spare.
    enum Channel : int { kAudioChannel, kVideoChannel, kDataChannel, kSpareChannel, kChannelCount };

    static constexpr uint32_t kDefaultProgressiveBufferTime = 2000;
    static constexpr uint32_t kDefaultMaxPauseBufferTime = 600000;
    static constexpr uint32_t kDefaultBackBufferTime = 3000;

    // A ScriptOwnedNetStream for owner, else a plain stream.
    static NetStream* create(
        CorePlayer* player, NetConnection* connection, NetStreamOwner* owner, SecurityContext* context);
    NetStream(CorePlayer* player, NetConnection* connection, SecurityContext* context);
    virtual ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // --- The stream-client interface -------------------------------------------------
    void attachAudioTarget(void* target, uintptr_t options, bool replace);
    void detachAudioTarget(void* target);
    // A status to the owner; the four play failures drop the metadata
    // first. info, when given, is the legacy info object as it stands.
    // keys (null-ended) and values are extra properties of the info
    // object.
    virtual bool notifyStatus(const char* code, const char* level, const char* description = nullptr,
        const char* details = nullptr, const ScriptAtom* info = nullptr, bool wantResult = false,
        const char* const* keys = nullptr, const ScriptAtom* values = nullptr);
    virtual NetStreamOwner* ownerObject() const { return nullptr; }
    // The owner is going: nothing reaches it from here on.
    virtual void forgetOwner() { }
    int32_t sourceKind() const { return 2; }
    // The responder's "onResult" (isResult) or "onStatus" with value.
    virtual bool deliverResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value);

    // --- NetStreamHooks --------------------------------------------------------------
    uint32_t streamId() const override { return m_streamIndex; }
    bool isClosing() const override { return m_closing; }
    MediaMessageQueue* mainQueue() override;
    bool isBeingDestroyed() const override { return m_destroying; }
    // Received messages feed the receive meters.
    void accountMessage(uint8_t type, uint32_t size, bool received) override;
    void controlEvent(int eventType) override;
    // Received audio and video go through the stream's intake.
    void takeAudio(MediaMessageBuffer* message) override;
    void takeVideo(MediaMessageBuffer* message) override;
    // The stream-begin and stream-is-recorded events the transport left.
    void takeStreamEvents();
    void sessionClosing() override;
    // Data messages wait in the stream's data queue until they are due.
    void takeData(MediaMessageBuffer* message) override;
    int pumpDataMessages() override;
    // The stream's update; whether its queues still hold media.
    bool mediaStep() override;
    // Its session's network tick runs its update (a stream of a
    // media-server connection); the player's stream step runs the others'.
    bool updatedBySession() const;
    void deliverQueuedStatus(const char* code, const char* level, const char* key, double value) override;

    // --- Set-up and teardown ---------------------------------------------------------
    // The four channels with the connection's writer (weights 100, 1, 10
    // and 10).
    void registerChannels();
    void unregisterChannels();
    // Close and cut every tie to the connection; a second call does
    // nothing.
    void detachFromConnection();
    // The stream moved to connection (already linked into its list).
    void reattach();
    // The stored metadata goes and the owner's cached values with it.
    void forgetMetadata();
    // The release function of the legacy peer: unlinks under the
    // connection's lock, deletes the stream, and the peer stands for none.
    static void releasePeer(LegacyScriptObject* peer, void* stream);
    // Links the stream into its connection's list, under its lock.
    void linkIntoConnection();

    // --- Operations the dispatcher and controllers use -------------------------------
    // Stops what the stream plays or publishes and returns it to idle;
    // force also lets go of the last picture.
    void close(bool force = false);
    // Tears the decode state down; forget drops what the owners already
    // let go of, remove deletes the controller too.
    void resetPipeline(bool forget, bool remove);
    // The buffer time to the play buffer and the publish queue; 0 or
    // flush empties them.
    void setQueueBufferTimes(uint32_t ms, bool flush);
    // Milliseconds buffered: the publish queue's while publishing, the
    // play buffer's (or the direct queue's) while playing, else 0.
    double bufferLength() const;
    void setBufferTime(uint32_t ms);
    // Sends a command message on the data channel: name, transaction,
    // null, then the values. False when it did not go.
    bool sendCommand(const char* name, uint32_t transaction, const ScriptAtom* values, int32_t count);
    // values ZMF0-encoded as one message on channel: a command (20, or 17
    // for encoding 3) or a data message (18, or 15). False when it did not
    // go.
    bool postValues(const ScriptAtom* values, int32_t count, bool command, int channel, uint32_t timestamp);
    // values ZMF0-encoded into bytes, with the message type they go as.
    bool encodeValues(
        const ScriptAtom* values, int32_t count, bool command, uint8_t* type, std::vector<uint8_t>& bytes);
    // A script send: values (the handler's name first) as one data message
    // stamped by the publish clock, only while publishing or playing from
    // a peer on a media-server connection. False when nothing went.
    bool sendData(const ScriptAtom* values, int32_t count);
    // The message queue of channel (none once the connection is gone).
    MediaMessageQueue* channel(int index) const { return m_channels[size_t(index)].get(); }
    StreamController* controller() const { return m_controller.get(); }
    void setController(std::unique_ptr<StreamController> controller);
    // Keeps the controller of the connection's kind (progressive on a
    // null connection, else media-server).
    void ensureController();
    // The sound's owner: the first audio target's clip, or none for the
    // root movie.
    void* soundOwner() const { return m_soundOwner; }
    size_t audioTargetCount() const { return m_audioTargets.size(); }
    // Stream is live: its direct queue is active (no buffer time) or the
    // server has not said it is recorded.
    bool isLive() const { return m_bufferTime == 0 || !m_recorded; }

    // --- Status (deferred and to the far end) ---------------------------------------
    // A status with one extra key for the connection's event pump, so no
    // script code runs inside the current operation.
    void postStatus(const char* code, const char* level, const char* key, double value);
    // "NetStream.SeekStart.Notify" for a seek to ms; content of version 11
    // or lower never hears it.
    void reportSeekStart(uint32_t ms);
    // An "onStatus" command to the other end of the stream.
    bool sendStatusToPeer(const char* level, const char* code, const char* description);
    // The publishing stream's script code decides whether subscriber may
    // play it.
    bool askPeerConnect(NetStream* subscriber);
    // The player's elapsed milliseconds that stamp outgoing messages.
    uint32_t playerMillis() const;

    // --- Data messages ---------------------------------------------------------------
    // The data queue's head (kind 2); the queue holds the messages until
    // they are due.
    MediaMessageBuffer* peekQueue(int kind);
    MediaMessageBuffer* popQueue(int kind);
    // The due head of the data queue (message null) or message itself,
    // taken: 1 when it was consumed, else 0. Takes the message over.
    int processDataMessage(MediaMessageBuffer* message = nullptr);
    int processPreloadDataMessage();
    // The server's command messages on the stream, at most 17: an
    // "onStatus" reaches script code with its info object as it came.
    int processCommandMessages();
    void dispatchDataMessage(
        const uint8_t* payload, uint32_t length, const char* const* excluded, uint32_t timestamp);
    void readVideoMetadata(const uint8_t* payload, uint32_t length);
    void dispatchPlayComplete();
    // The end of the stream: a held Play.Complete goes out now; false when
    // none was held.
    bool releaseHeldPlayComplete();
    // A message played from the play buffer is kept for a seek back into
    // what was played, when the stream seeks in its buffer (a server's
    // stream with a buffer time whose server lets it).
    void keepPlayedData(const MediaMessageBuffer& message);
    MediaMessageBuffer* heldPlayComplete() const { return m_heldPlayComplete.get(); }
    // info's metaData and xmpData from the stored copies, or null; the
    // caller releases the value.
    RCScriptAtom storedMetaData();
    RCScriptAtom storedXMPData();
    void advanceTime();
    // The playhead in ms (until the decode path keeps one: the time).
    int32_t currentTimeMs() const;
    static const char* const kExcludedHandlerNames[];

    // --- Fields ----------------------------------------------------------------------
    CorePlayer* player() const { return m_player; }
    NetConnection* connection() const { return m_connection; }
    void setConnection(NetConnection* connection);
    // A null connection: files and appended bytes, no server.
    bool onNullConnection() const;
    LegacyScriptObject* legacyPeer() const { return m_legacyPeer; }
    void setLegacyPeer(LegacyScriptObject* peer) { m_legacyPeer = peer; }
    SecurityContext* securityContext() const { return m_securityContext; }
    void setStreamIndex(uint32_t index)
    {
        m_streamIndex = index;
        m_publishQueue.setStreamId(index);
    }
    int32_t direction() const { return m_direction; }
    void setDirection(int32_t direction) { m_direction = direction; }
    bool appendMode() const { return m_appendMode; }
    uint32_t progressiveBufferTime() const { return m_progressiveBufferTime; }
    uint32_t bufferTime() const { return m_bufferTime; }
    uint32_t maxPauseBufferTime() const { return m_maxPauseBufferTime; }
    void setMaxPauseBufferTime(uint32_t ms) { m_maxPauseBufferTime = ms; }
    uint32_t bufferTimeMax() const { return m_bufferTimeMax; }
    uint32_t backBufferTime() const { return m_backBufferTime; }
    void setBackBufferTime(uint32_t ms) { m_backBufferTime = ms; }
    bool inBufferSeek() const { return m_inBufferSeek; }
    void setInBufferSeek(bool on) { m_inBufferSeek = on; }
    bool checkPolicyFile() const { return m_checkPolicyFile; }
    void setCheckPolicyFile(bool on) { m_checkPolicyFile = on; }
    bool paused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    bool preloading() const { return m_preloading; }
    void setPreloading(bool on) { m_preloading = on; }
    bool inStatus() const { return m_inStatus; }
    bool closeDeferred() const { return m_closeDeferred; }
    void setCloseDeferred(bool deferred) { m_closeDeferred = deferred; }
    bool isDirectPublisher() const { return m_directPublisher; }
    void setDirectPublisher(bool on) { m_directPublisher = on; }
    const std::string& farPeerId() const { return m_farPeerId; }
    void setFarPeerId(std::string id) { m_farPeerId = std::move(id); }
    // The far peer ID names a group (it begins "G:", case ignored).
    bool farPeerIsGroup() const;
    const std::string& nearNonce() const { return m_nearNonce; }
    const std::string& farNonce() const { return m_farNonce; }
    const std::string& publishedName() const { return m_publishedName; }
    const std::string& resourceName() const { return m_resourceName; }
    void setResourceName(std::string name) { m_resourceName = std::move(name); }
    // The last progressive play named a URL its content may not use.
    bool playRefused() const { return m_playRefused; }
    void setPlayRefused(bool refused) { m_playRefused = refused; }
    const std::string& uri() const { return m_uri; }
    void setUri(std::string uri) { m_uri = std::move(uri); }
    bool useHardwareDecoder() const { return m_useHardwareDecoder; }
    void setUseHardwareDecoder(bool on) { m_useHardwareDecoder = on; }
    bool hardwareDecoderSettable() const { return m_hardwareDecoderSettable; }
    // Decoding started: the choice of decoder is made.
    void lockHardwareDecoderSetting() { m_hardwareDecoderSettable = false; }
    uint64_t multicastHandle() const { return m_multicastHandle; }
    double time() const { return m_time; }
    double currentFps() const { return m_currentFps; }
    double droppedFrames() const { return m_droppedFrames; }
    double audioLossFallback() const { return m_audioLossFallback; }
    double videoLossFallback() const { return m_videoLossFallback; }
    uint32_t decodedFrames() const { return m_decodedFrames; }
    uint32_t videoCodec() const { return m_videoCodec; }
    uint32_t audioFormat() const { return m_audioFormat; }
    void setTime(double seconds) { m_time = seconds; }
    int32_t lastAudioTaken() const { return m_lastAudioTaken; }
    int32_t lastVideoTaken() const { return m_lastVideoTaken; }
    void setLastTaken(int32_t audioMs, int32_t videoMs)
    {
        m_lastAudioTaken = audioMs;
        m_lastVideoTaken = videoMs;
    }
    int32_t videoWidth() const { return m_videoWidth; }
    int32_t videoHeight() const { return m_videoHeight; }
    double nominalFrameRate() const { return m_nominalFrameRate; }
    uint32_t decodeOptions() const { return m_decodeOptions; }
    void setDecodeOptions(uint32_t word) { m_decodeOptions = word; }
    // The picture stays on an attached display after a close that keeps
    // the decoders; the display tells the stream it shows it.
    void setDisplayAttached(bool attached, bool inDisplayTree)
    {
        m_displayAttached = attached;
        m_displayInTree = inDisplayTree;
    }
    // The Videos that show this stream's pictures, newest first. Each is
    // held weakly (a Video that goes away drops out) with the call that
    // finds its display node, which the Video's own layer owns.
    using DisplayNodeOf = SObject* (*)(const void* display);
    void attachDisplay(void* display, DisplayNodeOf nodeOf);
    // A display without a node (a video texture): each shown picture is
    // handed to sink as 32-bit BGRA rows, with its colour-space index (the
    // matrix 0 to 3, 5 for another; 16 added for full range). Held weakly as the
    // Videos are; detachDisplay ends it.
    using PictureSink = void (*)(void* display, const uint8_t* pixels, int32_t rowBytes, int32_t width,
        int32_t height, int32_t colourSpace);
    void attachPictureSink(void* display, PictureSink sink);
    void detachDisplay(const void* display);
    int32_t displayCount() const;
    // The node of the newest attached Video still alive, or null.
    SObject* attachedVideoNode() const;
    // Each Video is given the stream again: it is drawn anew with the
    // held picture, at whatever size the stream now has.
    void regiveDisplays();
    // The Videos show nothing of the stream any more (it let go of its
    // pictures); they stay attached.
    void clearDisplayedPictures();
    // The platform decoders of the current target view; null without one.
    PlatformDecoderFactory* platformDecoders()
    {
        return m_platformDecoders.view ? &m_platformDecoders : nullptr;
    }
    // The current picture onto every attached Video's node; false when
    // there is no picture or no node to draw on.
    bool drawCurrentFrame();
    bool keepsPicture() const { return m_keepsPicture; }
    bool decoderRestartPending() const { return m_decoderRestart; }
    // The next update starts the decoders afresh.
    void markDecoderRestart() { m_decoderRestart = true; }
    // A buffer time of 0 becomes 1 ms, marked as forced.
    void forceMinimalBuffer()
    {
        m_bufferTime = 1;
        m_forcedBuffer = true;
    }
    bool resumeAfterFlush() const { return m_resumeAfterFlush; }
    void setResumeAfterFlush(bool on) { m_resumeAfterFlush = on; }
    bool forcedBuffer() const { return m_forcedBuffer; }
    int64_t pendingTransitionOffset() const { return m_pendingTransitionOffset; }
    void setPendingTransitionOffset(int64_t ms) { m_pendingTransitionOffset = ms; }
    bool drainAtEnd() const { return m_drainAtEnd; }
    StreamQueueMarks& queues() { return m_queues; }
    const StreamQueueMarks& queues() const { return m_queues; }
    PublishClock& publishClock() { return m_publishClock; }
    BandwidthMeter& meter(int index) { return m_meters[size_t(index)]; }
    const BandwidthMeter& meter(int index) const { return m_meters[size_t(index)]; }
    std::recursive_mutex& qosLock() { return m_qosLock; }
    std::recursive_mutex& decoderLock() { return m_decoderLock; }
    // The last onMetaData and onXMPData messages.
    const std::vector<uint8_t>& metaDataCopy() const { return m_metaDataCopy; }
    const std::vector<uint8_t>& xmpDataCopy() const { return m_xmpDataCopy; }
    void setMetaDataCopy(std::vector<uint8_t> bytes) { m_metaDataCopy = std::move(bytes); }
    void setXmpDataCopy(std::vector<uint8_t> bytes) { m_xmpDataCopy = std::move(bytes); }

    // The reliability flags: audio's starts at 2 (not set, reads true).
    bool reliable(int which) const;
    Reliability reliability() const override;
    const char* directPeerId() const override
    {
        return m_farPeerId.empty() || farPeerIsGroup() ? nullptr : m_farPeerId.c_str();
    }
    bool sendsToPeers() const override { return m_directPublisher || m_fedByPeer; }
    void takePeerStreamId(uint32_t id) override;
    void acceptedPeerFlow(const std::string& nearNonce, const std::string& farNonce) override;
    void peerFlowClosed() override;
    tvmplus::ScriptObject* scriptObject() const override;
    LegacyScriptObject* legacyObject() const override { return m_legacyPeer; }
    // A peer's flow feeds this stream (a subscriber of this connection's
    // direct publishers).
    bool fedByPeer() const { return m_fedByPeer; }
    bool reliableSet(int which) const { return m_reliableSet[size_t(which)]; }
    // Stores the flag (not pushed to peers: the peer streams keep theirs
    // until peer-to-peer streaming exists) and marks it set.
    void setReliable(int which, bool on);
    bool audioSampleAccess() const { return m_audioSampleAccess; }
    void setAudioSampleAccess(bool on) { m_audioSampleAccess = on; }
    bool videoSampleAccess() const { return m_videoSampleAccess; }
    void setVideoSampleAccess(bool on) { m_videoSampleAccess = on; }

    // --- Command messages, peer subscribers and publishing ---------------------------
    // One command message (type 20, or 17 with a leading 0 byte) addressed
    // to the stream.
    void onCommandMessage(const MediaMessageBuffer& message);
    // message to channel: a direct publisher copies it to each subscriber
    // that wants it; any other stream queues it (or hands it to its publish
    // queue when it comes from a publisher that buffers).
    void sendMessage(std::shared_ptr<MediaMessageBuffer> message, int channel, bool fromPublisher);
    // A subscribing peer's "play" (values: name, transaction, command
    // object, then the play arguments) and its "closeStream".
    void onPeerPlay(const ScriptAtom* values, int32_t count);
    void onPeerCloseStream();
    // "|RtmpSampleAccess" with the two grants, to the remote side.
    void sendSampleAccess();
    // The sample-access grants, then the stream-begin user control message.
    void sendStreamBegin();
    // Subscribers attached to this direct publisher.
    int32_t peerStreamCount();
    // The publisher's reliability flags (bits 1 audio, 2 video, 4 data) to
    // each subscriber that has not set its own.
    void propagateReliability(int which);
    // The publish paths of a direct or group publisher: name is the
    // argument (none for unpublish).
    void publishDirect(const std::string* name);
    void publishToGroup(const std::string* name);
    const std::string& playedName() const { return m_playedName; }
    void setPlayedName(std::string name) { m_playedName = std::move(name); }
    bool receivesAudio() const { return m_receiveAudio; }
    bool receivesVideo() const { return m_receiveVideo; }
    bool pausedByPeer() const { return m_pausedByPeer; }
    bool awaitsVideoKeyframe() const { return m_awaitVideoKeyframe; }
    double publishStartTime() const { return m_publishStartTime; }
    void setPublishStartTime(double seconds) { m_publishStartTime = seconds; }
    double peerJoinTime() const { return m_peerJoinTime; }
    // The direct publisher this peer stream is attached to (0: none).
    uint64_t attachedPublisher() const { return m_attachedPublisher; }
    uint64_t serial() const { return m_serial; }
    void setPublishedName(std::string name) { m_publishedName = std::move(name); }
    // The group service's handle of the stream (0: it joined no group).
    void setMulticastHandle(uint64_t handle) { m_multicastHandle = handle; }
    // The connection's group service (its peer-to-peer glue), null
    // without one.
    PeerToPeerTransport* groupService() const;

    // --- Publishing the microphone and the camera -----------------------------------
    // The sources attached for publishing (null: none). Setting one does
    // not tell it; the dispatcher calls its subscriber interface.
    StreamPublishSource* attachedMicrophone() const { return m_attachedMicrophone; }
    void setAttachedMicrophone(StreamPublishSource* source) { m_attachedMicrophone = source; }
    StreamPublishSource* attachedCamera() const { return m_attachedCamera; }
    void setAttachedCamera(StreamPublishSource* source) { m_attachedCamera = source; }
    // The source is going: the stream forgets it without telling it.
    void publishSourceGone(StreamPublishSource* source);
    // Both sources are told the stream stops publishing them.
    void detachPublishSources();
    bool cameraSnapshot() const { return m_cameraSnapshot; }
    int32_t cameraSnapshotTime() const { return m_cameraSnapshotTime; }
    void setCameraSnapshot(bool on, int32_t ms)
    {
        m_cameraSnapshot = on;
        m_cameraSnapshotTime = on ? ms : 0;
    }
    // The publish clock starts over from its current reading, so the
    // timestamps a peer sees go on without a jump when a source changes.
    void reanchorPublishClock();
    bool isPublishing() const { return m_direction == kPublishing; }
    // One encoded sound block of the attached microphone (main thread):
    // captureMs is the capture's own time, mapped onto the publish clock
    // so that the blocks keep their spacing, newestMs the newest capture
    // time of the blocks at hand (which maps to now when the mapping
    // starts); an empty payload is the silence marker. False when the
    // stream does not publish.
    bool publishAudio(const uint8_t* payload, uint32_t length, uint32_t captureMs, uint32_t newestMs);
    // The empty audio message that ends the sound when the microphone is
    // detached: stamped by the player's clock, never before the last block.
    void sendAudioEnd();
    // One encoded picture of the attached camera at the publish clock's
    // reading (never earlier than the last one sent). False when the
    // stream does not publish or has no stream id.
    bool publishVideo(const uint8_t* payload, uint32_t length);
    // Whether the connection takes more now, and the stream's own
    // peer-to-peer flow of the channel's messages too (the camera counts a
    // dropped frame otherwise; the microphone drops the message).
    bool canSendNow(int channel = kVideoChannel) const;
    // Whether the stream's own peer-to-peer flow of a channel (audio,
    // video, data) can take data; true while it has none.
    bool flowCanSend(int channel) const;
    void countDroppedVideoFrame() { m_droppedFrames += 1; }
    uint32_t lastAudioTimestamp() const { return m_lastAudioTimestamp; }
    uint32_t lastVideoTimestamp() const { return m_lastVideoTimestamp; }

    // --- Server seek and pause ---------------------------------------------------------
    // The presentation timing starts over (full: the kept replay samples
    // go too); the decoder stays.
    void resetPresentationTiming(bool full);
    // A seek the server serves: the feeder stops, the decoder is to seek
    // and the position waits for the first new frame.
    void beginServerSeek();
    // The stream starts playing from a seek or an unpause while idle.
    void resetForPlaying();
    // A command went to the server that it answers on this stream ("play"):
    // settleIntake first waits for a command of the server's to come.
    void expectServerAnswer();
    // A seek inside the play buffer to ms: the decoder seeks there and
    // the position waits for its frame.
    void seekDecoderTo(int32_t ms);
    // A seek the stream serves itself, from its file player (fromFile: to
    // target) or from the appended data: the feeder stops, the decoder
    // drops what it holds (at once, or before the first message after the
    // seek), the position waits for that message and every queue empties.
    void beginLocalSeek(int32_t target, bool fromFile);
    // The decoder pauses (pausing) or resumes, the position freezes or
    // starts over (bufferFlushed).
    void applyPauseChange(bool pausing, bool bufferFlushed);
    // The feeder restarts when it has a decoder to feed.
    void restartFeeder();
    // The newest timestamp the play buffer holds, or -1.
    int64_t newestBufferedTime();
    PublishQueue& publishQueue() { return m_publishQueue; }
    DirectPlayQueue& directQueue() { return m_queues.direct; }
    // The streams of the connection, in list order.
    std::vector<NetStream*> connectionStreams() const;

    // --- Statistics ------------------------------------------------------------------
    // A picture shown (true) or a pass without one (false).
    void noteFrame(bool shown);
    void setTimeFromClock(bool countFrame);
    void countMessageBytes(uint32_t bytes, uint8_t type);
    void noteBufferEvent(uint16_t code);
    double currentBytesPerSecond(int type) const;
    double byteCount(int type) const;
    double maxBytesPerSecond() const;
    double playbackBytesPerSecond() const;
    double bufferByteLength(int kind, bool withDecoder);
    double bufferSeconds(int kind, bool withDecoder);
    double lossRate(int type) const;
    void setLossRate(int type, double value);
    // The ms of live media waiting to play: the more of what the direct
    // queue holds and what the stream playout has queued.
    uint32_t liveDelay() const;
    // The streamed playout of a stream without a buffer time: its sound
    // goes there, not to the decoder, and the stream's time follows it.
    // Made while the direct queue is active (unless the decode option
    // word keeps the sound on the decoder), deleted once it is not.
    void resetAudioPlayout();
    // A pause of such a stream: the playout is told its sound ended, and
    // plays out what it holds.
    void endPlayoutSound();
    // The playout the script's useJitterBuffer reads and sets: none for a
    // stream whose sound goes to clips.
    StreamAudioPlayer* streamPlayout() const;
    // The player is being destroyed: the feeder, which reads its clock,
    // stops, and the stream playout, which plays for it, goes without
    // asking it anything more.
    void playerGone();
    // The bytes the progressive source has downloaded, or (total) the
    // length it expects; 0 without one, or while the length is unknown.
    double progressiveBytes(bool total) const;
    // The summary line's name of a video codec id.
    static const char* qosCodecName(int32_t codec);
    // The summary line (empty while no rendering rate was noted).
    std::string qosSummary() const;
    // Writes the line to category log 1 when the log mask allows it and
    // starts the rendering rate over; true when a line went.
    bool logQoSSummary();
    void setRenderMode(int32_t mode) { m_currentRenderMode = mode; }
    void setOnStageVideo(bool on) { m_onStageVideo = on; }
    void setDetectedVideoCodec(int32_t codec) { m_detectedVideoCodec = codec; }
    void setVideoSize(int32_t width, int32_t height)
    {
        m_videoWidth = width;
        m_videoHeight = height;
    }

    // --- Decoding: start, the feeder thread and the update ---------------------------
    // Bits of the decode option word.
    enum DecodeOption : uint32_t {
        kPreferHardware = 0x01,
        kFeederPresents = 0x02,
        kLocalStartsAtStep = 0x08,
        kExclusiveHardware = 0x10,
        kNoAudioBypass = 0x20,
        kReplayQueueOn = 0x80,
    };
    // Bits of a Video node's render flags (its character's video flags).
    enum VideoRenderFlag : uint8_t {
        kHardwareCapableTarget = 0x40,
    };
    // (Re)starts decoding: chooses the mode and the decoder, configures it
    // and primes it with the configuration or the replay queue.
    void startDecoding();
    // Re-sends the configuration the decoder needs for the current picture.
    void requeueConfigSamples();
    MediaSample* rememberAvcConfig(const std::shared_ptr<MediaMessageBuffer>& message);
    bool isCurrentAvcConfig(const MediaMessageBuffer& message) const;
    // The "NetStreamDataFeeder" thread; stop signals and joins.
    void startFeeder();
    void stopFeeder();
    bool feederRunning() const { return m_feederRunning.load(); }
    // A held thread starts and stops as always but runs no pass: for a
    // caller that runs every pass itself and must not find one of the
    // thread's run before its own (a test of what one pass does).
    void holdFeederThread(bool held) { m_feederThreadHeld = held; }
    // One pass of the feeder (the thread repeats it every 15 ms at most).
    void feederPass();
    // On a virtual clock, before a frame's sound is mixed: waits until a
    // whole pass of the feeder began after the call and moved nothing
    // (the decoder took all it takes) and the decoder caught up with what
    // it was given, the machine's pace not mattering. Gives up at
    // deadline; after a wait that ran out, later calls only look (a
    // decoder that never decodes stalls no frame after the first) until
    // the stream is found settled again. False when it gave up.
    bool settleDecoding(std::chrono::steady_clock::time_point deadline);
    // On a virtual clock, before a frame's sound is mixed, for a stream
    // playing from a media server: waits until what the connection took
    // in of each kind of the stream's media reaches aheadMs past the
    // stream's time and a margin for the feeder beyond (or its buffer
    // time, while it buffers, when that is more), or the connection has routed
    // all the server sent and nothing more came for a while: a server
    // that sends nothing more plays as the stall it is. Gives up at
    // deadline (after a wait that ran out, later calls wait briefly until
    // the intake is found settled again). First, when the server owes the
    // stream an answer (expectServerAnswer), for a command of the
    // server's to come, or the server to be quiet for
    // NetConnectionIO::kAnswerQuiet. False when it gave up.
    bool settleIntake(std::chrono::steady_clock::time_point deadline, int32_t aheadMs);
    // One message (or none: only the pending samples) to the decoder;
    // true when the message was consumed.
    bool feedSample(const std::shared_ptr<MediaMessageBuffer>& message, bool final);
    bool feedAudioDecoder(MediaSample* sample);
    // The main-thread half of playback; true when a new frame is shown.
    bool update();
    bool presentFrame(int32_t timeMs, bool hardwareTarget);
    void videoDimensionChanged(int32_t width, int32_t height);
    MediaDecoder* currentVideoDecoder();
    // The decoder when it decodes in hardware; null otherwise.
    MediaDecoder* hardwareDecoder() const
    {
        return m_codecs.decodingMode == kModeHardware ? m_decoder : nullptr;
    }
    // The destination last handed to the hardware decoder (x, y, width,
    // height); its first word is -1 while none is current, as after a
    // change of the video's size.
    const int32_t* displayRect() const { return m_displayRect; }
    void setDisplayRect(const int32_t rect[4]) { std::copy(rect, rect + 4, m_displayRect); }
    // Where a stream a StageVideo shows tells it that its decoding path
    // changed (status, colour space); false when no StageVideo shows it.
    using StageVideoRenderState = bool (*)(NetStream* stream, int32_t status, int32_t colourSpace);
    static void setStageVideoRenderState(StageVideoRenderState report);
    bool tellStageVideo(int32_t status, int32_t colourSpace);
    int32_t currentTimeMs();
    // Gives back the frame, lets go of the decoder and reports
    // "NetStream.Play.Failed" then "NetStream.Play.Stop".
    void failPlayback();
    // A seek (or a step) to ms waits for its frame.
    void setStepTarget(int32_t ms, bool stepping);
    // Playback begins: decoding is to start at the next update.
    void requestDecoderStart();

    // --- What the player asks of every stream (NetStreamPlayerOperations.cpp) --------
    // The player's walks run these (CorePlayer::forEachStream); registered
    // with the player core at start-up.
    static void installStreamOperations();
    // A stream without a decoder (or whose decoder waits) plays on: with
    // exclusive hardware, unpaused and not closing, it restarts decoding
    // and the controller transmits again; the feeder wakes.
    void resumeOutput();
    // The stream gives the hardware up by hint (0: the player pauses every
    // stream; 1: another took it; 2 and up: only a running one): with
    // exclusive hardware, decoding stops and the controller stops
    // transmitting; a stream that had no decoder yet starts none.
    void yieldHardwarePlayback(int32_t hint);
    // With exclusive hardware: the sound stops, the decoder pauses, the
    // time freezes and the controller stops transmitting, until
    // resumeFromSuspend undoes it.
    void suspend();
    void resumeFromSuspend();
    // A new rendering: a software decoder, or a host that handed pictures
    // out, starts over for the new target.
    void reviewHardwareDecoding();
    // The display sends its rectangle again.
    void resetDisplayRect();
    // The feeder, the sound output, the shown frame and the decoder go.
    void stopDecoding();
    // Decoding stops, to start again at the next update: without the
    // replay queue the queued video resumes at its next keyframe.
    void restartForNewTarget();

    // --- Progressive playback and data generation (NetStreamProgressive.cpp) --------
    FilePlayback* filePlayback() const;
    // The local play's pause toggled to paused: the sound output stops and
    // the decoder pauses, or they run again (the Video drawn anew); the
    // time stays where it was until the update runs it on.
    void pauseLocalDecoding(bool paused);
    // A new file playback object (the old one's reference goes).
    FilePlayback* createFilePlayback(int32_t contentVersion);
    // Cancels the stream's downloads, then lets go of the file playback
    // object.
    void cancelLoads();
    // The network tick of the file playback object (or its metadata
    // preload), and a close its thread asked for.
    void tickFilePlayback();
    void enterDataGeneration();
    // The next appended tag continues from the last time pushed; an empty
    // audio message marks the reset.
    void resetAppendedData(bool needHeader = false);
    void appendBytes(const uint8_t* bytes, size_t length);
    // "resetBegin", "resetSeek" or "endSequence" (the native checks).
    void appendBytesAction(const std::string& action);
    AppendState* appendState();
    void wakeFeeder();

    // --- Message intake and playback control ---------------------------------------
    // A received or read message into the play buffer; wake signals the
    // feeder.
    void bufferMessage(std::shared_ptr<MediaMessageBuffer> message, bool wake);
    void bufferDataMessage(std::shared_ptr<MediaMessageBuffer> message, bool wake);
    // A zero-buffer stream's video and data, and its audio.
    void directMessage(std::shared_ptr<MediaMessageBuffer> message);
    void directAudioMessage(std::shared_ptr<MediaMessageBuffer> message);
    // The session's routing by type and buffer time.
    void takeMediaMessage(std::shared_ptr<MediaMessageBuffer> message);
    // The transport's audio and video, into takeMediaMessage.
    void intakeMedia(MediaMessageBuffer* message);
    // To the play buffer or the direct queue, by the buffer time.
    void routeMediaMessage(std::shared_ptr<MediaMessageBuffer> message);
    // The decoder's queue limit for a play-buffer buffer time.
    static int32_t decoderQueueLimit(uint32_t bufferTimeMs);
    // 5000 ms the first time the buffer ran dry, 10000 afterwards.
    uint32_t nextRebufferTime();
    int32_t rebufferCount() const { return m_rebufferCount; }
    // A step of frames inside the buffer; the feeder restarts in every
    // case. call's fourth argument, when it has one, takes the target.
    void stepInBuffer(int32_t frames, LegacyNativeCall* call);
    // A seek or step served from what the buffer holds and kept: false
    // (nothing changed) leaves it to the source. Unless noNotify (a step)
    // it asks for the Seek.Notify and Play.Start of ms.
    bool trySeekInBuffer(int32_t ms, bool forward, bool noNotify = false);
    // The server's stream-begin (isBegin) and stream-is-recorded events.
    void onStreamBegin(bool isBegin);
    bool inBufferSeekActive() const;
    double backBufferLength();
    // A play2 switch point: what is buffered past ms goes.
    void truncateForSwitch(uint32_t ms, bool endVideo);
    bool zeroBuffer() const { return m_zeroBuffer; }
    bool suspended() const { return m_suspended; }
    // The five percentages volume, left-to-left, right-to-left,
    // left-to-right, right-to-right (neutral 100, 100, 0, 0, 100).
    void setSoundTransform(const std::array<int32_t, 5>& transform);
    const std::array<int32_t, 5>* soundTransform() const { return m_soundTransform.get(); }
    static SoundXform soundXformOf(const std::array<int32_t, 5>& record);
    // A message longer than 1 byte of codec 7 with packet type (-1: a
    // sequence header or an end of sequence).
    static bool isAvcPacket(const MediaMessageBuffer& message, int type);

    // --- Codecs and start conditions -----------------------------------------------
    // 1 when the codec record is filled, 0 when the queues cannot tell yet.
    int readCodecsFromQueues();
    // Data messages of the first 9 ms go out; false when the stream may
    // not start yet.
    bool dispatchEarlyData();
    int mayStartPlayback();
    int32_t bufferedMediaDuration();
    int32_t probeSoundFormat();
    // 0 when head[index] may be fed now, 1 when it must wait.
    int handleCodecChange(MediaMessageBuffer* const head[2], int index);
    bool checkCapabilities(const DecoderCapabilities& caps, const CodecRecord& codecs);
    void queueAacConfig(int32_t ms);
    void applyVolume(bool force);
    int32_t detectedVideoCodec() const { return m_detectedVideoCodec; }
    int32_t detectedSoundFormat() const { return m_detectedSoundFormat; }
    bool restartRequested() const { return m_restartRequested; }
    bool hasStarted() const { return m_hasStarted; }
    void setStartedMarks(bool started, bool stoppedAfterStart)
    {
        m_hasStarted = started;
        m_stoppedAfterStart = stoppedAfterStart;
    }
    static AudioFormatRecord audioFormatOf(uint8_t soundByte);

    // --- Playhead and audio pull ---------------------------------------------------
    // Frames of PCM into buffer for the stream's sound channel.
    int32_t readAudioForChannel(uint8_t* buffer, int32_t frames) override;
    // Decoded sound may reach the channel now (a decoder, not paused, the
    // time running, no format change pending); under decoderLock.
    bool audioMayFlow() const;
    // Tops request up with what the decoder's threads still decode, the
    // lock let go while they do (a run on a virtual clock).
    void awaitDecodedAudio(std::unique_lock<std::recursive_mutex>& hold, AudioReadRequest& request);
    int32_t lastDeliveredAudioTime() const { return m_lastDeliveredAudioTime; }
    void setLastShownFrameTime(int32_t ms) { m_lastShownFrameTime = ms; }

    // --- PlayBufferOwner -----------------------------------------------------------
    PlayBufferState playBufferState() override;
    int32_t playBufferClock() override { return nowMs(); }
    void rebufferRaised() override;
    void bufferingEntered(bool atEnd, bool noAudio) override;
    void fullyFlushed(bool notify) override;
    void takeDecoderConfig(std::shared_ptr<MediaMessageBuffer> message) override;
    void postBufferStatus(const char* code, const std::string& description) override;
    void recordStartStop(bool start, bool stop) override;
    void seekTimeSet(double seconds) override { m_time = seconds; }

    // --- DirectPlayOwner ----------------------------------------------------------
    DirectPlayState directPlayState() override;

    NetStreamBuffer& playBuffer() { return m_playBuffer; }
    StreamDecoderClient& decoderClient() { return m_decoderClient; }
    ReplayQueue& replayQueue() { return m_replayQueue; }
    MediaDecoder* decoder() const { return m_decoder; }
    MediaDecoder* audioDecoder() const { return m_audioDecoder; }
    bool useSeparateAudioDecoder() const { return m_useSeparateAudioDecoder; }
    const CodecRecord& codecs() const { return m_codecs; }
    VideoOutputHost* videoHost() const { return m_videoHost.get(); }
    int32_t decodingMode() const { return m_codecs.decodingMode; }
    bool hardwareTarget() const { return m_hardwareTarget; }
    bool decoderStartPending() const { return m_decoderStartPending; }
    bool timeFrozen() const { return m_timeFrozen; }
    // The stream time stops at ms (-1: not known yet), or runs again.
    void freezeTime(int32_t ms)
    {
        m_timeFrozen = true;
        m_frozenTimeMs = ms;
    }
    void thawTime()
    {
        m_timeFrozen = false;
        m_frozenTimeMs = -1;
    }
    int32_t stepTarget() const { return m_stepTarget; }
    bool seekPending() const { return m_seekPending; }
    int32_t frozenTimeMs() const { return m_frozenTimeMs; }
    bool forceSoftware() const { return m_forceSoftware; }
    bool needFirstFrame() const { return m_needFirstFrame; }
    const DecodedFrame& currentFrame() const { return m_currentFrame; }
    // Messages later than this stay queued (0xFFFFFFFF: no limit).
    void setFeedLimit(uint32_t ms) { m_feedLimitMs = ms; }
    // Samples waiting for the decoder, and a copy of the list.
    std::vector<MediaSample*> pendingSamples();
    size_t pendingCount();
    void setPlayheadMs(int32_t ms) { m_playheadMs = ms; }
    void setEndReachedByServer(bool on) { m_stoppedAfterStart = on; }

protected:
    // Builds the info object and calls the legacy peer's "onStatus".
    bool notifyLegacyPeer(const char* code, const char* level, const char* description, const char* details,
        const ScriptAtom* info, bool wantResult, const char* const* keys, const ScriptAtom* values);
    void setInStatus(bool on) { m_inStatus = on; }
    bool m_destroying = false;

private:
    void updateSoundOwner();
    // The first audio target, else the root movie.
    const void* soundOwnerMovie() const;
    NetStreamProgressive& progressive();
    std::unique_ptr<NetStreamProgressive> m_progressive;

    bool m_appendMode = false;
    uint32_t m_progressiveBufferTime = kDefaultProgressiveBufferTime;
    NetConnection* m_connection = nullptr;
    uint32_t m_streamIndex = 0;
    int32_t m_direction = kIdle;
    bool m_checkPolicyFile = false;
    bool m_paused = false;
    bool m_preloading = false;
    std::array<std::unique_ptr<MediaMessageQueue>, kChannelCount> m_channels;
    SecurityContext* m_securityContext = nullptr;
    struct AudioTarget {
        void* target;
        uintptr_t options;
    };
    std::vector<AudioTarget> m_audioTargets;
    void* m_soundOwner = nullptr;
    LegacyScriptObject* m_legacyPeer = nullptr;
    CorePlayer* m_player = nullptr;
    bool m_inStatus = false;
    std::recursive_mutex m_attachLock;
    std::recursive_mutex m_decoderLock;
    std::recursive_mutex m_qosLock;
    double m_currentFps = 0;
    uint32_t m_bufferTime = 0;
    uint32_t m_maxPauseBufferTime = kDefaultMaxPauseBufferTime;
    uint32_t m_bufferTimeMax = 0;
    uint32_t m_backBufferTime = kDefaultBackBufferTime;
    bool m_inBufferSeek = false;
    std::array<BandwidthMeter, kMeterCount> m_meters;
    double m_audioLossFallback = 0;
    double m_videoLossFallback = 0;
    double m_droppedFrames = 0;
    std::string m_farPeerId;
    std::string m_nearNonce;
    std::string m_farNonce;
    int32_t m_audioReliable = 2;
    std::array<bool, 3> m_reliableSet { false, false, false };
    bool m_videoReliable = true;
    bool m_dataReliable = true;
    bool m_audioSampleAccess = false;
    bool m_videoSampleAccess = false;
    uint64_t m_multicastHandle = 0;
    std::vector<uint8_t> m_metaDataCopy;
    std::vector<uint8_t> m_xmpDataCopy;
    std::string m_resourceName;
    bool m_playRefused = false;
    std::string m_uri;
    bool m_useHardwareDecoder = true;
    bool m_hardwareDecoderSettable = true;
    std::unique_ptr<StreamController> m_controller;
    bool m_closeDeferred = false;
    bool m_directPublisher = false;
    std::string m_publishedName;
    bool m_recorded = false;
    bool m_closing = false;
    bool m_detached = false;
    uint32_t m_decodedFrames = 0;
    uint32_t m_videoCodec = 2048;
    uint32_t m_audioFormat = 2048;
    double m_time = 0;

    // The decode path: feeder, decoder, kept samples, time and frame state.
    void releaseDecoding();
    void feederLoop();
    bool endReached() const;
    bool fedLocally() const;
    void releaseCurrentFrame();
    // The play buffer's sound output for the stream's audio format, or
    // none without audio; a refused channel leaves the stream on its clock.
    void startSoundOutput();
    void chooseStartTime();
    void appendPending(MediaSample* sample);
    void pushPending();
    // The decode path reads a stream without a buffer time from its
    // direct queue while that is active, any other from its play buffer:
    // the head of kind, the first audio with a payload, whether any of
    // kind waits. The caller holds the direct queue's lock and the play
    // buffer's.
    bool feedsFromDirectQueue() const { return m_queues.directActive; }
    MediaMessageBuffer* queuedHead(int kind) const;
    MediaMessageBuffer* firstQueuedAudio() const;
    bool hasQueuedKind(int kind) const;
    bool hasQueuedMedia() const { return hasQueuedKind(0) || hasQueuedKind(1); }
    // The feeder's next audio or video message: from the direct queue the
    // one due by the stream's time (held until the decoder takes it), else
    // the play buffer's head; the one after it; and the fed head let go.
    std::shared_ptr<MediaMessageBuffer> feedHead(int kind);
    MediaMessageBuffer* feedNext(int kind) const;
    void dropFeedHead(int kind);
    // The feeder's stream playout step: the direct queue's audio goes to
    // the stream playout as it comes, which paces it itself.
    bool playoutTakesAudio() const;
    MediaMessageBuffer* playoutAudioHead();
    void playAudioThroughPlayout();
    void deleteAudioPlayout();
    // The stream time up to which the direct queue's messages of kind are
    // due.
    int32_t directDueTime(int kind);
    void replayFrom();
    void resetPresentation();
    int32_t nowMs();
    void startClock(int32_t mediaMs);
    bool hasAudio() const { return m_codecs.audioCodec != kNoCodec; }
    bool hasVideo() const { return m_codecs.videoCodec != kNoCodec; }
    ThreadEvent m_feederEvent;
    std::thread m_feederThread;
    std::atomic<bool> m_feederRunning { false };
    std::atomic<bool> m_feederThreadHeld { false };
    // Passes the feeder began, for a reader that waits on what it feeds.
    std::atomic<uint32_t> m_feederPasses { 0 };
    // Passes the feeder ended, and the samples and messages it has moved
    // on (into the decoder, or dropped as consumed): settleDecoding's view.
    std::atomic<uint32_t> m_feederPassesDone { 0 };
    std::atomic<uint32_t> m_feederMoved { 0 };
    // The last settleDecoding ran out of its time. Main thread only.
    bool m_settleFruitless = false;
    // The newest audio and video timestamps the connection handed over
    // since the stream's last begin, or -1: settleIntake's view.
    std::atomic<int64_t> m_intakeNewestMs[2] { -1, -1 };
    // settleIntake's state: the connection's wait last found quiet, and
    // whether the last call ran out of its time. Main thread only.
    uint64_t m_intakeQuietWait = 0;
    bool m_intakeFruitless = false;
    // The server's commands routed to the stream (receive thread), their
    // count when an answer came to be owed, whether one is, and the wait
    // for it last found quiet. The last three: main thread only.
    std::atomic<uint64_t> m_commandsIn { 0 };
    uint64_t m_answerFrom = 0;
    bool m_answerOwed = false;
    uint64_t m_answerQuietWait = 0;
    // A wait for decoded sound used its whole budget and got nothing (a
    // decoder that takes the sound but never decodes it): the reads after
    // it do not wait again until some sound came, or every mix of every
    // frame would wait out the budget. Under decoderLock.
    bool m_audioWaitFruitless = false;
    // Set by stopFeeder until the thread has gone: a pass ends early.
    std::atomic<bool> m_feederStopping { false };
    NetStreamBuffer m_playBuffer;
    StreamDecoderClient m_decoderClient;
    ReplayQueue m_replayQueue;
    std::vector<MediaSample*> m_pending;
    MediaDecoder* m_decoder = nullptr;
    MediaDecoder* m_audioDecoder = nullptr;
    bool m_useSeparateAudioDecoder = false;
    CodecRecord m_codecs;
    // Where the decoders put their pictures, from the first decode start
    // to the stream's end (the stream's frame lock guards its pool).
    std::recursive_mutex m_frameLock;
    std::unique_ptr<VideoOutputHost> m_videoHost;
    ViewPlatformDecoders m_platformDecoders;
    uint32_t m_decodeOptions = kReplayQueueOn;
    MediaSample* m_keptAvcConfig = nullptr;
    MediaSample* m_keptAacConfig = nullptr;
    MediaSample* m_keptKeyframe = nullptr;
    // The stream playout and what it reads of the stream (the kept AAC
    // header); the playout goes first.
    std::unique_ptr<NetStreamPlayoutFeed> m_playoutFeed;
    std::unique_ptr<StreamAudioPlayer> m_audioPlayout;
    bool m_decoderStartPending = false;
    bool m_restartRequested = false;
    int32_t m_rebufferCount = 0;
    static constexpr int kPendingBegin = 1;
    static constexpr int kPendingRecorded = 2;
    static constexpr int kPendingEnd = 4;
    std::atomic<int> m_pendingStreamEvents { 0 };
    // Media the transport took in after a begin the main thread has not
    // taken yet, oldest first: its flush is for what came before.
    std::mutex m_afterBeginLock;
    std::vector<std::shared_ptr<MediaMessageBuffer>> m_afterBegin;
    bool m_zeroBuffer = false;
    bool m_suspended = false;
    bool m_hasStarted = false;
    bool m_stoppedAfterStart = false;
    bool m_audioDisabled = false;
    bool m_deliveredAudioKnown = false;
    int32_t m_detectedVideoCodec = kNoCodec;
    int32_t m_detectedSoundFormat = kNoCodec;
    int32_t m_lastVolume = -1;
    std::unique_ptr<std::array<int32_t, 5>> m_soundTransform;
    bool m_forceSoftware = false;
    bool m_drainAtEnd = false;
    bool m_decoderPaused = false;
    bool m_needFirstFrame = false;
    bool m_timeFrozen = false;
    int32_t m_frozenTimeMs = -1;
    bool m_needDecoderSeek = false;
    bool m_endSignalled = false;
    bool m_hardwareTarget = false;
    bool m_lastAudioEmpty = false;
    bool m_infoSeekSequence = false;
    bool m_playCompletePending = false;
    bool m_playCompleteReleased = false;
    bool m_newFrameShown = false;
    bool m_renderStateChanged = false;
    int32_t m_displayRect[4] = { -1, 0, 0, 0 };
    bool m_videoActive = false;
    int32_t m_currentRenderMode = 0;
    int32_t m_playheadMs = 0;
    int32_t m_lastAudioTaken = 0;
    int32_t m_lastVideoTaken = 0;
    int32_t m_lastShownFrameTime = 0;
    int32_t m_lastDeliveredAudioTime = 0;
    uint32_t m_feedLimitMs = 0xFFFFFFFF;
    int32_t m_stepTarget = -1;
    bool m_stepping = false;
    bool m_seekPending = false;
    bool m_stepSeekComplete = false;
    int32_t m_clockBase = 0;
    int32_t m_clockOffset = 0;
    bool m_clockRunning = false;
    int32_t m_lastAudioReadClock = 0;
    DecodedFrame m_currentFrame;
    std::unique_ptr<StreamDisplays> m_displays;
    float m_decoderFrameRate = 0;
    int32_t m_audioBytesQueued = 0;
    int32_t m_videoBytesQueued = 0;
    // The decode state close and the pipeline reset return to rest.
    bool m_displayAttached = false;
    bool m_displayInTree = false;
    bool m_keepsPicture = false;
    bool m_decoderRestart = false;
    // Written by the script's commands and the play buffer's flushes, read
    // by the receiving threads' inserts.
    std::atomic<bool> m_resumeAfterFlush { false };
    // The decoder announced exclusive playback; the update tells the
    // player's other streams.
    std::atomic<bool> m_exclusiveStarted { false };
    bool m_forcedBuffer = false;
    int64_t m_pendingTransitionOffset = -1;
    StreamQueueMarks m_queues;
    PublishClock m_publishClock;

    // Peer subscribers and publishing.
    static uint64_t nextSerial();
    uint64_t m_serial = nextSerial();
    std::recursive_mutex m_reliabilityLock;
    std::string m_playedName;
    bool m_receiveAudio = true;
    bool m_receiveVideo = true;
    bool m_pausedByPeer = false;
    bool m_awaitVideoKeyframe = false;
    double m_publishStartTime = 0;
    double m_peerJoinTime = 0;
    uint64_t m_attachedPublisher = 0;
    bool m_fedByPeer = false;
    PublishQueue m_publishQueue;
    StreamPublishSource* m_attachedMicrophone = nullptr;
    StreamPublishSource* m_attachedCamera = nullptr;
    bool m_cameraSnapshot = false;
    int32_t m_cameraSnapshotTime = 0;
    // The capture time's offset onto the publish clock, found with the
    // first block after the clock started over.
    bool m_audioMapped = false;
    uint32_t m_audioOffset = 0;
    uint32_t m_lastAudioTimestamp = 0;
    uint32_t m_lastVideoTimestamp = 0;
    void attachPeer(NetStream* peer);
    void detachPeer(NetStream* peer, bool toUnconnected);
    void deliverCallAnswer(uint32_t transaction, bool ran, ScriptAtom result);

    // The frame-rate window and the summary line's rendering rate.
    mutable std::recursive_mutex m_fpsLock;
    int32_t m_fpsCount = 0;
    std::array<int32_t, 16> m_fpsRing {};
    int32_t m_fpsOldest = 0;
    int32_t m_fpsNewest = 0;
    double m_renderingFpsSum = 0;
    int32_t m_renderingFpsCount = 0;
    bool m_onStageVideo = false;

    // The data path.
    RCScriptAtom storedCopy(const std::vector<uint8_t>& copy, const char* name);
    std::recursive_mutex m_dataLock;
    std::deque<std::unique_ptr<MediaMessageBuffer>> m_dataQueue;
    std::unique_ptr<MediaMessageBuffer> m_heldPlayComplete;
    int32_t m_videoWidth = 0;
    int32_t m_videoHeight = 0;
    double m_nominalFrameRate = 0;
};

// A stream owned by a script object: status goes to the owner as a
// "netStatus" event, results to a script Responder.
class ScriptOwnedNetStream final : public NetStream {
public:
    ScriptOwnedNetStream(
        CorePlayer* player, NetConnection* connection, SecurityContext* context, NetStreamOwner* owner);
    ~ScriptOwnedNetStream() override;
    bool notifyStatus(const char* code, const char* level, const char* description, const char* details,
        const ScriptAtom* info, bool wantResult, const char* const* keys, const ScriptAtom* values) override;
    NetStreamOwner* ownerObject() const override { return m_scriptOwner; }
    void forgetOwner() override { m_scriptOwner = nullptr; }
    bool deliverResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value) override;

private:
    NetStreamOwner* m_scriptOwner;
};
