// net/p2p/overlay/P2PGroupNeighbour.cpp
#include "net/p2p/overlay/P2PGroupNeighbour.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/overlay/P2POverlayLists.h"
#include "net/p2p/overlay/P2POverlayRegistry.h"

#include <algorithm>

namespace p2p {

namespace {

// A null flow counts as a failed send, so callers can pass a flow that could not be opened without
// testing it first. Success means exactly 1 from the flow.
bool write(P2PSendFlow* flow, const P2PBuffer& message, const int32_t* lifetimes = nullptr)
{
    return flow && flow->write(message.data(), message.length(), lifetimes) == 1;
}

bool writeByte(P2PSendFlow* flow, uint8_t type)
{
    return flow && flow->write(&type, 1) == 1;
}

} // namespace

P2PGroupNeighbour::P2PGroupNeighbour(P2POverlay* overlay, const uint8_t* peerId, uint32_t length)
    : m_overlay(overlay)
    , m_peerId(peerId, peerId + length)
{
    overlay->instance()->crypto()->ringPosition(peerId, length, &m_address);
    m_createdAt = overlay->instance()->seconds();
    // The hint interval counts from creation, so sendPruneHint stays silent for the first
    // kPruneHintEvery seconds even when the link comes up at once.
    m_lastPruneHint = m_createdAt;
    redraw();
}

// The flows are dropped here as well as in tearDown, which covers a neighbour destroyed without
// one. The advertised address is let go here because tearDown leaves it alone.
P2PGroupNeighbour::~P2PGroupNeighbour()
{
    p2pDropFlow(&m_outControl);
    p2pDropFlow(&m_inControl);
    p2pDropFlow(&m_outRouted);
    for (P2PRecvFlow*& flow : m_inRouted)
        p2pDropFlow(&flow);
    p2pDropFlow(&m_outReplication);
    p2pDropFlow(&m_inReplication);
    p2pDropFlow(&m_outPostingControl);
    p2pDropFlow(&m_inPostingControl);
    p2pDropFlow(&m_outPostingData);
    p2pDropFlow(&m_inPostingData);
    for (P2PRecvFlow*& flow : m_inAnnouncements)
        p2pDropFlow(&flow);
    p2pRelease(m_advertised);
    for (P2PTimer** timer : { &m_linkLimit, &m_drain }) {
        if (*timer) {
            (*timer)->cancel();
            p2pRelease(*timer);
        }
    }
}

void P2PGroupNeighbour::redraw()
{
    m_draw = m_overlay->randomInteger();
}

// The peer's control flow is asked first and our own only while the peer has none here. With
// neither, the result is a large constant rather than 0, so a neighbour without a session does not
// pass for a very fast one.
uint32_t P2PGroupNeighbour::smoothedRtt() const
{
    return m_inControl ? m_inControl->sessionSmoothedRtt()
        : m_outControl ? m_outControl->sessionSmoothedRtt()
                       : 131072;
}

// Opens a flow tied to the peer's control flow, which is why it yields null until that flow has
// been adopted, and again after tearDown. The caller keeps the returned reference and sets the
// flow's kind.
P2PSendFlow* P2PGroupNeighbour::openGroupFlow(uint64_t index, int32_t priority)
{
    if (!m_inControl || (m_flags & kTornDown))
        return nullptr;
    P2PSendFlow* flow = m_overlay->registry()->openGroupFlow(
        index, m_inControl, m_peerId.data(), uint32_t(m_peerId.size()), {}, priority, this);
    if (!flow)
        return nullptr;
    if (!flow->associateAsReturnFlow(m_inControl)) {
        // The context is cleared before closing so that the end of this abandoned flow is not
        // reported to the neighbour, where flowEnded would answer it with a tearDown.
        flow->setUserContext(nullptr);
        flow->close();
        flow->release();
        return nullptr;
    }
    return flow;
}

// Establishment.

bool P2PGroupNeighbour::connect(P2PRecvFlow* incomingControl, const std::vector<P2PAddress*>& addresses)
{
    // Adopting first fills m_inControl, but cannot complete the link yet: checkLink also needs
    // kJoinSent, which controlWritable sets later.
    if (incomingControl)
        adoptIncomingControl(incomingControl);
    std::vector<const void*> destinations;
    // With an incoming flow the destination list stays empty and the addresses are ignored, since
    // the registry is handed the flow itself to open against.
    if (!incomingControl) {
        for (const P2PAddress* address : addresses)
            destinations.push_back(address->socketAddress());
    }
    m_outControl = m_overlay->registry()->openGroupFlow(P2PGroupFlow::kLinkControl, incomingControl,
        m_peerId.data(), uint32_t(m_peerId.size()), destinations, 3, this);
    if (!m_outControl) {
        tearDown();
        return false;
    }
    m_outControl->setKind(P2PGroupFlow::kLinkKind);
    m_overlay->registry()->addNeighbour(this, m_outControl);
    // Bounds the whole establishment: if the link is not up when this fires, the neighbour is torn
    // down.
    m_linkLimit = m_overlay->instance()->createTimer(kLinkLimit, 0, linkLimitFired, this, false);
    // The join is not written here. The first writable notice leads to controlWritable, which
    // writes it.
    m_outControl->wantWritableNotices(true);
    return true;
}

// On a linked neighbour this merely stops the timer; the object stays in m_linkLimit until
// tearDown or the destructor releases it.
void P2PGroupNeighbour::linkLimitFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroupNeighbour* neighbour = static_cast<P2PGroupNeighbour*>(user);
    timer->cancel();
    if (!(neighbour->m_flags & kLinked))
        neighbour->tearDown();
}

