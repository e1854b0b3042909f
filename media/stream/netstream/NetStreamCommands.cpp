// media/stream/netstream/NetStreamCommands.cpp: the command messages a
// stream receives — answers to its calls, the server's status, the
// control commands of a peer that subscribes to a direct publisher, and
// calls of the client's methods — and the publisher's side of those peers:
// copying what it sends to each subscriber, attaching and detaching them,
// and the local publish paths of direct and group publishers.
//
// A direct publisher and its subscribers are streams of one connection.
// A subscriber records which publisher it is attached to by the
// publisher's serial, never by pointer, so a publisher that goes never
// leaves a subscriber pointing at it; walking the connection's stream list
// finds the subscribers of a publisher.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamController.h"
#include "media/stream/netstream/StreamMessageValues.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/LogFiles.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Messages of this type carry one extra leading byte, which has to be 0, ahead of the values.
// onCommandMessage strips it and then reads the rest like any other command.
constexpr uint8_t kCommandSwitchedType = 17;

// Counting starts at 1 because an m_attachedPublisher of 0 means that the stream is attached to
// nothing.
std::atomic<uint64_t> g_nextSerial { 1 };

// Copies the text into a std::string and frees the C string here, so callers have nothing to
// release. A value that is not text gives the same empty string as empty text, so a caller that
// must tell them apart tests isText() first, as onPeerPlay does.
std::string commandText(CorePlayer* player, ScriptAtom value)
{
    if (!player || !value.isText())
        return "";
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

bool isCommandBoolean(ScriptAtom value)
{
    return value.typeCode() == kAtomTypeBoolean;
}

// Command names match without regard to case, while the status codes in onCommandMessage are
// compared exactly.
bool commandIs(const std::string& name, const char* word)
{
    return VexaString::stringsEqualNoCase(name.c_str(), word);
}

// A stored name for a description: "NULL" when empty.
std::string nameOrNull(const std::string& name)
{
    return name.empty() ? "NULL" : name;
}

// The played name without its leading "/".
std::string nameWithoutSlash(const std::string& name)
{
    // Takes off a single slash: "/live" becomes "live", and "//live" becomes "/live".
    return !name.empty() && name[0] == '/' ? name.substr(1) : name;
}

// The comparison is exact, so -1.5 matches neither -1 nor -2, and a value that is not numeric
// matches nothing.
bool isWholeValue(ScriptAtom value, double wanted)
{
    return value.isNumeric() && value.numberValue() == wanted;
}

} // namespace

// Returns a snapshot: the list lock is released on return, so a caller can close or detach streams
// while it walks the result. The snapshot can include this stream itself, which is why the loops
// over it test for peer == this where that matters.
std::vector<NetStream*> NetStream::connectionStreams() const
{
    std::vector<NetStream*> out;
    if (!m_connection)
        return out;
    Hold hold(m_connection->streamListLock());
    // Hooks that are not NetStream objects fail the cast and are left out.
    for (NetStreamHooks* hooks : m_connection->streams())
        if (auto* stream = dynamic_cast<NetStream*>(hooks))
            out.push_back(stream);
    return out;
}

// --- Reading a command -------------------------------------------------------------

