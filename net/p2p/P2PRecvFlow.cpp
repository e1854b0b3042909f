// net/p2p/P2PRecvFlow.cpp
#include "net/p2p/P2PRecvFlow.h"

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"

#include <cstring>
#include <initializer_list>

namespace p2p {

// Receives one flow of a peer: fragments come in by sequence number, wait in a sorted list, and go
// to the delegate as whole messages. dataArrived keeps two records, the numbers received
// (m_cumulative, with m_received for what lies past a gap) and the stored fragments, and deliver
// compares them to tell a gap that may still fill from one given up. A flow is first offered, then
// accepted or refused; refusal is told to the peer by exception chunks, otherwise
// writeAcknowledgement reports ranges and buffer room. Once complete, it lingers before leaving
// its session.
P2PRecvFragment::P2PRecvFragment(const uint8_t* bytes, uint32_t length, uint64_t seq, uint8_t fragmentFlags)
    : sequence(seq)
    , flags(0)
{
    data.init(length ? bytes : nullptr, length, 0);
    if (fragmentFlags & P2PFragmentFlags::kAbandoned) {
        // Marked as a whole message of its own so that deliver can take it off the list without
        // waiting for neighbours; deliverMessage then drops it unseen by the delegate.
        flags = kFirstOfMessage | kLastOfMessage | kCompleteMessage | kAbandoned;
    } else {
        switch (fragmentFlags & P2PFragmentFlags::kFragmentMask) {
        case P2PFragmentFlags::kWhole:
            flags = kFirstOfMessage | kLastOfMessage | kCompleteMessage;
            break;
        case P2PFragmentFlags::kFirst:
            flags = kFirstOfMessage;
            break;
        case P2PFragmentFlags::kLast:
            flags = kLastOfMessage;
            break;
        default:
            break;
        }
    }
    if (fragmentFlags & P2PFragmentFlags::kFinal)
        flags |= kFinal;
}

P2PRecvFlow::P2PRecvFlow(P2PSession* session, uint64_t peerFlowId, P2PFlowDescriptor* metadata)
    : P2PFlow(session->instance(), nullptr)
    , m_peerFlowId(peerFlowId)
    , m_metadata(metadata)
    , m_fragments(p2pRetainItem, p2pReleaseItem)
{
    if (metadata)
        m_flags |= kHoldsMetadata;
    bindSession(session);
    // Paired with the dropUser in dataArrived when the flow completes.
    session->addUser();
}

P2PRecvFlow::~P2PRecvFlow()
{
    for (P2PTimer** timer : { &m_exceptionTimer, &m_linger }) {
        if (*timer)
            (*timer)->cancel();
        p2pRelease(*timer);
    }
    if (m_metadata)
        instance()->codec()->release(m_metadata);
    p2pRelease(m_associated);
}

bool P2PRecvFlow::accept(uint64_t capacity, void* context, int32_t mode)
{
    // Succeeds at most once: kNotOffered is cleared here, and by offer when the owner leaves the
    // flow unaccepted, so accept has to be called before onIncomingFlow returns.
    if (!(m_flags & kNotOffered) || (m_flags & kRefused) || mode < kInOrder || mode > kHold)
        return false;
    m_flags &= ~uint32_t(kNotOffered);
    m_flags |= kAccepting;
    m_capacity = capacity;
    m_mode = mode;
    setUserContext(context);
    return true;
}

void P2PRecvFlow::setDeliveryMode(int32_t mode)
{
    if (!(m_flags & kAccepting) || mode < kInOrder || mode > kHold || mode == m_mode)
        return;
    m_mode = mode;
    // Posted as work, not delivered here, so the owner gets no message callbacks from inside its
    // own call.
    instance()->postWork(P2PInstance::kWorkRecvFlowStep, this, true, session());
}

void P2PRecvFlow::runModeChange()
{
    retain();
    const uint64_t before = m_bufferedBytes;
    deliver();
    // Messages handed over free buffer room, which the peer should hear of now; a changed byte
    // count is the sign of it.
    if (before != m_bufferedBytes && session() && (m_flags & kAccepting))
        session()->acknowledgeNow(this);
    release();
}

P2PSendFlow* P2PRecvFlow::associatedFlow() const
{
    return m_associated && m_associated->isOpen() ? m_associated : nullptr;
}

void P2PRecvFlow::setAssociatedFlow(P2PSendFlow* flow)
{
    // Retained before the old one is released, in case both are the same flow.
    p2pRetain(flow);
    p2pRelease(m_associated);
    m_associated = flow;
}

void P2PRecvFlow::offer(bool refused)
{
    retain();
    if (refused) {
        // kNotOffered is still set here, so close queues no exception; the peer learns of the
        // refusal from writeAcknowledgement.
        close();
    } else {
        delegate()->onIncomingFlow(this);
        if (!(m_flags & kAccepting)) {
            // Offered and left: the owner refused it.
            m_flags &= ~uint32_t(kNotOffered);
            close();
        }
    }
    release();
}

// Receiving.

void P2PRecvFlow::dataArrived(
    const uint8_t* data, uint32_t length, uint8_t fragmentFlags, uint64_t seq, uint64_t forward, uint32_t now)
{
    P2PSession* session = this->session();
    if (!session)
        return;
    retain();
    // Acknowledged at once when something is missing or the advertised buffer was nearly full.
    bool ackNow = !m_received.isEmpty() || m_lastAdvertised < 2;
    // Past the final fragment: ignored.
    if ((m_flags & kFinalKnown) && seq > m_final) {
        release();
        return;
    }
    // Had before: the peer hears so at once.
    if (seq <= m_cumulative || m_received.contains(seq)) {
        session->acknowledgeNow(this);
        release();
        return;
    }
    // Kept, unless abandoned and not final.
    const bool abandoned = fragmentFlags & P2PFragmentFlags::kAbandoned;
    const bool final = fragmentFlags & P2PFragmentFlags::kFinal;
    if (!abandoned || final) {
        // An abandoned fragment that is not final is not recorded, so its number stays a gap until
        // the forward mark passes it.
        m_received.add(seq);
        accountAt(length, 1, 0, now);
        if (m_flags & kAccepting) {
            P2PRecvFragment* fragment = new P2PRecvFragment(data, abandoned ? 0 : length, seq, fragmentFlags);
            insertFragment(fragment);
            fragment->release();
        }
    }
    // The peer's forward mark: what it gave up before it is abandoned here too.
    if (m_cumulative < forward) {
        // Counts what was given up and never came. With m_cumulative 4, forward 9 and 6 to 7
        // received, the lost ones are 5, 8 and 9, so 3.
        P2PRangeSet within;
        within.addRange(m_cumulative + 1, forward);
        const P2PRangeSet* received = &m_received;
        within.subtract(received);
        const uint64_t lost = within.valueCount();
        if (lost)
            accountAt(0, 0, lost, now);
        m_cumulative = forward;
    }
    // Trimming comes before the join below. With 8 to 12 received and the mark moved to 9, the
    // range shrinks to 10 to 12, starts right after the mark and takes it to 12; untrimmed, it
    // would start at 8 and not match.
    if (m_cumulative)
        m_received.removeRange(0, m_cumulative);
    if (const P2PRange* first = m_received.firstRange(); first && first->low() == m_cumulative + 1) {
        m_cumulative = first->high();
        m_received.removeRange(first->low(), first->high());
    }
    // The final fragment known.
    if (final && !(m_flags & kFinalKnown)) {
        m_flags |= kFinalKnown;
        m_final = seq;
        ackNow = true;
    }
    // Everything up to the final one in: the flow is complete and lingers for late repeats.
    if (m_received.isEmpty() && (m_flags & kFinalKnown) && m_cumulative >= m_final
        && !(m_flags & kComplete)) {
        m_flags |= kComplete;
        m_linger = instance()->createTimer(kCompleteLinger, 0, lingerEnded, this, true);
        session->dropUser();
    }
    // Delivered while accepting; data after a refusal is noted.
    if (m_flags & kAccepting)
        deliver();
    else if (m_flags & kRefused)
        m_flags |= kDataAfterRefusal;
    // deliver may just have ended the flow, so the flag is read again. A refused flow answers at
    // once as well, with an exception unless it is complete.
    if (!m_received.isEmpty() || !(m_flags & kAccepting))
        ackNow = true;
    // Asked again, not taken from the local: a delegate callback in deliver may have ended the
    // session's tie to the flow.
    if (this->session()) {
        if (ackNow)
            this->session()->acknowledgeNow(this);
        else
            this->session()->needsAcknowledgement(this);
    }
    release();
}

void P2PRecvFlow::insertFragment(P2PRecvFragment* fragment)
{
    // From the end: fragments mostly arrive in order.
    int32_t h = m_fragments.previousHandle(0);
    while (h > 0 && static_cast<P2PRecvFragment*>(m_fragments.itemAt(h))->sequence > fragment->sequence)
        h = m_fragments.previousHandle(h);
    // Handle 0 puts the fragment at the front, for an empty list or a sequence number below all
    // those stored.
    m_fragments.insertAfter(fragment, h > 0 ? h : 0);
    m_bufferedBytes += fragment->data.length();
}

// Finds the handle of the message's last fragment, or 0 when the run of sequence numbers breaks or
// ends first. lastSeq is then the last number of the unbroken run: with 5, 6 and 8 stored and none
// of 5 and 6 marked last, it is 6.
int32_t P2PRecvFlow::messageEnd(int32_t h, uint64_t* lastSeq) const
{
    uint64_t expected = static_cast<P2PRecvFragment*>(m_fragments.itemAt(h))->sequence;
    for (; h > 0; h = m_fragments.nextHandle(h)) {
        const P2PRecvFragment* fragment = static_cast<P2PRecvFragment*>(m_fragments.itemAt(h));
        if (fragment->sequence != expected)
            return 0;
        *lastSeq = expected++;
        if (fragment->flags & P2PRecvFragment::kLastOfMessage)
            return h;
    }
    return 0;
}

void P2PRecvFlow::dropThrough(int32_t last)
{
    for (int32_t h = m_fragments.nextHandle(0); h > 0;) {
        const int32_t next = m_fragments.nextHandle(h);
        m_bufferedBytes -= static_cast<P2PRecvFragment*>(m_fragments.itemAt(h))->data.length();
        m_fragments.remove(h);
        if (h == last)
            break;
        h = next;
    }
}

void P2PRecvFlow::deliverMessage(int32_t first, int32_t last)
{
    // The fragments leave the list before the owner hears of them, so a
    // flow closed from the callback holds nothing stale.
    P2PList message(p2pRetainItem, p2pReleaseItem);
    uint64_t length = 0;
    bool abandoned = false;
    for (int32_t h = first; h > 0;) {
        const int32_t next = m_fragments.nextHandle(h);
        P2PRecvFragment* fragment = static_cast<P2PRecvFragment*>(m_fragments.itemAt(h));
        message.append(fragment);
        length += fragment->data.length();
        abandoned = abandoned || (fragment->flags & P2PRecvFragment::kAbandoned);
        m_bufferedBytes -= fragment->data.length();
        m_fragments.remove(h);
        if (h == last)
            break;
        h = next;
    }
    // The fragments are already off the list and out of m_bufferedBytes, so returning here
    // discards the message.
    if (abandoned || length > 0xffffffffu)
        return;
    const P2PRecvFragment* head = static_cast<P2PRecvFragment*>(message.firstItem());
    // A single fragment is passed without a copy; its bytes are held by the local list, so the
    // pointer is good only during the callback.
    if (message.count() == 1) {
        delegate()->onFlowMessage(
            this, userContext(), head->data.data(), head->data.length(), head->sequence, 1);
        return;
    }
    // One buffer serves the whole instance and the next message of several fragments overwrites
    // it, so the delegate must not keep the pointer. It grows when needed and is not shrunk here.
    P2PBuffer& buffer = instance()->reassemblyBuffer();
    if (buffer.length() < length && !buffer.setLength(uint32_t(length)))
        return;
    uint32_t at = 0;
    for (int32_t h = message.nextHandle(0); h > 0; h = message.nextHandle(h)) {
        const P2PRecvFragment* fragment = static_cast<P2PRecvFragment*>(message.itemAt(h));
        if (fragment->data.length())
            std::memcpy(buffer.data() + at, fragment->data.data(), fragment->data.length());
        at += fragment->data.length();
    }
    delegate()->onFlowMessage(this, userContext(), buffer.data(), at, head->sequence, message.count());
}

void P2PRecvFlow::deliver()
{
    retain();
    // The head of the list while it can go.
    while ((m_flags & kAccepting) && m_fragments.count()) {
        const int32_t h = m_fragments.nextHandle(0);
        const P2PRecvFragment* head = static_cast<P2PRecvFragment*>(m_fragments.itemAt(h));
        if (!(head->flags & P2PRecvFragment::kFirstOfMessage)) {
            // Its message began at a sequence number already passed.
            if (head->sequence > m_cumulative)
                break;
            dropThrough(h);
            continue;
        }
        uint64_t lastSeq = head->sequence;
        const int32_t end = messageEnd(h, &lastSeq);
        if (!end) {
            // The number after lastSeq is the missing one. With 5 and 6 stored and m_cumulative 6,
            // fragment 7 may still come, so wait; with m_cumulative 8, 7 was given up, the message
            // can never be whole, and 5 and 6 are dropped.
            if (lastSeq >= m_cumulative)
                break;
            int32_t last = h;
            while (static_cast<P2PRecvFragment*>(m_fragments.itemAt(last))->sequence != lastSeq)
                last = m_fragments.nextHandle(last);
            dropThrough(last);
            continue;
        }
        // kHold keeps whole messages in the list, though the broken ones above are dropped in that
        // mode too. In order, a head beyond m_cumulative waits for the gap before it.
        if (m_mode == kHold || (head->sequence > m_cumulative && m_mode != kWholeMessages))
            break;
        deliverMessage(h, end);
    }
    // Whole messages past a gap.
    if (m_mode == kWholeMessages) {
        for (int32_t h = m_fragments.nextHandle(0); h > 0 && (m_flags & kAccepting);) {
            const P2PRecvFragment* fragment = static_cast<P2PRecvFragment*>(m_fragments.itemAt(h));
            uint64_t lastSeq = 0;
            const int32_t end
                = (fragment->flags & P2PRecvFragment::kFirstOfMessage) ? messageEnd(h, &lastSeq) : 0;
            if (end) {
                // Taken before delivery, which removes end from the list.
                const int32_t after = m_fragments.nextHandle(end);
                deliverMessage(h, end);
                h = after;
            } else {
                h = m_fragments.nextHandle(h);
            }
        }
    }
    // A complete flow with nothing left to deliver tells its delegate it ended.
    if ((m_flags & kAccepting) && (m_flags & kComplete) && !m_fragments.count()) {
        // Cleared before the call, so sessionClosing does not report the end a second time. Under
        // kHold the report waits until the mode changes and the list empties; an owner that closed
        // the flow itself gets none.
        m_flags &= ~uint32_t(kAccepting);
        delegate()->onRecvFlowEnded(this, userContext(), false);
    }
    release();
}

// Acknowledgements and exceptions.

uint64_t P2PRecvFlow::bufferUnits() const
{
    if (m_capacity == 0)
        return 0;
    // Units of 1024 bytes, both figures rounded up: capacity 65536 with 3000 bytes held gives 64 -
    // 3 = 61. Capacities near the 32-bit limit and above use the ceiling.
    const uint64_t capacity = m_capacity > 0xffffffffull - 1024 ? kUnitsCeiling : (m_capacity + 1023) / 1024;
    const uint64_t held = (m_bufferedBytes + 1023) / 1024;
    if (capacity > held)
        return capacity - held;
    // A full buffer still advertises one unit, except under kHold, where nothing drains until the
    // mode changes.
    return m_mode == kHold ? 0 : 1;
}

bool P2PRecvFlow::writeAcknowledgement()
{
    P2PInstance* instance = this->instance();
    // Neither accepting nor complete: an exception takes the place of the acknowledgement. A
    // complete flow keeps acknowledging, so late repeats get a normal answer.
    if (!(m_flags & (kAccepting | kComplete))) {
        const bool ok = instance->beginChunk(P2PChunk::kFlowException)
            && instance->appendVarintToChunk(m_peerFlowId) && instance->appendVarintToChunk(m_exceptionCode);
        if (!ok)
            instance->dropChunk();
        return ok;
    }
    const uint64_t units = bufferUnits();
    if (!instance->beginChunk(P2PChunk::kRangeAcknowledgement) || !instance->appendVarintToChunk(m_peerFlowId)
        || !instance->appendVarintToChunk(units) || !instance->appendVarintToChunk(m_cumulative)) {
        instance->dropChunk();
        return false;
    }
    // dataArrived reads this: below 2, the next fragment is acknowledged at once.
    m_lastAdvertised = units;
    uint64_t previousEnd = m_cumulative;
    const P2PList& ranges = m_received.ranges();
    for (int32_t h = ranges.nextHandle(0); h > 0; h = ranges.nextHandle(h)) {
        const P2PRange* range = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(h)));
        uint8_t pair[2 * kP2PVarintMaxBytes];
        // At least one number is missing before a range, so the gap is written less one, and the
        // range as its length less one. With m_cumulative 10 and ranges 13 to 15 and 18 alone, the
        // pairs are (1, 2) and (1, 0).
        size_t used = p2pVarintEncode(range->low() - previousEnd - 2, pair);
        used += p2pVarintEncode(range->high() - range->low(), pair + used);
        // A pair that does not fit whole is left out, and all after it.
        if (!instance->appendToChunk(pair, uint32_t(used)))
            break;
        previousEnd = range->high();
    }
    return true;
}

