// media/stream/netstream/NetStream.cpp
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamDisplays.h"
#include "media/stream/netstream/NetStreamPlayout.h"

#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "legacy/objects/TessicStack.h"
#include "media/stream/netstream/NetStreamComponents.h"
#include "media/stream/netstream/NetStreamProgressive.h"
#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr uint8_t kCommandType = 20;
constexpr uint8_t kCommandTypeSwitched = 17;
constexpr uint8_t kAudioType = 8;
constexpr uint8_t kVideoType = 9;
// The user control events the server sends about a stream.
constexpr int kStreamBegin = 0;
constexpr int kStreamEnd = 1;
constexpr int kStreamDry = 2;
constexpr int kStreamIsRecorded = 4;
constexpr int kStreamIsLive = 5;

// Weights of the four channels with the chunk writer, and the source tags
// the writer reports them by.
constexpr uint32_t kChannelWeights[NetStream::kChannelCount] = { 100, 1, 10, 10 };

// The sending thread's pull of a buffered publisher's audio (kind 0) or
// video (kind 1) from its publish queue: a copy of its own for the writer,
// which frees what it sent, while the queue lets go of its share.
template <int Kind> MediaMessageBuffer* pullPublished(void* stream, uint32_t* streamId, uint32_t* timestamp)
{
    const std::shared_ptr<MediaMessageBuffer> held
        = static_cast<NetStream*>(stream)->publishQueue().pull(Kind, streamId, timestamp);
    if (!held)
        return nullptr;
    MediaMessageBuffer* copy = held->clone(nullptr);
    copy->setStreamId(*streamId);
    return copy;
}

bool equalsNoCase(const char* a, const char* b)
{
    return a && b && VexaString::stringsEqualNoCase(a, b);
}

bool hasFunction(LegacyScriptObject* object, const char* name)
{
    for (int depth = 0; object && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (LegacyMemberRecord* member = object->findMemberByName(name))
            return member->value.resolved().isObject();
        object = object->prototype();
    }
    return false;
}

// object's function name with one argument, then the queued actions; the
// answer in result. False when it has no such function.
bool callWithOne(
    CorePlayer* player, LegacyScriptObject* object, const char* name, ScriptAtom value, ScriptAtom* result)
{
    if (!player || !object || !hasFunction(object, name))
        return false;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    stack.push(value);
    if (player->callFunctionByName(object, nullptr, name, 1, false, 0, 0))
        player->doActions(1);
    const ScriptAtom answer = stack.pop();
    if (result)
        *result = answer;
    return true;
}

bool isPlayFailure(const char* code)
{
    static const char* const kFailures[] = { "NetStream.Play.NoSupportedTrackFound",
        "NetStream.Play.FileStructureInvalid", "NetStream.Play.Failed", "NetStream.Play.StreamNotFound" };
    for (const char* failure : kFailures)
        if (equalsNoCase(code, failure))
            return true;
    return false;
}

} // namespace

NetStream* NetStream::create(
    CorePlayer* player, NetConnection* connection, NetStreamOwner* owner, SecurityContext* context)
{
    if (owner)
        return new ScriptOwnedNetStream(player, connection, context, owner);
    return new NetStream(player, connection, context);
}

NetStream::NetStream(CorePlayer* player, NetConnection* connection, SecurityContext* context)
    : m_connection(connection)
    , m_securityContext(context)
    , m_player(player)
{
    for (BandwidthMeter& meter : m_meters)
        meter.setConnection(connection);
    registerChannels();
    if (connection && !equalsNoCase(connection->url().c_str(), "null"))
        m_uri = connection->url();
    m_playBuffer.setOwner(this);
    m_queues.direct.setOwner(this);
    // A decoder that took the device for itself says so from its own
    // thread: the other streams give the hardware up at the next update.
    m_decoderClient.setStream(
        this, [](void* stream) { static_cast<NetStream*>(stream)->m_exclusiveStarted = true; });
    NetStreamComponents::add(this);
    m_publishClock.setElapsedSource([this] { return playerMillis(); });
    // The publish queue keeps the connection's time (its player's clock).
    m_publishQueue.setClock([this] { return playerMillis(); });
    // What it keeps wakes the sending thread for the audio and video
    // chunk streams that pull it.
    m_publishQueue.setWake([this] {
        for (int k : { kAudioChannel, kVideoChannel })
            if (MediaMessageQueue* queue = m_channels[size_t(k)].get())
                queue->pullReady();
    });
}