void NetStream::onCommandMessage(const MediaMessageBuffer& message)
{
    // The values are laid out as name, transaction id, one value that is not looked at here, then
    // the arguments, so the first argument is at index 3. Built-in commands are tried in turn,
    // each returning when it is done; a name that matches none of them is called as a method of
    // the client.
    const uint8_t* payload = message.payload();
    uint32_t length = message.dataSize();
    NetStreamOwner* owner = ownerObject();
    if (message.type() == kCommandSwitchedType) {
        // The length is tested before payload[0] is read, so an empty message is dropped without
        // touching its payload.
        if (!owner || owner->ownerObjectEncoding() < 3 || length < 1 || payload[0] != 0)
            return;
        ++payload;
        --length;
    }
    if (!m_player)
        return;
    // Lives until the function returns, so it spans the reading of the values as well as any
    // client method called at the end.
    SecurityContextScope scope(m_player, m_securityContext);
    StreamMessageValues read(*this, payload, length);
    // A message with fewer than three values or without a text name is dropped with no answer,
    // even if it carries a transaction id.
    if (read.count < 3 || !read.at(0).isText())
        return;
    const std::string name = commandText(m_player, read.at(0));
    const ScriptAtom id = read.at(1);
    // The range is tested before the cast because converting a double outside the range of
    // uint32_t is undefined. Negative numbers, NaN and values from 4294967296 up become 0, and 0
    // means that no answer is sent; 7.9 becomes 7.
    const uint32_t transaction = id.isNumeric() && id.numberValue() >= 0 && id.numberValue() < 4294967296.0
        ? uint32_t(id.numberValue())
        : 0;
    const ScriptAtom value = read.at(3);

    if (commandIs(name, "_error") || commandIs(name, "_result")) {
        // The first lookup, with false, just decides whether a call is waiting for this id, and an
        // answer without one is dropped. The second, with true, obtains the responder whose
        // reference is given up below.
        if (!m_connection || m_connection->pendingResponder(transaction, false).isUndefined())
            return;
        const bool isResult = commandIs(name, "_result");
        const ScriptAtom responder = m_connection->pendingResponder(transaction, true);
        const bool taken = responder.isObject() && deliverResult(isResult, responder.objectValue(), value);
        // An error that no responder took is still reported as a status event if it carries an
        // object. A result that nobody took is dropped.
        if (!isResult && !taken && value.isObject())
            notifyStatus(nullptr, nullptr, nullptr, nullptr, &value, false);
        // Given up last, after deliverResult has finished with the responder.
        if (responder.isObject())
            responder.objectValue()->decrementRef();
        return;
    }
    if (commandIs(name, "onStatus")) {
        if (!value.isObject())
            return;
        LegacyScriptObject* info = value.objectValue();
        LegacyMemberRecord* codeRecord = info->findMemberByName("code");
        const ScriptAtom codeValue = codeRecord ? codeRecord->value.resolved() : ScriptAtom::undefined();
        // Without a code there is no state to update, so the object goes to the script as it came.
        if (codeValue.isUndefined()) {
            notifyStatus(nullptr, nullptr, nullptr, nullptr, &value, false);
            return;
        }
        const std::string code = commandText(m_player, codeValue);
        // These two flags pick the cases in which the stream keeps its own buffer against the
        // server: a real connection, no append mode and a buffer time above 0. The second also
        // needs recorded media. They decide which notices are held back and which marks change.
        const bool serverBuffered = !onNullConnection() && !m_appendMode && m_playBuffer.bufferTime() > 0;
        const bool recorded = serverBuffered && m_playBuffer.recorded();
        bool report = true;
        if (code == "NetStream.Pause.Notify" && recorded) {
            Hold hold(m_queues.queueLock);
            // Each count swallows one pause notice. With a count of 2, the first two notices are
            // kept from the script and the third is reported.
            if (m_queues.pauseNotifications > 0) {
                --m_queues.pauseNotifications;
                report = false;
            }
        } else if (code == "NetStream.Unpause.Notify" && recorded) {
            // For buffered recorded media the server's unpause notice is not passed on.
            report = false;
        } else if (code == "NetStream.Play.Start") {
            if (recorded)
                m_playBuffer.setPlayStopNotify(false);
            setStartedMarks(true, false);
        } else if (code == "NetStream.Play.Stop") {
            // A stop that arrives before any start leaves this mark alone.
            if (m_hasStarted)
                m_stoppedAfterStart = true;
            // Set by a stop and cleared by a start, so it reflects whichever of the two came last.
            if (recorded)
                m_playBuffer.setPlayStopNotify(true);
        } else if (code == "NetStream.Play.Transition" && serverBuffered) {
            // The switch is over: the flag is cleared and the pending offset goes back to -1, its
            // empty value.
            m_queues.switching = false;
            m_pendingTransitionOffset = -1;
        }
        if (code == "NetStream.Play.Start" || code == "NetStream.Play.Transition") {
            // If the status has no details, the earlier resource name stays.
            if (LegacyMemberRecord* details = info->findMemberByName("details")) {
                char* text = m_player->valueToNewCString(details->value.resolved());
                m_resourceName = text ? text : "";
                VHgc::systemFree(text);
            }
        }
        // Reported after the marks above have changed, so a script handler that runs from here
        // meets the updated state.
        if (report)
            notifyStatus(nullptr, nullptr, nullptr, nullptr, &value, false);
        // Closing comes after the report, so the status goes out before the stream is torn down.
        if (code == "NetStream.Publish.BadName")
            close();
        return;
    }
    if (commandIs(name, "receiveAudio")) {
        if (!isCommandBoolean(value))
            return;
        const bool on = value.word == kAtomTrue;
        // True just for the change from on to off; repeating receiveAudio(false) sends no second
        // end mark.
        const bool stopped = m_receiveAudio && !on;
        m_receiveAudio = on;
        // The subscriber's decoder hears that audio ends here.
        if (stopped && m_connection && !onNullConnection()) {
            // This empty message is sent although m_receiveAudio is already false. That flag is
            // tested in a direct publisher's copying loop, not when a stream sends on its own
            // behalf.
            auto empty = std::make_shared<MediaMessageBuffer>(0);
            empty->setType(8);
            empty->setTimestamp(playerMillis());
            empty->setStreamId(m_streamIndex);
            empty->setSizeField(0);
            sendMessage(std::move(empty), kAudioChannel, true);
        }
        return;
    }
    if (commandIs(name, "receiveVideo")) {
        // A value that is not a boolean leaves the setting as it was. Unlike audio, switching
        // video off sends no end mark.
        if (isCommandBoolean(value))
            m_receiveVideo = value.word == kAtomTrue;
        return;
    }
    if (commandIs(name, "closeStream")) {
        onPeerCloseStream();
        return;
    }
    if (commandIs(name, "pause") || commandIs(name, "pauseRaw")) {
        // A boolean sets the state and undefined toggles it. Any other value changes nothing, but
        // the peer is still sent the status of the current state.
        if (isCommandBoolean(value))
            m_pausedByPeer = value.word == kAtomTrue;
        else if (value.isUndefined())
            m_pausedByPeer = !m_pausedByPeer;
        const std::string played = nameWithoutSlash(m_playedName);
        if (m_pausedByPeer) {
            sendStatusToPeer("status", "NetStream.Pause.Notify", ("Pausing " + nameOrNull(played)).c_str());
        } else {
            // Resuming is announced with two statuses, the unpause first and then a play start,
            // whereas pausing sends one.
            sendStatusToPeer(
                "status", "NetStream.Unpause.Notify", ("Unpausing " + nameOrNull(played)).c_str());
            sendStatusToPeer(
                "status", "NetStream.Play.Start", ("Started playing " + nameOrNull(played)).c_str());
        }
        return;
    }
    if (commandIs(name, "play")) {
        // onPeerPlay receives the whole message, including name and id, so its indexes and its
        // count limits are those of the message. The copy relies on read.count staying within
        // kMax.
        ScriptAtom all[StreamMessageValues::kMax];
        for (int32_t i = 0; i < read.count; ++i)
            all[i] = read.at(i);
        onPeerPlay(all, read.count);
        return;
    }
    // A method of the client.
    ScriptAtom args[StreamMessageValues::kMax];
    // The first three values are not arguments: a message of five values passes two to the client,
    // and one of three passes none.
    const int32_t argc = std::max(read.count - 3, 0);
    for (int32_t i = 0; i < argc; ++i)
        args[i] = read.at(i + 3);
    RCScriptAtom result;
    result.word = ScriptAtom::undefined().word;
    ScriptAtom answer = ScriptAtom::undefined();
    bool ran;
    // The owner's client is preferred. A stream without an owner goes through the connection to
    // its legacy peer, and if that is absent too, ran is false and the caller is answered with an
    // error.
    if (owner)
        ran = owner->callClientMethod(name.c_str(), args, argc, &answer);
    else
        ran = m_connection && m_legacyPeer
            && m_connection->invokeClientMethod(m_legacyPeer, name.c_str(), args, argc, &answer);
    result.assign(answer);
    // The method has run by now whatever the id is; an id of 0 just means that the caller expects
    // no answer.
    if (transaction != 0)
        deliverCallAnswer(transaction, ran, result.resolved());
    result.release();
}

