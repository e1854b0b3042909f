// net/p2p/overlay/P2PGroupStream.cpp
#include "net/p2p/overlay/P2PGroupStream.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/overlay/P2POverlayLists.h"
#include "net/p2p/overlay/P2POverlayRegistry.h"

#include <algorithm>

namespace p2p {

namespace {

// Opens a send flow to the neighbour on the session that the receive flow "on" came in on, and
// ties it to that flow as its return flow. A flow that cannot be tied is dropped again, so a
// caller gets either an associated flow or null. With no receive flow there is no session to use
// and the answer is null.
P2PSendFlow* openStreamFlow(P2POverlay* overlay, uint64_t index, P2PRecvFlow* on, P2PStreamNeighbour* context)
{
    if (!on)
        return nullptr;
    const std::vector<uint8_t>& peer = context->neighbour->peerId();
    P2PSendFlow* flow
        = overlay->registry()->openGroupFlow(index, on, peer.data(), uint32_t(peer.size()), {}, 1, context);
    if (flow && !flow->associateAsReturnFlow(on)) {
        p2pDropFlow(&flow);
        return nullptr;
    }
    return flow;
}

} // namespace

// Stream neighbours.

P2PStreamNeighbour::P2PStreamNeighbour(P2PGroupStream* owner, P2PGroupNeighbour* groupNeighbour)
    : stream(owner)
    , neighbour(groupNeighbour)
{
    // Held until the destructor, because this pointer is also the key under which the stream's
    // m_neighbours finds this object.
    neighbour->retain();
}

P2PStreamNeighbour::~P2PStreamNeighbour()
{
    p2pDropFlow(&controlSend);
    p2pDropFlow(&controlRecv);
    p2pDropFlow(&dataSend);
    p2pDropFlow(&dataRecv);
    neighbour->release();
}

// The first incoming control flow wins. A second one is closed, as is one that comes after
// close(), while the flow already held may be handed in again without harm. The moment is noted in
// announcedAt because the receiver's start decision measures how soon after it the first offer
// arrives.
void P2PStreamNeighbour::adoptControlFlow(P2PRecvFlow* flow)
{
    if (closed || controlRecv) {
        if (flow != controlRecv)
            flow->close();
        return;
    }
    flow->retain();
    controlRecv = flow;
    announced = true;
    announcedAt = stream->overlay()->instance()->now();
    flow->setKind(P2PGroupFlow::kStreamControlKind);
    flow->setUserContext(this);
}

// The flow is accepted before it is retained, so a refused accept leaves dataRecv null and a later
// data flow can still take the place.
void P2PStreamNeighbour::adoptDataFlow(P2PRecvFlow* flow)
{
    if (closed || dataRecv || !flow->accept(P2PGroupFlow::kLargeBuffer, this, 1))
        return;
    flow->retain();
    dataRecv = flow;
}

void P2PStreamNeighbour::controlMessage(const uint8_t* bytes, uint32_t length)
{
    if (!closed)
        stream->controlMessage(this, bytes, length);
}

// Bytes that do not parse as a fragment are ignored and the flow stays up. The payload pointer is
// handed on as parsed; fragmentArrived copies the bytes into the record when it keeps them.
void P2PStreamNeighbour::dataMessage(const uint8_t* bytes, uint32_t length)
{
    P2PFragmentRead read;
    if (!closed && p2pReadFragment(bytes, length, &read))
        stream->fragmentArrived(
            this, read.flags, read.number, read.further, read.payload, read.payloadLength);
}

void P2PStreamNeighbour::close()
{
    if (closed)
        return;
    // Set before the flows are dropped, so that a nested call returns at once and message handlers
    // do nothing from here on.
    closed = true;
    // neighbourClosed() gives up the reference that the stream's map holds, which may be the last
    // one. This extra reference keeps the object alive until the function is done.
    retain();
    p2pDropFlow(&controlSend);
    p2pDropFlow(&controlRecv);
    p2pDropFlow(&dataSend);
    p2pDropFlow(&dataRecv);
    stream->neighbourClosed(this);
    release();
}

P2PStreamFragment::~P2PStreamFragment()
{
    // The request timer was created with this fragment as its user, so it must not outlive it.
    // Cutting the window while a request is open ends up here.
    if (requestTimer) {
        requestTimer->cancel();
        p2pRelease(requestTimer);
    }
}

// The stream.

P2PGroupStream::P2PGroupStream(P2POverlay* overlay, const std::vector<uint8_t>& id)
    : m_overlay(overlay)
    , m_id(id)
{
    // The first of the eight push slots is drawn at random, 0 to 7. pushMaskPass() starts asking
    // for pushes at that slot and steps on from there.
    m_pushSlot = overlay->randomInteger() % 8;
}

P2PGroupStream::~P2PGroupStream()
{
    for (auto& entry : m_window)
        entry.second->release();
    for (auto& entry : m_neighbours)
        entry.second->release();
    for (P2PTimer** timer : { &m_windowTimer, &m_relayTimer, &m_fetchTimer, &m_availabilityTimer,
             &m_pushMaskTimer, &m_idleClose })
        cancel(timer);
}

// Clears the caller's pointer as well as the timer. A null pointer is what armTimer() takes as
// "not running", and the fired callbacks compare their timer with the member to recognise one that
// was replaced or cancelled.
void P2PGroupStream::cancel(P2PTimer** timer)
{
    if (!*timer)
        return;
    (*timer)->cancel();
    p2pRelease(*timer);
    *timer = nullptr;
}

// Does nothing when the timer is already running, so repeated calls do not push its time back: the
// first fragment of a batch fixes the moment and later ones ride along. A closed stream arms
// nothing.
void P2PGroupStream::armTimer(
    P2PTimer** timer, uint32_t delay, void (*fired)(P2PTimer*, uint32_t, P2PObject*))
{
    if (*timer || m_closed)
        return;
    *timer = m_overlay->instance()->createTimer(delay, 0, fired, this, false);
}

void P2PGroupStream::close()
{
    if (m_closed)
        return;
    // Goes first: from here record() creates no records, armTimer() starts no timers and arriving
    // fragments are refused, so nothing grows back while the stream is taken apart.
    m_closed = true;
    retain();
    // The neighbours go before the window, because each closing neighbour is struck from the
    // holders and open requests of the fragments still in it.
    closeAllNeighbours();
    for (auto& entry : m_window)
        entry.second->release();
    m_window.clear();
    m_have.clear();
    for (P2PTimer** timer : { &m_windowTimer, &m_relayTimer, &m_fetchTimer, &m_availabilityTimer,
             &m_pushMaskTimer, &m_idleClose })
        cancel(timer);
    m_overlay->removeStream(this);
    release();
}

void P2PGroupStream::closeAllNeighbours()
{
    // Each close() erases its entry from m_neighbours through neighbourClosed(), which would
    // invalidate an iterator over the map. The loop therefore runs over a copy.
    std::vector<P2PStreamNeighbour*> all;
    for (auto& entry : m_neighbours)
        all.push_back(entry.second);
    for (P2PStreamNeighbour* neighbour : all)
        neighbour->close();
}

void P2PGroupStream::idleCloseFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    timer->cancel();
    static_cast<P2PGroupStream*>(user)->close();
}

