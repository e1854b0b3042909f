// net/p2p/P2PSessionTransmit.cpp: an open session's packets (one flow's
// data, acknowledgements riding along), its flow tables and the chunks the
// flows read, round-trip estimates, the congestion window and the
// retransmission timer with its give-up rule.
#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/P2PRangeSet.h"

namespace p2p {

// Flow tables.

uint32_t P2PSession::attachSendFlow(P2PSendFlow* flow)
{
    // The list handle doubles as the flow's id, so sendFlow and detachSendFlow index the table
    // directly. A failed append comes back as 0, which stands for no id.
    const int32_t handle = m_sendFlows.append(flow);
    return handle > 0 ? uint32_t(handle) : 0;
}

void P2PSession::detachSendFlow(P2PSendFlow* flow)
{
    const uint32_t id = flow->flowId();
    // The slot is compared with the flow first: once closeFlows has cleared the table, the id no
    // longer has to lead to this flow.
    if (id && m_sendFlows.itemAt(int32_t(id)) == flow)
        m_sendFlows.remove(int32_t(id));
    // scheduleFlow queues a flow separately for each priority it is given, so one flow can wait in
    // several queues.
    for (P2PList& queue : m_sendQueues) {
        const int32_t at = queue.handleOf(flow);
        if (at > 0)
            queue.remove(at);
    }
}

P2PSendFlow* P2PSession::sendFlow(uint64_t id) const
{
    // The id can come straight from the peer, in an acknowledgement or a return association. The
    // upper bound keeps the cast to a list handle positive.
    return id >= 2 && id <= 0x7fffffffu ? static_cast<P2PSendFlow*>(m_sendFlows.itemAt(int32_t(id)))
                                        : nullptr;
}

P2PRecvFlow* P2PSession::recvFlow(uint64_t id) const
{
    // Receiving flows are known by the number the peer chose, which is unrelated to the local
    // handle, hence the scan.
    for (int32_t h = m_recvFlows.nextHandle(0); h > 0; h = m_recvFlows.nextHandle(h)) {
        P2PRecvFlow* flow = static_cast<P2PRecvFlow*>(m_recvFlows.itemAt(h));
        if (flow->peerFlowId() == id)
            return flow;
    }
    return nullptr;
}

void P2PSession::removeRecvFlow(P2PRecvFlow* flow)
{
    // A flow left in this list would still have acknowledgements written for it by
    // writeAcknowledgements.
    const int32_t ack = m_needAck.handleOf(flow);
    if (ack > 0)
        m_needAck.remove(ack);
    const int32_t at = m_recvFlows.handleOf(flow);
    if (at > 0)
        m_recvFlows.remove(at);
}

void P2PSession::tellFlowsAddressChanged()
{
    // The loop walks a copy that holds references, so a flow may attach or detach flows from its
    // callback without upsetting the walk or freeing a flow still to be told.
    P2PList flows(p2pRetainItem, p2pReleaseItem);
    flows.appendAll(&m_sendFlows);
    flows.appendAll(&m_recvFlows);
    for (int32_t h = flows.nextHandle(0); h > 0; h = flows.nextHandle(h))
        static_cast<P2PFlow*>(flows.itemAt(h))->onAddressChanged();
}

void P2PSession::closeFlows()
{
    // of closing: what was in flight is forgotten, every flow ends.
    while (m_inFlight.count()) {
        // The handle is reset so that a later removeInFlight on this fragment returns early and
        // does not subtract its bytes from a total already zeroed.
        static_cast<P2PSendFragment*>(m_inFlight.firstItem())->inFlightHandle = -1;
        m_inFlight.removeFirst();
    }
    m_bytesInFlight = 0;
    m_needAck.clear();
    // The table is copied and cleared before any flow is told. During the callbacks recvFlow finds
    // nothing, and a flow that removes itself does not disturb the loop. The sending flows below
    // get the same treatment.
    P2PList recv(p2pRetainItem, p2pReleaseItem);
    recv.appendAll(&m_recvFlows);
    m_recvFlows.clear();
    for (int32_t h = recv.nextHandle(0); h > 0; h = recv.nextHandle(h))
        static_cast<P2PRecvFlow*>(recv.itemAt(h))->sessionClosing();
    P2PList send(p2pRetainItem, p2pReleaseItem);
    send.appendAll(&m_sendFlows);
    m_sendFlows.clear();
    for (int32_t h = send.nextHandle(0); h > 0; h = send.nextHandle(h))
        static_cast<P2PSendFlow*>(send.itemAt(h))->sessionClosing();
    for (P2PList& queue : m_sendQueues)
        queue.clear();
}

// Asking for turns.

void P2PSession::setInterface(int32_t handle)
{
    if (handle == m_interface)
        return;
    m_interface = handle;
    // The estimate belongs to the old path. With the flag clear, the next sample in
    // notePacketTimes replaces the smoothed values instead of being blended into them.
    m_flags &= ~uint32_t(kRttMeasured);
    if (!isOpen())
        return;
    // transmit ignores a turn given for another interface, so turns requested under the old handle
    // are lost and all eight priorities are requested again. A turn with nothing to send just
    // drops its packet.
    for (int32_t priority = 7; priority >= 0; --priority)
        m_instance->enqueueSender(m_interface, this, priority);
}

void P2PSession::scheduleFlow(P2PSendFlow* flow, int32_t priority)
{
    if (priority < 0 || priority > 7 || !isOpen())
        return;
    P2PList& queue = m_sendQueues[priority];
    // The flow is queued even when the window is full. No turn is requested then; askToTransmit
    // does that once acknowledgements have been handled.
    if (queue.handleOf(flow) < 0)
        queue.append(flow);
    if (m_bytesInFlight < m_window || (m_flags & kBeyondWindow))
        m_instance->enqueueSender(m_interface, this, priority);
}

void P2PSession::askToTransmit()
{
    for (int32_t priority = 7; priority >= 0; --priority) {
        // A request the instance turns down ends the walk, so lower priorities are not asked for
        // after it.
        if (m_sendQueues[priority].count() && !m_instance->enqueueSender(m_interface, this, priority))
            break;
    }
}

void P2PSession::needsAcknowledgement(P2PRecvFlow* flow)
{
    // A null flow is accepted: nothing is added to the list, but the turn or the timer is still
    // arranged.
    if (flow && m_needAck.handleOf(flow) < 0)
        m_needAck.append(flow);
    if (m_flags & kAcknowledgeNow) {
        m_instance->enqueueSender(m_interface, this, kAckPriority);
        return;
    }
    if (!m_ackTimer) {
        // One millisecond back puts the due time computed in ackTimerFired just before the timer's
        // first firing, so that firing is not mistaken for an early one.
        m_ackReference = m_instance->now() - 1;
        m_ackTimer = m_instance->createTimer(kDelayedAck, 0, ackTimerFired, this, true);
    }
}

void P2PSession::acknowledgeNow(P2PRecvFlow* flow)
{
    // The flag has to be set before the call, which then requests a turn at once instead of
    // starting the delay timer.
    m_flags |= kAcknowledgeNow;
    needsAcknowledgement(flow);
}

void P2PSession::ackTimerFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    // writeAcknowledgements moves the reference forward, so when acknowledgements went out in the
    // meantime the timer is put off to a full delay after them.
    const uint32_t due = session->m_ackReference + kDelayedAck;
    if (p2pTimeBefore(now, due)) {
        timer->setDue(due);
        return;
    }
    p2pRelease(session->m_ackTimer);
    session->m_ackTimer = nullptr;
    if (session->m_needAck.count() && session->isOpen()) {
        session->m_flags |= kAcknowledgeNow;
        session->m_instance->enqueueSender(session->m_interface, session, kAckPriority);
    }
}