// Answers a peer's call under the id it came with. For id 5, a success is four values, "_result",
// 5, null and the result; a failure is three, "_error", 5 and an object holding code and level.
void NetStream::deliverCallAnswer(uint32_t transaction, bool ran, ScriptAtom result)
{
    RCScriptAtom values[4];
    for (RCScriptAtom& value : values)
        value.word = ScriptAtom::undefined().word;
    values[0].setString(m_player, ran ? "_result" : "_error", 0);
    values[1].setNumber(m_player, double(transaction));
    int32_t count;
    if (ran) {
        values[2].setNull();
        values[3].assign(result);
        count = 4;
    } else {
        values[2].setNewObject(m_player);
        values[2].objectValue()->setStringByName("code", "NetConnection.Call.Failed");
        values[2].objectValue()->setStringByName("level", "error");
        count = 3;
    }
    postValues(values, count, true, kDataChannel, playerMillis());
    // All four are released, including the last one, which is still undefined after a failure.
    for (RCScriptAtom& value : values)
        value.release();
}

// --- Sending to peers ----------------------------------------------------------------

void NetStream::sendMessage(std::shared_ptr<MediaMessageBuffer> message, int channel, bool fromPublisher)
{
    // A message takes one of three routes. A direct publisher sends nothing itself but hands a
    // copy to each subscriber that may receive it. Audio and video from a publisher wait in the
    // publish queue if it is buffered. Everything else is posted to its channel. A subscriber
    // reached from the first route re-enters here with fromPublisher set and takes one of the
    // other two.
    if (!message)
        return;
    if (m_directPublisher) {
        // The upper four bits of a video message's first byte give the frame type, and 1 is a
        // keyframe: 0x17 qualifies, 0x27 does not. An empty message never counts as one. The flag
        // is consulted for the video channel alone.
        const bool key = message->dataSize() > 0 && (message->payload()[0] >> 4) == 1;
        for (NetStream* peer : connectionStreams()) {
            // Attachment is decided by serial. An unattached stream holds 0, which no serial
            // equals.
            if (peer == this || peer->m_attachedPublisher != m_serial)
                continue;
            Hold hold(m_reliabilityLock);
            if ((channel == kAudioChannel && !peer->m_receiveAudio)
                || (channel == kVideoChannel && !peer->m_receiveVideo) || peer->m_pausedByPeer)
                continue;
            // Video that was dropped while the peer's flow was congested
            // restarts at a keyframe, never in the middle of a group of
            // pictures.
            if (channel == kVideoChannel && !peer->flowCanSend(kVideoChannel)) {
                // The congestion test precedes the keyframe test, so a keyframe that arrives while
                // the flow is blocked is dropped too, and the wait goes on until one arrives that
                // can be sent.
                peer->m_awaitVideoKeyframe = true;
                continue;
            }
            // Suppose a delta frame is dropped, then the flow recovers: the delta frames that
            // follow are skipped, the next keyframe clears the flag and is sent, and the frames
            // after it flow normally.
            if (channel == kVideoChannel && peer->m_awaitVideoKeyframe) {
                if (!key)
                    continue;
                peer->m_awaitVideoKeyframe = false;
            }
            // Each subscriber needs a message of its own, since its publish queue may take
            // ownership of the one it is given.
            peer->sendMessage(std::shared_ptr<MediaMessageBuffer>(message->clone(nullptr)), channel, true);
        }
        return;
    }
    // Data messages do not wait in this queue, so they can go to their channel while earlier audio
    // or video is still queued.
    if (fromPublisher && m_publishQueue.isBuffered()
        && (channel == kAudioChannel || channel == kVideoChannel)) {
        // Counted as sent here, as a message posted to a channel is: the
        // sending thread that pulls it keeps no meters.
        accountMessage(message->type(), message->dataSize(), false);
        // The message is moved away here, so its type and size have to be read before this line.
        m_publishQueue.enqueue(std::move(message));
        return;
    }
    MediaMessageQueue* queue
        = channel >= 0 && channel < kChannelCount ? m_channels[size_t(channel)].get() : nullptr;
    // A channel number out of range, or a channel that has no queue, drops the message silently.
    if (!queue)
        return;
    queue->post(message->type(), message->payload(), message->dataSize(), message->timestamp());
}

// Tells the receiving side whether it may read audio and video samples, audio flag first. The time
// comes from the publish clock rather than directly from the player's.
void NetStream::sendSampleAccess()
{
    if (!m_player)
        return;
    RCScriptAtom values[3];
    for (RCScriptAtom& value : values)
        value.word = ScriptAtom::undefined().word;
    values[0].setString(m_player, "|RtmpSampleAccess", 0);
    values[1].setBoolean(m_audioSampleAccess);
    values[2].setBoolean(m_videoSampleAccess);
    postValues(values, 3, false, kDataChannel, m_publishClock.timestamp(playerMillis()));
    for (RCScriptAtom& value : values)
        value.release();
}

// Called when a subscriber is attached, before it is told that play has started, so the sample
// access flags and the begin event precede the start status.
void NetStream::sendStreamBegin()
{
    sendSampleAccess();
    MediaMessageQueue* queue = m_channels[kDataChannel].get();
    if (!queue)
        return;
    // Two zero bytes, then the stream index with its highest byte first: index 258 gives 0, 0, 0,
    // 0, 1, 2.
    const uint8_t event[6] = { 0, 0, uint8_t(m_streamIndex >> 24), uint8_t(m_streamIndex >> 16),
        uint8_t(m_streamIndex >> 8), uint8_t(m_streamIndex) };
    queue->post(4, event, sizeof event, playerMillis());
}

void NetStream::takePeerStreamId(uint32_t id)
{
    // The index is changed before the channels are visited, so that assignStreamId runs with the
    // new one in place.
    setStreamIndex(id);
    for (int k = 0; k < kChannelCount; ++k)
        if (MediaMessageQueue* queue = channel(k))
            queue->assignStreamId();
}