// The first control flow wins. A different second one is closed, and the same one offered again
// changes nothing.
void P2PGroupNeighbour::adoptIncomingControl(P2PRecvFlow* flow)
{
    if (m_flags & kTornDown)
        return;
    if (m_inControl) {
        if (flow != m_inControl)
            flow->close();
        return;
    }
    flow->retain();
    m_inControl = flow;
    flow->setKind(P2PGroupFlow::kLinkKind);
    flow->setUserContext(this);
    // The hello must follow the join on the outgoing flow. If the join is still waiting,
    // controlWritable sends the hello right after it instead.
    if (m_flags & kJoinSent)
        sendHello();
    checkLink();
}

// Runs its body once per neighbour, since kJoinSent turns later notices away. Any failure to build
// or write the join ends the neighbour, because the link cannot form without it.
void P2PGroupNeighbour::controlWritable()
{
    if ((m_flags & kTornDown) || (m_flags & kJoinSent) || !m_outControl)
        return;
    P2PBuffer join;
    uint8_t proof[32];
    const P2PBytes* key = m_overlay->authorisation();
    // In a group with an authorisation key the proof is an HMAC, under that key, of the far side's
    // nonce, so it holds for that nonce alone. A nonce of any length but 32 bytes ends the
    // attempt.
    if (key) {
        uint8_t nonce[32];
        if (m_outControl->farNonce(nonce, sizeof nonce) != sizeof nonce
            || !m_overlay->instance()->crypto()->hmac(
                key->data(), uint32_t(key->size()), nonce, sizeof nonce, proof)) {
            tearDown();
            return;
        }
    }
    const P2PBytes& group = m_overlay->groupId();
    // Without a key the null pointer leaves the proof option out, although its length is still
    // passed as 32.
    if (!p2pWriteJoinRequest(group.data(), uint32_t(group.size()), key ? proof : nullptr, sizeof proof,
            m_peerId.data(), uint32_t(m_peerId.size()), &join)
        || !write(m_outControl, join)) {
        tearDown();
        return;
    }
    // Must be set before the two calls below, as checkLink tests it. The two halves may come in
    // either order: whichever of this method and adoptIncomingControl runs second sends the hello
    // and completes the link.
    m_flags |= kJoinSent;
    if (m_inControl)
        sendHello();
    checkLink();
}

// Sends the hello followed by the current receive mode. The flag is set after both writes succeed;
// a failure of either tears the neighbour down, so a half-sent greeting is never continued.
void P2PGroupNeighbour::sendHello()
{
    if ((m_flags & kHelloSent) || (m_flags & kTornDown))
        return;
    if (!writeByte(m_outControl, P2PLinkMessage::kHello)
        || !writeByte(
            m_outControl, m_overlay->nearestMode() ? P2PLinkMessage::kNearest : P2PLinkMessage::kExact)) {
        tearDown();
        return;
    }
    m_flags |= kHelloSent;
}

// Before the hello there is nothing to do, because sendHello reads the mode at the moment it is
// sent and so carries any earlier change.
void P2PGroupNeighbour::sendReceiveMode()
{
    if ((m_flags & kHelloSent) && !(m_flags & kTornDown))
        writeByte(m_outControl, m_overlay->nearestMode() ? P2PLinkMessage::kNearest : P2PLinkMessage::kExact);
}

// The link exists once our join is out and both control flows are present. It may be called at any
// time: the kLinked test makes the steps below run at most once.
void P2PGroupNeighbour::checkLink()
{
    if ((m_flags & (kLinked | kTornDown)) || !(m_flags & kJoinSent) || !m_outControl || !m_inControl)
        return;
    m_flags |= kLinked;
    m_linkedAt = m_overlay->instance()->seconds();
    // Held across the calls below, since they run overlay code that may tear this neighbour down
    // and give up its reference.
    retain();
    m_overlay->neighbourConnected(this);
    sendPeerExchange(false);
    // With nothing to have or want no replication flow is spent on the peer; haveChanged and
    // checkInterest open it when that changes.
    if (!m_overlay->haveSet().isEmpty() || !m_overlay->wantSet().isEmpty())
        openReplication();
    release();
}

// Messages that arrive before our own join is out are ignored. After that even an empty or unknown
// message refreshes the known peer's last sight, as the touch comes before the type is looked at.
void P2PGroupNeighbour::controlMessage(const uint8_t* bytes, uint32_t length)
{
    if (!(m_flags & kJoinSent) || (m_flags & kTornDown))
        return;
    retain();
    checkLink();
    if (P2PKnownPeer* peer = m_overlay->knownPeer(m_peerId))
        m_overlay->touchKnownPeer(peer, m_overlay->instance()->seconds());
    if (length && isLinked()) {
        switch (bytes[0]) {
        case P2PLinkMessage::kPeerExchange:
            readPeerExchange(bytes, length);
            break;
        case P2PLinkMessage::kPruneHint:
            // A hint is a suggestion. A young link ignores it, and an older one is given up if our
            // own selection around our ring position no longer includes this neighbour.
            if (m_overlay->instance()->seconds() - m_linkedAt >= kPruneAfter) {
                std::set<P2PKnownPeer*> wanted;
                m_overlay->selectNeighbours(m_overlay->ownRingPosition(), true, &wanted);
                bool kept = false;
                for (P2PKnownPeer* peer : wanted)
                    kept = kept || peer->neighbour == this;
                if (!kept)
                    tearDown();
            }
            break;
        case P2PLinkMessage::kExact:
        case P2PLinkMessage::kNearest:
            // The peer states its mode outright, so the flag is set or cleared rather than
            // toggled, and a repeated message does no harm. The overlay is told either way.
            m_flags
                = uint16_t(bytes[0] == P2PLinkMessage::kNearest ? m_flags | kNearest : m_flags & ~kNearest);
            m_overlay->receiveModeChanged();
            break;
        default:
            break;
        }
    }
    release();
}

