// net/p2p/P2PSendFlow.cpp
#include "net/p2p/P2PSendFlow.h"

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"

#include <initializer_list>

namespace p2p {

// firstSend holds a placeholder until writeFragment stamps the first transmission; queued is the
// time the queue lifetime runs from.
P2PSendFragment::P2PSendFragment(P2PSendFlow* owner, const uint8_t* bytes, uint32_t length, uint64_t seq,
    uint8_t fragmentFlags, P2PWriteTag* writeTag, uint32_t now)
    : flow(owner)
    , sequence(seq)
    , flags(fragmentFlags)
    , tag(writeTag)
    , queued(now)
    , firstSend(now - 1)
{
    // An empty fragment passes null whatever pointer came in. Both a write of zero bytes and the
    // final fragment made by close() take this path.
    data.init(length ? bytes : nullptr, length, 0);
    // The fragments of one message share a tag, and each holds its own reference, so the tag
    // outlives the one that write() gives up at its end.
    p2pRetain(tag);
}

P2PSendFragment::~P2PSendFragment()
{
    p2pRelease(tag);
}

P2PSendFlow::P2PSendFlow(P2PInstance* instance, void* context, const uint8_t* discriminator,
    uint32_t discriminatorLength, uint32_t sendBufferLimit, int32_t priority)
    : P2PFlow(instance, context)
    , m_sendBufferLimit(sendBufferLimit)
    , m_priority(priority)
    , m_candidateAddresses(p2pRetainItem, p2pReleaseItem)
    , m_candidates(new P2PSortedSet(p2pLessByIdentity, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem))
    , m_queue(p2pRetainItem, p2pReleaseItem)
{
    // Without a discriminator the member stays null, and open() then looks for sessions by address
    // instead.
    if (discriminator && discriminatorLength) {
        m_discriminator = new P2PBuffer;
        m_discriminator->init(discriminator, discriminatorLength, 0);
    }
}

P2PSendFlow::~P2PSendFlow()
{
    // This comes before the set is released: dropping the set's references alone would leave the
    // use counts that addCandidate put on the sessions.
    dropCandidates(nullptr);
    p2pRelease(m_candidates);
    p2pRelease(m_discriminator);
    p2pRelease(m_metadata);
    p2pRelease(m_options);
    // The timers have this flow as their user, so each is cancelled before its reference goes.
    for (P2PTimer** timer : { &m_probe, &m_linger }) {
        if (*timer)
            (*timer)->cancel();
        p2pRelease(*timer);
    }
}

// This reaches the peer only when called before the first write, because addOption refuses once a
// sequence number has been used.
void P2PSendFlow::setMetadata(uint8_t* bytes, uint32_t length)
{
    p2pRelease(m_metadata);
    m_metadata = new P2PBuffer;
    m_metadata->init(bytes, length, P2PBuffer::kView | P2PBuffer::kOwns);
    addOption(kOptionSignature, m_metadata->data(), m_metadata->length());
}

bool P2PSendFlow::addOption(uint64_t type, const uint8_t* bytes, uint32_t length)
{
    // The first fragment takes number 1 and moves m_nextSequence to 2, which closes the option
    // list. write() sizes its fragments by the length of the list, so it must not grow under
    // fragments already cut.
    if (m_nextSequence != 1)
        return false;
    if (!m_options) {
        m_options = new P2PBuffer;
        m_options->init(nullptr, 0, 0);
    }
    return p2pOptionAppend(type, bytes, length, m_options);
}

// The option carries the peer's own identifier for the received flow as a varint. Both flows must
// be on the same open session, as the identifier is looked up there, and nothing may have been
// written yet.
bool P2PSendFlow::associateAsReturnFlow(const P2PRecvFlow* flow)
{
    P2PSession* session = this->session();
    if (!flow || !session || !session->isOpen() || flow->session() != session || m_nextSequence != 1)
        return false;
    uint8_t id[kP2PVarintMaxBytes];
    const uint32_t length = uint32_t(p2pVarintEncode(flow->peerFlowId(), id));
    return addOption(kOptionReturnAssociation, id, length);
}

// Walks the queue from its head, handle 0 standing for the place before the first item, so the
// cost grows with the index. An index past the end gives null.
const P2PSendFragment* P2PSendFlow::fragmentAt(uint32_t index) const
{
    int32_t h = m_queue.nextHandle(0);
    for (; h > 0 && index; --index)
        h = m_queue.nextHandle(h);
    return h > 0 ? static_cast<const P2PSendFragment*>(m_queue.itemAt(h)) : nullptr;
}

// The limit is tested against what is already queued, not against the coming write. With a limit
// of 65536 and 65535 bytes queued the answer is still true, and write() itself does not test the
// limit, so one large message can go past it.
bool P2PSendFlow::canSend() const
{
    const P2PSession* session = this->session();
    return session && session->isOpen() && isOpen() && !(m_flags & kClosedWaiting)
        && m_queuedBytes < m_sendBufferLimit;
}

double P2PSendFlow::instantDeliveryRatio() const
{
    if (!m_queue.count())
        return 1.0;
    return m_ackedInWindow ? 1.0 : 0.0;
}

// Writing.

int P2PSendFlow::write(const uint8_t* bytes, uint32_t count, const int32_t* lifetimes)
{
    // A return of 0 means nothing was queued and no sequence number was used. Null bytes are
    // allowed only with a count of zero.
    P2PSession* session = this->session();
    if (!isOpen() || !session || !session->isOpen() || (!bytes && count))
        return 0;
    // Options are repeated in the first chunk of each packet until an acknowledgement arrives, and
    // any fragment may come to be that first one. That is why all fragments are cut to the smaller
    // room.
    const uint32_t now = instance()->now();
    // Each fragment's room, less the options the first carries; the lifetimes in one tag all fragments share.
    const uint32_t room = m_options ? kFragmentRoom - (m_options->length() + 1) : kFragmentRoom;
    P2PWriteTag* tag = new P2PWriteTag;
    if (lifetimes) {
        tag->flags = P2PWriteTag::kHasLifetimes;
        tag->queueLifetime = lifetimes[0];
        tag->retransmitLifetime = lifetimes[1];
    }
    // The message cut into fragments, marked first, middle or last.
    uint32_t at = 0;
    // With a room of 1000, a count of 2500 gives 1000 bytes marked first, 1000 marked middle and
    // 500 marked last; a count of 1000 gives one whole fragment. The test is at the end, so a
    // count of zero still queues one empty whole message.
    do {
        const uint32_t size = count - at < room ? count - at : room;
        uint8_t fragmentation = P2PFragmentFlags::kWhole;
        if (size != count) {
            if (at == 0)
                fragmentation = P2PFragmentFlags::kFirst;
            else if (at + size == count)
                fragmentation = P2PFragmentFlags::kLast;
            else
                fragmentation = P2PFragmentFlags::kMiddle;
        }
        P2PSendFragment* fragment
            = new P2PSendFragment(this, bytes + at, size, m_nextSequence++, fragmentation, tag, now);
        m_queue.append(fragment);
        // The queue took its own reference on append, so the one from construction goes.
        fragment->release();
        m_queuedBytes += size;
        at += size;
    } while (at < count);
    tag->release();
    // The session hears the flow has data.
    schedule();
    return 1;
}

// A flow whose nonzero peer buffer is used up is not scheduled; the next acknowledgement or
// returned fragment tries again. A buffer of zero is let through so that writeData can start the
// probe, and an excepted flow so that it can announce what it abandoned.
void P2PSendFlow::schedule()
{
    P2PSession* session = this->session();
    if (!session || !m_queue.count())
        return;
    if (m_outstanding < m_peerBuffer || m_peerBuffer == 0 || (m_flags & kExcepted))
        session->scheduleFlow(this, m_priority);
}

// An abandoned tag ends the whole message: once one fragment expires, its siblings follow when
// writeData reaches them.
bool P2PSendFlow::lifetimeOver(const P2PSendFragment* fragment, uint32_t now) const
{
    const P2PWriteTag* tag = fragment->tag;
    if (tag->flags & P2PWriteTag::kAbandoned)
        return true;
    if (!(tag->flags & P2PWriteTag::kHasLifetimes))
        return false;
    // A fragment never sent is timed from when it was queued, a sent one from its first
    // transmission. The signed difference holds across a clock wrap: queued at 0xfffffffb and now
    // 5 gives 10. An age equal to the lifetime has not yet expired.
    if (fragment->neverSent())
        return tag->queueLifetime != P2PWriteTag::kNoLifetime
            && int32_t(now - fragment->queued) > tag->queueLifetime;
    return tag->retransmitLifetime != P2PWriteTag::kNoLifetime
        && int32_t(now - fragment->firstSend) > tag->retransmitLifetime;
}

// The fragment is read before the queue drops it, since that may be the last reference. It must
// run while the session is still bound, or the session would keep the fragment among those in
// flight.
void P2PSendFlow::removeFragment(int32_t handle)
{
    P2PSendFragment* fragment = static_cast<P2PSendFragment*>(m_queue.itemAt(handle));
    if (fragment->inFlight()) {
        m_outstanding -= fragment->data.length();
        if (P2PSession* session = this->session())
            session->removeInFlight(fragment);
    }
    // An abandoned fragment's bytes already left m_queuedBytes when writeData marked it, so they
    // are not taken off twice.
    if (!(fragment->flags & P2PFragmentFlags::kAbandoned))
        m_queuedBytes -= fragment->data.length();
    m_queue.remove(handle);
}

// Fills the session's open packet from the queue. kWritten means at least one fragment went in,
// kNothingFits that there was something to send but no room, and kNothingToSend that the flow can
// rest until something changes.
int P2PSendFlow::writeData(uint32_t now)
{
    P2PSession* session = this->session();
    if (!session)
        return kNothingToSend;
    // The peer's buffer is full: nothing to send; a buffer of nothing is probed.
    if (m_outstanding >= m_peerBuffer && !(m_flags & kExcepted)) {
        // One probe at a time, and none for a flow that is finished or refused. The interval
        // starts afresh with each new probe.
        if (m_peerBuffer == 0 && !m_probe && !(m_flags & (kClosedWaiting | kExcepted)) && session->isOpen()) {
            m_probeInterval = kFirstProbeInterval;
            m_probe = instance()->createTimer(0, 0, probeFired, this, true);
        }
        return kNothingToSend;
    }
    // Fragments in order while they fit; abandoned ones are passed over but the last is kept.
    bool wrote = false;
    uint64_t lastSequence = 0;
    // True while only abandoned fragments, none of them in flight, have been passed. The forward
    // sequence number may move only over such a run, because anything before it that is live or in
    // flight can still arrive.
    bool front = true;
    P2PSendFragment* lastAbandoned = nullptr;
    int32_t h = m_queue.nextHandle(0);
    while (h > 0) {
        // Taken now because removeFragment below may unlink entries.
        const int32_t next = m_queue.nextHandle(h);
        P2PSendFragment* fragment = static_cast<P2PSendFragment*>(m_queue.itemAt(h));
        if (fragment->inFlight()) {
            front = false;
            h = next;
            continue;
        }
        // Expiry is noticed here, when the fragment would next be sent, not by a timer. Setting
        // the tag abandons the rest of the message, and the length becomes zero so that later byte
        // counts take nothing for it.
        if (!(fragment->flags & P2PFragmentFlags::kAbandoned) && lifetimeOver(fragment, now)) {
            fragment->flags |= P2PFragmentFlags::kAbandoned;
            fragment->tag->flags |= P2PWriteTag::kAbandoned;
            m_queuedBytes -= fragment->data.length();
            fragment->data.setLength(0);
            accountAt(0, 0, 1, now);
        }
        if (fragment->flags & P2PFragmentFlags::kAbandoned) {
            // With 5 and 6 abandoned and 7 live, the forward sequence number becomes 6, 5 leaves
            // the queue, 6 stays until acknowledged, and 7 is written with a forward distance of 7
            // - 6 = 1. An abandoned fragment behind a live one waits its turn.
            if (front) {
                // Only the last of a leading run stays: it announces the
                // new forward sequence number.
                if (fragment->sequence > m_forwardSequence)
                    m_forwardSequence = fragment->sequence;
                if (lastAbandoned)
                    removeFragment(m_queue.handleOf(lastAbandoned));
                lastAbandoned = fragment;
            }
            h = next;
            continue;
        }
        front = false;
        const int result = writeFragment(fragment, &wrote, &lastSequence, now);
        if (result != kWritten)
            return wrote ? kWritten : kNothingFits;
        h = next;
    }
    // With nothing else written, the last abandoned fragment tells the peer where the flow stands.
    if (wrote)
        return kWritten;
    // A written fragment already carries the forward sequence number, so this one is sent only
    // when no other was. It has no data but is tracked in flight, so its loss brings it back.
    if (lastAbandoned) {
        const int result = writeFragment(lastAbandoned, &wrote, &lastSequence, now);
        return result == kWritten ? kWritten : kNothingFits;
    }
    return kNothingToSend;
}

// Puts one fragment into the packet, or leaves the packet as it was and returns kNothingFits.
// wroteOne and lastSequence carry the state of this packet from one call to the next.
int P2PSendFlow::writeFragment(
    P2PSendFragment* fragment, bool* wroteOne, uint64_t* lastSequence, uint32_t now)
{
    P2PInstance* instance = this->instance();
    P2PSession* session = this->session();
    const bool withOptions = m_options && !*wroteOne;
    uint8_t flags = fragment->flags;
    // Set on the first fragment of each packet, not just once, until onAcknowledgement drops
    // m_options.
    if (withOptions)
        flags |= P2PFragmentFlags::kOptions;
    const bool abandoned = fragment->flags & P2PFragmentFlags::kAbandoned;
    const uint8_t* data = fragment->data.data();
    const uint32_t length = abandoned ? 0 : fragment->data.length();
    bool ok;
    // The next in sequence as a follow-on chunk, else a chunk with its flow and sequence.
    if (*wroteOne && fragment->sequence == *lastSequence + 1) {
        // This chunk carries neither flow nor sequence number, so it may only follow its direct
        // predecessor: 8 after 7 qualifies, 9 after 7 needs the full form.
        ok = instance->beginChunk(P2PChunk::kNextUserData) && instance->appendToChunk(&flags, 1)
            && instance->appendToChunk(data, length);
        if (!ok)
            instance->dropChunk();
    } else {
        ok = p2pWriteUserData(instance, flags, m_flowId, fragment->sequence,
            fragment->sequence - m_forwardSequence, m_options ? m_options->data() : nullptr,
            m_options ? m_options->length() : 0, data, length);
    }
    if (!ok)
        return kNothingFits;
    // The fragment counts as in flight with its body's length.
    fragment->bodyLength = instance->chunkBodyLength();
    if (!session->addInFlight(fragment)) {
        instance->dropChunk();
        return kNothingFits;
    }
    // onAcknowledgement reports the highest serial among the fragments covered. A retransmission
    // gets a new serial and starts with no misses.
    fragment->serial = session->transmissionSerial();
    fragment->misses = 0;
    // Only the first transmission sets the time, so retransmitting does not extend the retransmit
    // lifetime.
    if (!fragment->transmissions++)
        fragment->firstSend = now;
    // The bytes outstanding, and time-critical data told to the session.
    m_outstanding += length;
    if (m_priority > 3)
        session->noteTimeCriticalSend();
    *wroteOne = true;
    *lastSequence = fragment->sequence;
    return kWritten;
}

// For a fragment the session gives back to be sent again; it is still in the queue at its old
// place. It must no longer count as in flight, or writeData would skip it and removeFragment would
// subtract its bytes a second time.
void P2PSendFlow::returnFragment(P2PSendFragment* fragment)
{
    m_outstanding -= fragment->data.length();
    schedule();
}

// Acknowledgements.

bool P2PSendFlow::onAcknowledgement(
    uint64_t bufferUnits, uint64_t cumulative, const P2PRangeSet* ranges, uint32_t* highestSerial)
{
    // An acknowledgement of data never sent is ignored.
    if (cumulative >= m_nextSequence)
        return false;
    // The options went through; the peer's buffer as it reports it.
    p2pRelease(m_options);
    m_options = nullptr;
    // Units are 1024 bytes, so 64 units make 65536. From 2^54 units on, the product would pass 64
    // bits, and the largest value stands for it.
    m_peerBuffer = bufferUnits >= (uint64_t(1) << 54) ? ~uint64_t(0) : bufferUnits * 1024;
    if (m_peerBuffer)
        stopProbe();
    // The forward sequence number never moves back, even when an older acknowledgement arrives
    // late.
    if (cumulative > m_forwardSequence)
        m_forwardSequence = cumulative;
    // Fragments the acknowledgement covers leave the queue.
    const uint32_t now = instance()->now();
    uint64_t bytes = 0;
    uint64_t count = 0;
    const uint64_t highest = ranges && !ranges->isEmpty() ? ranges->highestValue() : 0;
    // The queue is in sequence order, so the walk can stop past both limits. With a cumulative
    // number of 10, a range of 13 to 14 and 10 to 16 queued, 10, 13 and 14 leave, 11 and 12 stay
    // as gaps, and the walk ends at 15.
    for (int32_t h = m_queue.nextHandle(0); h > 0;) {
        const int32_t next = m_queue.nextHandle(h);
        P2PSendFragment* fragment = static_cast<P2PSendFragment*>(m_queue.itemAt(h));
        const uint64_t seq = fragment->sequence;
        if (seq > cumulative && seq > highest)
            break;
        if (seq <= cumulative || (ranges && ranges->contains(seq))) {
            // Raised only, so the caller can pass one value through several flows and keep the
            // highest.
            if (fragment->serial > *highestSerial)
                *highestSerial = fragment->serial;
            bytes += fragment->data.length();
            ++count;
            removeFragment(h);
        }
        h = next;
    }
    // Acknowledged bytes count toward the five-second window.
    if (count) {
        if (uint64_t(now) - m_windowStart > 5000) {
            m_windowStart = now;
            m_ackedInWindow = false;
        }
        m_ackedInWindow = true;
        accountAt(bytes, count, 0, now);
    }
    // The steps below can detach the flow from its session, so a reference is held until they are
    // done.
    retain();
    postWritableIfDue();
    // A closed flow is finished once its last fragment is acknowledged. The flag keeps this from
    // running twice.
    if (!isOpen() && !m_queue.count() && !(m_flags & kClosedWaiting))
        finishClose();
    schedule();
    release();
    return true;
}

void P2PSendFlow::onException(uint32_t code)
{
    if (m_flags & kExcepted)
        return;
    // Set first: a repeated exception returns at once, and schedule() below no longer heeds the
    // peer's buffer.
    m_flags |= kExcepted;
    retain();
    stopProbe();
    // Only the tags are marked. writeData abandons the fragments as it meets them, which leaves
    // one at the front to announce the new forward sequence number.
    for (int32_t h = m_queue.nextHandle(0); h > 0; h = m_queue.nextHandle(h))
        static_cast<P2PSendFragment*>(m_queue.itemAt(h))->tag->flags |= P2PWriteTag::kAbandoned;
    if (isOpen()) {
        // Cleared before the delegate hears of it, so a close() from inside the call finds nothing
        // to do.
        m_flags &= ~uint32_t(kOpenForWriting);
        delegate()->onSendFlowClosed(this, userContext(), code);
    }
    schedule();
    release();
}

// The buffer probe.

void P2PSendFlow::stopProbe()
{
    if (!m_probe)
        return;
    m_probe->cancel();
    p2pRelease(m_probe);
    // Null lets writeData start another probe if the buffer closes again.
    m_probe = nullptr;
}

void P2PSendFlow::probeFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PSendFlow* flow = static_cast<P2PSendFlow*>(user);
    P2PSession* session = flow->session();
    if (flow->m_peerBuffer != 0 || !session || !session->isOpen()
        || (flow->m_flags & (kClosedWaiting | kExcepted))) {
        flow->stopProbe();
        return;
    }
    uint8_t id[kP2PVarintMaxBytes];
    session->queueChunk(P2PChunk::kBufferProbe, id, uint32_t(p2pVarintEncode(flow->m_flowId, id)));
    // Waits the longer of the flow's own interval and the session's timeout. The interval then
    // grows by 1.414 up to its ceiling: 1000 is followed by 1414 and 1999.
    const uint32_t wait
        = flow->m_probeInterval > session->timeoutInUse() ? flow->m_probeInterval : session->timeoutInUse();
    const uint32_t grown = uint32_t(flow->m_probeInterval * 1.414);
    flow->m_probeInterval = grown < kMaxProbeInterval ? grown : kMaxProbeInterval;
    timer->setDue(flow->instance()->now() + wait);
}