void NetStream::acceptedPeerFlow(const std::string& nearNonce, const std::string& farNonce)
{
    // detachPeer reads this flag: a stream still fed by a peer goes back to the unconnected
    // streams when its publisher lets it go.
    m_fedByPeer = true;
    // Held by the connection until a publisher takes it.
    if (NetStreamOwner* owner = ownerObject())
        owner->placePeerStream(owner, NetStreamOwner::kPeerUnconnected);
    m_nearNonce = nearNonce;
    m_farNonce = farNonce;
}

void NetStream::peerFlowClosed()
{
    // Its subscriber has gone: the publisher lets it go, the stream ends
    // and its script object is held no more.
    m_fedByPeer = false;
    // The flag above has to be cleared first. detachPeer, called from here, would otherwise put
    // the stream back among the unconnected ones.
    onPeerCloseStream();
    // onPeerCloseStream clears the name just when it finds the publisher. Clearing it here as well
    // covers a stream that was still waiting, which publishDirect could otherwise match by name.
    m_playedName.clear();
    if (NetStreamOwner* owner = ownerObject())
        owner->placePeerStream(owner, NetStreamOwner::kPeerNowhere);
    close();
}

tvmplus::ScriptObject* NetStream::scriptObject() const
{
    NetStreamOwner* owner = ownerObject();
    return owner ? owner->scriptContext() : nullptr;
}

// Counted afresh from the connection's streams on each call, so there is no stored total for
// attachPeer and detachPeer to maintain. Streams that are not direct publishers report 0.
int32_t NetStream::peerStreamCount()
{
    if (!m_directPublisher || !ownerObject())
        return 0;
    int32_t count = 0;
    for (NetStream* peer : connectionStreams())
        if (peer != this && peer->m_attachedPublisher == m_serial)
            ++count;
    return count;
}

// Pushes the publisher's settings down to its subscribers. The bits of which select audio (1),
// video (2) and data (4), so 7 means all three. A setting that the subscriber made itself is never
// overwritten.
void NetStream::propagateReliability(int which)
{
    Hold hold(m_reliabilityLock);
    for (NetStream* peer : connectionStreams()) {
        if (peer == this || peer->m_attachedPublisher != m_serial || peer->m_destroying)
            continue;
        // Audio differs from the other two: if the publisher has not set it, the subscriber gets 2
        // instead of the publisher's current value.
        if ((which & 1) && !peer->m_reliableSet[0])
            peer->m_audioReliable = m_reliableSet[0] ? m_audioReliable : 2;
        if ((which & 2) && !peer->m_reliableSet[1])
            peer->m_videoReliable = m_videoReliable;
        if ((which & 4) && !peer->m_reliableSet[2])
            peer->m_dataReliable = m_dataReliable;
    }
}

// --- Subscribing peers ---------------------------------------------------------------

void NetStream::attachPeer(NetStream* peer)
{
    {
        Hold hold(m_reliabilityLock);
        // The serial has to be recorded before propagateReliability runs, because that method
        // visits just the streams already carrying it.
        peer->m_attachedPublisher = m_serial;
        if (NetStreamOwner* owner = ownerObject())
            owner->placePeerStream(peer->ownerObject(), NetStreamOwner::kPeerAttached);
    }
    propagateReliability(7);
}

void NetStream::detachPeer(NetStream* peer, bool)
{
    Hold hold(m_reliabilityLock);
    // Does nothing for a stream attached elsewhere or nowhere, so onPeerPlay can call this on all
    // streams of the connection to end whichever attachment exists.
    if (peer->m_attachedPublisher != m_serial)
        return;
    peer->m_attachedPublisher = 0;
    // Back among the connection's unconnected peer streams, unless it has
    // gone.
    if (NetStreamOwner* owner = ownerObject())
        owner->placePeerStream(peer->ownerObject(),
            peer->m_fedByPeer && !peer->m_closing ? NetStreamOwner::kPeerUnconnected
                                                  : NetStreamOwner::kPeerNowhere);
}

void NetStream::onPeerPlay(const ScriptAtom* values, int32_t count)
{
    // The count includes the command name, the id and the third value. Four values are a name
    // alone, five add a start, six a length, and a seventh is accepted without being examined.
    if (count < 4 || count > 7) {
        sendStatusToPeer("error", "NetConnection.Call.BadValue", nullptr);
        return;
    }
    // Only live play: a start of -1 or -2 and a length of -1.
    if ((count >= 5 && !isWholeValue(values[4], -1) && !isWholeValue(values[4], -2))
        || (count >= 6 && !isWholeValue(values[5], -1))) {
        sendStatusToPeer("error", "NetConnection.Call.BadValue", nullptr);
        return;
    }
    const ScriptAtom nameValue = values[3];
    // A name of false stops playing. The subscriber is detached and both it and the publisher
    // report the stop; if it was attached to nothing, nothing is reported.
    if (isCommandBoolean(nameValue) && nameValue.word == kAtomFalse) {
        for (NetStream* publisher : connectionStreams()) {
            if (m_attachedPublisher == 0 || publisher->m_serial != m_attachedPublisher)
                continue;
            // Forgetting the name keeps publishDirect from attaching this stream again the next
            // time that name is published.
            m_playedName.clear();
            publisher->detachPeer(this, true);
            // The published name is stored with a leading slash, which is cut off here. The test
            // for an empty name matters because substr(1) on an empty string throws.
            const std::string description = "Stopped playing "
                + publisher->m_publishedName.substr(publisher->m_publishedName.empty() ? 0 : 1);
            notifyStatus("NetStream.Play.Stop", "status", description.c_str());
            publisher->notifyStatus("NetStream.Play.Stop", "status", description.c_str());
            break;
        }
        return;
    }
    // Other values that are not text, true included, are ignored without a status, as is empty
    // text.
    if (!nameValue.isText())
        return;
    std::string name = commandText(m_player, nameValue);
    if (name.empty())
        return;
    if (name[0] != '/')
        name = "/" + name;
    // Kept even if nobody publishes the name yet. The subscriber then waits without hearing
    // anything, and publishDirect finds it by this name later.
    m_playedName = name;
    const double now = double(playerMillis());
    for (NetStream* publisher : connectionStreams()) {
        if (!publisher->m_directPublisher || publisher == this)
            continue;
        // Taken before the names are compared, so that a subscriber left waiting has a join time
        // from which publishDirect can work out the wait. A clock at 5000 ms gives 5.0 for both
        // values.
        m_publishStartTime = m_peerJoinTime = publisher->m_publishClock.timestamp(uint32_t(now)) / 1000.0;
        if (publisher->m_publishedName != name)
            continue;
        // A refusal does not end the search: another publisher with the same name would still be
        // asked.
        if (!publisher->askPeerConnect(this)) {
            sendStatusToPeer("error", "NetStream.Play.Failed", nullptr);
            continue;
        }
        // Attached to one publisher at a time.
        for (NetStream* other : connectionStreams())
            other->detachPeer(this, false);
        // The loop above has also released this stream from this very publisher if it was already
        // attached, so playing the same name again starts afresh.
        publisher->attachPeer(this);
        sendStreamBegin();
        const std::string shownName = nameWithoutSlash(name);
        const std::string reset = "Playing and resetting " + shownName;
        const std::string started = "Started playing " + shownName;
        sendStatusToPeer("status", "NetStream.Play.Reset", reset.c_str());
        publisher->notifyStatus("NetStream.Play.Reset", "status", reset.c_str());
        sendStatusToPeer("status", "NetStream.Play.Start", started.c_str());
        publisher->notifyStatus("NetStream.Play.Start", "status", started.c_str());
        return;
    }
}

