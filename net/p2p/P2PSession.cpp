// net/p2p/P2PSession.cpp: the session's record, packet dispatch, close and
// teardown. Its handshake steps are in P2PHandshake.cpp.
#include "net/p2p/P2PSession.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PStartupEndpoint.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"

#include <cstring>
#include <initializer_list>

namespace p2p {

// Runs one peer association from packet arrival to removal from the instance's table. onPacket
// checks the packet's mode and hands its chunks to the startup or session reader, which answer
// pings and closes here and pass flow chunks to the flows they name. A peer seen at a new address
// is pinged with a keyed probe, and the session moves once a valid reply returns. close picks the
// next state and ends the flows, while tearDown first drops registrations and later the table
// entry, so closing chunks can still be exchanged in between. Methods that may end the session
// hold a reference to it while they run.
P2PSession::P2PSession(P2PInstance* instance)
    : m_instance(instance)
    , m_giveUpTime(instance->giveUpTime())
    , m_idleTime(instance->idleTime())
    , m_closeWait(instance->closeWait())
    , m_keepaliveInterval(instance->keepaliveInterval())
    , m_lastSend(instance->now() - 1)
    , m_lastReceive(instance->now())
    , m_sendFlows(p2pRetainItem, p2pReleaseItem)
    , m_recvFlows(p2pRetainItem, p2pReleaseItem)
    , m_needAck(p2pRetainItem, p2pReleaseItem)
    , m_inFlight(p2pRetainItem, p2pReleaseItem)
    , m_destinations(p2pRetainItem, p2pReleaseItem)
{
}

P2PSession::~P2PSession()
{
    for (P2PTimer** timer : { &m_deadline, &m_idle, &m_keepalive, &m_closeTimer, &m_ackTimer, &m_retransmit })
        cancelTimer(*timer);
    // The time-critical counts end with the session.
    if (m_tcSendTimer)
        m_instance->countTimeCriticalSender(-1);
    if (m_tcReceiveTimer)
        m_instance->countTimeCriticalReceiver(-1);
    // Cancelled after the two tests above, because cancelTimer nulls the pointers and a non-null
    // pointer is what marks this session as counted.
    cancelTimer(m_tcSendTimer);
    cancelTimer(m_tcReceiveTimer);
    p2pRelease(m_tag);
    p2pRelease(m_discriminator);
    p2pRelease(m_keyingBody);
    p2pRelease(m_initiatorComponent);
    p2pRelease(m_responderComponent);
    p2pRelease(m_responderKeying);
    p2pRelease(m_early);
    m_instance->crypto()->releaseCertificate(m_certificate);
    m_instance->crypto()->releaseSessionCrypto(m_keys);
}

// Takes the member by reference so it can be nulled. A null timer is accepted, so callers may
// cancel without checking and a second call does nothing.
void P2PSession::cancelTimer(P2PTimer*& timer)
{
    if (!timer)
        return;
    timer->cancel();
    p2pRelease(timer);
    timer = nullptr;
}

bool P2PSession::hasDestination(const P2PAddress& address) const
{
    for (int32_t h = m_destinations.nextHandle(0); h > 0; h = m_destinations.nextHandle(h)) {
        if (static_cast<const P2PAddress*>(m_destinations.itemAt(h))->equals(&address))
            return true;
    }
    return false;
}

// Endpoint.

P2PSessionCrypto* P2PSession::keyContext(uint32_t, int32_t)
{
    // One context serves both directions, so the arguments are unused. Until kKeyed is set the
    // answer is null, even if m_keys is already filled in.
    return (m_flags & kKeyed) ? m_keys : nullptr;
}

void P2PSession::onPacket(const P2PAddress& source, uint32_t, int32_t interfaceHandle)
{
    const uint8_t mode = m_instance->packetFlags() & P2PPacketFlags::kModeMask;
    // A session packet must carry the mode of the opposite role: an initiator reads responder
    // packets and the reverse. One marked with the session's own role is dropped before it can
    // refresh m_lastReceive.
    const uint8_t peerMark = isInitiator() ? P2PPacketFlags::kModeResponder : P2PPacketFlags::kModeInitiator;
    if (mode != P2PPacketFlags::kModeStartup && mode != peerMark)
        return;
    // A close chunk can take the session out of the instance's table while its chunks are still
    // being read, so a reference is held to the end.
    retain();
    m_lastReceive = m_instance->now();
    notePacketTimes();
    // Saved before any chunk is read, since acknowledgements in this packet release fragments.
    // afterAcknowledgements needs the figure from before that.
    m_bytesBeforePacket = m_bytesInFlight;
    if (mode == P2PPacketFlags::kModeStartup)
        readStartupChunks();
    else
        readSessionChunks(source, interfaceHandle);
    release();
}

void P2PSession::readStartupChunks()
{
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    bool goOn = true;
    while (goOn && m_instance->nextChunk(&type, &body, &length)) {
        if (type == P2PChunk::kResponderKeying)
            goOn = onResponderKeying(body, length);
        else if (type == P2PChunk::kCookieChange)
            goOn = onCookieChange(body, length);
    }
}

void P2PSession::readSessionChunks(const P2PAddress& source, int32_t interfaceHandle)
{
    const bool fromHere = source.equals(&m_address) && interfaceHandle == m_interface;
    // These four fields describe a single packet. The chunk handlers fill them in and the code
    // after the loop reads them, so they must start afresh here.
    m_dataSeenInPacket = false;
    m_dataHandled = false;
    m_acksHandled = false;
    m_highestAcked = 0;
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    bool goOn = true;
    while (goOn && m_instance->nextChunk(&type, &body, &length)) {
        switch (type) {
        case P2PChunk::kPing:
            goOn = isOpen();
            // The reply echoes the body, which is how a probe gets back to its sender. It goes to
            // the session's current address, not to the source of the ping.
            if (goOn)
                queueChunk(P2PChunk::kPingReply, body, length);
            break;
        case P2PChunk::kPingReply:
            // Cleared for a reply of any kind. A keepalive ping has an empty body, so its echo
            // does nothing more: onPingReply turns it away by its length.
            m_flags &= ~uint32_t(kKeepaliveOutstanding | kFirstUnackedNoted);
            goOn = isOpen();
            if (goOn)
                onPingReply(body, length, source, interfaceHandle);
            break;
        case P2PChunk::kCloseRequest:
            // Close chunks count only with keys in place and from the session's own address and
            // interface. Otherwise the rest of the packet is dropped too.
            goOn = (m_flags & kKeyed) && fromHere;
            if (goOn) {
                // For a repeated request close returns at once, as kCloseStarted is set, but the
                // acknowledgement is queued again. This covers the loss of an earlier one.
                close(kClosePeerAsked);
                queueChunk(P2PChunk::kCloseAcknowledgement, nullptr, 0);
            }
            break;
        case P2PChunk::kCloseAcknowledgement:
            goOn = (m_flags & kKeyed) && fromHere;
            if (goOn) {
                // Read before close, which sets the flag itself. If a close was already under way,
                // the call below returns without effect and the final state and full teardown are
                // done here; if not, close does both.
                const bool wasClosing = m_flags & kCloseStarted;
                close(kClosePeerAcknowledged);
                if (wasClosing) {
                    m_state = kClosed;
                    tearDown(true);
                }
                goOn = false;
            }
            break;
        case P2PChunk::kForwardedHello: {
            if (!isOpen())
                break;
            P2PChunkReader reader(body, length);
            const uint8_t* discriminator = nullptr;
            uint32_t discriminatorLength = 0;
            P2PAddress initiator;
            const uint8_t* tag = nullptr;
            uint32_t tagLength = 0;
            goOn
                = reader.readPrefixed(&discriminator, &discriminatorLength) && reader.readAddress(&initiator);
            reader.readRest(&tag, &tagLength);
            goOn = goOn
                && m_instance->startup()->onInitiatorHello(
                    discriminator, discriminatorLength, tag, tagLength, initiator, -1, true);
            break;
        }
        case P2PChunk::kUserData:
        case P2PChunk::kNextUserData:
            goOn = isOpen() && onUserData(type == P2PChunk::kNextUserData, body, length);
            break;
        case P2PChunk::kBufferProbe: {
            goOn = isOpen();
            P2PChunkReader reader(body, length);
            uint64_t id = 0;
            if (goOn && reader.readVarint(&id)) {
                if (P2PRecvFlow* flow = recvFlow(id))
                    acknowledgeNow(flow);
            }
            break;
        }
        case P2PChunk::kBitmapAcknowledgement:
        case P2PChunk::kRangeAcknowledgement:
            goOn = isOpen() && onAcknowledgementChunk(type, body, length);
            break;
        case P2PChunk::kFlowException: {
            goOn = isOpen();
            P2PChunkReader reader(body, length);
            uint64_t id = 0;
            uint64_t code = 0;
            if (goOn && reader.readVarint(&id) && reader.readVarint(&code)) {
                if (P2PSendFlow* flow = sendFlow(id)) {
                    // The exception may make the flow leave this session, and the table's
                    // reference with it, so one is held across the call.
                    flow->retain();
                    flow->onException(uint32_t(code));
                    flow->release();
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // Acknowledgement bookkeeping: every second packet with data is
    // acknowledged at once; acknowledgements received move the window.
    if (m_dataHandled) {
        if ((m_flags & (kDataUnacknowledged | kAcknowledgeNow)) == kDataUnacknowledged && m_needAck.count())
            acknowledgeNow(nullptr);
        // Set after the test, so a packet does not count itself: the first one with data just
        // leaves the mark, and the next one that finds it still set asks for the acknowledgement.
        m_flags |= kDataUnacknowledged;
    }
    if (m_acksHandled && isOpen()) {
        m_packetsSinceAck = 0;
        m_flags &= ~uint32_t(kKeepaliveOutstanding);
        afterAcknowledgements(m_highestAcked, m_bytesBeforePacket);
        m_flags &= ~uint32_t(kFirstUnackedNoted);
    }
    // A clean end from another address or interface than the session's:
    // probe it, once a second at most.
    const uint64_t seconds = m_instance->seconds();
    // type still holds what nextChunk last wrote, and goOn shows that no handler stopped the
    // reading. m_lastProbe stores the second plus one, so 0 can mean none yet: a probe in second
    // 50 stores 51, which blocks another in second 50 (51 < 51 fails) and allows one in second 51
    // (51 < 52).
    if (goOn && (type == P2PChunk::kEnd || type == P2PChunk::kPadding) && isOpen()
        && (m_flags & kAddressRegistered) && !fromHere && m_lastProbe < seconds + 1) {
        uint8_t probe[kProbeBytes];
        if (makeProbe(seconds, source, probe)) {
            m_lastProbe = seconds + 1;
            // Queued directly with the packet's source and interface, because the session's own
            // queueChunk would send it to the old address.
            m_instance->startup()->queueChunk(
                P2PChunk::kPing, probe, kProbeBytes, this, m_farId, interfaceHandle, source, false);
        }
    }
}

// The same counter, address and secret give the same bytes, so no record of sent probes is kept:
// onPingReply rebuilds the probe from the reply's source and compares. The 41 bytes are a zero,
// the 8 counter bytes and a 32-byte digest. Returns false if the digest fails.
bool P2PSession::makeProbe(uint64_t counter, const P2PAddress& address, uint8_t out[kProbeBytes]) const
{
    uint8_t input[9 + P2PAddress::kIPv6WireBytes + P2PStartupEndpoint::kSecretBytes];
    out[0] = 0;
    for (int k = 0; k < 8; ++k)
        out[1 + k] = uint8_t(counter >> (8 * k));
    std::memcpy(input, out, 9);
    const uint32_t addressLength = address.writeWireForm(input + 9);
    std::memcpy(input + 9 + addressLength, m_instance->startup()->secret(), P2PStartupEndpoint::kSecretBytes);
    return m_instance->crypto()->digest(input, 9 + addressLength + P2PStartupEndpoint::kSecretBytes, out + 9);
}

void P2PSession::onPingReply(
    const uint8_t* body, uint32_t length, const P2PAddress& source, int32_t interfaceHandle)
{
    if (length != kProbeBytes || body[0] != 0)
        return;
    uint64_t counter = 0;
    for (int k = 0; k < 8; ++k)
        counter |= uint64_t(body[1 + k]) << (8 * k);
    const uint64_t seconds = m_instance->seconds();
    // The first test also keeps the subtraction from wrapping. At second 200 a counter of 68 is
    // 132 old and still passes, while 67 is refused. Counters must rise from one accepted reply to
    // the next, so a repeated reply cannot move the session back; m_probeAccepted lets a first
    // counter of 0 through.
    if (counter > seconds || seconds - counter > kProbeLifetime
        || (m_probeAccepted && counter <= m_highestProbe))
        return;
    uint8_t expected[kProbeBytes];
    if (!makeProbe(counter, source, expected) || std::memcmp(expected, body, kProbeBytes) != 0)
        return;
    m_highestProbe = counter;
    m_probeAccepted = true;
    // Address and interface are both in place before the work is posted, so the flows are told of
    // a finished move.
    setAddress(source);
    setInterface(interfaceHandle);
    m_instance->postWork(P2PInstance::kWorkAddressChanged, this, true, this);
}

void P2PSession::onUndecryptable(const P2PAddress&, int32_t, const uint8_t* datagram, uint32_t length)
{
    // Data can overtake the last handshake step, so while keying such datagrams are kept for
    // replayEarlyDatagrams. In other states they are dropped.
    if (m_state != kKeying)
        return;
    if (!m_early)
        m_early = new P2PList(p2pRetainItem, p2pReleaseItem);
    P2PBuffer* copy = new P2PBuffer;
    if (copy->init(datagram, length, 0))
        m_early->append(copy);
    // The list took its own reference in append, so this gives up the creator's; if init failed,
    // it frees the buffer.
    copy->release();
    // The oldest go first: a 13th datagram pushes out the first.
    while (m_early->count() > kMaxEarlyDatagrams)
        m_early->removeFirst();
}

void P2PSession::replayEarlyDatagrams()
{
    if (!m_early)
        return;
    // Read in arrival order as if just received; new failures are lost
    // (the session is open now).
    P2PList* early = m_early;
    // Detached before the replay, so the list being walked is out of reach of anything
    // receiveDatagram causes in this session. The state must have left kKeying by now, or failures
    // would be stored again.
    m_early = nullptr;
    for (int32_t h = early->nextHandle(0); h > 0; h = early->nextHandle(h)) {
        const P2PBuffer* datagram = static_cast<const P2PBuffer*>(early->itemAt(h));
        m_instance->receiveDatagram(
            datagram->data(), datagram->length(), m_address.socketAddress(), m_interface);
    }
    early->release();
}

// Sending through the startup endpoint's queue.

void P2PSession::queueChunk(uint8_t type, const uint8_t* body, uint32_t length)
{
    // Without an interface there is nowhere to send, and the chunk is silently dropped.
    if (m_interface < 0)
        return;
    m_instance->startup()->queueChunk(type, body, length, this, m_farId, m_interface, m_address, false);
}

void P2PSession::sendKeepalivePing()
{
    queueChunk(P2PChunk::kPing, nullptr, 0);
    m_flags |= kKeepaliveOutstanding;
    if (isOpen())
        restartRetransmission();
}

void P2PSession::setKeepaliveInterval(uint32_t ms)
{
    m_keepaliveInterval = ms;
    // Brings the check forward, so a shorter interval takes effect now and not after the old wait.
    // keepaliveFired then works out the real due time.
    if (m_keepalive)
        m_keepalive->setDue(m_instance->now());
}

void P2PSession::setAddress(const P2PAddress& address)
{
    if (address.equals(&m_address))
        return;
    // The registration is filed under the old address, so it must be removed before m_address is
    // overwritten.
    if (m_flags & kAddressRegistered) {
        m_instance->unregisterAddress(&m_address, this);
        m_flags &= ~uint32_t(kAddressRegistered);
    }
    m_address.assign(&address);
    // If registration fails the flag stays clear, and readSessionChunks then sends no address
    // probes for this session.
    if (isOpen() && m_instance->registerAddress(&m_address, this))
        m_flags |= kAddressRegistered;
    // Round trips measured on the old path say nothing about the new one. The early return above
    // keeps the measurement when the address is unchanged.
    m_flags &= ~uint32_t(kRttMeasured);
}

// Uses, idle and keepalive.

void P2PSession::addUser()
{
    ++m_users;
    cancelTimer(m_idle);
}

void P2PSession::dropUser()
{
    // Goes on only when the count falls from 1 to 0. A count already at 0 is left there and does
    // not wrap. A session in kKeying passes through untouched, since its handshake deadline bounds
    // it.
    if (!m_users || --m_users)
        return;
    if (isOpen()) {
        cancelTimer(m_idle);
        m_idle = m_instance->createTimer(m_idleTime, 0, idleFired, this, true);
    } else if (m_state == kHello) {
        close(kCloseAbort);
    }
}

void P2PSession::startIdleAndKeepalive()
{
    cancelTimer(m_idle);
    cancelTimer(m_keepalive);
    if (!m_users)
        m_idle = m_instance->createTimer(m_idleTime, 0, idleFired, this, true);
    m_keepalive = m_instance->createTimer(m_keepaliveInterval, kKeepaliveCheck, keepaliveFired, this, true);
}

void P2PSession::idleFired(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    if (session->isOpen() && !session->m_users)
        session->close(kCloseNormal);
}

void P2PSession::keepaliveFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    if (!session->isOpen()) {
        timer->cancel();
        return;
    }
    // Sending does not move the timer; the check catches up here. With a last send at 5000 and an
    // interval of 10000, a firing at 12000 sends nothing and is set again for 15000.
    const uint32_t due = session->m_lastSend + session->m_keepaliveInterval;
    if (p2pTimeBefore(now, due)) {
        timer->setDue(due);
        return;
    }
    session->sendKeepalivePing();
}

void P2PSession::deadline(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    // Relies on the order of the states: new, hello and keying are aborted, while open and
    // everything from kAborted up is left alone.
    if (session->m_state != kOpen && session->m_state < kAborted)
        session->close(kCloseAbort);
}

// Closing.

void P2PSession::close(int32_t kind)
{
    // A close runs once, unless it is an abort.
    if (kind != kCloseAbort && (m_flags & kCloseStarted))
        return;
    // An abort gets past the test above even when a close is under way, so it can cut short a
    // session that is waiting in kClosing or kClosedByPeer.
    m_flags |= kCloseStarted;
    retain();
    // Timers and keys go.
    tearDown(false);
    // The state the kind of close leads to; an abort of an open session tells the peer.
    const int32_t was = m_state;
    switch (kind) {
    case kClosePeerAcknowledged:
        m_state = kClosed;
        break;
    case kClosePeerAsked:
        m_state = kClosedByPeer;
        break;
    case kCloseNormal:
        m_state = kClosing;
        break;
    default:
        // A handshake that never opened ends without a word to the peer. From open or closing an
        // unasked acknowledgement is sent, which the peer takes as the end; after the peer's own
        // request nothing more is sent.
        if (was == kNew || was == kHello || was == kKeying) {
            m_state = kAborted;
        } else {
            if (was == kOpen || was == kClosing)
                queueChunk(P2PChunk::kCloseAcknowledgement, nullptr, 0);
            m_state = kClosed;
        }
        break;
    }
    // Flows waiting for this session forget it; its own flows end.
    closeFlows();
    m_instance->sessionGoneForWaitingFlows(this);
    // A peer's close lingers for repeats; our own asks the peer until it answers.
    cancelTimer(m_closeTimer);
    if (m_state == kClosedByPeer) {
        // The session keeps its id during the linger, so it can go on answering close requests
        // whose acknowledgement was lost.
        m_closeTimer = m_instance->createTimer(kPeerCloseLinger, 0, lingerEnded, this, true);
    } else if (m_state == kClosing) {
        queueChunk(P2PChunk::kCloseRequest, nullptr, 0);
        m_closeStart = m_instance->now();
        m_closeTimer
            = m_instance->createTimer(kCloseRepeat, int32_t(kCloseRepeat), closeRepeatFired, this, true);
    } else {
        tearDown(true);
    }
    release();
}

void P2PSession::lingerEnded(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    session->m_state = kClosed;
    session->tearDown(true);
}

void P2PSession::closeRepeatFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    if (session->m_state != kClosing) {
        timer->cancel();
        return;
    }
    // The unsigned difference stays right when the clock wraps. With a wait of 12000, firings at
    // 5000 and 10000 repeat the request and the one at 15000 gives up on the peer.
    if (now - session->m_closeStart >= session->m_closeWait) {
        session->m_state = kClosed;
        session->tearDown(true);
        return;
    }
    session->queueChunk(P2PChunk::kCloseRequest, nullptr, 0);
}

// Two steps, each done once: kTornDown guards the timers and registrations, a non-zero id guards
// the table entry. With full false the session can no longer be found by tag, address or
// discriminator but keeps its id, its close timer and its keys for the closing exchange. Calling
// again with full true finishes the job.
void P2PSession::tearDown(bool full)
{
    retain();
    if (!(m_flags & kTornDown)) {
        m_flags |= kTornDown;
        cancelTimer(m_idle);
        cancelTimer(m_keepalive);
        cancelTimer(m_deadline);
        cancelTimer(m_ackTimer);
        cancelTimer(m_retransmit);
        m_instance->unregisterTag(m_tag, this);
        if (m_flags & kAddressRegistered) {
            m_instance->unregisterAddress(&m_address, this);
            m_flags &= ~uint32_t(kAddressRegistered);
        }
        m_instance->unregisterDiscriminator(m_discriminator, this);
        m_instance->unregisterPeerId(m_discriminator, this);
    }
    if (full && m_id) {
        // The close timer outlives the first step because it drives the linger and the repeats.
        // The id is zeroed after removeSession, which gets the session with its id still set.
        cancelTimer(m_closeTimer);
        m_instance->removeSession(this);
        m_id = 0;
    }
    release();
}

} // namespace p2p

namespace p2p {

// Cleared first, so a failure does not leave an earlier peer's value behind. Gives 0 for a null
// session, a session without a certificate or crypto adapter, or a failed copy; otherwise the
// result of setFromCertificate.
int P2PEndpointDiscriminator::setFromSessionPeer(const P2PSession* session)
{
    clear();
    const P2PCertificate* far = session ? session->certificate() : nullptr;
    P2PCryptoAdapter* crypto = session && session->instance() ? session->instance()->crypto() : nullptr;
    if (!far || !crypto)
        return 0;
    // A copy, so the session may replace its certificate meanwhile.
    P2PCertificate* copy = crypto->copyCertificate(far);
    if (!copy)
        return 0;
    const int result = setFromCertificate(copy);
    crypto->releaseCertificate(copy);
    return result;
}

} // namespace p2p