// Writable notices.

void P2PSendFlow::wantWritableNotices(bool on)
{
    if (on)
        m_flags |= kWantsWritable;
    else
        m_flags &= ~uint32_t(kWantsWritable);
    // A flow that can already send gets its notice without waiting for an acknowledgement.
    postWritableIfDue();
}

void P2PSendFlow::postWritableIfDue()
{
    // At most one notice is pending; kWritablePosted stays set until runWritableNotice has run.
    if ((m_flags & kWantsWritable) && !(m_flags & kWritablePosted) && canSend()) {
        m_flags |= kWritablePosted;
        instance()->postWork(P2PInstance::kWorkFlowWritable, this, true, session());
    }
}

void P2PSendFlow::runWritableNotice()
{
    retain();
    // Tested again because the work runs later, when the flow may have filled up, closed or lost
    // interest. A false return from the delegate turns notices off.
    if ((m_flags & kWantsWritable) && canSend()) {
        if (!delegate()->onFlowWritable(this, userContext()))
            m_flags &= ~uint32_t(kWantsWritable);
    }
    // Cleared only after the call, so nothing done inside it can post a second notice.
    m_flags &= ~uint32_t(kWritablePosted);
    release();
}

bool P2PSendFlow::isCandidate(P2PSession* session) const
{
    return session && m_candidates->contains(session);
}

