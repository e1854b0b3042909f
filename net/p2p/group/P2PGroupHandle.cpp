// net/p2p/group/P2PGroupHandle.cpp
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PServerRelay.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PIpMulticastStats.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <string>

namespace p2p {

namespace {

// The value of one digit, or -1 for any other character. The terminating zero also gives -1, which
// parseHex relies on to notice an odd count.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to 64 hexadecimal digits, high nibble first, padded with zero bytes
// on the right; digits past the 64th are ignored, anything else fails.
bool parsePosition(const char* text, P2PRingPosition* out)
{
    if (!text)
        return false;
    // Starting from zeros gives the padding on the right: the text "a" becomes 0xA0 followed by
    // zero bytes, and an empty text becomes position zero.
    uint8_t bytes[P2PRingPosition::kBytes] = {};
    for (uint32_t i = 0; text[i]; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return false;
        // The digit was checked before this skip, so a bad character fails the text even beyond
        // the part that is used.
        if (i >= 2 * P2PRingPosition::kBytes)
            continue;
        // An even index fills the high half and the next one adds the low half: "a3" first stores
        // 0xA0, then ORs in 3 for 0xA3.
        bytes[i / 2] |= uint8_t(i % 2 ? digit : digit << 4);
    }
    out->fromBytes(bytes);
    return true;
}

// An even count of hexadecimal digits into bytes; null, odd or non-hex
// text fails.
bool parseHex(const char* text, std::vector<uint8_t>* out)
{
    if (!text)
        return false;
    out->clear();
    // Steps by pairs. With an odd count the second character of the last pair is the terminator,
    // so the text fails before the index could step past the end. An empty text succeeds with no
    // bytes, and a failure can leave earlier bytes in out.
    for (uint32_t i = 0; text[i]; i += 2) {
        const int high = hexValue(text[i]);
        // The second character is not looked at when the first is bad, since that first one may be
        // the last in the text.
        const int low = high < 0 ? -1 : hexValue(text[i + 1]);
        if (low < 0)
            return false;
        out->push_back(uint8_t(high << 4 | low));
    }
    return true;
}

} // namespace

P2PGroupHandle::P2PGroupHandle(P2PGroup* group, void* userContext, P2PGroupListener* listener,
    bool mayPublish, bool mayPost, bool mayRoute, bool mayReplicate)
    : m_group(group)
    , m_context(userContext)
    , m_listener(listener)
    , m_mayPublish(mayPublish)
    , m_mayPost(mayPost)
    , m_mayRoute(mayRoute)
    , m_mayReplicate(mayReplicate)
{
    // This reference lasts until the destructor, so m_group can be used even after close has taken
    // the handle out of the group.
    m_group->retain();
}

P2PGroupHandle::~P2PGroupHandle()
{
    // Both timers carry this handle as their user pointer, so they are cancelled before it goes
    // away.
    cancelWatchdog();
    if (m_ready) {
        m_ready->cancel();
        p2pRelease(m_ready);
    }
    p2pRelease(m_publisher);
    p2pRelease(m_played);
    m_group->release();
}

P2POverlay* P2PGroupHandle::overlay() const
{
    return m_group->overlay();
}

P2PGroupManager* P2PGroupHandle::groupManager() const
{
    return m_group->manager();
}

void P2PGroupHandle::close()
{
    if (!m_active)
        return;
    // removeHandle may drop the last reference from outside, so the handle holds itself until the
    // method is done.
    retain();
    // Cleared first: a nested close returns at once, the event methods stop calling the listener,
    // and the play call below cleans up without being able to start anything.
    m_active = false;
    stopPublishing();
    play(nullptr, 0);
    if (m_ready) {
        m_ready->cancel();
        p2pRelease(m_ready);
        m_ready = nullptr;
    }
    m_group->removeHandle(this);
    release();
}

void P2PGroupHandle::stopPublishing()
{
    if (!m_publisher)
        return;
    // The member is cleared before unpublish runs, so a call coming back into the handle finds no
    // publisher and cannot release it again.
    P2PGroupStream* stream = m_publisher;
    m_publisher = nullptr;
    static_cast<P2PGroupStreamPublisher*>(stream)->unpublish();
    stream->release();
}

// Moves the handle to waiting for a stream by name; the stream itself arrives later through
// attach. Whatever the handle published, played or waited for is given up first, even if the call
// then returns false. A null or empty name therefore just stops playback and returns true on an
// active handle with multicast enabled.
bool P2PGroupHandle::play(const uint8_t* name, uint32_t length)
{
    stopPublishing();
    cancelWatchdog();
    if (m_played) {
        // The stream's user context holds the set of handles attached to it. The handle leaves
        // that set while its own reference still keeps the stream alive.
        if (auto* set = static_cast<P2PStreamHandles*>(m_played->userContext()))
            set->handles.erase(this);
        P2PGroupStream* played = m_played;
        m_played = nullptr;
        played->release();
        // The next stream attached has to be announced with streamStarted before its first
        // message.
        m_streamChanged = true;
    }
    m_group->removeWaiting(this);
    m_wantedName.clear();
    m_hasWantedName = false;
    if (!m_group->enabled(P2PGroup::kMulticast) || !m_active)
        return false;
    if (name && length) {
        // The name is stored before addWaiting, because attach compares a stream with m_wantedName
        // and refuses while m_hasWantedName is false.
        m_wantedName.assign(name, name + length);
        m_hasWantedName = true;
        m_group->addWaiting(this);
    }
    return true;
}

bool P2PGroupHandle::publish(const uint8_t* name, uint32_t length)
{
    stopPublishing();
    // A handle either plays or publishes. This also takes it off the waiting list, and it happens
    // before the checks, so a refused publish still ends earlier playback.
    play(nullptr, 0);
    if (!m_mayPublish || !m_active || !name || !length)
        return false;
    P2PGroupStreamPublisher* stream = overlay()->createPublisherStream(name, length);
    if (!stream)
        return false;
    // The handle's own reference, dropped by stopPublishing or the destructor.
    stream->retain();
    m_publisher = stream;
    // A publisher that has nothing to say still tells its receivers it is
    // there, marked, once a minute.
    stream->setKeepalive(kPublisherKeepalive, true);
    // Settings made before publishing were kept in m_parameters and reach the stream here, ahead
    // of the group being told of it.
    applyParameters(stream, m_parameters);
    m_group->onStreamAdded(stream);
    return true;
}

bool P2PGroupHandle::sendToStream(const uint8_t* bytes, uint32_t length)
{
    // Null bytes are fine for an empty message, but not with a length above zero.
    if (!m_publisher || (!bytes && length))
        return false;
    return static_cast<P2PGroupStreamPublisher*>(m_publisher)->publish(bytes, length);
}

bool P2PGroupHandle::post(const uint8_t* bytes, uint32_t length, bool storeOnly)
{
    if (!m_mayPost || !m_active)
        return false;
    return overlay()->post(bytes, length, storeOnly);
}

int32_t P2PGroupHandle::sendToNearest(const uint8_t* bytes, uint32_t length, const char* groupAddress,
    const char* rangeStart, const char* rangeEnd)
{
    // The refusals made in this method return -2; otherwise the overlay's own result is passed on.
    if (!m_mayRoute || !m_active)
        return -2;
    P2PRingPosition target, start, end;
    if (!parsePosition(groupAddress, &target))
        return -2;
    // With both limits missing, the range is the whole ring. Giving just one of them fails,
    // because parsePosition refuses the null one.
    if (!rangeStart && !rangeEnd) {
        start.setZero();
        end.setMaximum();
    } else if (!parsePosition(rangeStart, &start) || !parsePosition(rangeEnd, &end)) {
        return -2;
    }
    return overlay()->routeToNearest(target, start, end, bytes, length);
}

int32_t P2PGroupHandle::sendToNeighbor(const uint8_t* bytes, uint32_t length, int32_t mode)
{
    // The range test depends on kSuccessor being the lowest mode and kAll the highest, so a mode
    // added outside them would be refused here.
    if (!m_mayRoute || !m_active || mode < P2POverlay::kSuccessor || mode > P2POverlay::kAll)
        return -2;
    return overlay()->sendToNeighbor(mode, bytes, length);
}

bool P2PGroupHandle::addPeer(const char* peerIdHex, bool mark)
{
    std::vector<uint8_t> peerId;
    // parseHex accepts an empty text, so an empty identifier has to be refused separately.
    if (!parseHex(peerIdHex, &peerId) || peerId.empty())
        return false;
    return m_group->addBootstrapPeer(peerId.data(), uint32_t(peerId.size()), mark ? 1 : 0);
}

bool P2PGroupHandle::groupAddressOfPeer(const char* peerIdHex, uint8_t out[32]) const
{
    std::vector<uint8_t> peerId;
    if (!out || !parseHex(peerIdHex, &peerId))
        return false;
    // The address is not taken from the raw identifier. The identifier is wrapped in an endpoint
    // discriminator, and the ring position is computed from its encoded form, so both steps must
    // stay as they are for the result to match.
    P2PEndpointDiscriminator discriminator;
    P2PBuffer encoded;
    if (!discriminator.setPeerId(peerId.data(), uint32_t(peerId.size())) || !discriminator.encode(&encoded))
        return false;
    P2PRingPosition position;
    if (!overlay()->instance()->crypto()->ringPosition(encoded.data(), encoded.length(), &position))
        return false;
    // out is written on success alone; the failures above leave it untouched.
    position.toBytes(out);
    return true;
}

bool P2PGroupHandle::updateHaveRanges(uint64_t first, uint64_t last, bool add)
{
    // Like the other replication calls below, this needs an active handle allowed to replicate.
    // True means the request was handed to the overlay, and says nothing of what came of it.
    if (!m_active || !m_mayReplicate)
        return false;
    overlay()->updateHaveRanges(first, last, add);
    return true;
}

bool P2PGroupHandle::updateWantRanges(uint64_t first, uint64_t last, bool add)
{
    if (!m_active || !m_mayReplicate)
        return false;
    overlay()->updateWantRanges(first, last, add);
    return true;
}

bool P2PGroupHandle::writeRequestedObject(int32_t request, const uint8_t* bytes, uint32_t length)
{
    if (!m_active || !m_mayReplicate || (!bytes && length))
        return false;
    overlay()->writeRequestedObject(request, bytes, length);
    return true;
}

bool P2PGroupHandle::denyRequestedObject(int32_t request)
{
    if (!m_active || !m_mayReplicate)
        return false;
    overlay()->denyRequestedObject(request);
    return true;
}

void P2PGroupHandle::applyParameters(P2PGroupStream* stream, const P2PStreamParameters& parameters)
{
    stream->setPushLimit(parameters.pushLimit);
    stream->setWindowDuration(parameters.windowDuration);
    stream->setRelayMargin(parameters.relayMargin);
    stream->setAvailabilityPeriod(parameters.availabilityPeriod);
    stream->setFetchPeriod(parameters.fetchPeriod);
    stream->setSendToAll(parameters.sendToAll);
}

void P2PGroupHandle::setMulticastPushNeighborLimit(uint32_t count)
{
    // This setter and those after it store the value first and then pass it to the current stream,
    // if there is one. A value set with no stream is used by the next publish, while attaching to
    // a played stream replaces it.
    m_parameters.pushLimit = count;
    if (P2PGroupStream* stream = currentStream())
        stream->setPushLimit(count);
}

void P2PGroupHandle::setMulticastWindowDuration(uint32_t ms)
{
    m_parameters.windowDuration = ms;
    if (P2PGroupStream* stream = currentStream())
        stream->setWindowDuration(ms);
}

void P2PGroupHandle::setMulticastRelayMarginDuration(uint32_t ms)
{
    m_parameters.relayMargin = ms;
    if (P2PGroupStream* stream = currentStream())
        stream->setRelayMargin(ms);
}

void P2PGroupHandle::setMulticastAvailabilityUpdatePeriod(uint32_t ms)
{
    m_parameters.availabilityPeriod = ms;
    if (P2PGroupStream* stream = currentStream())
        stream->setAvailabilityPeriod(ms);
}

void P2PGroupHandle::setMulticastFetchPeriod(uint32_t ms)
{
    m_parameters.fetchPeriod = ms;
    if (P2PGroupStream* stream = currentStream())
        stream->setFetchPeriod(ms);
}

void P2PGroupHandle::setMulticastAvailabilitySendToAll(bool on)
{
    m_parameters.sendToAll = on;
    if (P2PGroupStream* stream = currentStream())
        stream->setSendToAll(on);
}

bool P2PGroupHandle::multicastInfo(P2PMulticastInfo* record) const
{
    P2PGroupStream* stream = currentStream();
    if (!stream)
        return false;
    // A null record makes the call a plain question: is there a current stream?
    if (!record)
        return true;
    *record = P2PMulticastInfo();
    // The order is fixed by the stream: data sent, control sent, data received, control received.
    double rates[4];
    stream->rates(rates);
    double* v = record->values;
    v[P2PMulticastInfo::kSendDataBytesPerSecond] = rates[0];
    v[P2PMulticastInfo::kSendControlBytesPerSecond] = rates[1];
    v[P2PMulticastInfo::kReceiveDataBytesPerSecond] = rates[2];
    v[P2PMulticastInfo::kReceiveControlBytesPerSecond] = rates[3];
    // The stream keeps its counters in the record's order, from bytes
    // pushed to peers to fragments requested from peers.
    for (uint32_t i = 0; i < 8; ++i)
        v[P2PMulticastInfo::kBytesPushedToPeers + i] = double(stream->counters()[i]);
    // What the server fed it directly, and its answers to the server.
    if (const P2PServerRelay* relay = m_group->flowListener().relay(stream)) {
        // Either flow of a relay can be missing, for instance once its control flow has ended. The
        // rate then stays at the zero the fresh record started with.
        if (relay->controlFlow())
            v[P2PMulticastInfo::kSendControlBytesPerSecondToServer] = relay->controlFlow()->currentRate();
        if (relay->dataFlow())
            v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromServer] = relay->dataFlow()->currentRate();
        v[P2PMulticastInfo::kBytesReceivedFromServer] = double(relay->bytesFromServer);
        v[P2PMulticastInfo::kFragmentsReceivedFromServer] = double(relay->fragmentsFromServer);
    }
    // What the local network brought.
    if (const P2PIpMulticastStats* lan = m_group->ipMulticastStats(stream)) {
        // The rate is taken at the present time, while the two counts after it are running totals.
        v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast]
            = lan->meter.rate(m_group->manager()->instance()->now());
        v[P2PMulticastInfo::kBytesReceivedFromIPMulticast] = double(lan->bytes);
        v[P2PMulticastInfo::kFragmentsReceivedFromIPMulticast] = double(lan->fragments);
    }
    // The totals include the server's and the local network's shares.
    v[P2PMulticastInfo::kSendControlBytesPerSecond]
        += v[P2PMulticastInfo::kSendControlBytesPerSecondToServer];
    // Added after the parts are filled in: 5000 from peers, 3000 from the server and 1000 from the
    // local network give 9000. The byte and fragment counts stay separate.
    v[P2PMulticastInfo::kReceiveDataBytesPerSecond]
        += v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromServer]
        + v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast];
    return true;
}