void P2PGroupStream::startIdleClose()
{
    armTimer(&m_idleClose, kTeardown, idleCloseFired);
}

// Values under kMinWindow are raised to it. A running window timer is brought forward so that
// windowPass() judges the fragments by the new duration and sets its next time from it. As with
// the other setters, the result tells whether the stream is closed; the value is stored either
// way.
bool P2PGroupStream::setWindowDuration(uint32_t ms)
{
    m_parameters.windowDuration = std::max(ms, P2PStreamParameters::kMinWindow);
    if (m_windowTimer)
        m_windowTimer->scheduleIn(0);
    return m_closed;
}

bool P2PGroupStream::setIdleLimit(uint32_t ms)
{
    m_parameters.idleLimit = ms;
    return m_closed;
}

bool P2PGroupStream::setRelayMargin(uint32_t ms)
{
    m_parameters.relayMargin = ms;
    if (m_relayTimer)
        m_relayTimer->scheduleIn(0);
    return m_closed;
}

bool P2PGroupStream::setAvailabilityPeriod(uint32_t ms)
{
    m_parameters.availabilityPeriod = ms;
    if (m_availabilityTimer)
        m_availabilityTimer->scheduleIn(0);
    return m_closed;
}

bool P2PGroupStream::setFetchPeriod(uint32_t ms)
{
    m_parameters.fetchPeriod = ms;
    if (m_fetchTimer)
        m_fetchTimer->scheduleIn(0);
    return m_closed;
}

bool P2PGroupStream::setPushLimit(uint32_t count)
{
    m_parameters.pushLimit = count;
    return m_closed;
}

bool P2PGroupStream::setSendToAll(bool on)
{
    m_parameters.sendToAll = on;
    return m_closed;
}

// The margin is the last part of a fragment's window in which request() no longer turns to
// neighbours but reports the fragment to the listener. With 0 the neighbours may be asked up to
// the deadline and the listener is not called.
bool P2PGroupStream::setUpstreamMargin(uint32_t ms)
{
    m_upstreamMargin = ms;
    if (m_fetchTimer)
        m_fetchTimer->scheduleIn(0);
    return m_closed;
}

// Built on first need and then kept: the bytes hold the name and parameters as they stand at that
// moment, and each neighbour added afterwards is sent these same bytes. A failed build leaves the
// flag false, so the next call tries again.
bool P2PGroupStream::buildAnnouncement()
{
    if (m_announcementBuilt)
        return true;
    m_announcementBuilt = p2pWriteAnnouncement(m_id.data(), uint32_t(m_id.size()), m_name.data(),
        uint32_t(m_name.size()), m_parameters, &m_announcement);
    return m_announcementBuilt;
}

// Neighbours.

P2PStreamNeighbour* P2PGroupStream::streamNeighbour(P2PGroupNeighbour* neighbour) const
{
    auto found = m_neighbours.find(neighbour);
    return found == m_neighbours.end() ? nullptr : found->second;
}

void P2PGroupStream::enumerateNeighbours()
{
    if (m_enumerated || m_closed)
        return;
    // Must be set before the loop, since addNeighbour() turns everyone away while it is false.
    m_enumerated = true;
    const std::vector<P2PGroupNeighbour*> ring = m_overlay->ringList();
    for (P2PGroupNeighbour* neighbour : ring)
        addNeighbour(neighbour);
}

// Takes a linked neighbour into the map and the four work lists, opens the control flow toward it
// and sends the announcement, then what this node holds. Calling it again for the same neighbour
// has no effect.
void P2PGroupStream::addNeighbour(P2PGroupNeighbour* neighbour)
{
    if (m_closed || !m_enumerated || !neighbour->isLinked() || m_neighbours.count(neighbour)
        || !buildAnnouncement())
        return;
    P2PStreamNeighbour* added = new P2PStreamNeighbour(this, neighbour);
    m_neighbours[neighbour] = added;
    m_pushList.push_back(added);
    m_availabilityList.push_back(added);
    // A newcomer goes to the front here and in the request list, so it is the first candidate for
    // the next push slot and the next fragment request. In the push and availability lists it
    // takes its turn at the end.
    m_pushMaskList.insert(m_pushMaskList.begin(), added);
    m_requestList.insert(m_requestList.begin(), added);
    added->controlSend
        = openStreamFlow(m_overlay, P2PGroupFlow::kStreamControl, neighbour->incomingControl(), added);
    if (!added->controlSend)
        return;
    added->controlSend->setKind(P2PGroupFlow::kStreamControlKind);
    added->controlSend->setRateWindow(5000);
    // The announcement goes out ahead of the availability on the same flow. A receiver judges from
    // the short gap between the two whether it is joining a stream already under way.
    added->controlSend->write(m_announcement.data(), m_announcement.length());
    sendAvailability(added);
}

// Hands an incoming control flow to the stream's record of that neighbour, creating the record
// first if there is none. The flow is closed when the stream is closed or the neighbour cannot be
// added, for instance because it is not linked.
void P2PGroupStream::bindControlReceive(P2PGroupNeighbour* neighbour, P2PRecvFlow* flow)
{
    if (m_closed) {
        flow->close();
        return;
    }
    if (!m_neighbours.count(neighbour)) {
        const bool enumerated = m_enumerated;
        m_enumerated = true;
        addNeighbour(neighbour);
        m_enumerated = enumerated || m_enumerated;
    }
    P2PStreamNeighbour* bound = streamNeighbour(neighbour);
    if (!bound) {
        flow->close();
        return;
    }
    bound->adoptControlFlow(flow);
}