void P2PSendFlow::addCandidate(P2PSession* session)
{
    // One use is added for each session in the set, however often it is offered. Null is ignored,
    // which open() relies on when no session could be made.
    if (!session || isCandidate(session) || !m_candidates->insert(session))
        return;
    session->addUser();
}

void P2PSendFlow::dropCandidates(P2PSession* keep)
{
    // Each candidate's use goes; the set's reference keeps it alive until
    // it leaves.
    P2PList all(p2pRetainItem, p2pReleaseItem);
    // The walk is over a copy, since removeExact changes the set; the copy's reference also keeps
    // the session alive through dropUser.
    m_candidates->appendAllTo(&all);
    for (int32_t h = all.nextHandle(0); h > 0; h = all.nextHandle(h)) {
        P2PSession* session = static_cast<P2PSession*>(all.itemAt(h));
        if (session == keep)
            continue;
        m_candidates->removeExact(session);
        session->dropUser();
    }
}

void P2PSendFlow::open(const P2PList* addresses, uint32_t firstDelay, uint32_t stagger)
{
    P2PInstance* instance = this->instance();
    // An open session already there.
    P2PSession* found = nullptr;
    if (m_discriminator) {
        found = instance->sessionByDiscriminator(m_discriminator);
    } else {
        for (int32_t h = addresses->nextHandle(0); h > 0 && !found; h = addresses->nextHandle(h))
            found = instance->sessionByAddress(static_cast<const P2PAddress*>(addresses->itemAt(h)));
    }
    // A session found but not yet open is not taken here; it can still become a candidate below.
    if (found && found->isOpen()) {
        attach(found);
        return;
    }
    // With a discriminator: one session, every address a destination.
    if (m_discriminator) {
        P2PSession* session = instance->sessionByPeerId(m_discriminator);
        if (!session) {
            session = instance->newSession();
            if (session && !session->startHandshake(m_discriminator->data(), m_discriminator->length())) {
                session->close(P2PSession::kCloseAbort);
                session = nullptr;
            }
        }
        if (session) {
            addCandidate(session);
            uint32_t k = 0;
            // The attempts are spread out: a first delay of 0 and a stagger of 250 start three
            // addresses at 0, 250 and 500.
            for (int32_t h = addresses->nextHandle(0); h > 0; h = addresses->nextHandle(h), ++k)
                session->addDestination(
                    *static_cast<const P2PAddress*>(addresses->itemAt(h)), firstDelay + k * stagger);
        }
    } else {
        // Without: a session for each address.
        uint32_t delay = firstDelay;
        for (int32_t h = addresses->nextHandle(0); h > 0; h = addresses->nextHandle(h)) {
            P2PAddress* address = static_cast<P2PAddress*>(addresses->itemAt(h));
            bool known = false;
            for (int32_t c = m_candidateAddresses.nextHandle(0); c > 0 && !known;
                 c = m_candidateAddresses.nextHandle(c))
                known = static_cast<P2PAddress*>(m_candidateAddresses.itemAt(c))->equals(address);
            // An address tried in an earlier call is skipped and uses up no step of the stagger.
            if (known)
                continue;
            m_candidateAddresses.append(address);
            // A handshake already under way to the address is shared, and keeps its own timing.
            P2PSession* session = instance->handshakingSessionTo(address);
            if (!session) {
                session = instance->newSession();
                if (session && !session->startHandshake(nullptr, 0)) {
                    session->close(P2PSession::kCloseAbort);
                    session = nullptr;
                }
                if (session)
                    session->addDestination(*address, delay);
            }
            delay += stagger;
            addCandidate(session);
        }
    }
    // With no candidate left, no session could ever take the flow, so it ends here.
    if (!m_candidates->count())
        closeAndTell();
}