// Peer exchange.

namespace {

void appendAddress(const P2PAddress* address, P2PBuffer* out)
{
    uint8_t wire[19];
    // A length of 0 means no wire form was written, and such an address is left out rather than
    // added as empty bytes.
    const uint32_t length = address->writeWireForm(wire);
    if (length)
        out->append(wire, length);
}

bool appendAddressOption(uint64_t type, const std::vector<const P2PAddress*>& addresses, P2PBuffer* out)
{
    P2PBuffer value;
    for (const P2PAddress* address : addresses) {
        if (!p2pIsLinkLocal(address))
            appendAddress(address, &value);
    }
    return p2pOptionAppend(type, value.data(), value.length(), out);
}

} // namespace

// Offers the peer the known peers selected around its own ring position, not ours. The layout is
// the type byte, the options about us, a zero byte, then per peer its length-prefixed id, its age,
// its addresses and another zero byte.
void P2PGroupNeighbour::sendPeerExchange(bool answerWanted)
{
    if (!isLinked())
        return;
    std::set<P2PKnownPeer*> picked;
    if (!m_overlay->selectNeighbours(m_address, false, &picked))
        return;
    P2PBuffer message;
    const uint8_t type = P2PLinkMessage::kPeerExchange;
    const uint8_t terminator = 0;
    bool ok = message.append(&type, 1);
    if (answerWanted)
        ok = ok && p2pOptionAppend(P2PLinkMessage::kAnswerWanted, nullptr, 0, &message);
    if (m_overlay->manyNeighbours())
        ok = ok && p2pOptionAppend(P2PLinkMessage::kSurplus, nullptr, 0, &message);
    uint8_t far[19];
    uint32_t farLength = sizeof far;
    P2PAddress seen;
    // Tells the peer the address we see it under, which its own side cannot read from its session.
    // The option is left out if that address cannot be had or parsed.
    if (m_inControl && m_inControl->farAddress(far, &farLength) && seen.readWireForm(far, far + farLength)) {
        seen.setOrigin(2);
        ok = ok && appendAddressOption(P2PLinkMessage::kSeenAddress, { &seen }, &message);
    }
    std::vector<const P2PAddress*> own(m_overlay->ownAddresses().begin(), m_overlay->ownAddresses().end());
    ok = ok && appendAddressOption(P2PLinkMessage::kOwnAddresses, own, &message)
        && message.append(&terminator, 1);
    const uint64_t now = m_overlay->instance()->seconds();
    for (const P2PKnownPeer* peer : picked) {
        if (!ok)
            break;
        // The receiver may well be among the peers nearest its own position, and has no use for an
        // entry about itself.
        if (peer->peerId == m_peerId)
            continue;
        std::vector<const P2PAddress*> addresses(peer->candidates.begin(), peer->candidates.end());
        // The age is sent instead of the time of last sight, so the two clocks need not agree.
        // With now at 130 and lastSeen at 100 it is 30; a lastSeen at or past now gives 0 rather
        // than wrapping round.
        ok = p2pVarintAppend(peer->peerId.size(), &message)
            && message.append(peer->peerId.data(), uint32_t(peer->peerId.size()))
            && p2pVarintAppend(now > peer->lastSeen ? now - peer->lastSeen : 0, &message)
            && (addresses.empty() || appendAddressOption(P2PLinkMessage::kOwnAddresses, addresses, &message))
            && message.append(&terminator, 1);
    }
    // A message whose building failed part way is dropped whole. A failed write is not retried
    // here either.
    if (ok)
        write(m_outControl, message);
}

void P2PGroupNeighbour::readPeerExchange(const uint8_t* bytes, uint32_t length)
{
    // Cleared before reading, so that the flag follows the latest exchange: a peer that stops
    // sending the surplus option loses it.
    m_flags = uint16_t(m_flags & ~kSurplus);
    uint8_t far[19];
    uint32_t farLength = sizeof far;
    P2PAddress session;
    const bool hasSession = m_inControl && m_inControl->farAddress(far, &farLength)
        && session.readWireForm(far, far + farLength);
    // Rounds milliseconds up to seconds, so 1500 gives 2 and 1000 gives 1. Rounding down would
    // turn a short expiry into 0. The cast comes first so that adding 999 cannot wrap in 32 bits.
    const uint64_t maxAge = (uint64_t(m_overlay->knownPeerExpiry()) + 999) / 1000;
    P2PPeerExchangeRead read;
    const bool whole = p2pReadPeerExchange(bytes, length, hasSession ? &session : nullptr, maxAge, &read);
    if (read.seenAddress) {
        p2pRelease(m_advertised);
        m_advertised = read.seenAddress;
        // The new reference lets the address outlive read, which goes at the end of this method.
        m_advertised->retain();
    }
    if (read.surplus)
        m_flags |= kSurplus;
    if (P2PKnownPeer* sender = m_overlay->knownPeer(m_peerId))
        sender->setCandidates(read.senderAddresses);
    const uint64_t now = m_overlay->instance()->seconds();
    const P2PRingPosition& own = m_overlay->ownRingPosition();
    for (const P2PPeerEntry& entry : read.entries) {
        P2PKnownPeer* peer = m_overlay->findOrCreateKnownPeer(entry.peerId);
        // Others may list us back to ourselves, so an entry at our own ring position is passed
        // over before it is touched or given addresses.
        if (!peer || P2PRingPosition::equal(peer->address, own))
            continue;
        // The extra second keeps hearsay older than our own sight of a peer. With now at 1000 and
        // an age of 30 the time becomes 969; an age of 999 or more gives 0 instead of wrapping.
        m_overlay->touchKnownPeer(peer, now > entry.age + 1 ? now - entry.age - 1 : 0);
        // A peer we already have a neighbour for keeps the addresses it has, and second-hand lists
        // do not replace them.
        if (!entry.addresses.empty() && !peer->neighbour)
            peer->setCandidates(entry.addresses);
    }
    // Entries read before a malformed part stay applied, but such a message earns no answer and no
    // refresh.
    if (!whole)
        return;
    // The answer does not ask for one in return; otherwise two peers would answer each other
    // without end.
    if (read.answerWanted)
        sendPeerExchange(false);
    m_overlay->noteRefreshAfterPeerList();
}