// Transmission.

int P2PSession::transmit(int32_t interfaceHandle, int32_t, int32_t priority)
{
    if (priority < 0 || priority > 7)
        return kNothingSent;
    // A session that is not open drops what waits at this priority.
    if (!isOpen()) {
        m_sendQueues[priority].clear();
        return kNothingSent;
    }
    if (interfaceHandle != m_interface)
        return kNothingSent;
    // The flows called below may let go of the session; this reference keeps it alive until the
    // members are last touched.
    retain();
    // A packet begins with room for the session's chunks.
    m_instance->beginPacket(m_chunkRoom, false);
    bool acksWritten = false;
    bool wroteAny = false;
    // Acknowledgements owed at once go first.
    if (m_flags & kAcknowledgeNow) {
        // Set even if nothing gets written, so the attempt is not repeated after the data.
        acksWritten = true;
        wroteAny = writeAcknowledgements() || wroteAny;
    }
    // Then the data of this priority; data sent restarts the retransmission timer.
    const bool data = writeData(priority) > 0;
    if (data)
        restartRetransmission();
    // Data goes with acknowledgements whenever there are some to give.
    if (data && !acksWritten)
        writeAcknowledgements();
    wroteAny = wroteAny || data || m_packetHasChunks;
    // Nothing left to acknowledge clears the flags that asked for it.
    if (!m_needAck.count())
        m_flags &= ~uint32_t(kAcknowledgeNow | kDataUnacknowledged);
    // A packet with anything in it is sent, else dropped.
    int result = kNothingSent;
    if (wroteAny) {
        // The echo, mode and flags go into the packet under construction, so this has to come
        // before finishAndSend.
        beforeSend(true);
        m_instance->finishAndSend(m_keys, m_farId, m_address, m_interface);
        result = kSentMore;
    } else {
        m_instance->dropPacket();
    }
    m_packetHasChunks = false;
    release();
    return result;
}