void P2PSendFlow::attach(P2PSession* session)
{
    if (!session || !session->isOpen() || isAttached())
        return;
    retain();
    // Added before the candidates are dropped, so a session that was one of them is never without
    // this flow's use in between.
    session->addUser();
    bindSession(session);
    m_flowId = session->attachSendFlow(this);
    // With an identifier of 0, close() takes the branch to leaveSession, which gives back the use
    // added above.
    if (!m_flowId) {
        closeAndTell();
        release();
        return;
    }
    dropCandidates(nullptr);
    postWritableIfDue();
    instance()->removeWaitingFlow(this);
    release();
}

// Called for a session that has got far enough to be matched against waiting flows. The flow may
// attach, narrow its candidates to this session, or ignore it.
void P2PSendFlow::sessionReady(
    P2PSession* session, P2PSession* sameIdentity, const P2PBuffer* identity, const P2PAddress* address)
{
    if (isAttached() || !isOpen())
        return;
    P2PCryptoAdapter* crypto = instance()->crypto();
    // A session of the same identity counts only when the flow would take it.
    if (sameIdentity && !isCandidate(sameIdentity)
        && !(m_discriminator
            && crypto->selectsCertificate(
                m_discriminator->data(), m_discriminator->length(), sameIdentity->certificate())))
        sameIdentity = nullptr;
    // Whether this session is one the flow looks for.
    bool cares = isCandidate(session);
    if (!cares && m_discriminator)
        cares = (identity && m_discriminator->equals(identity))
            || crypto->selectsCertificate(
                m_discriminator->data(), m_discriminator->length(), session->certificate());
    // These addresses are filled in only by an open() without a discriminator, so this match
    // serves flows that look for an address.
    for (int32_t c = m_candidateAddresses.nextHandle(0); c > 0 && !cares && address;
         c = m_candidateAddresses.nextHandle(c))
        cares = static_cast<P2PAddress*>(m_candidateAddresses.itemAt(c))->equals(address);
    if (!cares)
        return;
    // An open session of the same identity serves before one still keying.
    P2PSession* target = session;
    if (!session->isOpen() && sameIdentity
        && (sameIdentity->state() == P2PSession::kKeying || sameIdentity->state() == P2PSession::kOpen))
        target = sameIdentity;
    if (target->isOpen()) {
        attach(target);
        return;
    }
    // Added before the others go, so the chosen session keeps its use. From here on the flow
    // depends on it alone, and sessionGone for it closes the flow.
    addCandidate(target);
    dropCandidates(target);
}

