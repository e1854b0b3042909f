// media/stream/netstream/NetStreamData.cpp: data messages inside a stream
// — when one is due, what the stream takes from it (the picture size and
// frame rate, the metadata copies for "info", the sample-access grants,
// the held end of play) and how it reaches the client's handler and the
// "mediaTypeData" event.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/sound/CSoundChannel.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamMessageValues.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Carries data messages from a stream's queues to script. takeData files each arrival with the
// media or in m_dataQueue, and pumpDataMessages later takes messages out through peekQueue and
// popQueue, as the playhead reaches their timestamps or at once in the cases processDataMessage
// exempts. dispatchDataMessage then decodes the payload and calls the handler. The queues are read
// with m_dataLock taken before the direct queue's lock, and both are let go before a handler runs.
// An end-of-play status met on the way is set aside until releaseHeldPlayComplete, which also lets
// the remaining data out regardless of time.
constexpr uint8_t kDataType = 18;
constexpr uint8_t kDataTypeSwitched = 15;
constexpr uint8_t kCommandMessageType = 20;
// One limit for commands and data together: 5 commands handled in a pass leave room for 12 data
// messages.
constexpr int kDataMessagesPerPass = 17;
constexpr int kDataQueueKind = 2;
// Without sound read for this long the data no longer waits for it.
constexpr int32_t kAudioStallMs = 500;

// Looks at the serialized bytes without decoding them, so the text may match anywhere in the
// message, not just in its name.
bool containsBytes(const uint8_t* bytes, uint32_t length, const char* text)
{
    const size_t n = std::strlen(text);
    if (length < n)
        return false;
    return std::search(bytes, bytes + length, text, text + n) != bytes + length;
}

// The list ends at its nullptr entry; a null list excludes nothing. Case is ignored.
bool isExcluded(const char* name, const char* const* excluded)
{
    for (size_t i = 0; excluded && excluded[i]; ++i)
        if (VexaString::stringsEqualNoCase(name, excluded[i]))
            return true;
    return false;
}

// The payload a data message carries: type 15 leads with a 0 format
// byte; any other byte makes it unreadable.
bool dataPayload(const MediaMessageBuffer& message, const uint8_t** bytes, uint32_t* length)
{
    *bytes = message.payload();
    *length = message.dataSize();
    // An empty type 15 message has no format byte to strip and passes as an empty payload, so
    // callers can get true with length 0.
    if (message.type() == kDataTypeSwitched && *length > 0) {
        if ((*bytes)[0] != 0)
            return false;
        ++*bytes;
        --*length;
    }
    return true;
}

} // namespace

// A data message with one of these names reaches neither the client's handler nor the event.
// isExcluded walks the list up to the nullptr, which must stay last.
const char* const NetStream::kExcludedHandlerNames[] = { "publish", "play", "receiveAudio", "receiveVideo",
    "pause", "seek", "close", "attachAudio", "attachVideo", "send", "call", "onStatus", "setBufferTime",
    "play2", "getBufferInfo", "onPeerConnect", "appendBytes", "appendBytesAction", nullptr };

void NetStream::takeData(MediaMessageBuffer* message)
{
    if (message->type() != kDataType && message->type() != kDataTypeSwitched) {
        NetStreamHooks::takeData(message);
        return;
    }
    // A server's (or a peer's) data travels with the stream's media, into
    // the play buffer or the direct queue by the buffer time, so that it is
    // due in step with the pictures and sound around it. A stream without
    // a server keeps what its file gives in a queue of its own.
    if (!onNullConnection() && m_connection) {
        // The stream owns the message from here on, as it does in the other branch through the
        // queue's owning entry; the caller must not free it.
        takeMediaMessage(std::shared_ptr<MediaMessageBuffer>(message));
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_dataLock);
    m_dataQueue.emplace_back(message);
}

// m_destroying is tested before each take, so a command that sets off the stream's destruction
// ends the loop with the rest still queued.
int NetStream::processCommandMessages()
{
    MediaMessageQueue* queue = m_channels[kDataChannel].get();
    int taken = 0;
    while (queue && taken < kDataMessagesPerPass && !m_destroying) {
        std::unique_ptr<MediaMessageBuffer> message(queue->takeIncoming(kCommandMessageType));
        if (!message)
            break;
        ++taken;
        onCommandMessage(*message);
    }
    return taken;
}

