// media/stream/netstream/NetStreamNatives.cpp
#include "media/stream/netstream/NetStreamNatives.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <string>

namespace netstreamnatives {

namespace {

// Stays null until setOwnerResolver stores a function. While it is null, dispatch finds no owner
// for kScriptConstruct and returns without making a stream.
std::atomic<OwnerResolver> g_resolver { nullptr };

// Converts a script value to text as the player does. The C string belongs to this function, so it
// is copied into the std::string before it is freed; a null conversion gives an empty string.
std::string textOf(CorePlayer& player, ScriptAtom value)
{
    char* text = player.valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

void setNumberResult(LegacyNativeCall& call, double value)
{
    call.result.setNumber(call.player, value);
}

void setTextResult(LegacyNativeCall& call, const std::string& text)
{
    call.result.setString(call.player, text.c_str(), 0);
}

// Writes the converted number back into the call record, so a later numberArgument on the same
// index starts from a number. An index past the end is skipped and the argument count stays as it
// was.
void coerceToNumber(LegacyNativeCall& call, int32_t index)
{
    if (index >= call.argumentCount)
        return;
    const double value = call.player->valueToNumber(call.arguments[index], false);
    call.arguments[index].setNumber(call.player, value);
}

// A missing argument reads as 0 rather than failing, so a setter called with no argument sets 0.
double numberArgument(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount ? call.player->valueToNumber(call.arguments[index], false) : 0;
}

// A number as a 32-bit integer: toward zero, clamped, NaN as 0.
int32_t integerOf(double value)
{
    // Only NaN differs from itself. It has to be caught before the clamp, which would let it
    // through to an integer cast with undefined behaviour.
    if (!(value == value))
        return 0;
    // Clamping comes before the cast because an out-of-range cast is undefined. For example, -3.7
    // becomes -3 and 1e12 becomes 2147483647.
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

bool booleanArgument(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount && call.player->valueToBoolean(call.arguments[index]);
}

// Seconds from script code as milliseconds, at least 0.
uint32_t millisecondsFrom(double seconds)
{
    const double ms = seconds * 1000.0;
    // The negated test catches NaN along with zero and negative values; ms <= 0 would miss NaN.
    if (!(ms > 0))
        return 0;
    // Saturates instead of wrapping: 0.25 seconds gives 250, while 5000000 seconds would be
    // 5000000000 ms and gives UINT32_MAX.
    return ms >= 4294967295.0 ? UINT32_MAX : uint32_t(ms);
}

// The native data is an untyped pointer, so the kind check must come before the cast. Null means
// the value is no object, is of another kind, or carries no connection; construct and attach both
// stop on it.
NetConnection* connectionOfPeer(ScriptAtom value)
{
    value = value.resolved();
    if (!value.isObject())
        return nullptr;
    LegacyScriptObject* object = value.objectValue();
    if (object->kind() != NetStream::kKindConnection)
        return nullptr;
    return static_cast<NetConnection*>(object->nativeData());
}

// The read-only properties a legacy stream's prototype gets with its
// first stream: each reads through the dispatcher, and a write does nothing.
constexpr const char* kLegacyProperties[] = { "time", "currentFps", "bufferTime", "bufferLength", "liveDelay",
    "bytesLoaded", "bytesTotal", "decodedFrames", "videocodec", "audiocodec", nullptr };
// Matched to kLegacyProperties by position: entry i is the method code that reads name i. A new
// property needs an entry at the same place in both tables.
constexpr uint32_t kLegacyPropertyGetters[] = { kGetTime, kGetCurrentFps, kGetBufferTime, kGetBufferLength,
    kGetLiveDelay, kGetBytesLoaded, kGetBytesTotal, kGetTotalFrames, kGetVideoCodecID, kGetAudioCodecID };
// The extra one is the closing nullptr of the name list: 11 entries there against 10 getters. This
// catches a missing entry but not two entries in the wrong order.
static_assert(std::size(kLegacyProperties) == std::size(kLegacyPropertyGetters) + 1);

// Builds a stream and binds it to the receiver. The argument at first must be a connection object,
// otherwise the receiver is left untouched; the one after it may name a peer. The owner is null
// for kConstruct and set for kScriptConstruct.
void construct(LegacyNativeCall& call, LegacyScriptObject* receiver, int32_t first, NetStreamOwner* owner)
{
    CorePlayer& player = *call.player;
    if (first >= call.argumentCount)
        return;
    NetConnection* connection = connectionOfPeer(call.arguments[first]);
    if (!connection)
        return;
    NetStream* stream = NetStream::create(&player, connection, owner, player.currentSecurityContext());
    // The link goes both ways: the receiver holds the stream with its release function, and the
    // stream knows the receiver as its legacy peer. All of this is in place before the receiver's
    // kind is set, which is what streamOf checks before it hands out the pointer.
    receiver->setNativeData(stream);
    receiver->setNativeReleaseFunction(&NetStream::releasePeer);
    stream->setLegacyPeer(receiver);
    std::string farPeer;
    {
        // Held from the linking until the peer id, index and channel ids are set, so code that
        // takes this lock does not find a listed stream with only half of its identity.
        std::lock_guard<std::recursive_mutex> hold(connection->streamListLock());
        stream->linkIntoConnection();
        receiver->setKind(NetStream::kKindStream);
        const int32_t second = first + 1;
        const bool peersOff = player.globals() && player.globals()->config().rtmfpP2PDisable;
        if (second < call.argumentCount && call.arguments[second].resolved().isText() && !peersOff) {
            const std::string peerId = textOf(player, call.arguments[second]);
            // Three cases: "directConnections" makes the stream a direct publisher with the fixed
            // index 1; the two names tested next leave it an ordinary stream of the connection;
            // any other text is taken as the id of a far peer.
            if (peerId == "directConnections") {
                stream->setDirectPublisher(true);
                stream->setStreamIndex(1);
            } else if (peerId != "connectToVMS" && peerId != "LocalPublisher") {
                stream->setFarPeerId(peerId);
                stream->setStreamIndex(connection->nextPeerStreamIndex());
                // The index is set before the channel queues are given their ids; streamId keeps
                // the same order when the index changes later.
                for (int k = 0; k < NetStream::kChannelCount; ++k)
                    if (MediaMessageQueue* queue = stream->channel(k))
                        queue->assignStreamId();
                // Filled only for a far peer. It carries the id out of the locked block, so the
                // group join below runs after this function has let go of the stream list lock.
                farPeer = peerId;
            }
        }
        receiver->addNativeGetters(kLegacyProperties, kLegacyPropertyGetters, &dispatch, kNoSetter);
    }
    // A group stream joins its group through the connection's group
    // service; without a multicast handle from it the stream has failed,
    // which the connection tells (the stream's own listeners may not be
    // there yet).
    if (!farPeer.empty() && stream->farPeerIsGroup()) {
        // A copy is changed, so the stream keeps the peer id as the script gave it. Index 0 exists
        // because farPeer was checked to be non-empty.
        std::string specifier = farPeer;
        // The library reads the marker's letter in upper case only.
        specifier[0] = 'G';
        // No service, a service that is not ready and a refused attach all end alike: the handle
        // stays unset, and the check below queues the failure. On success the stream's own serial
        // serves as the handle.
        PeerToPeerTransport* service = stream->groupService();
        if (service && service->peerToPeerReady() && service->attachGroupStream(specifier, stream))
            stream->setMulticastHandle(stream->serial());
    }
    if (!farPeer.empty() && stream->farPeerIsGroup() && !stream->multicastHandle())
        connection->queueStreamStatus("NetStream.Connect.Failed", "error", stream);
}

// Gives the stream the id it uses on its connection. A missing or non-numeric argument changes
// nothing.
void streamId(LegacyNativeCall& call, NetStream* stream, int32_t first)
{
    if (!stream || call.argumentCount < first + 1 || !call.arguments[first].resolved().isNumeric())
        return;
    const double id = call.player->valueToNumber(call.arguments[first], false);
    // Only values above 0 and below 2^32 are cast; the rest, NaN included, become index 0. So 7.9
    // gives 7, while -1 and 4294967296 give 0.
    stream->setStreamIndex(id > 0 && id < 4294967296.0 ? uint32_t(id) : 0);
    for (int k = 0; k < NetStream::kChannelCount; ++k)
        if (MediaMessageQueue* queue = stream->channel(k))
            queue->assignStreamId();
    NetConnection* connection = stream->connection();
    // setBufferTime sends its notice under the index the stream has at that moment, so a buffer
    // time chosen earlier has to be told again under the new id. This must follow setStreamIndex.
    // A time of 0 is not sent.
    if (connection && stream->bufferTime() != 0)
        connection->sendSetBufferLength(stream->streamId(), stream->bufferTime());
    if (connection)
        connection->signalSend();
}

// kCall: the stream commands go to the controller; what it leaves goes
// to the server as a command message. The record holds the stream's peer,
// the name, the responder, then the command's own arguments.
void callCommand(LegacyNativeCall& call, NetStream* stream)
{
    CorePlayer& player = *call.player;
    if (!stream || call.argumentCount < 2 || !call.arguments[1].resolved().isText())
        return;
    // Command names are compared without regard to case, but a name that goes on to the server is
    // sent as the script wrote it.
    const std::string name = textOf(player, call.arguments[1]);
    if (StreamController* controller = stream->controller()) {
        // Remains false for a name outside this list and for a command the controller declines;
        // both fall through to the server path below.
        bool handled = false;
        if (VexaString::stringsEqualNoCase(name.c_str(), "play2")
            || VexaString::stringsEqualNoCase(name.c_str(), "loadMetadata"))
            handled = controller->play2(call);
        else if (VexaString::stringsEqualNoCase(name.c_str(), "play"))
            handled = controller->play(call);
        else if (VexaString::stringsEqualNoCase(name.c_str(), "seek"))
            handled = controller->seek(call);
        else if (VexaString::stringsEqualNoCase(name.c_str(), "pause"))
            handled = controller->pause(call);
        else if (VexaString::stringsEqualNoCase(name.c_str(), "publish"))
            handled = controller->publish(call);
        if (handled)
            return;
    }
    NetConnection* connection = stream->connection();
    if (!connection || stream->onNullConnection())
        return;
    // Transaction 0 goes out when argument 2 is no object, that is, when nobody waits for an
    // answer. With a responder, the connection records it and returns the number to send.
    uint32_t transaction = 0;
    if (call.argumentCount >= 3 && call.arguments[2].resolved().isObject())
        transaction = connection->addPendingCall(call.arguments[2].resolved());
    if (stream->isDirectPublisher())
        return;
    // The command's own arguments start at index 3. Five arguments leave two to send; a call with
    // only the peer and the name would give -1 and is held at 0.
    const int32_t extra = std::max(0, call.argumentCount - 3);
    stream->sendCommand(name.c_str(), transaction, call.arguments + 3, extra);
}

void close(NetStream* stream)
{
    if (!stream)
        return;
    // These notices go out at once, even if the close itself is deferred below. A direct publisher
    // or group stream reports the unpublish only if it has a published name, a stream from a
    // single peer reports a stop, and a plain server stream reports neither.
    if ((stream->isDirectPublisher() || stream->farPeerIsGroup()) && !stream->publishedName().empty())
        stream->notifyStatus("NetStream.Unpublish.Success", "status",
            (stream->publishedName() + " is now unpublished.").c_str());
    if (!stream->farPeerId().empty() && !stream->farPeerIsGroup())
        stream->notifyStatus("NetStream.Play.Stop", "status");
    // Inside the stream's own status handler the close waits for the
    // next play.
    if (stream->inStatus())
        stream->setCloseDeferred(true);
    else
        stream->close();
}

// Returns a new object with the stream's rates, totals and buffer figures. It also accepts a null
// stream: the object then has the same members, each 0, so a script can read them without
// checking.
void info(LegacyNativeCall& call, NetStream* stream)
{
    CorePlayer& player = *call.player;
    RCScriptAtom made;
    made.word = ScriptAtom::undefined().word;
    made.setNewObject(&player);
    LegacyScriptObject* object = made.objectValue();
    // Yields null without a stream, which rate and count turn into 0.
    auto meter = [&](int index) -> const BandwidthMeter* { return stream ? &stream->meter(index) : nullptr; };
    auto rate = [&](int index) { return meter(index) ? meter(index)->currentRate() : 0.0; };
    auto count = [&](int index) { return meter(index) ? meter(index)->total() : 0.0; };
    // Playback is the sum of two meters, the playback one and the encoded one, so neither alone
    // matches playbackBytesPerSecond.
    const double playback = stream ? stream->meter(NetStream::kPlaybackMeter).playbackRate()
            + stream->meter(NetStream::kEncodedMeter).playbackRate()
                                   : 0.0;
    // The buffer calls take 0, 1 and 2 for audio, video and data, whereas lossRate takes the
    // message types, 8 for audio and 9 for video. The two numberings must not be mixed.
    const std::pair<const char*, double> members[] = {
        { "currentBytesPerSecond", rate(NetStream::kTotalMeter) },
        { "byteCount", count(NetStream::kTotalMeter) },
        { "maxBytesPerSecond", stream ? stream->meter(NetStream::kTotalMeter).maxRate() : 0.0 },
        { "audioBytesPerSecond", rate(NetStream::kAudioMeter) },
        { "audioByteCount", count(NetStream::kAudioMeter) },
        { "videoBytesPerSecond", rate(NetStream::kVideoMeter) },
        { "videoByteCount", count(NetStream::kVideoMeter) },
        { "dataBytesPerSecond", rate(NetStream::kDataMeter) },
        { "dataByteCount", count(NetStream::kDataMeter) },
        { "droppedFrames", stream ? stream->droppedFrames() : 0.0 },
        { "playbackBytesPerSecond", playback },
        { "audioBufferByteLength", stream ? stream->bufferByteLength(0, true) : 0.0 },
        { "videoBufferByteLength", stream ? stream->bufferByteLength(1, true) : 0.0 },
        { "dataBufferByteLength", stream ? stream->bufferByteLength(2, true) : 0.0 },
        { "audioBufferLength", stream ? stream->bufferSeconds(0, true) : 0.0 },
        { "videoBufferLength", stream ? stream->bufferSeconds(1, true) : 0.0 },
        { "dataBufferLength", stream ? stream->bufferSeconds(2, true) : 0.0 },
        { "SRTT", 0 },
        { "audioLossRate", stream ? stream->lossRate(8) : 0.0 },
        { "videoLossRate", stream ? stream->lossRate(9) : 0.0 },
    };
    for (const auto& [name, value] : members)
        object->setNumberByName(name, value);
    // The result takes the object before the local hold on it is released; the other way round,
    // nothing here would be holding it in between.
    call.result = made;
    made.release();
}

// Moves a live stream from its connection to another one. Nothing happens unless both connections
// exist, differ, are not local and both have the keep-alive capability; all of this is checked
// before the first change, so a refused move leaves the stream as it was.
void attach(LegacyNativeCall& call, NetStream* stream, int32_t first)
{
    if (!stream || first >= call.argumentCount)
        return;
    NetConnection* target = connectionOfPeer(call.arguments[first]);
    NetConnection* old = stream->connection();
    if (!target || !old || target == old || old->isLocal() || target->isLocal())
        return;
    if (!(old->capabilities() & NetConnection::kKeepAliveCapability)
        || !(target->capabilities() & NetConnection::kKeepAliveCapability))
        return;
    // The channels are unregistered while the stream still refers to the old connection. Only then
    // does it leave the old list, switch connection and enter the new list, so it is never in
    // both.
    stream->unregisterChannels();
    old->removeStream(stream);
    stream->setConnection(target);
    {
        std::lock_guard<std::recursive_mutex> hold(target->streamListLock());
        target->addStream(stream);
    }
    // A connection whose URL is "null", in any case, gives the stream an empty resource name
    // instead of a URI.
    if (VexaString::stringsEqualNoCase(target->url().c_str(), "null"))
        stream->setResourceName("");
    else
        stream->setUri(target->url());
    // Comes last, once the connection, list entry and name are those of the target.
    stream->reattach();
}

// kAttachAudio: the microphone the registry knows feeds the stream's
// audio channel from now on; no object detaches it, and a peer hears the
// sound end with an empty message.
void attachAudio(LegacyNativeCall& call, NetStream* stream)
{
    NetConnection* connection = stream->connection();
    const ScriptAtom value = call.argumentCount >= 1 ? call.arguments[0].resolved() : ScriptAtom::undefined();
    bool endSound = false;
    if (connection && value.isObject()) {
        // Either finder may be unset, so it is tested before use. An object that is not recognised
        // as a microphone gives null and leaves the present one attached.
        const PublishSourceFinders finders = publishSourceFinders();
        StreamPublishSource* microphone
            = finders.microphone ? finders.microphone(call.player, value) : nullptr;
        // Attaching the same microphone again is skipped, which avoids a second subscription and a
        // needless end-of-sound message.
        if (microphone && microphone != stream->attachedMicrophone()) {
            StreamPublishSource* old = stream->attachedMicrophone();
            if (old)
                old->removeSubscriber(stream);
            stream->setAttachedMicrophone(microphone);
            microphone->addSubscriber(stream);
            // Only a replaced microphone ends a sound; the first one attached has none before it
            // to end.
            endSound = old != nullptr;
        }
    } else if (StreamPublishSource* old = stream->attachedMicrophone()) {
        stream->setAttachedMicrophone(nullptr);
        old->removeSubscriber(stream);
        endSound = true;
    }
    // Sent after the subscriptions have changed, and only where there is a server or peer to hear
    // it.
    if (endSound && connection && !stream->onNullConnection())
        stream->sendAudioEnd();
    // Runs on every path, also when the microphone stayed the same or none was found.
    stream->reanchorPublishClock();
}

// kAttachVideo: the camera the registry knows is encoded into the stream's
// video channel; argument 1 is the snapshot time (-1 from script code: none).
void attachVideo(LegacyNativeCall& call, NetStream* stream)
{
    NetConnection* connection = stream->connection();
    const ScriptAtom value = call.argumentCount >= 1 ? call.arguments[0].resolved() : ScriptAtom::undefined();
    // Without a connection, even a camera object takes the detach path further down.
    if (connection && value.isObject()) {
        const PublishSourceFinders finders = publishSourceFinders();
        StreamPublishSource* camera = finders.camera ? finders.camera(call.player, value) : nullptr;
        // Returning here keeps the attached camera and its snapshot setting: the same camera
        // attached again with a new snapshot time has no effect.
        if (!camera || camera == stream->attachedCamera())
            return;
        if (StreamPublishSource* old = stream->attachedCamera())
            old->removeSubscriber(stream);
        // Clears the snapshot of the previous camera first, so a call without argument 1 does not
        // inherit it.
        stream->setCameraSnapshot(false, 0);
        if (call.argumentCount >= 2) {
            const int32_t ms = integerOf(numberArgument(call, 1));
            // For a stream with an owner object, -1 means no snapshot, while 0 or 500 turns one on
            // with that time. Without an owner object -1 is not special and is passed on as a
            // time.
            stream->setCameraSnapshot(!(stream->ownerObject() && ms == -1), ms);
        }
        stream->setAttachedCamera(camera);
        camera->addSubscriber(stream);
        return;
    }
    // Reached when no object was given or there is no connection. The stream forgets the camera
    // and its snapshot before it unsubscribes.
    if (StreamPublishSource* old = stream->attachedCamera()) {
        stream->setAttachedCamera(nullptr);
        stream->setCameraSnapshot(false, 0);
        old->removeSubscriber(stream);
    }
}

void properties(LegacyNativeCall& call, NetStream* stream, int32_t first)
{
    const uint32_t code = uint32_t(call.methodId);
    // A receiver can be of the stream kind and yet have no stream. Reads then answer 0 for the
    // codes from kGetTime to kGetAudioCodecID, except the setter that lies among them; other codes
    // leave the result alone. The range test relies on the numeric order of the codes.
    if (!stream) {
        if (code == kGetInfo)
            info(call, nullptr);
        else if (code >= kGetTime && code <= kGetAudioCodecID && code != kSetTotalFrames)
            setNumberResult(call, 0);
        return;
    }
    switch (code) {
    case kGetCheckPolicyFile:
        call.result = ScriptAtom::boolean(stream->checkPolicyFile());
        return;
    case kSetCheckPolicyFile:
        stream->setCheckPolicyFile(booleanArgument(call, first));
        return;
    case kGetTime:
        setNumberResult(call, stream->time());
        return;
    case kGetCurrentFps:
        setNumberResult(call, stream->currentFps());
        return;
    case kGetBufferTime:
        // Times are kept in milliseconds and scripts see seconds. The divisor is a double so that
        // fractions survive: 1500 gives 1.5.
        setNumberResult(call, stream->bufferTime() / 1000.0);
        return;
    case kGetBufferLength:
        setNumberResult(call, stream->bufferLength() / 1000.0);
        return;
    case kGetLiveDelay:
        setNumberResult(call, stream->liveDelay() / 1000.0);
        return;
    case kGetBytesLoaded:
        setNumberResult(call, stream->progressiveBytes(false));
        return;
    case kGetBytesTotal:
        setNumberResult(call, stream->progressiveBytes(true));
        return;
    case kGetBackBufferLength:
        setNumberResult(call, stream->backBufferLength() / 1000.0);
        return;
    case kGetTotalFrames:
        setNumberResult(call, stream->decodedFrames());
        return;
    case kGetVideoCodecID:
        setNumberResult(call, stream->videoCodec());
        return;
    case kGetAudioCodecID:
        // The format is in the upper four bits of the audio header byte, as supportedSoundFormat
        // also reads it: 0xAF gives 10.
        setNumberResult(call, stream->audioFormat() >> 4);
        return;
    case kGetFarID:
        // Without a far peer, the answer is an empty text from version 6 on; for earlier versions
        // the result is left as the caller set it.
        if (!stream->farPeerId().empty())
            setTextResult(call, stream->farPeerId());
        else if (call.player->currentQMVVersion() > 5)
            setTextResult(call, "");
        return;
    case kGetNearNonce:
        setTextResult(call, stream->nearNonce());
        return;
    case kGetFarNonce:
        setTextResult(call, stream->farNonce());
        return;
    case kGetInfo:
        info(call, stream);
        return;
    case kGetMaxPauseBufferTime:
        setNumberResult(call, stream->maxPauseBufferTime() / 1000.0);
        return;
    case kSetMaxPauseBufferTime:
        stream->setMaxPauseBufferTime(millisecondsFrom(numberArgument(call, first)));
        return;
    case kGetBufferTimeMax:
        setNumberResult(call, stream->bufferTimeMax() / 1000.0);
        return;
    case kGetBackBufferTime:
        setNumberResult(call, stream->backBufferTime() / 1000.0);
        return;
    case kSetBackBufferTime:
        stream->setBackBufferTime(millisecondsFrom(numberArgument(call, first)));
        return;
    case kGetInBufferSeek: {
        NetConnection* connection = stream->connection();
        // Reports whether seeking in the buffer can work now, not just what was asked for. After
        // kSetInBufferSeek with true it still reads false while the buffer time is 0 or the
        // connection lacks the capability bit.
        call.result = ScriptAtom::boolean(stream->bufferTime() != 0 && connection
            && (connection->capabilities() & 0x40) && stream->inBufferSeek());
        return;
    }
    case kSetInBufferSeek:
        stream->setInBufferSeek(booleanArgument(call, first));
        return;
    default:
        return;
    }
}

} // namespace

void setOwnerResolver(OwnerResolver resolver)
{
    // The release store pairs with the acquire load in dispatch, so a thread that sees the
    // function also sees what was set up before it was stored.
    g_resolver.store(resolver, std::memory_order_release);
}

// Null for a missing peer, for an object of another kind and for a stream object with no native
// data, so callers have to test the result.
NetStream* streamOf(LegacyScriptObject* peer)
{
    if (!peer || peer->kind() != NetStream::kKindStream)
        return nullptr;
    return static_cast<NetStream*>(peer->nativeData());
}

uint32_t bufferTimeFromSeconds(double seconds, bool nullConnection, uint32_t progressiveBufferTime)
{
    // The upper limit is applied first, so even infinity ends at 4294967295, which still fits the
    // cast. The progressive minimum then applies only on a null connection: with a minimum of 100,
    // 0.05 seconds gives 100 there and 50 elsewhere.
    double ms = std::min(seconds * 1000.0, 4294967295.0);
    if (nullConnection)
        ms = std::max(ms, double(progressiveBufferTime));
    // NaN passes through both std::min and std::max in this argument order and ends here as 0,
    // even on a null connection.
    if (!(ms > 0))
        return 0;
    return uint32_t(ms);
}

void dispatch(LegacyNativeCall& call)
{
    if (!call.player)
        return;
    CorePlayer& player = *call.player;
    const uint32_t code = uint32_t(call.methodId);
    // 1. Numeric arguments become numbers in place.
    if (code == kAttachVideo)
        coerceToNumber(call, 1);
    else if (code == kStep)
        coerceToNumber(call, 3);
    else if (code == kSetBufferTime || code == kSetMaxPauseBufferTime || code == kSetBufferTimeMax
        || code == kSetBackBufferTime)
        coerceToNumber(call, 0);
    // 2. The receiver and the first argument.
    ScriptAtom receiverValue = call.thisValue;
    // Index of the first argument that belongs to the method itself. It becomes 1 for the calls
    // that carry the stream's object as argument 0 instead of as the this value.
    int32_t first = 0;
    NetStreamOwner* owner = nullptr;
    if (code == kConstruct || code == kStreamId || code == kCall || code == kAttach) {
        if (call.argumentCount < 1)
            return;
        receiverValue = call.arguments[0];
        first = 1;
    } else if (code == kScriptConstruct) {
        OwnerResolver resolver = g_resolver.load(std::memory_order_acquire);
        owner = resolver ? resolver(&player, call.owner) : nullptr;
        if (!owner || call.argumentCount < 1)
            return;
        receiverValue = call.arguments[0];
        first = 1;
    }
    receiverValue = receiverValue.resolved();
    if (!receiverValue.isObject())
        return;
    LegacyScriptObject* receiver = receiverValue.objectValue();
    if (code == kConstruct || code == kScriptConstruct) {
        // Only a plain object with nothing bound to it can become a stream; any other receiver is
        // left as it is.
        if (receiver->isUnboundPlainObject())
            construct(call, receiver, first, owner);
        return;
    }
    // The remaining methods need an object that construct has already bound; on any other object
    // the call ends with its result unchanged.
    if (receiver->kind() != NetStream::kKindStream)
        return;
    // 3. The controller of the connection's kind.
    NetStream* stream = streamOf(receiver);
    // Must precede the switch, since callCommand asks the stream for its controller. The stream
    // may be null here, so each case below guards against that itself or passes it to a function
    // that does.
    if (stream)
        stream->ensureController();
    // 4. The method.
    switch (code) {
    case kClose:
        close(stream);
        return;
    case kSend:
        if (stream)
            stream->sendData(call.arguments, call.argumentCount);
        return;
    case kAttachAudio:
        if (stream)
            attachAudio(call, stream);
        return;
    case kAttachVideo:
        if (stream)
            attachVideo(call, stream);
        return;
    // stepInBuffer also gets the call because it writes the time it steps to over argument 3,
    // where the frame count was.
    case kStep:
        // The frame count is the fourth value, after the stream, the name
        // and the responder's place.
        if (stream && call.argumentCount >= 4)
            stream->stepInBuffer(integerOf(numberArgument(call, 3)), &call);
        return;
    case kSetBufferTime:
        if (stream)
            stream->setBufferTime(bufferTimeFromSeconds(
                numberArgument(call, 0), stream->onNullConnection(), stream->progressiveBufferTime()));
        return;
    case kStreamId:
        streamId(call, stream, first);
        return;
    case kCall:
        callCommand(call, stream);
        return;
    case kAttach:
        attach(call, stream, first);
        return;
    default:
        // Property reads and writes all end here, including the legacy getters that construct
        // installs on the receiver.
        properties(call, stream, first);
        return;
    }
}

void install()
{
    registerNativeDispatcher(kNativeClassNetStream, &dispatch);
}

} // namespace netstreamnatives