void P2PSendFlow::sessionGone(P2PSession* session)
{
    if (!isCandidate(session))
        return;
    m_candidates->removeExact(session);
    session->dropUser();
    // Other candidates may still succeed; only the loss of the last one ends a flow that is not
    // attached.
    if (!m_candidates->count() && !isAttached())
        closeAndTell();
}

void P2PSendFlow::close()
{
    if (!isOpen())
        return;
    m_flags &= ~uint32_t(kOpenForWriting);
    retain();
    P2PSession* session = this->session();
    if (!isAttached()) {
        // Not yet on a session: its candidates go.
        dropCandidates(nullptr);
        instance()->removeWaitingFlow(this);
    } else if (session->isOpen() && m_nextSequence > 1 && m_flowId) {
        // On an open session: the last fragment marked final, or an empty final one sent.
        P2PSendFragment* last = static_cast<P2PSendFragment*>(m_queue.lastItem());
        // The mark can go only on a fragment the peer cannot have seen yet. If 7 is queued and
        // unsent with 8 next, 7 becomes final; if 7 was sent or has left the queue, an empty 8 is
        // made instead.
        if (last && last->neverSent() && last->sequence == m_nextSequence - 1
            && !(last->flags & P2PFragmentFlags::kAbandoned)) {
            last->flags |= P2PFragmentFlags::kFinal;
        } else {
            // Being marked abandoned, it adds nothing to m_queuedBytes and is written by writeData
            // only from the front of the queue, after what came before it has been acknowledged or
            // given up.
            P2PWriteTag* tag = new P2PWriteTag;
            P2PSendFragment* fin = new P2PSendFragment(this, nullptr, 0, m_nextSequence++,
                P2PFragmentFlags::kFinal | P2PFragmentFlags::kAbandoned, tag, instance()->now());
            tag->release();
            m_queue.append(fin);
            fin->release();
        }
        // The flow stays on its session until the final fragment is acknowledged;
        // onAcknowledgement then calls finishClose.
        schedule();
    } else {
        // Otherwise it leaves its session.
        leaveSession();
    }
    release();
}