void P2PRecvFlow::close()
{
    if (m_flags & kRefused)
        return;
    // Read before the flags change. Stored fragments stay in the list, but deliver no longer
    // touches them.
    const bool offered = !(m_flags & kNotOffered);
    m_flags &= ~uint32_t(kAccepting);
    m_flags |= kRefused;
    m_exceptionCode = 0;
    P2PSession* session = this->session();
    if (offered && !(m_flags & kComplete) && session && session->isOpen())
        sendException();
}

void P2PRecvFlow::sendException()
{
    P2PSession* session = this->session();
    uint8_t body[2 * kP2PVarintMaxBytes];
    size_t used = p2pVarintEncode(m_peerFlowId, body);
    used += p2pVarintEncode(m_exceptionCode, body + used);
    session->queueChunk(P2PChunk::kFlowException, body, uint32_t(used));
    session->restartRetransmission();
    if (m_exceptionTimer)
        m_exceptionTimer->cancel();
    p2pRelease(m_exceptionTimer);
    // A one-shot timer, set anew with each exception, so the wait follows the session's current
    // timeout. Callers make sure there is a session.
    m_exceptionTimer = instance()->createTimer(2 * session->timeoutInUse(), 0, exceptionFired, this, true);
}

void P2PRecvFlow::exceptionFired(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PRecvFlow* flow = static_cast<P2PRecvFlow*>(user);
    P2PSession* session = flow->session();
    // Repeats end once the peer's data has arrived after the refusal, since dataArrived answers
    // such data with an exception through the acknowledgement path.
    if (!session || !session->isOpen() || (flow->m_flags & (kComplete | kDataAfterRefusal))) {
        // The timer's hold on the flow ends with it.
        p2pRelease(flow->m_exceptionTimer);
        flow->m_exceptionTimer = nullptr;
        return;
    }
    flow->sendException();
}