NetStream::~NetStream()
{
    m_destroying = true;
    NetStreamComponents::remove(this);
    // The file playback's thread reaches the stream until it has stopped.
    m_progressive.reset();
    detachFromConnection();
    detachPublishSources();
    releaseDecoding();
    deleteAudioPlayout();
}

void NetStream::setConnection(NetConnection* connection)
{
    m_connection = connection;
    for (BandwidthMeter& meter : m_meters)
        meter.setConnection(connection);
}

bool NetStream::onNullConnection() const
{
    return m_connection && m_connection->isLocal();
}

bool NetStream::farPeerIsGroup() const
{
    return m_farPeerId.size() >= 2 && std::toupper(static_cast<unsigned char>(m_farPeerId[0])) == 'G'
        && m_farPeerId[1] == ':';
}

void NetStream::registerChannels()
{
    NetConnectionIO* io = m_connection ? m_connection->connectionIO() : nullptr;
    if (!io)
        return;
    for (int k = 0; k < kChannelCount; ++k) {
        auto queue = std::make_unique<MediaMessageQueue>(m_connection, this);
        queue->registerWith(io->writer(), kChannelWeights[k], uint32_t(k));
        m_channels[size_t(k)] = std::move(queue);
    }
    // A buffered publisher's media waits in its publish queue, which the
    // audio and video chunk streams drain once their own lists are empty.
    m_channels[kAudioChannel]->setPull(&pullPublished<0>, this);
    m_channels[kVideoChannel]->setPull(&pullPublished<1>, this);
}

void NetStream::unregisterChannels()
{
    for (auto& queue : m_channels)
        if (queue) {
            queue->close();
            queue.reset();
        }
}

void NetStream::linkIntoConnection()
{
    if (m_connection)
        m_connection->addStream(this);
}

void NetStream::sessionClosing()
{
    // The session is going: its writer still stands while the channels
    // close, and nothing reaches it from here on.
    unregisterChannels();
    setConnection(nullptr);
    m_controller.reset();
}

void NetStream::detachFromConnection()
{
    if (m_detached)
        return;
    m_detached = true;
    m_closing = true;
    if (m_connection) {
        unregisterChannels();
        close();
        m_connection->removeStream(this);
        setConnection(nullptr);
    }
    if (m_legacyPeer && m_legacyPeer->nativeData() == this)
        m_legacyPeer->setNativeData(nullptr);
    // The microphone and camera feed this stream no longer.
    detachPublishSources();
    {
        std::lock_guard<std::recursive_mutex> hold(m_attachLock);
        m_audioTargets.clear();
        m_soundOwner = nullptr;
    }
    forgetMetadata();
}

void NetStream::reattach()
{
    if (!m_connection || !m_connection->isConnected())
        return;
    m_streamIndex = 0;
    unregisterChannels();
    registerChannels();
}

void NetStream::releasePeer(LegacyScriptObject* peer, void* data)
{
    auto* stream = static_cast<NetStream*>(data);
    if (stream) {
        // Out of the list first, under its lock: a thread walking the
        // connection's streams never meets this one being destroyed.
        if (NetConnection* connection = stream->connection())
            connection->removeStream(stream);
        delete stream;
    }
    if (peer) {
        peer->setKind(kKindPlainObject);
        peer->setNativeReleaseFunction(nullptr);
        peer->setNativeData(nullptr);
    }
}

MediaMessageQueue* NetStream::mainQueue()
{
    return m_channels[kDataChannel].get();
}

void NetStream::accountMessage(uint8_t type, uint32_t size, bool received)
{
    if (!received)
        return;
    if (type == kCommandType || type == kCommandTypeSwitched)
        m_commandsIn.fetch_add(1);
    std::lock_guard<std::recursive_mutex> hold(m_qosLock);
    if (type == kVideoType) {
        m_meters[kVideoMeter].addBytes(size, type);
        m_meters[kVideoCountMeter].addBytes(100, type);
    } else if (type == kAudioType) {
        m_meters[kAudioMeter].addBytes(size, type);
    } else {
        m_meters[kDataMeter].addBytes(size, type);
    }
    m_meters[kTotalMeter].addBytes(size, type);
}