// Events and commands go before data. An answer other than 1 ends the pass, even where the message
// was consumed, and what follows waits for the next pass. m_preloading is read on each turn
// because the message that ends the preload clears it, after which the rest go by their time.
int NetStream::pumpDataMessages()
{
    takeStreamEvents();
    int taken = processCommandMessages();
    while (taken < kDataMessagesPerPass && !m_destroying) {
        const int answer = m_preloading ? processPreloadDataMessage() : processDataMessage();
        if (answer != 1)
            break;
        ++taken;
    }
    return taken;
}

// The message stays the queue's; popQueue is what hands over ownership. Both must choose their
// source in the same order, or the message judged due would not be the one taken.
MediaMessageBuffer* NetStream::peekQueue(int kind)
{
    if (kind != kDataQueueKind)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_dataLock);
    // What the stream's own queue holds first, then the direct queue's
    // while it is active, else the play buffer's.
    if (!m_dataQueue.empty())
        return m_dataQueue.front().get();
    std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
    if (feedsFromDirectQueue())
        return m_queues.direct.peek(kDataQueueKind);
    return m_playBuffer.peek(NetStreamBuffer::kOther);
}

// The result belongs to the caller, whether it is released from the stream's own queue or cloned
// from a shared one.
MediaMessageBuffer* NetStream::popQueue(int kind)
{
    if (kind != kDataQueueKind)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_dataLock);
    if (m_dataQueue.empty()) {
        // The queues share their messages: the taker gets its own copy.
        std::shared_ptr<MediaMessageBuffer> held;
        {
            std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
            // INT32_MAX as the limit takes the head whatever its time, since the caller has
            // already decided that it should go.
            held = feedsFromDirectQueue() ? m_queues.direct.popDue(kDataQueueKind, INT32_MAX)
                                          : m_playBuffer.popHead(NetStreamBuffer::kOther);
        }
        return held ? held->clone(nullptr) : nullptr;
    }
    // Ownership is released before pop_front, which would otherwise destroy the message being
    // returned.
    MediaMessageBuffer* head = m_dataQueue.front().release();
    m_dataQueue.pop_front();
    return head;
}

int32_t NetStream::currentTimeMs() const
{
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined: 3000000 s gives 3e9 ms and is held to 2147483647.
    return int32_t(std::clamp(m_time * 1000.0, -2147483648.0, 2147483647.0));
}

// Refreshes m_playheadMs, which processDataMessage compares timestamps with right afterwards.
// m_time can only be raised here: at 2.5 s with the newest media at 2400 ms, reached is 2.4 and
// m_time stays.
void NetStream::advanceTime()
{
    m_playheadMs = currentTimeMs();
    const int32_t newest = std::max(m_lastAudioTaken, m_lastVideoTaken);
    const double reached = double(std::min(m_playheadMs, newest)) / 1000.0;
    if (m_time < reached)
        m_time = reached;
}

// Takes ownership of a given message and skips the due check for it. Returns 1 when a message went
// to dispatch, and 0 when none was due, the payload was unreadable or the end of play was held
// back.
int NetStream::processDataMessage(MediaMessageBuffer* given)
{
    if (!given) {
        MediaMessageBuffer* head = peekQueue(kDataQueueKind);
        if (!head)
            return 0;
        // Fed without buffering, data need not wait for sound that does
        // not come.
        const int32_t now = int32_t(playerMillis());
        // With the last sound read at 10000, a clock of 10500 still waits and 10501 does not.
        const bool skipTimeCheck = m_queues.isDirectActive()
            && (m_audioFormat == 2048 || now - m_lastAudioReadClock > kAudioStallMs);
        advanceTime();
        // At a playhead of 1999 a message stamped 2000 stays queued; at 2000 it goes out.
        if (!m_drainAtEnd && !skipTimeCheck && int32_t(head->timestamp()) > m_playheadMs)
            return 0;
        given = popQueue(kDataQueueKind);
        if (!given)
            return 0;
    }
    std::unique_ptr<MediaMessageBuffer> message(given);
    const double seconds = double(message->timestamp()) / 1000.0;
    // Time moves forward to the message but not back: one stamped 7000, let out early at 5.2 s,
    // sets m_time to 7.0.
    if (seconds > m_time)
        m_time = seconds;
    if (m_bufferTime != 0)
        keepPlayedData(*message);
    const uint8_t* payload;
    uint32_t length;
    if (!dataPayload(*message, &payload, &length))
        return 0;
    // Once the end has been released, a later completion message skips the holding and is
    // dispatched like other data.
    if (!m_playCompleteReleased && containsBytes(payload, length, "onPlayStatus")
        && containsBytes(payload, length, "NetStream.Play.Complete")) {
        // The end of play is told when the stream reaches its end; a later
        // one replaces an earlier.
        m_heldPlayComplete = std::move(message);
        return 0;
    }
    // Read before the dispatch so that the picture size and frame rate are already in place when
    // the onMetaData handler runs.
    readVideoMetadata(payload, length);
    dispatchDataMessage(payload, length, kExcludedHandlerNames, message->timestamp());
    return 1;
}