bool P2PSession::writeAcknowledgements()
{
    bool wrote = false;
    // A flow leaves the list only after its acknowledgement is written. The first that cannot
    // write ends the loop and stays in front for a later packet, and transmit then keeps
    // kAcknowledgeNow set.
    while (m_needAck.count()) {
        const int32_t h = m_needAck.nextHandle(0);
        P2PRecvFlow* flow = static_cast<P2PRecvFlow*>(m_needAck.itemAt(h));
        if (!flow->writeAcknowledgement())
            break;
        wrote = true;
        m_packetHasChunks = true;
        m_needAck.remove(h);
    }
    // This restarts the delay that ackTimerFired measures.
    m_ackReference = m_instance->now();
    return wrote;
}

int P2PSession::writeData(int32_t priority)
{
    // Two limits apply. kBeyondWindow lifts the byte window, but not the cap on data packets sent
    // without an acknowledgement.
    if ((m_bytesInFlight >= m_window && !(m_flags & kBeyondWindow)) || m_packetsSinceAck >= kPacketsPerAck)
        return 0;
    P2PList& queue = m_sendQueues[priority];
    const uint32_t now = m_instance->now();
    while (queue.count()) {
        const int32_t h = queue.nextHandle(0);
        P2PSendFlow* flow = static_cast<P2PSendFlow*>(queue.itemAt(h));
        // Writing may detach the flow from the session and so from this queue. The reference keeps
        // it valid, and its handle is looked up again afterwards instead of reusing h.
        flow->retain();
        const int result = flow->writeData(now);
        const int32_t at = queue.handleOf(flow);
        flow->release();
        // An idle flow gives up its place and the next one is tried in the same packet.
        if (result == P2PSendFlow::kNothingToSend) {
            if (at > 0)
                queue.remove(at);
            continue;
        }
        // The flow keeps its place at the front, so it is first in the next packet.
        if (result == P2PSendFlow::kNothingFits)
            return 0;
        // Moving the flow to the back lets the flows of one priority take turns, one per packet.
        if (at > 0)
            queue.moveToBack(at);
        // The serial advances once per data packet. The allowance to pass the window is used up by
        // this one packet.
        ++m_serial;
        ++m_packetsSinceAck;
        m_flags &= ~uint32_t(kBeyondWindow);
        m_packetHasChunks = true;
        return 1;
    }
    return 0;
}

bool P2PSession::beforeSend(bool recordTime)
{
    const uint32_t now = m_instance->now();
    // The instance stamps every packet with now / 4.
    m_lastTickSent = int32_t(uint16_t(now / 4));
    // The peer's last timestamp echoed, advanced by the time since it came, for 32 s.
    if (m_hasPeerTimestamp && now - m_peerTimestampArrival < 32000) {
        // Adding the holding time lets the peer measure the trip alone. A stamp of 1000 that came
        // 200 ms ago is echoed as 1000 + 200 / 4 = 1050; the cast wraps the sum at 16 bits.
        const uint16_t echo = uint16_t(m_peerTimestamp + (now - m_peerTimestampArrival) / 4);
        // A repeated echo is left out; the receiving side in notePacketTimes ignores one anyway.
        if (!m_echoSent || echo != m_lastEchoSent) {
            m_instance->setPacketEcho(echo);
            m_lastEchoSent = echo;
            m_echoSent = true;
        }
    }
    // The packet's mode: initiator or responder.
    m_instance->setPacketMode(
        isInitiator() ? P2PPacketFlags::kModeInitiator : P2PPacketFlags::kModeResponder);
    // Time-critical data coming in from others asks the peer to hold back.
    const uint32_t receivers = m_instance->timeCriticalReceivers();
    // With a single receiving session counted, the flag is left off while this session sends
    // time-critical data itself.
    if (receivers >= 1 && !(receivers == 1 && m_tcSendTimer))
        m_instance->addPacketFlags(P2PPacketFlags::kTimeCriticalReverse);
    // The time of the last send, when asked for.
    if (recordTime)
        m_lastSend = now;
    return true;
}