const char* P2PGroupHandle::localCoverageFrom() const
{
    return m_group->coverageFrom();
}

const char* P2PGroupHandle::localCoverageTo() const
{
    return m_group->coverageTo();
}

// The group's calls.

void P2PGroupHandle::armReady()
{
    // The zero delay leaves the replay to the timer instead of running it inside the caller. A
    // handle that has a timer pending, or has already replayed, gets no new one.
    if (!m_ready && !m_replayed)
        m_ready = overlay()->instance()->createTimer(0, 0, readyFired, this, false);
}

void P2PGroupHandle::readyFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroupHandle* handle = static_cast<P2PGroupHandle*>(user);
    timer->cancel();
    // If an event has already forced the replay, m_ready was cancelled, released and cleared
    // there, and this timer has no reference left to drop.
    if (handle->m_ready == timer) {
        // Cleared before replay, which would otherwise release the timer too; the one release is
        // the one below.
        handle->m_ready = nullptr;
        handle->replay();
        timer->release();
    }
}

void P2PGroupHandle::replay()
{
    if (m_replayed)
        return;
    // Set before the listener is called, so events raised during the replay pass the gate directly
    // instead of starting a second replay.
    m_replayed = true;
    if (m_ready) {
        m_ready->cancel();
        p2pRelease(m_ready);
        m_ready = nullptr;
    }
    if (!m_active)
        return;
    // The listener may close the handle in the middle of a loop. This keeps the object alive, and
    // m_active is tested again before each call so that a closed handle falls silent.
    retain();
    // Copies: a listener may change the group's state while it is told.
    const std::map<std::string, std::string> neighbours = m_group->neighbours();
    for (const auto& entry : neighbours) {
        if (m_active)
            m_listener->neighborConnected(this, m_context, entry.first.c_str(), entry.second.c_str());
    }
    std::vector<std::string> names;
    // The names are collected before the first one is told, so the group's map can change during
    // the calls. They are read after the neighbours were announced and show the streams present by
    // then.
    for (const auto& entry : m_group->streamsByName())
        names.emplace_back(entry.first.begin(), entry.first.end());
    for (const std::string& name : names) {
        if (m_active)
            m_listener->streamPublished(this, m_context, name.c_str());
    }
    release();
}