void P2PSendFlow::finishClose()
{
    P2PSession* session = this->session();
    if (!session || !session->isOpen()) {
        leaveSession();
        return;
    }
    // The session's use is given up now, but the flow stays attached under its identifier until
    // the linger ends. The flag tells leaveSession and sessionClosing not to drop that use again.
    m_flags |= kClosedWaiting;
    stopProbe();
    session->dropUser();
    m_linger = instance()->createTimer(kIdentifierLinger, 0, lingerEnded, this, true);
}

void P2PSendFlow::lingerEnded(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PSendFlow* flow = static_cast<P2PSendFlow*>(user);
    // Detaching may drop the last other reference. No use is dropped here, since finishClose
    // already did it.
    flow->retain();
    p2pRelease(flow->m_linger);
    flow->m_linger = nullptr;
    if (P2PSession* session = flow->session())
        session->detachSendFlow(flow);
    flow->m_flowId = 0;
    flow->bindSession(nullptr);
    flow->release();
}

void P2PSendFlow::leaveSession()
{
    P2PSession* session = this->session();
    if (!session)
        return;
    retain();
    // Emptied while the session is still bound, so that fragments in flight are taken out of its
    // account too.
    while (m_queue.count())
        removeFragment(m_queue.nextHandle(0));
    stopProbe();
    if (!(m_flags & kClosedWaiting))
        session->dropUser();
    session->detachSendFlow(this);
    m_flowId = 0;
    bindSession(nullptr);
    release();
}