void P2PGroupStream::dropNeighbour(P2PGroupNeighbour* neighbour)
{
    if (P2PStreamNeighbour* bound = streamNeighbour(neighbour))
        bound->close();
}

// Removes every trace of a closing neighbour. Fragments keep plain pointers to it in holders,
// askedSet and asked, and these must be gone before the reference is released at the end. The
// identity check ignores a neighbour whose place in the map is empty or taken by another.
void P2PGroupStream::neighbourClosed(P2PStreamNeighbour* neighbour)
{
    auto found = m_neighbours.find(neighbour->neighbour);
    if (found == m_neighbours.end() || found->second != neighbour)
        return;
    std::vector<P2PStreamFragment*> asked;
    for (auto& entry : m_window) {
        entry.second->holders.erase(neighbour);
        entry.second->askedSet.erase(neighbour);
        if (entry.second->asked == neighbour)
            asked.push_back(entry.second);
    }
    m_neighbours.erase(found);
    for (std::vector<P2PStreamNeighbour*>* list :
        { &m_pushList, &m_pushMaskList, &m_requestList, &m_availabilityList })
        p2pEraseValue(*list, neighbour);
    for (P2PStreamFragment* fragment : asked) {
        // An open request to this neighbour will not be answered any more. Its timer is brought
        // forward, and with asked cleared requestFired() goes straight on to look for another
        // holder instead of waiting out the timeout.
        if (fragment->requestTimer)
            fragment->requestTimer->scheduleIn(0);
        fragment->asked = nullptr;
    }
    if (m_pushMaskTimer)
        m_pushMaskTimer->scheduleIn(0);
    neighbour->release();
}

// Fragments.

P2PStreamFragment* P2PGroupStream::fragment(uint64_t number) const
{
    auto found = m_window.find(number);
    return found == m_window.end() ? nullptr : found->second;
}

// Finds or makes the record of a fragment; a record says that the number is known, not that its
// payload is here. New ones are made at or above m_delivery only: with m_delivery at 10, an
// unknown 7 gives null and 12 gives a fresh record. firstKnown starts the clock that the fetch,
// window and relay passes all measure from.
P2PStreamFragment* P2PGroupStream::record(uint64_t number)
{
    if (P2PStreamFragment* found = fragment(number))
        return found;
    if (number < m_delivery || m_closed)
        return nullptr;
    P2PStreamFragment* created = new P2PStreamFragment();
    created->number = number;
    created->stream = this;
    created->firstKnown = m_overlay->instance()->now();
    m_window[number] = created;
    m_pushPending = true;
    return created;
}

// Entry for every payload, from a neighbour or, with a null "from", from the local publisher.
// Returns 0 when the payload is stored, 1 for a duplicate and -1 when it is refused: the stream is
// closed, a neighbour sends to the publisher, or the number lies behind the delivery point without
// a record.
int32_t P2PGroupStream::fragmentArrived(P2PStreamNeighbour* from, uint8_t flags, uint64_t number,
    uint64_t further, const uint8_t* payload, uint32_t length)
{
    if ((m_publisher && from) || m_closed)
        return -1;
    armTimer(&m_windowTimer, m_parameters.windowDuration, windowFired);
    armTimer(&m_relayTimer, m_parameters.windowDuration + m_parameters.relayMargin, relayFired);
    P2PStreamFragment* f = record(number);
    if (!f)
        return -1;
    // askedSet remembers past requests too, so an answer that comes after its request timed out
    // still counts as requested and is not taken for an unwanted push.
    const bool requested = from && f->askedSet.count(from);
    if (from) {
        f->holders.insert(from);
        if (f->asked == from) {
            if (f->requestTimer) {
                f->requestTimer->cancel();
                p2pRelease(f->requestTimer);
                f->requestTimer = nullptr;
            }
            f->asked = nullptr;
            // request() moved this neighbour to the end when it asked; having answered, it returns
            // to the front and is tried first next time. One that stays silent is left at the end
            // by requestFired().
            p2pMoveToFront(m_requestList, from);
        }
    }
    if (f->hasPayload) {
        ++m_duplicates;
        if (from && !requested) {
            // It pushes what this node already has: ask it for less.
            p2pMoveToEnd(m_pushMaskList, from);
            // The mask has one bit for each remainder of the number by 8. A needless push of
            // fragment 13 gives 13 % 8 = 5, bit 0x20, so an ownMask of 0x21 becomes 0x01. The mask
            // is sent only if the bit was set, so further duplicates of that slot already on their
            // way cause no more messages.
            const uint8_t bit = uint8_t(1u << (number % 8));
            if (from->ownMask & bit) {
                from->ownMask = uint8_t(from->ownMask & ~bit);
                sendPushMask(from);
            }
        }
        return 1;
    }
    f->hasPayload = true;
    f->flags = flags;
    f->further = further;
    f->payload.assign(payload, payload + length);
    if (from) {
        // Counters 4 and 5 take the bytes and number of pushed fragments, 6 and 7 those of
        // requested ones.
        const int slot = requested ? 6 : 4;
        m_counters[slot] += length;
        m_counters[slot + 1] += 1;
    }
    // Serves as a version of the have set: it grows with each stored payload and cutWindowBelow()
    // does not lower it. Comparing it with a neighbour's haveCountSent tells whether there is
    // anything new to offer.
    ++m_haveCount;
    m_pushPending = true;
    m_have.add(number);
    m_lastFragment = m_overlay->instance()->now();
    m_highest = std::max(m_highest, number);
    armTimer(&m_availabilityTimer, m_parameters.availabilityPeriod, availabilityFired);
    // Delivery calls the listener, which may close the stream and so release the window's
    // references. The stream and the fragment are both held until the work on them is done.
    retain();
    f->retain();
    // Comes after the number was added to m_have, so that neighbours added here are offered this
    // fragment in their first availability message.
    enumerateNeighbours();
    push(f);
    if (!m_closed)
        onFragmentReady(f);
    f->release();
    release();
    return 0;
}