void P2PGroupNeighbour::sendPruneHint()
{
    const uint64_t now = m_overlay->instance()->seconds();
    if (!isLinked() || now - m_lastPruneHint < kPruneHintEvery)
        return;
    // The time moves on after a successful write, so a failed hint may be tried again at the next
    // call instead of waiting out the interval.
    if (writeByte(m_outControl, P2PLinkMessage::kPruneHint))
        m_lastPruneHint = now;
}

// Nothing here measures traffic. The one test is the age of the link, so whether the neighbour is
// still needed is for the caller to settle first.
void P2PGroupNeighbour::dropIfIdle()
{
    if (isLinked() && m_overlay->instance()->seconds() - m_linkedAt >= kPruneAfter)
        tearDown();
}

// Routed messages.

bool P2PGroupNeighbour::sendRouted(const uint8_t* bytes, uint32_t length, const int32_t* lifetimes)
{
    if (!isLinked() || !m_inControl)
        return false;
    // The routing flow is opened at the first message, which spares the flow on links that carry
    // none.
    if (!m_outRouted && !(m_outRouted = openGroupFlow(P2PGroupFlow::kRouting, 2)))
        return false;
    m_outRouted->setKind(P2PGroupFlow::kRoutingKind);
    return m_outRouted->write(bytes, length, lifetimes) == 1;
}

void P2PGroupNeighbour::routedMessage(const uint8_t* bytes, uint32_t length)
{
    if (!(m_flags & kTornDown) && !m_overlay->isClosing())
        m_overlay->listener()->onRoutedMessage(m_overlay, m_address, false, bytes, length);
}

// Incoming flows and their ends.

bool P2PGroupNeighbour::acceptFlow(P2PRecvFlow* flow, uint32_t kind)
{
    using namespace P2PGroupFlow;
    // Routed and announcement flows may be many per peer and go into lists. Each other kind has a
    // single slot. False means the neighbour took no reference to the flow.
    if (m_flags & kTornDown)
        return false;
    P2PRecvFlow** slot = nullptr;
    switch (kind) {
    case kRoutingKind:
        if (!flow->accept(kLargeBuffer, this, 0))
            return false;
        flow->retain();
        m_inRouted.push_back(flow);
        return true;
    case kAnnouncementKind:
        if (!flow->accept(kSmallBuffer, this, 0))
            return false;
        flow->retain();
        m_inAnnouncements.push_back(flow);
        return true;
    case kReplicationKind:
        slot = &m_inReplication;
        break;
    case kPostingControlKind:
        slot = &m_inPostingControl;
        break;
    case kPostingDataKind:
        slot = &m_inPostingData;
        break;
    default:
        return false;
    }
    // A second flow of a kind is refused while the first is held, and the slot is filled after
    // accept succeeds, so a slot never names a flow that was turned down.
    if (*slot || !flow->accept(kLargeBuffer, this, kind == kPostingDataKind ? 1 : 0))
        return false;
    // drainFired decides by this flow's rate whether to go on waiting, and this sets the window
    // the rate is taken over.
    if (kind == kReplicationKind)
        flow->setRateWindow(30000);
    flow->retain();
    *slot = flow;
    return true;
}

// The end of a routed or announcement flow costs just that flow. The end of any other flow ends
// the neighbour.
void P2PGroupNeighbour::flowEnded(P2PFlow* flow)
{
    // After tearDown the incoming replication flow may still be draining. If it ends now, the
    // objects awaited on it will not come and must be released for other neighbours.
    if (m_flags & kTornDown) {
        if (flow == m_inReplication)
            closeIncomingReplication();
        return;
    }
    for (std::vector<P2PRecvFlow*>* set : { &m_inRouted, &m_inAnnouncements }) {
        auto at = std::find_if(set->begin(), set->end(), [flow](P2PRecvFlow* held) { return held == flow; });
        if (at != set->end()) {
            P2PRecvFlow* recv = *at;
            set->erase(at);
            recv->setUserContext(nullptr);
            recv->release();
            return;
        }
    }
    tearDown();
}