bool P2PGroupHandle::passGate()
{
    if (m_replayed)
        return true;
    // The event that opens the gate is not passed on itself, since the replay covers the group's
    // current neighbours and streams. The group must therefore record a neighbour or stream before
    // it reports it here, or the listener would miss it.
    replay();
    return false;
}

void P2PGroupHandle::neighborConnected(const char* groupAddress, const char* peerId)
{
    if (m_active && passGate())
        m_listener->neighborConnected(this, m_context, groupAddress, peerId);
}

void P2PGroupHandle::neighborDisconnected(const char* groupAddress, const char* peerId)
{
    // Departures skip the gate and do not start the replay; the same goes for streamUnpublished.
    if (m_active)
        m_listener->neighborDisconnected(this, m_context, groupAddress, peerId);
}

void P2PGroupHandle::localCoverageChanged()
{
    if (m_active)
        m_listener->localCoverageChanged(this, m_context);
}

void P2PGroupHandle::streamPublished(const char* name)
{
    if (m_active && passGate())
        m_listener->streamPublished(this, m_context, name);
}

void P2PGroupHandle::streamUnpublished(const char* name)
{
    if (m_active)
        m_listener->streamUnpublished(this, m_context, name);
}

void P2PGroupHandle::postingReceived(const uint8_t* bytes, uint32_t length)
{
    if (m_active)
        m_listener->postingReceived(this, m_context, bytes, length);
}