// Sends a new fragment unasked to the neighbours whose push mask wants it, passing over those that
// declared it already or whose window starts later. A push limit of 0 turns pushing off.
void P2PGroupStream::push(P2PStreamFragment* f)
{
    if (!m_parameters.pushLimit)
        return;
    uint32_t count = 0;
    const std::vector<P2PStreamNeighbour*> list = m_pushList;
    for (P2PStreamNeighbour* to : list) {
        const size_t bits = to->pushMask.size() * 8;
        if (f->number < to->windowStart || to->have.contains(f->number) || !bits)
            continue;
        // The peer's mask may be of any length and repeats over the numbers. Fragment 13 tests bit
        // 5 of a one-byte mask, but with two bytes 13 % 16 = 13, which is bit 5 of the second
        // byte. An empty mask was skipped above, which also keeps this from dividing by zero.
        const size_t bit = size_t(f->number % bits);
        if (!(to->pushMask[bit / 8] & (1u << (bit % 8))))
            continue;
        sendFragment(to, f);
        m_counters[0] += f->payload.size();
        m_counters[1] += 1;
        if (++count > m_parameters.pushLimit)
            break;
    }
}

// The data flow is opened with the first fragment to send, on the session of the neighbour's
// incoming control flow. Until that flow has arrived nothing can be sent, and the fragment is left
// for the neighbour to request.
void P2PGroupStream::sendFragment(P2PStreamNeighbour* to, P2PStreamFragment* f)
{
    if (!to->controlRecv || to->closed)
        return;
    if (!to->dataSend
        && (to->dataSend = openStreamFlow(m_overlay, P2PGroupFlow::kStreamData, to->controlRecv, to)))
        to->dataSend->setKind(P2PGroupFlow::kStreamDataKind);
    if (!to->dataSend)
        return;
    P2PBuffer message;
    if (!p2pWriteFragment(
            f->flags, f->number, f->further, f->payload.data(), uint32_t(f->payload.size()), &message))
        return;
    // An ordinary fragment is given a lifetime of 1000 plus the smoothed round trip, 1080 for a
    // round trip of 80. The end fragment is written without lifetimes, because a receiver learns
    // from it that the stream is over.
    const int32_t lifetimes[2] = { int32_t(1000 + to->dataSend->sessionSmoothedRtt()), -1 };
    to->dataSend->write(
        message.data(), message.length(), (f->flags & P2PStreamMessage::kEnd) ? nullptr : lifetimes);
}

void P2PGroupStream::controlMessage(P2PStreamNeighbour* from, const uint8_t* bytes, uint32_t length)
{
    if (!length || m_closed)
        return;
    uint64_t number = 0;
    switch (bytes[0]) {
    case P2PStreamMessage::kAvailability: {
        P2PRangeSet declared;
        if (!p2pReadAvailability(bytes, length, &declared))
            return;
        // Each availability message is a full statement, so it replaces the previous set instead
        // of adding to it.
        from->have.clear();
        from->have.addAll(&declared);
        retain();
        enumerateNeighbours();
        onNeighbourAvailability(from);
        release();
        return;
    }
    case P2PStreamMessage::kPushMask:
        // Everything after the type byte is the new mask. A message of the type byte alone leaves
        // it empty, which stops pushes to this neighbour.
        from->pushMask.assign(bytes + 1, bytes + length);
        return;
    case P2PStreamMessage::kWindowStart:
        if (p2pReadStreamNumber(bytes, length, &number)) {
            from->windowStart = number;
            sendAvailability(from);
        }
        return;
    case P2PStreamMessage::kFragmentRequest:
        if (p2pReadStreamNumber(bytes, length, &number)) {
            P2PStreamFragment* f = fragment(number);
            // A request for a fragment not held gets no reply; the asking side finds out through
            // its own request timer.
            if (f && f->hasPayload) {
                sendFragment(from, f);
                m_counters[2] += f->payload.size();
                m_counters[3] += 1;
            }
        }
        return;
    default:
        return;
    }
}

// Turns a neighbour's declared set into fragment records with that neighbour as holder. The ranges
// are read from the highest down, so the newest numbers come first, and a range is left as soon as
// it falls below the delivery point.
void P2PGroupStream::onNeighbourAvailability(P2PStreamNeighbour* from)
{
    std::vector<uint64_t> numbers;
    const P2PList& ranges = from->have.ranges();
    for (int32_t h = ranges.previousHandle(0); h > 1; h = ranges.previousHandle(h)) {
        const P2PRange* range = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(h)));
        for (uint64_t n = range->high();; --n) {
            if (n < m_delivery)
                break;
            numbers.push_back(n);
            // The low end is tested before the loop steps down: in a range that begins at 0 the
            // unsigned n would otherwise wrap to the largest value and the loop would run on.
            if (n == range->low() || numbers.size() > kWindowCap)
                break;
        }
    }
    for (uint64_t n : numbers) {
        P2PStreamFragment* f = record(n);
        // The numbers collected are all at or above m_delivery, so a null here means that the
        // stream has closed.
        if (!f)
            break;
        m_highest = std::max(m_highest, n);
        const bool unknown = !f->hasPayload && f->holders.empty();
        f->holders.insert(from);
        if (!m_publisher && !m_fetchTimer && unknown)
            armTimer(&m_fetchTimer, m_parameters.fetchPeriod, fetchFired);
    }
    // Keeps a far-reaching offer from growing the window without bound. The first test also guards
    // the subtraction, which would wrap while m_highest is below the cap.
    if (m_highest > kWindowCap && m_window.size() > kWindowCap)
        cutWindowBelow(m_highest - kWindowCap);
}

// Makes a missing fragment known without naming a holder. When fetchPass() finds it due, request()
// has no neighbour to ask unless one has offered it meanwhile, so it is marked as given up and,
// with an upstream margin set, reported to the listener.
void P2PGroupStream::outsideHolds(uint64_t number)
{
    if (m_closed || m_publisher)
        return;
    P2PStreamFragment* f = record(number);
    if (!f || f->hasPayload)
        return;
    m_highest = std::max(m_highest, number);
    if (!m_fetchTimer)
        armTimer(&m_fetchTimer, m_parameters.fetchPeriod, fetchFired);
    if (m_highest > kWindowCap && m_window.size() > kWindowCap)
        cutWindowBelow(m_highest - kWindowCap);
}

// Drops the records below the number, and takes them out of m_have so that they are no longer
// offered. With records 3, 4 and 6, cutting below 5 leaves only 6. The delivery point is not
// touched; relayPass() moves it itself.
void P2PGroupStream::cutWindowBelow(uint64_t number)
{
    while (!m_window.empty() && m_window.begin()->first < number) {
        P2PStreamFragment* f = m_window.begin()->second;
        m_have.remove(f->number);
        m_window.erase(m_window.begin());
        f->release();
    }
}