void P2PGroupNeighbour::tearDown()
{
    if (m_flags & kTornDown)
        return;
    // Set before anything is dropped, so that calls coming back in from the steps below find the
    // neighbour already torn down and return.
    m_flags |= kTornDown;
    const bool wasLinked = m_flags & kLinked;
    retain();
    // The registry finds the neighbour by its outgoing control flow, so the entry must go before
    // that pointer is dropped.
    if (m_outControl)
        m_overlay->registry()->removeNeighbour(m_outControl);
    p2pDropFlow(&m_outControl);
    p2pDropFlow(&m_inControl);
    p2pDropFlow(&m_outRouted);
    for (P2PRecvFlow*& flow : m_inRouted)
        p2pDropFlow(&flow);
    m_inRouted.clear();
    p2pDropFlow(&m_outReplication);
    m_pending.clear();
    // Three cases: nothing awaited closes the incoming flow now; objects awaited on a live flow
    // keep it open under the drain timer; objects awaited with no flow are released at once. Only
    // the middle case leaves a flow behind after tearDown.
    if (m_awaited.isEmpty())
        closeIncomingReplication();
    else if (m_inReplication)
        m_drain
            = m_overlay->instance()->createTimer(kDrainWait, int32_t(kDrainWait), drainFired, this, false);
    else
        releaseAwaited();
    p2pDropFlow(&m_outPostingControl);
    p2pDropFlow(&m_inPostingControl);
    p2pDropFlow(&m_outPostingData);
    p2pDropFlow(&m_inPostingData);
    // Taken as a copy, because retryFetch can change which postings are being fetched from whom
    // while the loop runs.
    const std::vector<P2PPostingEntry*> fetches = m_overlay->postingsFetchedFrom(this);
    for (P2PPostingEntry* entry : fetches)
        m_overlay->retryFetch(entry);
    m_toAnnounce.clear();
    m_overlay->forgetHolder(this);
    for (P2PRecvFlow*& flow : m_inAnnouncements)
        p2pDropFlow(&flow);
    m_inAnnouncements.clear();
    if (m_linkLimit) {
        m_linkLimit->cancel();
        p2pRelease(m_linkLimit);
        m_linkLimit = nullptr;
    }
    // Lets the overlay tell a lost link from an attempt that never became one.
    m_overlay->neighbourRemoved(this, wasLinked);
    release();
}

// Returning without cancelling leaves the timer running for another look after the next
// kDrainWait. Once the last awaited object is in, the flow is closed at the following look, not at
// the moment of delivery.
void P2PGroupNeighbour::drainFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupNeighbour* neighbour = static_cast<P2PGroupNeighbour*>(user);
    // Objects still on their way keep the flow while they arrive fast
    // enough to be worth the wait.
    if (neighbour->m_inReplication && !neighbour->m_awaited.isEmpty()
        && neighbour->m_inReplication->rateAt(now) >= kDrainRate)
        return;
    timer->cancel();
    neighbour->closeIncomingReplication();
}

void P2PGroupNeighbour::closeIncomingReplication()
{
    if (m_drain) {
        m_drain->cancel();
        p2pRelease(m_drain);
        m_drain = nullptr;
    }
    p2pDropFlow(&m_inReplication);
    releaseAwaited();
}

// Each awaited index is also in the overlay's fetching set, which issueRequests leaves out for
// every neighbour. An index left there would not be asked of anyone else. With 5 and 6 awaited, a
// fetching set of 5, 6 and 9 shrinks to 9.
void P2PGroupNeighbour::releaseAwaited()
{
    P2PRangeSet awaited;
    awaited.addAll(&m_awaited);
    m_awaited.clear();
    m_overlay->fetchingSet().subtract(&awaited);
}

// The slots are outgoing and incoming pairs for routing, replication, posting control and posting
// data. An absent flow counts as 0, and all incoming routing flows are summed into slot 1.
void P2PGroupNeighbour::rates(double out[8]) const
{
    const uint32_t now = m_overlay->instance()->now();
    auto rate = [now](const P2PFlow* flow) { return flow ? flow->rateAt(now) : 0.0; };
    out[0] = rate(m_outRouted);
    out[1] = 0;
    for (const P2PRecvFlow* flow : m_inRouted)
        out[1] += rate(flow);
    out[2] = rate(m_outReplication);
    out[3] = rate(m_inReplication);
    out[4] = rate(m_outPostingControl);
    out[5] = rate(m_inPostingControl);
    out[6] = rate(m_outPostingData);
    out[7] = rate(m_inPostingData);
}

// Object replication.

bool P2PGroupNeighbour::openReplication()
{
    if (m_outReplication)
        return true;
    if (!isLinked() || !(m_outReplication = openGroupFlow(P2PGroupFlow::kReplication, 0)))
        return false;
    m_outReplication->setKind(P2PGroupFlow::kReplicationKind);
    // A new flow starts with our full state: the whole have set if there is any, then whether we
    // are interested. haveChanged and checkInterest rely on this and send nothing of their own
    // when they open the flow.
    const P2PRangeSet& have = m_overlay->haveSet();
    if (!have.isEmpty()) {
        P2PBuffer message;
        const uint8_t type = P2PReplicationMessage::kHave;
        if (message.append(&type, 1) && p2pWriteRangeSet(have, &message))
            write(m_outReplication, message);
    }
    m_flags = uint16_t(m_flags & ~kInterested);
    // Interest means that the peer has something we want: the overlap of both sets is not empty.
    P2PRangeSet common;
    common.addAll(&m_peerHave);
    common.intersect(&m_overlay->wantSet());
    if (!common.isEmpty())
        m_flags |= kInterested;
    writeByte(m_outReplication,
        common.isEmpty() ? P2PReplicationMessage::kNotInterested : P2PReplicationMessage::kInterested);
    return true;
}

bool P2PGroupNeighbour::sendReplication(const uint8_t* bytes, uint32_t length)
{
    if (!m_outReplication && !openReplication())
        return false;
    return m_outReplication->write(bytes, length) == 1;
}