// Time-critical bookkeeping.

void P2PSession::noteTimeCriticalSend()
{
    m_instance->addPacketFlags(P2PPacketFlags::kTimeCritical);
    m_lastTcSend = m_instance->now();
    // The timer's existence marks the session as counted, so each session adds at most one to the
    // instance's total. Further sends only move m_lastTcSend, and tcSendFired extends the timer
    // from it.
    if (!m_tcSendTimer) {
        m_instance->countTimeCriticalSender(1);
        // Not holding the session: a session that goes cancels it.
        m_tcSendTimer = m_instance->createTimer(kTimeCriticalSpan, 0, tcSendFired, this, false);
    }
}

void P2PSession::tcSendFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    const uint32_t due = session->m_lastTcSend + kTimeCriticalSpan;
    if (p2pTimeBefore(now, due)) {
        timer->setDue(due);
        return;
    }
    session->m_instance->countTimeCriticalSender(-1);
    p2pRelease(session->m_tcSendTimer);
    session->m_tcSendTimer = nullptr;
}

void P2PSession::tcReceiveFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    // Works like tcSendFired: the count drops only when a whole span has passed since the last
    // time-critical packet came in.
    const uint32_t due = session->m_lastTcReceive + kTimeCriticalSpan;
    if (p2pTimeBefore(now, due)) {
        timer->setDue(due);
        return;
    }
    session->m_instance->countTimeCriticalReceiver(-1);
    p2pRelease(session->m_tcReceiveTimer);
    session->m_tcReceiveTimer = nullptr;
}

bool P2PSession::uncontended() const
{
    const uint32_t now = m_instance->now();
    return now - m_lastTcReverse >= kTimeCriticalSpan && !m_tcSendTimer && !m_instance->timeCriticalSenders();
}

void P2PSession::notePacketTimes()
{
    const uint32_t now = m_instance->now();
    const uint8_t flags = m_instance->packetFlags();
    if (flags & P2PPacketFlags::kTimeCritical) {
        m_lastTcReceive = now;
        if (!m_tcReceiveTimer) {
            m_instance->countTimeCriticalReceiver(1);
            m_tcReceiveTimer = m_instance->createTimer(kTimeCriticalSpan, 0, tcReceiveFired, this, false);
        }
    }
    // Without the flag, the time is pulled along to at most 1600 ms behind now. On a long session
    // the unsigned difference in uncontended therefore does not wrap round and look recent.
    if (flags & P2PPacketFlags::kTimeCriticalReverse)
        m_lastTcReverse = now;
    else if (p2pTimeBefore(m_lastTcReverse, now - 1600))
        m_lastTcReverse = now - 1600;
    // Round trip: 1. - 4.
    if (flags & P2PPacketFlags::kTimestamp) {
        const uint16_t stamp = m_instance->packetTimestamp();
        // A repeated stamp keeps its first arrival time, so the echo in beforeSend accounts for
        // the whole time it was held.
        if (!m_hasPeerTimestamp || stamp != m_peerTimestamp) {
            m_peerTimestamp = stamp;
            m_peerTimestampArrival = now;
            m_hasPeerTimestamp = true;
        }
    }
    if (!(flags & P2PPacketFlags::kTimestampEcho))
        return;
    const uint16_t echo = m_instance->packetEcho();
    if (int32_t(echo) == m_lastEchoReceived)
        return;
    m_lastEchoReceived = echo;
    // Both values are 16-bit counts of 4 ms, and the cast makes the difference survive a wrap:
    // tick 5 with echo 65530 gives 11, or 44 ms.
    const uint16_t sample = uint16_t(uint16_t(now / 4) - echo);
    // A difference this large means the echo lies ahead of the local clock or is too old to use.
    if (sample > 32766)
        return;
    const uint32_t r = 4u * sample;
    if (!(m_flags & kRttMeasured)) {
        // A first sample of 100 ms gives variance 50, smoothed 100 and an estimate of 100 + 200 +
        // 201 = 501. A second of 140 gives variance (40 + 150) / 4 = 47, smoothed 840 / 8 = 105
        // and an estimate of 494.
        m_rttVariance = r / 2;
        m_smoothedRtt = r ? r : 1;
        m_flags |= kRttMeasured;
    } else {
        // The difference is taken from the old smoothed value, so the variance must be updated
        // before it.
        const uint32_t difference = m_smoothedRtt > r ? m_smoothedRtt - r : r - m_smoothedRtt;
        m_rttVariance = (difference + 3 * m_rttVariance) / 4;
        m_smoothedRtt = (r + 7 * m_smoothedRtt) / 8;
        if (!m_smoothedRtt)
            m_smoothedRtt = 1;
    }
    m_timeoutEstimate = m_smoothedRtt + 4 * m_rttVariance + 201;
    // A fresh sample also undoes the lengthening that retransmitFired applied to the timeout.
    m_timeoutInUse = m_timeoutEstimate < kMinimumTimeout ? kMinimumTimeout : m_timeoutEstimate;
}