void P2PRecvFlow::lingerEnded(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PRecvFlow* flow = static_cast<P2PRecvFlow*>(user);
    // Held because releasing the timer and leaving the session may drop the other references to
    // the flow.
    flow->retain();
    p2pRelease(flow->m_linger);
    flow->m_linger = nullptr;
    if (P2PSession* session = flow->session())
        session->removeRecvFlow(flow);
    flow->release();
}

void P2PRecvFlow::sessionClosing()
{
    retain();
    const bool wasAccepting = m_flags & kAccepting;
    m_flags &= ~uint32_t(kAccepting);
    // From here accept and close do nothing, and the delegate, called last, finds the list empty
    // and the timers gone.
    m_flags |= kRefused;
    while (m_fragments.count())
        dropThrough(m_fragments.nextHandle(0));
    for (P2PTimer** timer : { &m_exceptionTimer, &m_linger }) {
        if (*timer)
            (*timer)->cancel();
        p2pRelease(*timer);
        *timer = nullptr;
    }
    if (wasAccepting)
        delegate()->onRecvFlowEnded(this, userContext(), true);
    release();
}

void P2PRecvFlow::onAddressChanged()
{
    if (isOpen())
        delegate()->onRecvFlowAddressChanged(this, userContext());
}

} // namespace p2p