void NetStream::keepPlayedData(const MediaMessageBuffer& message)
{
    if (!filePlayback() && m_bufferTime != 0 && inBufferSeekActive())
        m_playBuffer.keepPlayed(message);
}

// The time test runs the other way round from processDataMessage: at 3000 ms a message stamped
// 2999 stays at the head and ends the pass, while those stamped 3000 or 8000 go out at once.
int NetStream::processPreloadDataMessage()
{
    MediaMessageBuffer* head = peekQueue(kDataQueueKind);
    if (!head)
        return 0;
    if (int32_t(head->timestamp()) < currentTimeMs())
        return 0;
    std::unique_ptr<MediaMessageBuffer> message(popQueue(kDataQueueKind));
    if (!message)
        return 0;
    if (message->type() == kDataType && message->dataSize() == 0) {
        // The empty message ends the embedded data.
        if (NetStreamOwner* owner = ownerObject()) {
            RCScriptAtom info;
            info.word = ScriptAtom::undefined().word;
            info.setNewObject(m_player);
            info.objectValue()->setStringByName("level", "status");
            info.objectValue()->setStringByName("code", "NetStream.Play.Complete");
            const ScriptAtom values[1] = { info };
            owner->callClientHandler("onPlayStatus", values, 1);
            // Released after the call, which reads the object through values.
            info.release();
        }
        m_preloading = false;
        return 1;
    }
    const uint8_t* payload;
    uint32_t length;
    if (!dataPayload(*message, &payload, &length))
        return 0;
    dispatchDataMessage(payload, length, kExcludedHandlerNames, message->timestamp());
    return 1;
}

// Decodes under the stream's security context. The first value must be text and names the handler;
// the others are its arguments. Metadata is copied before the handler is called, so a handler that
// asks for the stored metadata gets the new one. Sample-access messages are consumed here and do
// not reach script.
void NetStream::dispatchDataMessage(
    const uint8_t* payload, uint32_t length, const char* const* excluded, uint32_t timestamp)
{
    if (!m_player)
        return;
    SecurityContextScope scope(m_player, m_securityContext);
    StreamMessageValues read(*this, payload, length);
    if (read.count == 0 || !read.at(0).isText())
        return;
    const std::string name = read.textAt(m_player, 0);
    const bool metaData = VexaString::stringsEqualNoCase(name.c_str(), "onMetaData");
    const bool xmpData = VexaString::stringsEqualNoCase(name.c_str(), "onXMPData");
    if (metaData || xmpData) {
        std::vector<uint8_t> copy(payload, payload + length);
        if (metaData)
            m_metaDataCopy = std::move(copy);
        else
            m_xmpDataCopy = std::move(copy);
        if (NetStreamOwner* owner = ownerObject())
            owner->forgetStreamMetadata();
    } else if (name == "|RtmpSampleAccess") {
        // A missing value, or one that is not exactly true, refuses access: a message with a
        // single true grants the sound and refuses the pictures.
        m_audioSampleAccess = read.count >= 2 && read.at(1).word == kAtomTrue;
        m_videoSampleAccess = read.count >= 3 && read.at(2).word == kAtomTrue;
        // The sound of a buffered stream learns it too.
        if (CSoundChannel* channel = m_bufferTime != 0 ? m_playBuffer.soundChannel() : nullptr)
            channel->sampleAccess = m_audioSampleAccess ? CSoundChannel::kSampleAccessGranted
                                                        : CSoundChannel::kSampleAccessRefused;
        return;
    }
    if (isExcluded(name.c_str(), excluded))
        return;
    // These point into read, which has to outlive the calls below. The count is at least 1 here,
    // so the argument count cannot go negative.
    const ScriptAtom* values = read.values + 1;
    const int32_t count = read.count - 1;
    if (NetStreamOwner* owner = ownerObject())
        owner->callClientHandler(name.c_str(), values, count);
    else if (m_connection && m_legacyPeer)
        m_connection->invokeClientMethod(m_legacyPeer, name.c_str(), values, count, nullptr);
    // The handler may have started the stream's destruction, so this is tested, and the owner
    // fetched again, before the event is sent.
    if (m_destroying)
        return;
    NetStreamOwner* owner = ownerObject();
    // NetDataEvent came with content version 12.
    if (owner && owner->ownerContentVersion() >= 12)
        owner->dispatchDataEvent(name.c_str(), values, count, double(timestamp) / 1000.0);
}