// In flight.

bool P2PSession::addInFlight(P2PSendFragment* fragment)
{
    if (fragment->inFlight())
        return true;
    const int32_t handle = m_inFlight.append(fragment);
    if (handle <= 0)
        return false;
    fragment->inFlightHandle = handle;
    // Small bodies count as kFragmentOverhead bytes, so many tiny fragments still use up the
    // window. The sum is stored in the fragment so that removal subtracts exactly what was added.
    const uint32_t body = fragment->bodyLength > kFragmentOverhead ? fragment->bodyLength : kFragmentOverhead;
    fragment->countedBytes = body + kFragmentOverhead;
    m_bytesInFlight += fragment->countedBytes;
    return true;
}

void P2PSession::removeInFlight(P2PSendFragment* fragment)
{
    const int32_t handle = fragment->inFlightHandle;
    if (handle <= 0)
        return;
    fragment->inFlightHandle = -1;
    // Clamped at zero, because an unsigned total that wrapped would keep the window shut.
    m_bytesInFlight -= fragment->countedBytes < m_bytesInFlight ? fragment->countedBytes : m_bytesInFlight;
    if (m_inFlight.itemAt(handle) == fragment)
        m_inFlight.remove(handle);
}

// Acknowledgements from the peer.

void P2PSession::afterAcknowledgements(uint32_t highestSerial, uint32_t before)
{
    // Fragments up to the highest acknowledged serial: those not acknowledged are lost.
    bool loss = false;
    // Tells a clean acknowledgement from one that passed over a fragment not yet counted as lost.
    // In the second case the window neither grows nor shrinks.
    bool met = false;
    while (m_inFlight.count()) {
        P2PSendFragment* fragment = static_cast<P2PSendFragment*>(m_inFlight.firstItem());
        if (fragment->serial > highestSerial)
            break;
        met = true;
        if (++fragment->misses < kMissesForLoss)
            break;
        // Leaving the in-flight list may drop a reference, and the fragment is still needed to
        // hand it back to its flow.
        fragment->retain();
        removeInFlight(fragment);
        fragment->flow->returnFragment(fragment);
        fragment->release();
        loss = true;
    }
    // A loss shrinks the window; acknowledgements of new data grow it.
    if (loss) {
        // The smaller window may already be full, so one data packet is let through regardless.
        m_flags |= kBeyondWindow;
        lossUpdate(before);
    } else if (!met) {
        growthUpdate(before);
    }
    // What the window now allows goes out, and the timer starts again.
    askToTransmit();
    restartRetransmission();
}