void P2PGroupStream::sendAvailability(P2PStreamNeighbour* to)
{
    if (!to->controlSend || to->closed || m_have.isEmpty() || to->haveCountSent == m_haveCount)
        return;
    P2PBuffer message;
    if (!p2pWriteAvailability(m_have, to->windowStart, &message))
        return;
    // The version is noted only for a write that succeeded; after a failed one the neighbour still
    // counts as behind and a later pass tries again.
    if (to->controlSend->write(message.data(), message.length()) == 1)
        to->haveCountSent = m_haveCount;
}

void P2PGroupStream::sendPushMask(P2PStreamNeighbour* to)
{
    if (!to->controlSend)
        return;
    const uint8_t message[2] = { P2PStreamMessage::kPushMask, to->ownMask };
    to->controlSend->write(message, sizeof message);
}

void P2PGroupStream::startPushMaskTimer()
{
    m_pushPending = true;
    armTimer(&m_pushMaskTimer, kPushMaskPeriod, pushMaskFired);
}

// Timers.

void P2PGroupStream::availabilityFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroupStream* stream = static_cast<P2PGroupStream*>(user);
    // A timer that is no longer the member was cancelled or replaced after it came due. It is
    // silenced without touching the stream's present timer; the other callbacks do the same.
    if (stream->m_closed || timer != stream->m_availabilityTimer) {
        timer->cancel();
        return;
    }
    stream->availabilityPass();
}

// Offers the have set to neighbours that are behind. Without sendToAll one neighbour is served per
// period and moved to the end, so three that are behind take three periods; with it all are served
// in one pass. When nobody is left the timer is dropped, and the next stored fragment arms it
// again.
void P2PGroupStream::availabilityPass()
{
    if (!m_have.isEmpty()) {
        const std::vector<P2PStreamNeighbour*> list = m_availabilityList;
        for (P2PStreamNeighbour* to : list) {
            if (to->haveCountSent == m_haveCount)
                continue;
            sendAvailability(to);
            if (!m_parameters.sendToAll) {
                p2pMoveToEnd(m_availabilityList, to);
                m_availabilityTimer->scheduleIn(int32_t(m_parameters.availabilityPeriod));
                return;
            }
        }
    }
    cancel(&m_availabilityTimer);
}

void P2PGroupStream::pushMaskFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroupStream* stream = static_cast<P2PGroupStream*>(user);
    if (stream->m_closed || timer != stream->m_pushMaskTimer) {
        timer->cancel();
        return;
    }
    stream->pushMaskPass();
    // The 0 to 99 added at random keeps the passes of different nodes from running in step.
    timer->scheduleIn(int32_t(kPushMaskPeriod + stream->m_overlay->randomInteger() % 100));
}

// Asks one neighbour for one more eighth of the fragments. With m_pushSlot at 6 the bit is 0x40;
// the first neighbour in the list without it gets it, moves to the end, and the next pass deals
// with slot 7. So the slots spread over the neighbours, while fragmentArrived() takes back those
// that bring duplicates. After a grant nothing more happens until a new fragment becomes known.
void P2PGroupStream::pushMaskPass()
{
    if (!m_pushPending)
        return;
    const uint8_t bit = uint8_t(1u << (m_pushSlot % 8));
    const std::vector<P2PStreamNeighbour*> list = m_pushMaskList;
    for (P2PStreamNeighbour* to : list) {
        if ((to->ownMask & bit) || !to->controlSend)
            continue;
        to->ownMask |= bit;
        sendPushMask(to);
        p2pMoveToEnd(m_pushMaskList, to);
        ++m_pushSlot;
        m_pushPending = false;
        return;
    }
}

void P2PGroupStream::fetchFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupStream* stream = static_cast<P2PGroupStream*>(user);
    if (stream->m_closed || timer != stream->m_fetchTimer) {
        timer->cancel();
        return;
    }
    stream->fetchPass(now);
}

// Requests the fragments that have been known for the fetch period without a payload, an open
// request or having been given up, then sets the timer for the earliest of the rest. If none is
// waiting the timer is dropped, and the next unknown number offered arms it again.
void P2PGroupStream::fetchPass(uint32_t now)
{
    retain();
    bool again = false;
    uint32_t next = 0;
    std::vector<P2PStreamFragment*> due;
    for (auto& entry : m_window) {
        P2PStreamFragment* f = entry.second;
        if (f->number < m_delivery || f->hasPayload || f->gaveUp || f->asked)
            continue;
        // The 20 of slack lets fragments that are nearly due go with this pass: with a period of
        // 500, an age of 480 is enough. The signed difference stays right when the 32-bit clock
        // wraps.
        if (int32_t(now - f->firstKnown) >= int32_t(m_parameters.fetchPeriod) - 20) {
            due.push_back(f);
        } else {
            const uint32_t at = f->firstKnown + m_parameters.fetchPeriod;
            if (!again || p2pTimeBefore(at, next))
                next = at;
            again = true;
        }
    }
    // Requests go out after the walk over the window, because request() may call the listener and
    // the listener may change the window. Once the stream is closed its fragments have been
    // released, so the rest of the list is left alone.
    for (P2PStreamFragment* f : due) {
        if (!m_closed)
            request(f, now);
    }
    if (m_fetchTimer) {
        if (again)
            m_fetchTimer->scheduleIn(int32_t(next - now));
        else
            cancel(&m_fetchTimer);
    }
    release();
}