// Decodes the payload separately from the dispatch and wants the name in its exact case, whereas
// dispatchDataMessage ignores case.
void NetStream::readVideoMetadata(const uint8_t* payload, uint32_t length)
{
    StreamMessageValues read(*this, payload, length);
    if (read.count < 2 || read.textAt(m_player, 0) != "onMetaData" || !read.at(1).isObject())
        return;
    LegacyScriptObject* data = read.at(1).objectValue();
    auto number = [&](const char* name, double* out) {
        LegacyMemberRecord* member = data->findMemberByName(name);
        if (!member)
            return false;
        *out = m_player->valueToNumber(member->value.resolved(), false);
        return true;
    };
    // NaN is the one value unequal to itself and becomes 0; larger values are clamped to the
    // int32_t range before the cast.
    auto integer = [](double value) {
        return value == value ? int32_t(std::clamp(value, -2147483648.0, 2147483647.0)) : 0;
    };
    double value = 0;
    // Taken only while the width is still 0, so the first known size wins: 640 stays when later
    // metadata says 1280.
    if (number("width", &value) && m_videoWidth == 0)
        m_videoWidth = integer(value);
    if (number("height", &value) && m_videoHeight == 0)
        m_videoHeight = integer(value);
    // One negative side clears both, leaving the size unknown and open to later metadata.
    if (m_videoWidth < 0 || m_videoHeight < 0) {
        m_videoWidth = 0;
        m_videoHeight = 0;
    }
    if (number("framerate", &value) || number("videoframerate", &value))
        m_nominalFrameRate = value;
    // A Video that shows the stream takes the size up.
    if (attachedVideoNode())
        regiveDisplays();
}

// Builds the status itself instead of decoding a message. Owners below content version 12 get
// neither the handler call nor the event.
void NetStream::dispatchPlayComplete()
{
    NetStreamOwner* owner = ownerObject();
    if (!owner || owner->ownerContentVersion() < 12 || !m_player)
        return;
    SecurityContextScope scope(m_player, m_securityContext);
    RCScriptAtom info;
    info.word = ScriptAtom::undefined().word;
    info.setNewObject(m_player);
    info.objectValue()->setStringByName("level", "status");
    info.objectValue()->setStringByName("code", "NetStream.Play.Complete");
    const ScriptAtom values[1] = { info };
    owner->callClientHandler("onPlayStatus", values, 1);
    if (!m_destroying)
        owner->dispatchDataEvent("onPlayStatus", values, 1, m_time);
    info.release();
}

// Both flags are set before anything is dispatched, and the held message is moved out first, so a
// handler that gets back here finds nothing to send twice. The result tells whether one was held,
// even if its payload proves unreadable.
bool NetStream::releaseHeldPlayComplete()
{
    m_playCompleteReleased = true;
    m_drainAtEnd = true;
    std::unique_ptr<MediaMessageBuffer> held = std::move(m_heldPlayComplete);
    if (!held)
        return false;
    const uint8_t* payload;
    uint32_t length;
    if (!dataPayload(*held, &payload, &length))
        return true;
    readVideoMetadata(payload, length);
    dispatchDataMessage(payload, length, kExcludedHandlerNames, held->timestamp());
    return true;
}

RCScriptAtom NetStream::storedMetaData()
{
    return storedCopy(m_metaDataCopy, "onMetaData");
}

RCScriptAtom NetStream::storedXMPData()
{
    return storedCopy(m_xmpDataCopy, "onXMPData");
}

// Decodes the stored bytes afresh on each call. The answer is null when nothing is stored, there
// is no owner, or the message is not exactly the name and one value.
RCScriptAtom NetStream::storedCopy(const std::vector<uint8_t>& copy, const char* name)
{
    RCScriptAtom out;
    out.word = ScriptAtom::null().word;
    if (copy.empty() || !ownerObject())
        return out;
    StreamMessageValues read(*this, copy.data(), uint32_t(copy.size()));
    if (read.count == 2 && VexaString::stringsEqualNoCase(read.textAt(m_player, 0).c_str(), name))
        out.assign(read.at(1));
    return out;
}