void P2PSession::lossUpdate(uint32_t before)
{
    // The cut is taken from the bytes that were in flight, not from the window. 60,000 becomes
    // 30,000; 80,000 becomes 70,000 when uncontended and 40,000 otherwise. While this session
    // sends time-critical data it is 7/8 at any size.
    uint32_t value;
    if (m_tcSendTimer)
        value = uint32_t(uint64_t(before) * 7 / 8);
    else if (before < 67201)
        value = before / 2;
    else
        value = uncontended() ? uint32_t(uint64_t(before) * 7 / 8) : before / 2;
    if (value < kMinimumWindow)
        value = kMinimumWindow;
    // With threshold and window equal, later growth starts in small steps rather than by the whole
    // acknowledged count.
    m_threshold = value;
    m_window = value;
    m_accumulator = 0;
}

void P2PSession::growthUpdate(uint32_t before)
{
    const uint32_t w = m_window;
    const uint32_t acked = before > m_bytesInFlight ? before - m_bytesInFlight : 0;
    const bool calm = uncontended();
    // A window not filled grows only when nearly full, and shrinks by a byte when others compete.
    if (before < w) {
        // Within kMinimumWindow of full the window stays as it is; in neither case does an
        // unfilled window grow here.
        if (before + kMinimumWindow >= w)
            return;
        if (!calm)
            m_window = w > 1 ? w - 1 : w;
        return;
    }
    // The step is a sixteenth of the window, so a full window acknowledged makes about 16 steps.
    // At 32,000 bytes the step is 2,000, and an uncontended session gains 16 * 48 = 768 bytes.
    uint32_t g = w / 16;
    if (g < 64)
        g = 64;
    uint64_t grown = w;
    // The remainder is carried to the next call: with a step of 2,000, 3,000 acknowledged bytes
    // make one step and leave 1,000 in m_accumulator.
    auto steps = [this](uint32_t acked, uint32_t step, uint32_t per) {
        m_accumulator += acked;
        const uint32_t count = m_accumulator / step;
        m_accumulator -= count * step;
        return uint64_t(count) * per;
    };
    if (calm) {
        // Alone on the link: the whole acknowledged count below the threshold, steps above it.
        if (w < m_threshold)
            grown += acked;
        else
            grown += steps(acked, g < 4800 ? g : 4800, 48);
    } else {
        // Competing: a quarter below the threshold with time-critical data, else smaller steps.
        if (w < m_threshold && m_tcSendTimer) {
            grown += acked / 4 + 1;
        } else {
            // The lower cap of 2,400 matters once the window passes 38,400 bytes; from there
            // time-critical data makes the window grow faster than the 4,800 cap would.
            const uint32_t h2 = (w >= m_threshold && m_tcSendTimer) ? 2400 : 4800;
            grown += steps(acked, g < h2 ? g : h2, 24);
        }
    }
    // At most 1,500 bytes a step, never below the least window.
    if (grown > uint64_t(w) + 1500)
        grown = uint64_t(w) + 1500;
    if (grown < kMinimumWindow)
        grown = kMinimumWindow;
    m_window = uint32_t(grown);
}

// The retransmission timer.

void P2PSession::restartRetransmission()
{
    const uint32_t now = m_instance->now();
    m_retransmitDeadline = now + m_timeoutInUse;
    if (m_retransmit && !m_retransmit->isCancelled()) {
        // The timer is only ever moved earlier here. A later deadline is left for retransmitFired
        // to notice, which spares a timer change for each packet.
        if (p2pTimeBefore(m_retransmitDeadline, m_retransmit->dueTime()))
            m_retransmit->setDue(m_retransmitDeadline);
    } else {
        p2pRelease(m_retransmit);
        m_retransmit = m_instance->createTimer(m_timeoutInUse, 0, retransmitFired, this, true);
    }
    // Only the first call after the flag was cleared notes the time, so continued sending does not
    // postpone giving up.
    if (!(m_flags & kFirstUnackedNoted)) {
        m_firstUnacked = now;
        m_flags |= kFirstUnackedNoted;
    }
}