// Has an effect just for a stream attached to a direct publisher of the connection; otherwise even
// the played name stays.
void NetStream::onPeerCloseStream()
{
    for (NetStream* publisher : connectionStreams()) {
        if (!publisher->m_directPublisher || m_attachedPublisher != publisher->m_serial)
            continue;
        m_playedName.clear();
        m_peerJoinTime = publisher->m_publishClock.timestamp(playerMillis()) / 1000.0;
        publisher->detachPeer(this, true);
        return;
    }
}

// --- The local publish paths -----------------------------------------------------------

void NetStream::publishDirect(const std::string* name)
{
    // A null name unpublishes, while an empty one is refused with an error and leaves the current
    // publication alone.
    if (!name) {
        const std::string description = nameOrNull(m_publishedName) + " is now unpublished.";
        bool told = false;
        // Nothing published names no subscriber: an empty name would match
        // every stream that plays nothing.
        for (NetStream* peer : connectionStreams()) {
            if (peer == this || m_publishedName.empty() || peer->m_playedName != m_publishedName)
                continue;
            // The subscriber keeps its played name, so it is attached again if that name is
            // published later.
            detachPeer(peer, true);
            peer->sendStatusToPeer("status", "NetStream.Play.UnpublishNotify", description.c_str());
            told = true;
        }
        if (told)
            sendStatusToPeer("status", "NetStream.Play.UnpublishNotify", description.c_str());
        // Cleared after the loop, which compares against it, and after the description has been
        // built from it.
        m_publishedName.clear();
        notifyStatus("NetStream.Unpublish.Success", "status", description.c_str());
        return;
    }
    if (name->empty()) {
        notifyStatus("NetStream.Publish.BadName", "error");
        return;
    }
    // "live" and "/live" are the same name from here on, in the form in which onPeerPlay stores
    // played names.
    const std::string full = (*name)[0] == '/' ? *name : "/" + *name;
    // The name passes from any other publisher of the connection.
    for (NetStream* other : connectionStreams()) {
        if (other == this || !other->m_directPublisher || other->m_direction == kIdle
            || other->m_publishedName != full)
            continue;
        // Told before it is closed, so its script learns that the name was taken away.
        other->notifyStatus("NetStream.Unpublish.Success", "status", (full + " is now unpublished.").c_str());
        other->close();
    }
    // Built before m_publishedName is replaced, because the former subscribers are told about the
    // old name further down.
    const std::string oldDescription = nameOrNull(m_publishedName) + " is now unpublished.";
    if (!m_publishedName.empty())
        notifyStatus("NetStream.Unpublish.Success", "status", oldDescription.c_str());
    m_publishedName = full;
    const std::string description = full + " is now published.";
    // Everyone attached is released before anyone is attached. The second loop accepts just
    // unattached streams, so publishing the same name again sends its subscribers an unpublish and
    // then a publish notice.
    for (NetStream* peer : connectionStreams()) {
        if (peer == this || peer->m_attachedPublisher != m_serial)
            continue;
        peer->sendStatusToPeer("status", "NetStream.Play.UnpublishNotify", oldDescription.c_str());
        detachPeer(peer, true);
    }
    bool told = false;
    // The wait is added to the subscriber's start time below. If it joined at 5.0 with a start of
    // 5.0 and the clock now reads 12.0, its start becomes 12.0, and the time that setTimeFromClock
    // derives from it does not include the 7 seconds.
    const double clock = m_publishClock.timestamp(playerMillis()) / 1000.0;
    for (NetStream* peer : connectionStreams()) {
        if (peer == this || peer->m_playedName != m_publishedName || peer->m_attachedPublisher != 0)
            continue;
        // A subscriber that is refused is told so, but it keeps its name and stays unattached, so
        // the next publication asks again.
        if (!askPeerConnect(peer)) {
            peer->sendStatusToPeer("error", "NetStream.Play.Failed", nullptr);
            continue;
        }
        // The subscriber's clock leaves out the time it waited.
        peer->m_publishStartTime += clock - peer->m_peerJoinTime;
        attachPeer(peer);
        peer->sendStreamBegin();
        peer->sendStatusToPeer("status", "NetStream.Play.PublishNotify", description.c_str());
        told = true;
    }
    if (told)
        sendStatusToPeer("status", "NetStream.Play.PublishNotify", description.c_str());
    // The publisher's own script hears of the start last, once the waiting subscribers are
    // attached and notified.
    notifyStatus("NetStream.Publish.Start", "status", description.c_str());
}

// Null when there is no connection or no connection IO, so callers test the result before using
// it.
PeerToPeerTransport* NetStream::groupService() const
{
    NetConnectionIO* io = m_connection ? m_connection->connectionIO() : nullptr;
    return io ? io->peerToPeer() : nullptr;
}