// Asks the first suitable neighbour in the request list: one that holds the fragment, has a
// control flow and whose round trip still fits before the deadline. If there is none, or the time
// for neighbours is over, the fragment is given up and fetchPass() passes it by; a push can still
// fill it.
void P2PGroupStream::request(P2PStreamFragment* f, uint32_t now)
{
    // The fragment must be here when its window ends. Known since 1000, with a window of 8000 and
    // an upstream margin of 3000, its deadline is 9000 and neighbours are asked until 6000.
    const uint32_t deadline = f->firstKnown + m_parameters.windowDuration;
    if (p2pTimeBefore(now, deadline - m_upstreamMargin)) {
        for (P2PStreamNeighbour* from : m_requestList) {
            const uint32_t rtt = from->controlSend ? from->controlSend->sessionSmoothedRtt() : 131072;
            if (!f->holders.count(from) || !from->controlSend || !p2pTimeBefore(now + rtt, deadline))
                continue;
            P2PBuffer message;
            const uint8_t type = P2PStreamMessage::kFragmentRequest;
            const int32_t lifetimes[2] = { 1000, P2PWriteTag::kNoLifetime };
            if (!message.append(&type, 1) || !p2pVarintAppend(f->number, &message)
                || from->controlSend->write(message.data(), message.length(), lifetimes) != 1)
                continue;
            // Moving the asked neighbour to the end lets the next fragment try another one, so a
            // run of missing fragments is spread over the holders.
            p2pMoveToEnd(m_requestList, from);
            f->asked = from;
            f->askedSet.insert(from);
            if (f->requestTimer) {
                f->requestTimer->cancel();
                p2pRelease(f->requestTimer);
            }
            f->requestTimer = m_overlay->instance()->createTimer(
                1000 + 2 * from->controlSend->sessionTimeoutEstimate(), 0, requestFired, f, false);
            return;
        }
    }
    f->gaveUp = true;
    if (m_upstreamMargin)
        m_overlay->listener()->onUpstreamFetch(m_overlay, this, f->number);
}

// A request went unanswered. The neighbour goes to the end of the list and the fragment is
// requested anew, unless it has arrived, lies behind the delivery point or its record has left the
// window. The same neighbour may be asked again if its turn comes before another holder's.
void P2PGroupStream::requestFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    timer->cancel();
    P2PStreamFragment* f = static_cast<P2PStreamFragment*>(user);
    if (f->requestTimer == timer) {
        f->requestTimer = nullptr;
        timer->release();
    }
    P2PGroupStream* stream = f->stream;
    if (f->asked) {
        p2pMoveToEnd(stream->m_requestList, f->asked);
        f->asked = nullptr;
    }
    if (!stream->m_closed && !f->hasPayload && f->number >= stream->m_delivery
        && stream->fragment(f->number) == f)
        stream->request(f, now);
}

void P2PGroupStream::windowFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupStream* stream = static_cast<P2PGroupStream*>(user);
    if (stream->m_closed || timer != stream->m_windowTimer) {
        timer->cancel();
        return;
    }
    stream->windowPass(now);
}

// Moves delivery past gaps that have lasted too long. The window is walked from the highest number
// down to the first fragment whose age has reached the window duration; delivery is then brought
// up to it and the walk ends.
void P2PGroupStream::windowPass(uint32_t now)
{
    retain();
    const uint32_t window = m_parameters.windowDuration;
    uint32_t oldestYoung = 0;
    bool young = false;
    for (auto at = m_window.rbegin(); at != m_window.rend(); ++at) {
        P2PStreamFragment* f = at->second;
        if (int32_t(now - f->firstKnown) < int32_t(window)) {
            if (f->hasPayload)
                oldestYoung = f->firstKnown, young = true;
            continue;
        }
        // Too old to wait for what is missing before it.
        const uint64_t target = f->number;
        // With delivery at 5, fragment 5 missing, 6 held and 7 too old, 5 is stepped over, 6 is
        // handed on, and then 7. Where handing on does not move m_delivery itself, as for an
        // incomplete message, the step below does, so the loop is sure to end.
        while (m_delivery < target && !m_closed) {
            P2PStreamFragment* ready = fragment(m_delivery);
            if (ready && ready->hasPayload) {
                const uint64_t before = m_delivery;
                onFragmentReady(ready);
                if (m_delivery != before)
                    continue;
            }
            ++m_delivery;
        }
        if (!m_closed)
            onFragmentReady(f);
        break;
    }
    if (m_windowTimer) {
        if (young)
            m_windowTimer->scheduleIn(int32_t(oldestYoung + window - now));
        else
            cancel(&m_windowTimer);
    }
    release();
}

void P2PGroupStream::relayFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupStream* stream = static_cast<P2PGroupStream*>(user);
    if (stream->m_closed || timer != stream->m_relayTimer) {
        timer->cancel();
        return;
    }
    stream->relayPass(now);
}

// Frees fragments kept for neighbours beyond their delivery window. The highest numbered one at or
// behind the delivery point that is older than window plus relay margin is cut with everything
// below it. An end fragment does not cause a cut itself; it stays until a higher number does.
void P2PGroupStream::relayPass(uint32_t now)
{
    const uint32_t keep = m_parameters.windowDuration + m_parameters.relayMargin;
    uint64_t cut = 0;
    bool found = false;
    uint32_t oldestYoung = 0;
    bool young = false;
    for (auto at = m_window.rbegin(); at != m_window.rend(); ++at) {
        P2PStreamFragment* f = at->second;
        if (f->number > m_delivery || (f->flags & P2PStreamMessage::kEnd))
            continue;
        if (int32_t(now - f->firstKnown) < int32_t(keep)) {
            oldestYoung = f->firstKnown, young = true;
            continue;
        }
        cut = f->number;
        found = true;
        break;
    }
    if (found) {
        // With 9 the newest one past its time, everything below 10 goes and the window starts at
        // 10. m_delivery is raised along with it if it stood lower, since what was cut can no
        // longer be delivered.
        cutWindowBelow(cut + 1);
        m_windowStart = cut + 1;
        m_delivery = std::max(m_delivery, m_windowStart);
    }
    if (m_relayTimer) {
        // While records remain the timer keeps running, set for the moment when the last young
        // fragment met comes of age, or for a full keep period when none is young.
        if (young || !m_window.empty())
            m_relayTimer->scheduleIn(int32_t(young ? oldestYoung + keep - now : keep));
        else
            cancel(&m_relayTimer);
    }
}

// Sums over the neighbours: data out, control out, data in, control in. A flow that is not open
// adds nothing.
void P2PGroupStream::rates(double out[4]) const
{
    const uint32_t now = m_overlay->instance()->now();
    out[0] = out[1] = out[2] = out[3] = 0;
    for (auto& entry : m_neighbours) {
        const P2PStreamNeighbour* n = entry.second;
        out[0] += n->dataSend ? n->dataSend->rateAt(now) : 0;
        out[1] += n->controlSend ? n->controlSend->rateAt(now) : 0;
        out[2] += n->dataRecv ? n->dataRecv->rateAt(now) : 0;
        out[3] += n->controlRecv ? n->controlRecv->rateAt(now) : 0;
    }
}

// The publisher.