bool P2PGroupNeighbour::sendReplicationType(uint8_t type)
{
    return sendReplication(&type, 1);
}

// Announces one changed range, with both ends included as first and last. If the flow has to be
// opened first, the full have set sent then already covers the change.
void P2PGroupNeighbour::haveChanged(uint64_t first, uint64_t last, bool added)
{
    if (!isLinked())
        return;
    if (!m_outReplication) {
        openReplication();
        return;
    }
    P2PBuffer message;
    const uint8_t type = added ? P2PReplicationMessage::kHave : P2PReplicationMessage::kHaveNot;
    if (message.append(&type, 1) && p2pWriteRange(first, last, &message))
        write(m_outReplication, message);
}

void P2PGroupNeighbour::checkInterest()
{
    if (!isLinked())
        return;
    P2PRangeSet common;
    common.addAll(&m_peerHave);
    common.intersect(&m_overlay->wantSet());
    const bool interested = !common.isEmpty();
    // Only a change of interest is worth a message. The flag follows a successful send, so after a
    // failed one the next check sees the difference again and retries.
    if (interested == bool(m_flags & kInterested))
        return;
    if (!m_outReplication) {
        openReplication(); // which says the interest
        return;
    }
    if (sendReplicationType(
            interested ? P2PReplicationMessage::kInterested : P2PReplicationMessage::kNotInterested))
        m_flags = uint16_t(interested ? m_flags | kInterested : m_flags & ~kInterested);
}

void P2PGroupNeighbour::grant()
{
    if ((m_flags & kGranted) || !isLinked())
        return;
    if (sendReplicationType(P2PReplicationMessage::kMayRequest)) {
        m_flags |= kGranted;
        // Denials are counted per grant, so a new grant starts the peer afresh.
        m_denials = 0;
    }
}

// The flag goes first, so that requests arriving from now on are denied on receipt. The queued
// ones are then denied one by one, since the peer holds each as awaited until it is answered. A
// request already with the host is not in the queue and still gets its own answer.
void P2PGroupNeighbour::withdraw()
{
    if (!(m_flags & kGranted))
        return;
    m_flags = uint16_t(m_flags & ~kGranted);
    sendReplicationType(P2PReplicationMessage::kStopRequesting);
    std::deque<uint64_t> pending;
    pending.swap(m_pending);
    for (uint64_t index : pending) {
        P2PBuffer message;
        const uint8_t type = P2PReplicationMessage::kDenied;
        if (message.append(&type, 1) && p2pVarintAppend(index, &message))
            write(m_outReplication, message);
    }
}

void P2PGroupNeighbour::issueRequests()
{
    const uint16_t needed = kMayRequest | kInterested;
    if ((m_flags & needed) != needed || (m_flags & kTornDown) || !m_outReplication
        || m_awaited.valueCount() > kMaxAwaited)
        return;
    retain();
    P2PRangeSet candidates;
    // What we want, less what is being fetched from anyone, as far as this peer has it. Wanting 1
    // to 6 with 2 and 3 in flight and a peer holding 3, 4 and 6 leaves 4 and 6: lowest first asks
    // for 4, highest first for 6.
    candidates.addAll(&m_overlay->wantSet());
    candidates.subtract(&m_overlay->fetchingSet());
    candidates.intersect(&m_peerHave);
    // The flags are tested on each round because the overlay calls in the loop may change them.
    // The count is tested before each request, so with kMaxAwaited outstanding one more still goes
    // out.
    while (!candidates.isEmpty() && (m_flags & kInterested) && m_awaited.valueCount() <= kMaxAwaited
        && !m_overlay->isClosing() && !(m_flags & kTornDown)) {
        uint64_t index = candidates.lowestValue();
        if (m_overlay->strategy() == P2POverlay::kHighestFirst) {
            index = candidates.highestValue();
        } else if (m_overlay->strategy() == P2POverlay::kRarestFirst) {
            m_overlay->refreshAvailability();
            index = p2pRarestFirst(m_overlay->availability(), candidates);
        }
        // Removed before the overlay is asked, so that a refused index cannot come up again and
        // keep the loop going.
        candidates.remove(index);
        if (!m_overlay->requestAllowed(index)) {
            m_overlay->dropWant(index);
            continue;
        }
        P2PBuffer message;
        const uint8_t type = P2PReplicationMessage::kRequest;
        if (!message.append(&type, 1) || !p2pVarintAppend(index, &message)
            || !write(m_outReplication, message))
            break;
        // Recorded after the write succeeds, and in both sets: m_awaited admits the answer, and
        // the overlay's fetching set keeps other neighbours from asking for the same object.
        m_awaited.add(index);
        m_overlay->fetchingSet().add(index);
    }
    release();
}