void NetStream::controlEvent(int eventType)
{
    if (eventType == BandwidthMeter::kBufferEmpty || eventType == BandwidthMeter::kBufferReady) {
        std::lock_guard<std::recursive_mutex> hold(m_qosLock);
        m_meters[kTotalMeter].addEvent(uint16_t(eventType));
    } else if (eventType == kStreamBegin) {
        // The transport's thread runs no script code: the main thread's
        // network step takes the event (and the media that follows it
        // waits for it, see takeMediaMessage). What an earlier begin still
        // holds would go in its flush.
        std::lock_guard<std::mutex> hold(m_afterBeginLock);
        m_afterBegin.clear();
        for (auto& newest : m_intakeNewestMs)
            newest.store(-1);
        m_pendingStreamEvents.fetch_or(kPendingBegin);
    } else if (eventType == kStreamEnd || eventType == kStreamDry) {
        // Taken on the main thread after the begin before it, whose flush
        // would undo it.
        m_pendingStreamEvents.fetch_or(kPendingEnd);
    } else if (eventType == kStreamIsRecorded) {
        m_recorded = true;
        m_pendingStreamEvents.fetch_or(kPendingRecorded);
    } else if (eventType == kStreamIsLive) {
        m_recorded = false;
        m_playBuffer.setRecorded(false);
    }
}

void NetStream::takeStreamEvents()
{
    // The begin mark stays set until its flush is done.
    const int pending = m_pendingStreamEvents.fetch_and(kPendingBegin);
    if (pending & kPendingBegin) {
        onStreamBegin(true);
        // What came after the begin was held from its flush; it goes in now,
        // in the order it came, before anything the transport takes next.
        std::lock_guard<std::mutex> hold(m_afterBeginLock);
        m_pendingStreamEvents.fetch_and(~kPendingBegin);
        std::vector<std::shared_ptr<MediaMessageBuffer>> held;
        held.swap(m_afterBegin);
        for (auto& message : held)
            routeMediaMessage(std::move(message));
    }
    if (pending & kPendingRecorded) {
        onStreamBegin(false);
        m_playBuffer.setRecorded(true);
        if (m_bufferTime == 0)
            setBufferTime(m_progressiveBufferTime);
    }
    // Nothing more comes: what the buffer holds plays whatever its length,
    // and a seek back into it after the end is not left waiting for
    // messages the server has no more of.
    if (pending & kPendingEnd)
        m_playBuffer.noteEndOfStream();
}

void NetStream::intakeMedia(MediaMessageBuffer* message)
{
    takeMediaMessage(std::shared_ptr<MediaMessageBuffer>(message));
}

void NetStream::takeAudio(MediaMessageBuffer* message)
{
    intakeMedia(message);
}

void NetStream::takeVideo(MediaMessageBuffer* message)
{
    intakeMedia(message);
}

void NetStream::setController(std::unique_ptr<StreamController> controller)
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    m_controller = std::move(controller);
}

void NetStream::ensureController()
{
    if (!m_connection)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    const bool progressive = onNullConnection();
    if (m_controller && (progressive ? !m_controller->asProgressive() : !m_controller->asRtmp()))
        m_controller.reset();
    if (!m_controller) {
        if (progressive)
            m_controller = std::make_unique<ProgressiveStreamController>(this);
        else
            m_controller = std::make_unique<RtmpStreamController>(this);
    }
}

void NetStream::attachAudioTarget(void* target, uintptr_t options, bool replace)
{
    std::lock_guard<std::recursive_mutex> hold(m_attachLock);
    if (replace)
        m_audioTargets.clear();
    const bool present = std::any_of(m_audioTargets.begin(), m_audioTargets.end(),
        [&](const AudioTarget& t) { return t.target == target; });
    if (!present)
        m_audioTargets.push_back({ target, options });
    updateSoundOwner();
}

void NetStream::detachAudioTarget(void* target)
{
    std::lock_guard<std::recursive_mutex> hold(m_attachLock);
    m_audioTargets.erase(std::remove_if(m_audioTargets.begin(), m_audioTargets.end(),
                             [&](const AudioTarget& t) { return t.target == target; }),
        m_audioTargets.end());
    updateSoundOwner();
}