void NetStream::publishToGroup(const std::string* name)
{
    PeerToPeerTransport* service = groupService();
    // Unpublishing clears the name and reports success even if the group service is no longer
    // there.
    if (!name) {
        const std::string description = nameOrNull(m_publishedName) + " is now unpublished.";
        if (service)
            service->publishInGroup(this, nullptr);
        m_publishedName.clear();
        notifyStatus("NetStream.Unpublish.Success", "status", description.c_str());
        return;
    }
    // The group service takes a name only for a stream it made a
    // multicast handle for, and at most its first 64 bytes.
    if (name->empty() || m_multicastHandle == 0 || !service || !service->publishInGroup(this, name)) {
        notifyStatus("NetStream.Publish.BadName", "error");
        return;
    }
    // Set after the service has accepted the name, so a refusal leaves the earlier one in place.
    m_publishedName = "/" + *name;
    notifyStatus("NetStream.Publish.Start", "status", (m_publishedName + " is now published.").c_str());
}

// --- Statistics ----------------------------------------------------------------------------

void NetStream::noteFrame(bool shownFrame)
{
    // Keeps the times of the last 16 shown frames in a ring. A call with shownFrame true records a
    // frame and measures the rate; a call with false lets the rate fall while no frames arrive.
    Hold hold(m_fpsLock);
    const int32_t now = nowMs();
    constexpr int32_t kWindow = 16;
    if (shownFrame) {
        ++m_fpsCount;
        m_fpsRing[size_t(m_fpsCount % kWindow)] = now;
        if (m_fpsCount > kWindow - 1) {
            // The slot after the newest holds the oldest time. At count 20 the newest is in slot 4
            // and slot 5 still holds frame 5.
            m_fpsOldest = m_fpsRing[size_t((m_fpsCount + 1) % kWindow)];
            m_fpsNewest = now;
            // Sixteen frames span fifteen intervals, hence 15000: a span of 600 ms gives 25 frames
            // a second. Equal times would divide by zero, so the previous rate is kept.
            if (m_fpsNewest != m_fpsOldest)
                m_currentFps = 15000.0 / double(m_fpsNewest - m_fpsOldest);
            // Summed just while this log category is on; qosSummary takes its average from these
            // two values.
            if (logCategoryMask() & 2) {
                m_renderingFpsSum += m_currentFps;
                ++m_renderingFpsCount;
            }
        }
        return;
    }
    // Until 16 frames have been counted there is no full window to measure, so the rate is left
    // alone.
    if (m_fpsCount <= kWindow - 1)
        return;
    // Treats the present moment as one more frame, which makes sixteen intervals. If the window
    // spanned 600 ms and 400 ms have passed since, the rate falls to 16000 / 1000 = 16. Beyond
    // 4000 ms it becomes 0, and 16 new frames are needed before it is measured again.
    if (now - m_fpsNewest <= 4000) {
        if (now != m_fpsOldest)
            m_currentFps = 16000.0 / double(now - m_fpsOldest);
    } else {
        m_currentFps = 0;
        m_fpsCount = 0;
    }
}

void NetStream::setTimeFromClock(bool countFrame)
{
    // The start time is in seconds: with a start of 12.0 and a player clock of 15000 ms, the
    // stream's time is 3.0.
    m_time = playerMillis() / 1000.0 - m_publishStartTime;
    if (countFrame)
        noteFrame(true);
}

void NetStream::countMessageBytes(uint32_t bytes, uint8_t type)
{
    Hold hold(m_qosLock);
    if (type == 8) {
        m_meters[kAudioMeter].addBytes(bytes, 8);
    } else if (type == 9) {
        m_meters[kVideoMeter].addBytes(bytes, 9);
        // Adds a fixed 100 for each video message whatever its size, so this meter follows the
        // number of messages and not their bytes.
        m_meters[kVideoCountMeter].addBytes(100, 51);
    } else {
        // Any type other than 8 and 9 is counted as data. Whatever the type, the bytes also go
        // into the total below.
        m_meters[kDataMeter].addBytes(bytes, 18);
    }
    m_meters[kTotalMeter].addBytes(bytes, 0);
}

void NetStream::noteBufferEvent(uint16_t code)
{
    Hold hold(m_qosLock);
    m_meters[kTotalMeter].addEvent(code);
}

namespace {

int meterForType(int type)
{
    switch (type) {
    case 0:
        return NetStream::kTotalMeter;
    case 8:
        return NetStream::kAudioMeter;
    case 9:
        return NetStream::kVideoMeter;
    case 18:
        return NetStream::kDataMeter;
    case 51:
        return NetStream::kVideoCountMeter;
    default:
        // Callers must test for -1 before indexing m_meters, since as a size_t it would point far
        // outside the array. The byte getters below return 0 in that case.
        return -1;
    }
}

// Rates are shown to two decimals, rounded half up.
double twoDecimals(double x)
{
    // 23.976 becomes 23.98 and 23.974 becomes 23.97.
    return std::floor((x + 0.005) * 100) / 100;
}

} // namespace

const char* NetStream::qosCodecName(int32_t codec)
{
    switch (codec) {
    case 2:
        return "sorenson";
    case 3:
        return "homebrew";
    case 4:
        return "vp6";
    case 7:
        return "h264";
    // An unknown codec still gives a string, so the result can go straight into a %s field. The
    // strings are literals and are not to be freed.
    default:
        return "???";
    }
}

double NetStream::currentBytesPerSecond(int type) const
{
    const int meter = meterForType(type);
    return meter < 0 ? 0 : m_meters[size_t(meter)].currentRate();
}

double NetStream::byteCount(int type) const
{
    const int meter = meterForType(type);
    return meter < 0 ? 0 : m_meters[size_t(meter)].total();
}

double NetStream::maxBytesPerSecond() const
{
    return m_meters[kTotalMeter].maxRate();
}

double NetStream::playbackBytesPerSecond() const
{
    return m_meters[kPlaybackMeter].playbackRate() + m_meters[kEncodedMeter].playbackRate();
}