void P2PGroupNeighbour::replicationMessage(const uint8_t* bytes, uint32_t length)
{
    namespace M = P2PReplicationMessage;
    P2PReplicationRead read;
    // A torn-down neighbour goes on reading while its incoming flow drains, as that is how the
    // last awaited objects arrive.
    if ((m_flags & kTornDown && !m_inReplication) || !p2pReadReplication(bytes, length, &read))
        return;
    retain();
    switch (read.type) {
    case M::kHave:
    case M::kHaveNot: {
        P2PRangeSet listed;
        // The result is not tested: ranges read before a malformed part still count.
        p2pReadRangeList(read.rest, read.restLength, &listed);
        if (read.type == M::kHave)
            m_peerHave.addAll(&listed);
        else
            m_peerHave.subtract(&listed);
        const bool interested = m_flags & kInterested;
        // New holdings can only create interest and lost ones can only end it, so the check is
        // skipped when the message cannot change the answer.
        if ((read.type == M::kHave) != interested)
            checkInterest();
        issueRequests();
        break;
    }
    case M::kInterested:
        m_flags |= kPeerInterested;
        break;
    case M::kNotInterested:
        m_flags = uint16_t(m_flags & ~kPeerInterested);
        break;
    case M::kStopRequesting:
        // Requests already out stay awaited. The peer answers each with an object or a denial.
        m_flags = uint16_t(m_flags & ~kMayRequest);
        break;
    case M::kMayRequest:
        m_flags |= kMayRequest;
        issueRequests();
        break;
    case M::kObject:
        // An object that was not asked for, or was already delivered, is ignored. The index leaves
        // m_awaited before delivery, which also frees room for the next request.
        if (m_awaited.contains(read.index)) {
            m_awaited.remove(read.index);
            m_overlay->objectDelivered(this, read.index, read.rest, read.restLength);
            issueRequests();
        }
        break;
    case M::kDenied:
        if (m_awaited.contains(read.index)) {
            m_awaited.remove(read.index);
            m_overlay->objectDenied(this, read.index);
        }
        break;
    case M::kRequest:
        if (!(m_flags & kGranted)) {
            P2PBuffer message;
            const uint8_t type = M::kDenied;
            if (message.append(&type, 1) && p2pVarintAppend(read.index, &message))
                write(m_outReplication, message);
        } else {
            // Granted requests wait in order of arrival and go to the host one at a time. While
            // one is with the host no notice is armed; writeObject or denyRequest does that when
            // it answers.
            m_pending.push_back(read.index);
            if (!(m_flags & kWithHost) && m_outReplication)
                m_outReplication->wantWritableNotices(true);
        }
        break;
    default:
        break;
    }
    release();
}

bool P2PGroupNeighbour::replicationWritable()
{
    if ((m_flags & kWithHost) || m_pending.empty() || (m_flags & kTornDown))
        return false;
    const uint64_t index = m_pending.front();
    m_pending.pop_front();
    // Set before the host is asked, because it may answer within the call, and the answer clears
    // the flag. Setting it afterwards would leave it standing and block the queue.
    m_flags |= kWithHost;
    retain();
    m_overlay->objectRequested(this, index);
    // An answer given at once leaves the next request to the next notice.
    const bool more = !(m_flags & (kWithHost | kTornDown)) && !m_pending.empty();
    release();
    return more;
}

void P2PGroupNeighbour::writeObject(uint64_t index, const uint8_t* bytes, uint32_t length)
{
    // Cleared even after tearDown, as the host has answered in any case.
    m_flags = uint16_t(m_flags & ~kWithHost);
    if (m_flags & kTornDown)
        return;
    P2PBuffer message;
    const uint8_t type = P2PReplicationMessage::kObject;
    // An empty object is sent as just its type and index, without touching bytes.
    if (message.append(&type, 1) && p2pVarintAppend(index, &message)
        && (!length || message.append(bytes, length)))
        write(m_outReplication, message);
    if (m_outReplication && !m_pending.empty())
        m_outReplication->wantWritableNotices(true);
}

void P2PGroupNeighbour::denyRequest(uint64_t index)
{
    m_flags = uint16_t(m_flags & ~kWithHost);
    if (m_flags & kTornDown)
        return;
    P2PBuffer message;
    const uint8_t type = P2PReplicationMessage::kDenied;
    if (message.append(&type, 1) && p2pVarintAppend(index, &message))
        write(m_outReplication, message);
    // Objects delivered in between do not lower the count; only a new grant resets it. The denial
    // after the kMaxDenials-th withdraws the grant, which also denies what is queued, so no
    // further notice is needed then.
    if (++m_denials > kMaxDenials)
        withdraw();
    else if (m_outReplication && !m_pending.empty())
        m_outReplication->wantWritableNotices(true);
}

// Postings.

void P2PGroupNeighbour::queueAnnouncement(P2PPostingEntry* entry)
{
    if (std::find(m_toAnnounce.begin(), m_toAnnounce.end(), entry) == m_toAnnounce.end())
        m_toAnnounce.push_back(entry);
}

bool P2PGroupNeighbour::sendAnnouncements()
{
    if (m_flags & kTornDown)
        return false;
    P2PBuffer announce;
    const uint8_t type = P2PPostingMessage::kAnnounce;
    announce.append(&type, 1);
    bool sent = false;
    std::vector<P2PPostingEntry*> queued;
    // The queue is emptied up front. What cannot be sent in this round is not put back.
    queued.swap(m_toAnnounce);
    for (P2PPostingEntry* entry : queued) {
        // Skips postings whose payload we lack and those this peer holds, such as the ones it
        // announced to us.
        if (!entry->known || entry->holders.count(this))
            continue;
        // The limit is twice 8 bytes: a payload of 16 bytes is sent whole, one of 17 is announced.
        if (entry->payload.size() > 2 * P2PPostingMessage::kIdBytes) {
            announce.append(entry->id.data(), uint32_t(entry->id.size()));
            continue;
        }
        // Short postings cost less sent whole than announced and fetched.
        if (!m_outPostingData && (m_outPostingData = openGroupFlow(P2PGroupFlow::kPostingData, 1)))
            m_outPostingData->setKind(P2PGroupFlow::kPostingDataKind);
        if (m_outPostingData
            && m_outPostingData->write(entry->payload.data(), uint32_t(entry->payload.size())) == 1)
            sent = true;
    }
    // More than the type byte means that at least one identifier was added.
    if (announce.length() > 1) {
        if (!m_outPostingControl && (m_outPostingControl = openGroupFlow(P2PGroupFlow::kPostingControl, 1)))
            m_outPostingControl->setKind(P2PGroupFlow::kPostingControlKind);
        // The write stands first so that it runs even when a whole posting has already been sent.
        sent = write(m_outPostingControl, announce) || sent;
    }
    return sent;
}