void P2PGroupHandle::routedMessageReceived(
    const char* from, bool fromLocal, const uint8_t* bytes, uint32_t length)
{
    if (m_active)
        m_listener->routedMessageReceived(this, m_context, from, fromLocal, bytes, length);
}

void P2PGroupHandle::fetchSendNotify(uint64_t index)
{
    if (m_active)
        m_listener->fetchSendNotify(this, m_context, index);
}

void P2PGroupHandle::fetchFailed(uint64_t index)
{
    if (m_active)
        m_listener->fetchFailed(this, m_context, index);
}

void P2PGroupHandle::replicationRequest(uint64_t index, int32_t request)
{
    if (m_active)
        m_listener->replicationRequest(this, m_context, index, request);
}

void P2PGroupHandle::fetchResult(uint64_t index, const uint8_t* bytes, uint32_t length)
{
    if (m_active)
        m_listener->fetchResult(this, m_context, index, bytes, length);
}

void P2PGroupHandle::streamNotice(P2PGroupStream* stream, uint64_t value)
{
    // A notice from a stream the handle has since left is dropped.
    if (m_active && stream == m_played)
        m_listener->streamNotice(this, m_context, value);
}

bool P2PGroupHandle::attach(P2PGroupStream* stream)
{
    // The match is on the whole name, byte for byte. False tells the caller that this handle does
    // not take the stream.
    if (!m_hasWantedName || !m_active || stream->name() != m_wantedName)
        return false;
    // After a silence the watchdog leaves m_played set, so the same stream can come back here. It
    // resumes without a new streamStarted.
    if (stream == m_played)
        return true;
    p2pRelease(m_played);
    m_streamChanged = true;
    stream->retain();
    m_played = stream;
    // The handle takes over the stream's present settings, so values set while waiting are
    // replaced. Setters called from now on change the attached stream.
    m_parameters = stream->parameters();
    return true;
}