P2PGroupStreamPublisher::P2PGroupStreamPublisher(
    P2POverlay* overlay, const std::vector<uint8_t>& id, const uint8_t* name, uint32_t length)
    : P2PGroupStream(overlay, id)
{
    // Makes the base class refuse fragments from neighbours and arm no fetch timer: a publisher is
    // the sole source of its stream and has nothing to ask for.
    m_publisher = true;
    m_name.assign(name, name + length);
    m_parameters.pushLimit = P2PStreamParameters::kPushLimit;
    m_parameters.idleLimit = 300000;
}

P2PGroupStreamPublisher::~P2PGroupStreamPublisher()
{
    cancel(&m_keepalive);
}

// Numbers the fragment and feeds it through the same path as one from the network, with no
// neighbour as its source. The number is used up even when the fragment is refused.
bool P2PGroupStreamPublisher::addLocal(uint8_t flags, uint64_t further, const uint8_t* bytes, uint32_t length)
{
    return fragmentArrived(nullptr, flags, m_next++, further, bytes, length) == 0;
}

// Cuts a message into fragments and adds them in order. A message of three pieces goes out as
// first and more with 2 to come, more with 1 to come, and a last one with neither flag and 0. A
// null pointer is accepted for an empty message only.
bool P2PGroupStreamPublisher::publish(const uint8_t* bytes, uint32_t length)
{
    if (!m_active || m_closed || (!bytes && length))
        return false;
    // The neighbours are enumerated with the first fragment, so that they
    // hear of the stream together with it.
    startPushMaskTimer();
    std::vector<uint32_t> sizes;
    p2pCutMessage(length, &sizes);
    uint32_t at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint64_t remaining = sizes.size() - 1 - i;
        uint8_t flags = i == 0 ? P2PStreamMessage::kFirst : 0;
        if (remaining)
            flags |= P2PStreamMessage::kMore;
        if (!addLocal(flags, remaining, bytes ? bytes + at : nullptr, sizes[i]))
            return false;
        at += sizes[i];
    }
    m_published = true;
    m_lastPublish = m_overlay->instance()->now();
    if (m_keepaliveInterval && !m_keepalive)
        m_keepalive = m_overlay->instance()->createTimer(1000, 1000, keepaliveFired, this, false);
    return true;
}

void P2PGroupStreamPublisher::keepaliveFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupStreamPublisher* stream = static_cast<P2PGroupStreamPublisher*>(user);
    if (stream->m_closed || !stream->m_active || timer != stream->m_keepalive) {
        timer->cancel();
        return;
    }
    // Counts from the last publish or keepalive, and is checked on the timer's turns, so the real
    // gap is the interval rounded up to the next turn.
    if (int32_t(now - stream->m_lastPublish) < int32_t(stream->m_keepaliveInterval))
        return;
    // The keepalive is an empty one-fragment message with a number of its own. Receivers do not
    // pass one with the marker flag to their listener; without the flag it arrives there as an
    // empty message.
    const uint8_t flags
        = uint8_t(P2PStreamMessage::kFirst | (stream->m_marker ? P2PStreamMessage::kMarker : 0));
    stream->addLocal(flags, 0, nullptr, 0);
    stream->m_lastPublish = now;
}

// Before the first publish the values are only stored and publish() creates the timer. An interval
// of 0 stops keepalives; on a running timer the check is brought forward so that the new interval
// applies at once.
void P2PGroupStreamPublisher::setKeepalive(uint32_t interval, bool marker)
{
    m_keepaliveInterval = interval;
    m_marker = marker;
    if (!interval) {
        cancel(&m_keepalive);
        return;
    }
    if (m_keepalive)
        m_keepalive->scheduleIn(0);
    else if (m_published && !m_closed)
        m_keepalive = m_overlay->instance()->createTimer(1000, 1000, keepaliveFired, this, false);
}

// Ends the stream for its receivers with an empty end fragment. The keepalive timer is stopped
// first so that no number follows the end. The stream itself closes only after kTeardown, and
// until then it still answers requests for what it holds. A second call adds no second end.
void P2PGroupStreamPublisher::unpublish()
{
    cancel(&m_keepalive);
    if (!m_active)
        return;
    addLocal(P2PStreamMessage::kFirst | P2PStreamMessage::kEnd, 0, nullptr, 0);
    m_active = false;
    startIdleClose();
}

void P2PGroupStreamPublisher::close()
{
    cancel(&m_keepalive);
    m_active = false;
    P2PGroupStream::close();
}

void P2PGroupStreamPublisher::onNeighbourAvailability(P2PStreamNeighbour* from)
{
    // What it claims beyond what this node ever made is no fragment of
    // this stream.
    if (m_next > 0)
        from->have.removeRange(m_next, UINT64_MAX);
    P2PGroupStream::onNeighbourAvailability(from);
}

// The receiver.

P2PGroupStreamReceiver::P2PGroupStreamReceiver(P2POverlay* overlay, const std::vector<uint8_t>& id,
    const P2PAnnouncementRead& read, const uint8_t* bytes, uint32_t length)
    : P2PGroupStream(overlay, id)
    , m_announcementBytes(bytes, bytes + length)
{
    m_name.assign(read.name, read.name + read.nameLength);
    m_parameters = read.parameters;
}

P2PGroupStreamReceiver::~P2PGroupStreamReceiver()
{
    cancel(&m_idle);
}

void P2PGroupStreamReceiver::start()
{
    enumerateNeighbours();
    startPushMaskTimer();
}

// Can succeed once, and only on a stream that is not closed. Until then fragments are collected
// and relayed but none is delivered, since m_active is false.
bool P2PGroupStreamReceiver::open(void* context, int32_t mode)
{
    if (!m_notOpened || m_closed || mode < kInOrder || mode > kAsComplete)
        return false;
    m_notOpened = false;
    m_active = true;
    m_mode = mode;
    setUserContext(context);
    // Idle time is counted from the opening, so a stream that was quiet before it was opened is
    // not reported as idle right away.
    m_lastFragment = m_overlay->instance()->now();
    m_idle = m_overlay->instance()->createTimer(m_parameters.idleLimit, 1000, idleFired, this, false);
    return true;
}

void P2PGroupStreamReceiver::close()
{
    m_active = false;
    cancel(&m_idle);
    P2PGroupStream::close();
}