void NetStream::updateSoundOwner()
{
    // No target left: the root movie owns the stream's sound.
    m_soundOwner = m_audioTargets.empty() ? nullptr : m_audioTargets.front().target;
    m_playBuffer.setSoundOwner(soundOwnerMovie());
}

const void* NetStream::soundOwnerMovie() const
{
    if (m_soundOwner)
        return m_soundOwner;
    return m_player ? static_cast<const void*>(m_player->rootMovie()) : nullptr;
}

void NetStream::forgetMetadata()
{
    m_resourceName.clear();
    m_metaDataCopy.clear();
    m_xmpDataCopy.clear();
    if (NetStreamOwner* owner = ownerObject())
        owner->forgetStreamMetadata();
}

bool NetStream::reliable(int which) const
{
    switch (which) {
    case 0:
        return m_audioReliable != 0;
    case 1:
        return m_videoReliable;
    default:
        return m_dataReliable;
    }
}

NetStreamHooks::Reliability NetStream::reliability() const
{
    Reliability settings;
    // 2: never set (a subscriber may also have its publisher's value).
    settings.audio = m_audioReliable == 2 ? -1 : (m_audioReliable != 0 ? 1 : 0);
    settings.video = m_videoReliable;
    settings.data = m_dataReliable;
    settings.bufferTime = bufferTime() / 1000.0;
    return settings;
}

void NetStream::setReliable(int which, bool on)
{
    switch (which) {
    case 0:
        m_audioReliable = on ? 1 : 0;
        break;
    case 1:
        m_videoReliable = on;
        break;
    default:
        m_dataReliable = on;
        break;
    }
    m_reliableSet[size_t(std::clamp(which, 0, 2))] = true;
}

bool NetStream::sendCommand(const char* name, uint32_t transaction, const ScriptAtom* values, int32_t count)
{
    if (!m_player)
        return false;
    std::vector<RCScriptAtom> all(size_t(count) + 3);
    for (RCScriptAtom& value : all)
        value.word = ScriptAtom::undefined().word;
    all[0].setString(m_player, name, 0);
    all[1].setNumber(m_player, double(transaction));
    all[2].setNull();
    for (int32_t i = 0; i < count; ++i)
        all[size_t(i) + 3].assign(values[i]);
    const bool sent
        = postValues(all.data(), int32_t(all.size()), true, kDataChannel, uint32_t(m_player->clock()));
    for (RCScriptAtom& value : all)
        value.release();
    return sent;
}

bool NetStream::encodeValues(
    const ScriptAtom* values, int32_t count, bool command, uint8_t* type, std::vector<uint8_t>& bytes)
{
    if (!m_player)
        return false;
    NetStreamOwner* owner = ownerObject();
    // The writer's reference tables are collected memory: it lives where the
    // collector scans, not on the C++ heap, or a collection set off while a
    // value is written would free them under it.
    tvmplus::ZmfWriterHandle writer(owner ? owner->scriptContext() : nullptr, m_player, false);
    const bool switched = owner && owner->ownerObjectEncoding() >= 3;
    if (switched)
        writer->buffer().writeU8(0);
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i)
        ok = writer->writeValue(values[i], false);
    tvmplus::BigEndianWriter& out = writer->buffer();
    if (!ok || out.error())
        return false;
    *type = command ? (switched ? kCommandTypeSwitched : kCommandType) : (switched ? 15 : 18);
    bytes.assign(out.data(), out.data() + out.size());
    return true;
}

bool NetStream::postValues(
    const ScriptAtom* values, int32_t count, bool command, int channel, uint32_t timestamp)
{
    MediaMessageQueue* queue
        = channel >= 0 && channel < kChannelCount ? m_channels[size_t(channel)].get() : nullptr;
    if (!queue || !m_player || !m_connection)
        return false;
    uint8_t type = 0;
    std::vector<uint8_t> bytes;
    if (!encodeValues(values, count, command, &type, bytes))
        return false;
    return queue->post(type, bytes.data(), uint32_t(bytes.size()), timestamp);
}