void P2PSession::retransmitFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PSession* session = static_cast<P2PSession*>(user);
    if (!session->isOpen())
        return;
    // Closing the session or returning fragments may drop other references to it while this
    // function still uses it.
    session->retain();
    // Nothing acknowledged for the give-up time ends the session.
    if ((session->m_flags & kFirstUnackedNoted) && now - session->m_firstUnacked >= session->m_giveUpTime) {
        session->close(kCloseNormal);
        session->release();
        return;
    }
    // The deadline moved on after the timer was set, so nothing is overdue yet. The give-up check
    // stands before this so that steady sending cannot bypass it.
    if (p2pTimeBefore(now, session->m_retransmitDeadline)) {
        timer->setDue(session->m_retransmitDeadline);
        session->release();
        return;
    }
    p2pRelease(session->m_retransmit);
    session->m_retransmit = nullptr;
    const uint32_t window = session->m_window;
    const uint32_t threeQuarters = uint32_t(uint64_t(window) * 3 / 4);
    // The threshold is only raised here: a window of 40,000 lifts a threshold of 20,000 to 30,000,
    // while one of 35,000 stays.
    if (threeQuarters > session->m_threshold)
        session->m_threshold = threeQuarters;
    session->m_accumulator = 0;
    session->m_window = session->m_inFlight.count() ? kTimeoutWindow : kInitialWindow;
    // Without this reset writeData could stay blocked by the packet cap, waiting for an
    // acknowledgement that may not come.
    session->m_packetsSinceAck = 0;
    // Each expiry lengthens the timeout by about the square root of two: 1100 becomes 1556, then
    // 2201. The ceiling rises with the estimate, so a slow path is not held below its own measured
    // timeout.
    const uint32_t grown = uint32_t(session->m_timeoutInUse * 1.414) + 1;
    const uint32_t ceiling
        = session->m_timeoutEstimate > kTimeoutCeiling ? session->m_timeoutEstimate : kTimeoutCeiling;
    session->m_timeoutInUse = grown < ceiling ? grown : ceiling;
    // Everything outstanding is treated as lost and goes back to its flow, oldest first.
    while (session->m_inFlight.count()) {
        P2PSendFragment* fragment = static_cast<P2PSendFragment*>(session->m_inFlight.firstItem());
        fragment->retain();
        session->removeInFlight(fragment);
        fragment->flow->returnFragment(fragment);
        fragment->release();
    }
    // Without a keepalive waiting, the timer stays off until transmit sends data again.
    if (session->m_flags & kKeepaliveOutstanding) {
        session->queueChunk(P2PChunk::kPing, nullptr, 0);
        session->restartRetransmission();
    }
    session->release();
}

// Chunks the flows read.

bool P2PSession::onUserData(bool next, const uint8_t* body, uint32_t length)
{
    P2PChunkReader reader(body, length);
    uint8_t flags = 0;
    // These defaults serve the short form, which carries no numbers: same flow and forward point
    // as the previous data chunk, sequence one higher.
    uint64_t flowId = m_lastDataFlow;
    uint64_t seq = m_lastDataSequence + 1;
    uint64_t forward = m_lastDataForward;
    if (next) {
        // The defaults hold only within one packet, so the short form is refused until a full
        // chunk has been read.
        if (!m_dataSeenInPacket || !length || !reader.readByte(&flags))
            return false;
    } else {
        uint64_t offset = 0;
        if (!reader.readByte(&flags) || !reader.readVarint(&flowId) || !reader.readVarint(&seq)
            || !reader.readVarint(&offset) || offset > seq)
            return false;
        // The offset counts back from the sequence: sequence 10 with offset 3 gives 7. The check
        // above keeps this from going below zero.
        forward = seq - offset;
    }
    const uint8_t* options = nullptr;
    uint32_t optionsLength = 0;
    if (flags & P2PFragmentFlags::kOptions) {
        // Options run to the terminator, an option of length 0.
        options = reader.position();
        const uint8_t* option = nullptr;
        uint32_t size = 0;
        do {
            if (!reader.readPrefixed(&option, &size))
                return false;
        } while (size);
        // The terminator is a single zero byte, and subtracting 1 leaves it out.
        optionsLength = uint32_t(reader.position() - options - 1);
    }
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    reader.readRest(&data, &dataLength);
    m_dataSeenInPacket = true;
    m_lastDataFlow = flowId;
    m_lastDataSequence = seq;
    m_lastDataForward = forward;
    m_dataHandled = true;
    P2PRecvFlow* flow = recvFlow(flowId);
    // Only the full form can open a flow. A short chunk for an unknown flow is skipped without
    // failing the packet.
    if (!flow && !next)
        flow = makeRecvFlow(flowId, options, optionsLength);
    if (flow)
        flow->dataArrived(data, dataLength, flags, seq, forward, m_instance->now());
    return true;
}