// Adds up the bytes waiting in whichever queue serves the stream's direction. While playing, the
// play buffer is used if it has a buffer time, and the direct queue otherwise. A stream that
// neither publishes nor plays returns 0 at once, whatever withDecoder says.
double NetStream::bufferByteLength(int kind, bool withDecoder)
{
    double bytes = 0;
    if (m_direction == kPublishing) {
        bytes = m_publishQueue.isBuffered() ? m_publishQueue.queueBytes(kind) : 0;
    } else if (m_direction == kPlaying) {
        if (m_playBuffer.bufferTime() != 0) {
            // Held while the queue is walked, so that no message is added or removed during the
            // sum.
            Hold hold(m_playBuffer.lock());
            for (const auto& message : m_playBuffer.queued(kind))
                bytes += message->dataSize();
        } else if (m_queues.isDirectActive()) {
            bytes = m_queues.direct.queueBytes(kind);
        }
    } else {
        return 0;
    }
    // Adds what has already left the queues but is still held: the play-complete message for the
    // kind kOther, and the queued decoder bytes for video and audio.
    if (withDecoder) {
        if (kind == NetStreamBuffer::kOther && m_heldPlayComplete)
            bytes += m_heldPlayComplete->dataSize();
        else if (kind == NetStreamBuffer::kVideo)
            bytes += m_videoBytesQueued;
        else if (kind == NetStreamBuffer::kAudio)
            bytes += m_audioBytesQueued;
    }
    return bytes;
}

double NetStream::bufferSeconds(int kind, bool withDecoder)
{
    double ms = 0;
    if (m_direction == kPublishing) {
        ms = m_publishQueue.isBuffered() ? m_publishQueue.queueDuration(kind) : 0;
    } else if (m_direction == kPlaying) {
        if (m_queues.isDirectActive())
            ms = m_queues.direct.queueDuration(kind);
        else if (m_playBuffer.bufferTime() != 0)
            ms = m_playBuffer.queueDuration(kind);
    }
    if (withDecoder && (kind == NetStreamBuffer::kAudio || kind == NetStreamBuffer::kVideo)) {
        // What the decoder still has to present is the last timestamp taken less the current time:
        // 12500 ms taken at a time of 12.0 s adds 500 ms. The difference is held at 0 once the
        // time has passed that stamp, and a stamp of 0 means that nothing was taken.
        const int32_t last = kind == NetStreamBuffer::kAudio ? m_lastAudioTaken : m_lastVideoTaken;
        if (last != 0)
            ms += std::max(0.0, double(last) - m_time * 1000);
    }
    return ms / 1000;
}

double NetStream::lossRate(int type) const
{
    // Streams on a media server have no flow of their own: the loss the
    // connection reported stands.
    if (type == 8)
        return m_audioLossFallback;
    if (type == 9)
        return m_videoLossFallback;
    return 0;
}

// Stores what lossRate returns. Types other than 8 and 9 are ignored here and read as 0 there.
void NetStream::setLossRate(int type, double value)
{
    if (type == 8)
        m_audioLossFallback = value;
    else if (type == 9)
        m_videoLossFallback = value;
}

std::string NetStream::qosSummary() const
{
    Hold hold(m_fpsLock);
    // noteFrame counts samples just while the log category is on, so otherwise there is no
    // summary. The test also protects the division by this count below.
    if (m_renderingFpsCount == 0)
        return "";
    char field[256];
    std::string out;
    auto add = [&](const char* format, auto... values) {
        // Each piece is cut to the size of the buffer if it is too long. The URL is appended to
        // the string directly, so it is not subject to that limit.
        std::snprintf(field, sizeof field, format, values...);
        out += field;
    };
    // Spans of 1000 ms or less are too short for a rate, so the helpers below give 0 for them.
    // That also keeps them from dividing by a span of zero.
    auto longEnough = [](const BandwidthMeter& m) {
        return m.highestTime() > m.lowestTime() && m.highestTime() - m.lowestTime() > 1000;
    };
    auto spanOf = [](const BandwidthMeter& m) { return double(m.highestTime() - m.lowestTime()); };
    auto encodedFps = [&](const BandwidthMeter& m) {
        return longEnough(m) ? twoDecimals(m.sampleCount() * 1000.0 / spanOf(m)) : 0.0;
    };
    // Bytes per second shifted right by 7 are kilobits per second, since 8 / 1024 is 1 / 128. For
    // 640000 bytes over 10000 ms, that is 64000 >> 7 = 500. A rate of 0 makes the summary leave
    // the field out.
    auto bitrate = [&](const BandwidthMeter& m) -> int32_t {
        return longEnough(m) ? int32_t(int64_t(m.total() * 1000 / spanOf(m)) >> 7) : 0;
    };
    const BandwidthMeter& first = m_meters[kPlaybackMeter];
    const BandwidthMeter& second = m_meters[kEncodedMeter];
    const BandwidthMeter& timing = m_meters[kDecodeTimingMeter];
    // With a decoder the frame rate comes from the playback meter and the picture details are
    // included. Without one, the encoded meter supplies the rate and those fields are absent.
    if (m_decoder) {
        add("videoStartTime=%d", int32_t(timing.firstTime()));
        add(",encodedFPS=%f,renderingFPS=%f,droppedFrames=%d,", encodedFps(first),
            twoDecimals(m_renderingFpsSum / m_renderingFpsCount), int32_t(uint32_t(m_droppedFrames)));
        add("codec=%s", qosCodecName(m_detectedVideoCodec));
        if (const int32_t rate = bitrate(first))
            add(",encodedVideoBitrate=%dk", rate);
        if (const int32_t rate = bitrate(timing))
            add(",renderingVideoBitrate=%dk", rate);
        if (timing.sampleCount() != 0 && timing.cpuTotal() > 0)
            add(",averageCPUUsage=%f", timing.cpuTotal() / timing.sampleCount());
        add(",width=%d,height=%d", m_videoWidth, m_videoHeight);
    } else {
        add("encodedFPS=%f,droppedFrames=%d", encodedFps(second), int32_t(uint32_t(m_droppedFrames)));
    }
    if (const int32_t rate = bitrate(second))
        add(",encodedAudioBitrate=%dk", rate);
    add(",hardwareDecode=%s", m_currentRenderMode == 2 || m_currentRenderMode == 3 ? "yes" : "no");
    add(",render=%s", m_onStageVideo ? "StageVideo" : "Video");
    out += ",url=" + m_uri + "\r\n";
    return out;
}