void P2PGroupStreamReceiver::idleFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2PGroupStreamReceiver* stream = static_cast<P2PGroupStreamReceiver*>(user);
    if (stream->m_closed || !stream->m_active || timer != stream->m_idle) {
        timer->cancel();
        return;
    }
    // An ended stream is quiet by nature and is not reported; an idle limit of 0 switches the
    // check off.
    if (stream->m_ended || !stream->m_parameters.idleLimit
        || int32_t(now - stream->m_lastFragment) < int32_t(stream->m_parameters.idleLimit))
        return;
    // The listener may let go of the stream during the notice, so a reference is held until the
    // neighbours are closed and the delayed close is armed.
    stream->retain();
    stream->m_overlay->listener()->onStreamNotice(stream->m_overlay, stream, true);
    stream->m_active = false;
    cancel(&stream->m_idle);
    stream->closeAllNeighbours();
    stream->startIdleClose();
    stream->release();
}

void P2PGroupStreamReceiver::onNeighbourAvailability(P2PStreamNeighbour* from)
{
    if (!m_started && !from->have.isEmpty()) {
        // A receiver that joins late begins at the newest fragment offered.
        // Late is an offer sent right behind that neighbour's announcement
        // that no longer reaches the stream's start: a neighbour that
        // announced before it held anything (its first offer comes a timer
        // period later) is filling in from the start itself.
        m_started = true;
        const uint64_t highest = from->have.highestValue();
        const bool withAnnouncement = from->announced
            && int32_t(m_overlay->instance()->now() - from->announcedAt) < int32_t(kWithAnnouncement);
        // An offer of 40 to 57 right behind the announcement sets the window start to 56 and
        // delivery to 57. An offer that still reaches down to 0 or 1 leaves both where they are.
        // This precedes the base call, so that no records are made for the numbers skipped.
        if (highest > 1 && from->have.lowestValue() > 1 && withAnnouncement) {
            m_windowStart = highest - 1;
            m_delivery = std::max(m_delivery, highest);
        }
    }
    P2PGroupStream::onNeighbourAvailability(from);
}

void P2PGroupStreamReceiver::onFragmentReady(P2PStreamFragment* f)
{
    // Fragments pushed before any offer say nothing of where the stream
    // stands (pushes follow this node's push masks, which go out after the
    // first offers): the start is decided by the first offer alone.
    if (m_ended || !m_active)
        return;
    // In this mode a message is handed over as soon as its last missing piece arrives, whatever is
    // missing before it. The delivery point is not moved here; windowPass() moves it as the
    // fragments age.
    if (m_mode == kAsComplete) {
        uint64_t next = 0;
        assemble(f, &next);
        return;
    }
    deliverInOrder();
}

void P2PGroupStreamReceiver::deliverInOrder()
{
    // The conditions are tested on every turn because assemble() calls the listener, which may
    // close the stream, and because an end fragment sets m_ended.
    while (!m_ended && m_active && !m_closed) {
        P2PStreamFragment* f = fragment(m_delivery);
        if (!f || !f->hasPayload)
            return;
        // Every turn moves the delivery point on; a count of fragments to
        // come or a message's last number that would wrap it round (only a
        // peer's bad numbers give one) stops the walk where it is.
        const uint64_t at = m_delivery;
        if (!(f->flags & P2PStreamMessage::kFirst)) {
            // The tail of a message whose start is gone.
            const uint64_t skipped = (f->flags & P2PStreamMessage::kMore) ? f->further : 0;
            // At fragment 20 with 2 more to come, delivery moves to 23. A count of UINT64_MAX - 20
            // would make the sum wrap to 0 and is stopped by this test.
            if (skipped >= UINT64_MAX - at)
                return;
            m_delivery = at + 1 + skipped;
            continue;
        }
        uint64_t next = 0;
        // An incomplete message holds delivery here until its pieces arrive or windowPass() steps
        // over its start; the rest of it is then skipped as a tail.
        if (!assemble(f, &next) || next <= at)
            return;
        m_delivery = next;
    }
}

// Walks back from any fragment to the start of its message and forward to its end, and fails if a
// piece is missing or a new message begins too early. With 8, 9 and 10 as one message arriving as
// 10, 8, 9, the first two calls fail and the third delivers all and sets next to 11.
bool P2PGroupStreamReceiver::assemble(P2PStreamFragment* f, uint64_t* next)
{
    P2PStreamFragment* first = f;
    while (!(first->flags & P2PStreamMessage::kFirst)) {
        // Nothing comes before fragment 0, and subtracting 1 would wrap to the largest number.
        if (first->number == 0)
            return false;
        P2PStreamFragment* before = fragment(first->number - 1);
        if (!before || !before->hasPayload)
            return false;
        first = before;
    }
    std::vector<P2PStreamFragment*> parts { first };
    while (parts.back()->flags & P2PStreamMessage::kMore) {
        P2PStreamFragment* after = fragment(parts.back()->number + 1);
        if (!after || !after->hasPayload || (after->flags & P2PStreamMessage::kFirst))
            return false;
        parts.push_back(after);
    }
    *next = parts.back()->number + 1;
    // next is set even for a message handed over earlier, so in-order delivery can step past it
    // without delivering it twice.
    if (first->delivered)
        return true;
    std::vector<uint8_t> message;
    for (P2PStreamFragment* part : parts) {
        // Marked before the listener is called, so that a fragment handled from within that call
        // cannot deliver the same message again.
        part->delivered = true;
        message.insert(message.end(), part->payload.begin(), part->payload.end());
    }
    m_deliveredCount += parts.size();
    retain();
    // Marker messages and an empty end are signals, not content, so they are kept from the data
    // callback. An end fragment that carries bytes is still delivered as data before the notice.
    if (!(first->flags & P2PStreamMessage::kMarker)
        && !(first->flags & P2PStreamMessage::kEnd && message.empty()))
        m_overlay->listener()->onStreamData(
            m_overlay, this, message.data(), uint32_t(message.size()), first->number, uint32_t(parts.size()));
    // The data callback may have closed the stream, so m_closed is read again before the end is
    // reported. The notice carries false for an end and true for a stream gone idle.
    if (parts.back()->flags & P2PStreamMessage::kEnd && !m_closed) {
        m_ended = true;
        m_overlay->listener()->onStreamNotice(m_overlay, this, false);
        if (m_idle && m_parameters.idleLimit)
            m_idle->scheduleIn(int32_t(m_parameters.idleLimit));
    }
    release();
    return true;
}

} // namespace p2p