void P2PGroupHandle::streamMessage(
    P2PGroupStream* stream, const uint8_t* bytes, uint32_t length, uint64_t first, uint32_t fragments)
{
    if (!m_active || stream != m_played)
        return;
    // Each listener call below may close the handle or make it play something else, hence this
    // reference and the repeated tests of m_active and m_played.
    retain();
    if (m_streamChanged) {
        // Cleared before the call, so a change of stream made inside streamStarted can set it
        // again without being lost.
        m_streamChanged = false;
        m_listener->streamStarted(this, m_context);
    }
    if (m_active && stream == m_played)
        m_listener->streamMessage(this, m_context, bytes, length, first, fragments);
    // The watchdog puts the handle back to waiting when the stream falls
    // silent for its window and a margin.
    if (m_active && stream == m_played) {
        // The window is read anew for each message, so a changed duration counts from the next
        // one. A window of 8000 ms gives 8000 plus kWatchdogMargin.
        const uint32_t delay = stream->parameters().windowDuration + kWatchdogMargin;
        // One timer serves the handle for as long as messages arrive; each message pushes its
        // deadline back.
        if (m_watchdog)
            m_watchdog->scheduleIn(int32_t(delay));
        else
            m_watchdog = overlay()->instance()->createTimer(delay, 0, watchdogFired, this, false);
    }
    release();
}