void P2PSendFlow::sessionClosing()
{
    retain();
    // Remembered before the flag is cleared, so only a flow that was still open is reported, and
    // the delegate sees it already closed.
    const bool wasOpen = isOpen();
    m_flags &= ~uint32_t(kOpenForWriting);
    if (P2PSession* session = this->session()) {
        while (m_queue.count())
            removeFragment(m_queue.nextHandle(0));
        stopProbe();
        if (m_linger) {
            m_linger->cancel();
            p2pRelease(m_linger);
            m_linger = nullptr;
        }
        if (!(m_flags & kClosedWaiting))
            session->dropUser();
        // The flow is not unbound here, so the flag has to keep later calls from finishing it or
        // dropping the use again.
        m_flags |= kClosedWaiting;
        m_flowId = 0;
    }
    if (wasOpen && (m_flags & kHandedToUser))
        delegate()->onSendFlowClosed(this, userContext(), 0);
    release();
}

void P2PSendFlow::closeAndTell()
{
    // close() itself tells the user nothing, so this variant serves the ends the user did not ask
    // for. A flow not yet handed to the user is closed without a notice.
    const bool wasOpen = isOpen();
    close();
    if (wasOpen && (m_flags & kHandedToUser))
        delegate()->onSendFlowClosed(this, userContext(), 0);
}

void P2PSendFlow::onAddressChanged()
{
    if (isOpen())
        delegate()->onSendFlowAddressChanged(this, userContext());
}

} // namespace p2p