bool NetStream::logQoSSummary()
{
    if (!(logCategoryMask() & 2))
        return false;
    // The text is built before the sums are cleared, so each summary averages the frames shown
    // since the previous call.
    const std::string line = qosSummary();
    {
        Hold hold(m_fpsLock);
        m_renderingFpsSum = 0;
        m_renderingFpsCount = 0;
    }
    if (line.empty())
        return false;
    // The line is passed as an argument and not as the format, because a URL can contain percent
    // signs.
    logPrintf(1, "%s", line.c_str());
    return true;
}

uint64_t NetStream::nextSerial()
{
    // fetch_add returns the value before the addition, so the first stream gets 1, and calls from
    // different threads get different serials.
    return g_nextSerial.fetch_add(1);
}

// --- Server seek and pause -------------------------------------------------------------

void NetStream::resetPresentationTiming(bool full)
{
    // Forgets everything known about what was last shown or heard. The frozen position becomes -1,
    // meaning unknown, so a caller that wants to keep a position has to set it afterwards. With
    // full set, the replay queue is emptied as well.
    m_lastShownFrameTime = 0;
    m_lastDeliveredAudioTime = 0;
    m_deliveredAudioKnown = false;
    m_frozenTimeMs = -1;
    m_decodedFrames = 0;
    m_stepSeekComplete = false;
    m_needFirstFrame = true;
    if (full)
        m_replayQueue.clear();
    if (!m_decoder)
        m_feederEvent.signal();
}

void NetStream::beginServerSeek()
{
    // The feeder is stopped before the decoder lock is taken, the same order as in beginLocalSeek.
    stopFeeder();
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    // The decoder is not moved here; this flag leaves the seek for later, when the new position is
    // known. Until then the time is frozen at an unknown position.
    m_needDecoderSeek = true;
    m_seekPending = true;
    m_timeFrozen = true;
    resetPresentationTiming(true);
}

void NetStream::resetForPlaying()
{
    m_queues.setDirectStarted(true);
    m_decoderStartPending = true;
    m_direction = kPlaying;
    lockHardwareDecoderSetting();
    m_timeFrozen = true;
    resetPresentationTiming(true);
}

void NetStream::seekDecoderTo(int32_t ms)
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    // Without a decoder nothing changes, not even the timing.
    if (!m_decoder)
        return;
    m_decoder->seek(ms);
    m_timeFrozen = true;
    resetPresentationTiming(true);
}

void NetStream::beginLocalSeek(int32_t target, bool fromFile)
{
    // A file player's seek without a decoder only moves the file: the
    // decode start begins from the first message after it.
    const bool restart = m_decoder || !fromFile;
    if (fromFile)
        m_stepTarget = target;
    if (restart) {
        stopFeeder();
        std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
        // The decoder goes straight to the target just for a file whose options ask for it. In the
        // other cases the seek is left pending.
        if (m_decoder && fromFile && (m_decodeOptions & kLocalStartsAtStep))
            m_decoder->seek(target);
        else
            m_needDecoderSeek = true;
        // The frozen position stays unknown, so the feeder's start takes
        // the first message after the seek (and seeks the decoder there):
        // what the decoder held from before the seek is never shown or
        // heard.
        m_timeFrozen = true;
        resetPresentationTiming(true);
        // Whatever end the decoder was told of is behind the seek: the
        // start is the new media's, and the end comes again with it.
        m_endSignalled = false;
        if (fromFile)
            m_seekPending = true;
    }
    // Media from before the seek is dropped from all three queues, even when nothing above was
    // restarted.
    m_publishQueue.reset();
    m_playBuffer.flush(false, false);
    m_queues.emptyDirectQueue();
    if (fromFile) {
        m_needFirstFrame = true;
        // Without a decoder the target itself becomes the frozen time. With one, the position
        // stays unknown, as explained above.
        if (!m_decoder)
            freezeTime(target);
    }
}

// Pausing holds the decoder and freezes the time at the current position. Resuming restarts the
// decoder, after first discarding the old timing if the buffer was flushed meanwhile. This method
// never clears m_timeFrozen.
void NetStream::applyPauseChange(bool pausing, bool bufferFlushed)
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    if (pausing) {
        // The flag keeps a second pause from reaching a decoder that is already paused. Without a
        // decoder it stays false, so a later resume has nothing to undo.
        if (m_decoder && !m_decoderPaused)
            m_decoder->pause(nowMs(), 1000);
        m_decoderPaused = m_decoder != nullptr;
        if (!m_timeFrozen) {
            // The position is read before the time is marked as frozen. If it was frozen already,
            // the earlier position is kept.
            m_frozenTimeMs = currentTimeMs();
            m_timeFrozen = true;
        }
        return;
    }
    if (!m_decoder)
        return;
    // After a flush the old position no longer fits the media to come, so it becomes unknown and
    // the decoder needs a seek. Otherwise the timing is kept and just the count of decoded frames
    // starts again.
    if (bufferFlushed) {
        m_frozenTimeMs = -1;
        m_timeFrozen = true;
        resetPresentationTiming(true);
        m_needDecoderSeek = true;
    } else {
        m_decodedFrames = 0;
    }
    if (m_decoderPaused)
        m_decoder->resume();
    m_decoderPaused = false;
}

void NetStream::restartFeeder()
{
    // Decode start starts the feeder of a stream that has no decoder yet.
    if (m_decoder)
        startFeeder();
}

int64_t NetStream::newestBufferedTime()
{
    std::lock_guard<std::recursive_mutex> hold(m_playBuffer.lock());
    // Stays -1 if neither audio nor video is buffered. With an audio tail at 4200 and a video tail
    // at 4160 the result is 4200.
    int64_t newest = -1;
    for (int kind : { NetStreamBuffer::kAudio, NetStreamBuffer::kVideo })
        if (MediaMessageBuffer* tail = m_playBuffer.tail(kind))
            newest = std::max<int64_t>(newest, tail->timestamp());
    return newest;
}