bool NetStream::sendData(const ScriptAtom* values, int32_t count)
{
    const bool peerPlayer = !m_farPeerId.empty() && !farPeerIsGroup();
    bool sent = false;
    if ((m_direction == 1 || peerPlayer) && count >= 1 && m_connection && !onNullConnection()) {
        uint8_t type = 0;
        std::vector<uint8_t> bytes;
        if (encodeValues(values, count, false, &type, bytes)) {
            auto message = std::make_shared<MediaMessageBuffer>(uint32_t(bytes.size()));
            message->append(bytes.data(), uint32_t(bytes.size()));
            message->setType(type);
            message->setStreamId(m_streamIndex);
            message->setTimestamp(m_publishClock.timestamp(playerMillis()));
            sendMessage(std::move(message), kDataChannel, true);
            countMessageBytes(uint32_t(bytes.size()), type);
            sent = true;
        }
    }
    return sent;
}

bool NetStream::notifyStatus(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult, const char* const* keys,
    const ScriptAtom* values)
{
    if (isPlayFailure(code))
        forgetMetadata();
    return notifyLegacyPeer(code, level, description, details, info, wantResult, keys, values);
}

bool NetStream::notifyLegacyPeer(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult, const char* const* keys,
    const ScriptAtom* values)
{
    if (!m_player || !m_legacyPeer)
        return false;
    RCScriptAtom built;
    built.word = ScriptAtom::undefined().word;
    ScriptAtom delivered;
    bool isError = false;
    if (info) {
        delivered = info->resolved();
        if (!delivered.isObject())
            return false;
        LegacyMemberRecord* levelMember = delivered.objectValue()->findMemberByName("level");
        if (levelMember && levelMember->value.resolved().isText()) {
            char* text = m_player->valueToNewCString(levelMember->value.resolved());
            isError = text && std::string(text) == "error";
            VHgc::systemFree(text);
        }
    } else {
        built.setNewObject(m_player);
        LegacyScriptObject* status = built.objectValue();
        status->setStringByName("code", code ? code : "");
        status->setStringByName("level", level ? level : "");
        if (description)
            status->setStringByName("description", description);
        if (details)
            status->setStringByName("details", details);
        for (size_t i = 0; keys && keys[i]; ++i)
            status->setMemberByName(keys[i], values[i], 0);
        delivered = built;
        isError = level && std::string(level) == "error";
    }
    SecurityContextScope scope(m_player, m_securityContext);
    m_inStatus = true;
    ScriptAtom answer = ScriptAtom::undefined();
    const bool ran = callWithOne(m_player, m_legacyPeer, "onStatus", delivered, &answer);
    m_inStatus = false;
    const bool consumed = wantResult ? ran && answer.word == kAtomTrue : ran;
    // An error nobody heard goes to the connection's own handler, as it
    // was reported (without the extra keys).
    bool result = consumed;
    if (isError && !ran && !consumed && m_connection)
        result = m_connection->raiseStatus(code, level, description, details, info, false);
    built.release();
    return result;
}

bool NetStream::deliverResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value)
{
    return callWithOne(m_player, responder, isResult ? "onResult" : "onStatus", value, nullptr);
}

ScriptOwnedNetStream::ScriptOwnedNetStream(
    CorePlayer* player, NetConnection* connection, SecurityContext* context, NetStreamOwner* owner)
    : NetStream(player, connection, context)
    , m_scriptOwner(owner)
{
}

ScriptOwnedNetStream::~ScriptOwnedNetStream()
{
    m_destroying = true;
    detachFromConnection();
    if (m_scriptOwner)
        m_scriptOwner->streamGone();
    m_scriptOwner = nullptr;
}

bool ScriptOwnedNetStream::notifyStatus(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult, const char* const* keys,
    const ScriptAtom* values)
{
    if (isPlayFailure(code))
        forgetMetadata();
    if (!m_scriptOwner)
        return false;
    setInStatus(true);
    const bool answer
        = m_scriptOwner->deliverStatus(code, level, description, details, info, wantResult, keys, values);
    setInStatus(false);
    return answer;
}

bool ScriptOwnedNetStream::deliverResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value)
{
    if (!responder || responder->kind() != kKindResponder || !m_scriptOwner)
        return false;
    return m_scriptOwner->deliverResponderResult(isResult, responder, value);
}