P2PRecvFlow* P2PSession::makeRecvFlow(uint64_t id, const uint8_t* options, uint32_t optionsLength)
{
    // The options: the flow's signature and the flow it answers.
    const uint8_t* signature = nullptr;
    uint32_t signatureLength = 0;
    bool hasAssociation = false;
    uint64_t association = 0;
    // A refused flow is still created and offered as refused, whereas malformed options create
    // none.
    bool refused = false;
    P2PChunkReader reader(options, options ? optionsLength : 0);
    while (reader.remaining()) {
        const uint8_t* option = nullptr;
        uint32_t size = 0;
        if (!reader.readPrefixed(&option, &size))
            return nullptr;
        P2PChunkReader inner(option, size);
        uint64_t type = 0;
        if (!inner.readVarint(&type))
            return nullptr;
        const uint8_t* value = nullptr;
        uint32_t valueLength = 0;
        inner.readRest(&value, &valueLength);
        if (type == P2PSendFlow::kOptionSignature) {
            signature = value;
            signatureLength = valueLength;
        } else if (type == P2PSendFlow::kOptionReturnAssociation) {
            P2PChunkReader number(value, valueLength);
            hasAssociation = number.readVarint(&association);
            refused = refused || !hasAssociation;
        } else if (type >= 0x01 && type <= 0x1fff) {
            // Unknown types in this range must be understood, so they refuse the flow; types
            // outside it are skipped.
            refused = true;
        }
    }
    // The signature's descriptor; a flow of a kind nobody takes is refused.
    P2PFlowDescriptor* metadata = nullptr;
    if (!refused && signature)
        metadata = m_instance->codec()->decode(signature, signatureLength);
    if (!metadata)
        refused = true;
    // The overlay's flows belong to the group layer (refused without one);
    // a server's flows toward a group (control, stream control, stream
    // data) go to the flow's owner like connection flows, whose group they
    // answer.
    const bool groupFlow = metadata && metadata->kind() == P2PFlowDescriptor::kGroupReplication;
    const bool serverGroupFlow = metadata
        && (metadata->kind() == P2PFlowDescriptor::kGroupControl
            || metadata->kind() == P2PFlowDescriptor::kStreamControl
            || metadata->kind() == P2PFlowDescriptor::kStreamData);
    if (metadata && metadata->kind() != P2PFlowDescriptor::kConnection && !serverGroupFlow
        && !(groupFlow && m_instance->groupDelegate()))
        refused = true;
    P2PRecvFlow* flow = new P2PRecvFlow(this, id, metadata);
    if (groupFlow && !refused)
        flow->setDelegate(m_instance->groupDelegate());
    // A flow that answers one of ours hears that flow's delegate; one answering a closed flow is refused.
    if (hasAssociation && !refused) {
        P2PSendFlow* sender = sendFlow(association);
        if (sender && sender->isOpen()) {
            flow->setDelegate(sender->delegate());
            flow->setAssociatedFlow(sender);
        } else {
            refused = true;
        }
    }
    // The session keeps the flow.
    if (m_recvFlows.append(flow) <= 0) {
        // This gives up the creating reference, so the flow does not leak when the table cannot
        // take it.
        flow->release();
        return nullptr;
    }
    flow->release();
    m_flags |= kAcknowledgeNow;
    needsAcknowledgement(flow);
    flow->offer(refused);
    // The offer may end with the flow removed from the session, so it is looked up again; the
    // caller then gets null instead of a stale pointer.
    return recvFlow(id);
}

bool P2PSession::onAcknowledgementChunk(uint8_t type, const uint8_t* body, uint32_t length)
{
    P2PAcknowledgement ack;
    P2PRangeSet ranges;
    if (!p2pReadAcknowledgement(type, body, length, &ack, &ranges))
        return false;
    m_acksHandled = true;
    P2PSendFlow* flow = sendFlow(ack.flowId);
    // An acknowledgement can arrive after its flow has gone. That is normal and does not count as
    // a malformed chunk.
    if (!flow)
        return true;
    // Handling the acknowledgement may finish the flow and detach it, so it is held until the call
    // returns.
    flow->retain();
    const bool ok = flow->onAcknowledgement(ack.bufferAvailable, ack.cumulative, &ranges, &m_highestAcked);
    flow->release();
    return ok;
}

} // namespace p2p