void P2PGroupHandle::watchdogFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroupHandle* handle = static_cast<P2PGroupHandle*>(user);
    // A timer that is no longer the current one was already cancelled and released by
    // cancelWatchdog.
    if (handle->m_watchdog != timer)
        return;
    handle->m_watchdog = nullptr;
    timer->cancel();
    if (handle->m_active && handle->m_played) {
        // The handle leaves the stream's set and waits again under the same wanted name. m_played
        // keeps its reference, which is how attach recognises the stream if it returns.
        if (auto* set = static_cast<P2PStreamHandles*>(handle->m_played->userContext()))
            set->handles.erase(handle);
        handle->m_group->addWaiting(handle);
    }
    timer->release();
}

void P2PGroupHandle::cancelWatchdog()
{
    if (!m_watchdog)
        return;
    m_watchdog->cancel();
    p2pRelease(m_watchdog);
    // Cleared so that the next message creates a new timer and a late firing of the old one is
    // ignored.
    m_watchdog = nullptr;
}

void P2PGroupHandle::streamRemoved(P2PGroupStream* stream)
{
    if (stream != m_played)
        return;
    m_streamChanged = true;
    // Cleared before addWaiting, so the handle waits with no stream and can attach to a new one of
    // the same name. m_wantedName is kept for that.
    m_played = nullptr;
    if (m_active)
        m_group->addWaiting(this);
    cancelWatchdog();
    // The release goes through the parameter, because m_played is already cleared and may by now
    // name another stream.
    stream->release();
}

} // namespace p2p