void P2PGroupNeighbour::postingFetchFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    timer->cancel();
    P2PPostingEntry* entry = static_cast<P2PPostingEntry*>(user);
    // The entry may have been given a newer timer meanwhile; its pointer is cleared and the
    // reference released only if it still names this one.
    if (entry->fetchTimer == timer) {
        entry->fetchTimer = nullptr;
        timer->release();
    }
    entry->overlay->retryFetch(entry);
}

bool P2PGroupNeighbour::fetchPosting(P2PPostingEntry* entry)
{
    if (!isLinked())
        return false;
    if (!m_outPostingControl && (m_outPostingControl = openGroupFlow(P2PGroupFlow::kPostingControl, 1)))
        m_outPostingControl->setKind(P2PGroupFlow::kPostingControlKind);
    P2PBuffer message;
    const uint8_t type = P2PPostingMessage::kFetch;
    // The request expires after 5000, while the timer below waits for the session's estimate plus
    // 10000, so a retry starts after the old request has lapsed. An estimate of 800 gives 10800.
    const int32_t lifetimes[2] = { 5000, P2PWriteTag::kNoLifetime };
    if (!message.append(&type, 1) || !message.append(entry->id.data(), uint32_t(entry->id.size()))
        || !write(m_outPostingControl, message, lifetimes))
        return false;
    // Set after the request is written, so a false return leaves the entry as it was. tearDown and
    // the answers use this field to find out whose fetch it is.
    entry->fetchingFrom = this;
    if (entry->fetchTimer) {
        entry->fetchTimer->cancel();
        p2pRelease(entry->fetchTimer);
    }
    entry->fetchTimer = m_overlay->instance()->createTimer(
        m_outPostingControl->sessionTimeoutEstimate() + 10000, 0, postingFetchFired, entry, false);
    return true;
}

// Takes the entry off the announcement queue, so that no pointer to it stays there. The fetch
// fields of the entry are not touched.
void P2PGroupNeighbour::forgetFetch(P2PPostingEntry* entry)
{
    p2pEraseValue(m_toAnnounce, entry);
}

void P2PGroupNeighbour::postingControlMessage(const uint8_t* bytes, uint32_t length)
{
    using namespace P2PPostingMessage;
    P2PPostingRead read;
    if ((m_flags & kTornDown) || !p2pReadPosting(bytes, length, &read))
        return;
    retain();
    if (read.type == kAnnounce) {
        for (const uint8_t* id : read.ids) {
            P2PPostingEntry* entry = m_overlay->findOrCreatePosting(id, read.idLength);
            if (!entry)
                break;
            // Noted even for a posting we already know, which keeps sendAnnouncements from
            // announcing it back to this peer.
            entry->holders.insert(this);
            m_overlay->queueFetch(entry);
        }
    } else if (read.type == kFetch) {
        P2PPostingEntry* entry = m_overlay->findPosting(read.ids[0], read.idLength);
        // The data flow is opened just when there is a payload to send on it.
        if (entry && entry->known && !m_outPostingData
            && (m_outPostingData = openGroupFlow(P2PGroupFlow::kPostingData, 1)))
            m_outPostingData->setKind(P2PGroupFlow::kPostingDataKind);
        const int32_t lifetimes[2]
            = { int32_t(m_outPostingData ? m_outPostingData->sessionSmoothedRtt() + 5000 : 5000),
                  P2PWriteTag::kNoLifetime };
        // Whatever prevents the payload from going out is answered with kNotHere, so that the peer
        // can try another holder at once instead of waiting for its fetch timer.
        if (!entry || !entry->known || !m_outPostingData
            || m_outPostingData->write(entry->payload.data(), uint32_t(entry->payload.size()), lifetimes)
                != 1) {
            P2PBuffer message;
            const uint8_t type = kNotHere;
            if (!m_outPostingControl
                && (m_outPostingControl = openGroupFlow(P2PGroupFlow::kPostingControl, 1)))
                m_outPostingControl->setKind(P2PGroupFlow::kPostingControlKind);
            if (message.append(&type, 1) && message.append(read.ids[0], read.idLength))
                write(m_outPostingControl, message);
        }
    } else if (P2PPostingEntry* entry = m_overlay->findPosting(read.ids[0], read.idLength)) {
        // Both remaining types end the fetch from this peer, but only kNotHere says that it lacks
        // the posting and strikes it off the holders.
        if (read.type == kNotHere)
            entry->holders.erase(this);
        // A late answer from a peer we no longer fetch from leaves the current fetch and its timer
        // alone.
        if (entry->fetchingFrom == this) {
            if (entry->fetchTimer) {
                entry->fetchTimer->cancel();
                p2pRelease(entry->fetchTimer);
                entry->fetchTimer = nullptr;
            }
            m_overlay->retryFetch(entry);
        }
    }
    release();
}

void P2PGroupNeighbour::postingDataMessage(const uint8_t* bytes, uint32_t length)
{
    if (!(m_flags & kTornDown))
        m_overlay->receivePosting(bytes, length, this, false);
}

} // namespace p2p
