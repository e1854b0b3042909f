// net/p2p/P2PInstance.cpp
#include "net/p2p/P2PInstance.h"

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHandshake.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/P2PInterface.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace p2p {

// The instance's own periodic timers call back into it.
class P2PInstanceTimer : public P2PTimer {
public:
    // The pointer to member selects the method to run, so one class serves both onSecond and
    // onIdleCheck.
    P2PInstanceTimer(P2PInstance* instance, void (P2PInstance::*work)(uint32_t))
        : m_instance(instance)
        , m_work(work)
    {
    }
    void fire(uint32_t now) override { (m_instance->*m_work)(now); }

private:
    // A plain pointer: the instance owns both timers and cancels whatever is in its queue before
    // it goes, so the pointer stays valid whenever fire runs.
    P2PInstance* m_instance;
    void (P2PInstance::*m_work)(uint32_t);
};

// The queue runs on the instance's own clock, so due times can be compared with m_lastSend and
// m_wakeTime.
uint32_t P2PInstanceTimerQueue::now() const
{
    return m_instance->now();
}

// Passes a change of the queue on to wakeTimeCheck, which decides whether the host has to be woken
// earlier than it planned.
void P2PInstanceTimerQueue::changed()
{
    m_instance->wakeTimeCheck();
}

P2PInstance::P2PInstance(
    P2PHost* host, P2PFlowDelegate* delegate, P2PCryptoAdapter* crypto, P2PFlowMetadataCodec* codec)
    : m_host(host)
    , m_delegate(delegate)
    , m_crypto(crypto)
    , m_codec(codec)
    , m_interfaces(p2pRetainItem, p2pReleaseItem)
    , m_sessions(p2pRetainItem, p2pReleaseItem)
    , m_byTag(p2pLessByBufferContent, p2pEqualByBufferContent)
    , m_byPeerId(p2pLessByBufferContent, p2pEqualByBufferContent)
    , m_waitingFlows(p2pLessByIdentity, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem)
    , m_byAddress(p2pLessBySocketAddress, p2pEqualBySocketAddress)
    , m_byDiscriminator(p2pLessByBufferContent, p2pEqualByBufferContent)
    , m_timers(this)
    , m_pendingWork(p2pRetainItem, p2pReleaseItem)
    , m_startup(this)
{
    // The library cannot work without its collaborators or its secret.
    if (!host || !delegate || !crypto || !codec || !m_startup.initialise())
        abort();
    // One millisecond in the past: the first idle check comes m_idleLimit after construction and
    // must find the limit already over if nothing was sent.
    m_lastSend = now() - 1;
    m_secondsTimer = new P2PInstanceTimer(this, &P2PInstance::onSecond);
    m_idleTimer = new P2PInstanceTimer(this, &P2PInstance::onIdleCheck);
    // The seconds timer first fires after 1000 ms and then every 1000 ms. The idle timer first
    // waits for the whole idle limit and then repeats at the ping interval, unless onIdleCheck
    // moves it.
    if (!m_secondsTimer->scheduleRepeatingOn(&m_timers, 1000, 1000)
        || !m_idleTimer->scheduleRepeatingOn(&m_timers, int32_t(m_idleLimit), kIdlePingInterval))
        abort();
}

P2PInstance::~P2PInstance()
{
    close();
    // From here checkClosed posts nothing. Removing the last session below must not queue a
    // closing notice for an instance that is going away.
    m_destroying = true;
    // Sessions that are still closing are torn down now: their timers
    // would outlive the instance.
    while (m_sessions.count()) {
        // The first item is fetched anew on each turn, because closing a session may already take
        // it out of the table.
        P2PSession* session = static_cast<P2PSession*>(m_sessions.firstItem());
        // The table's reference is the one that keeps a session alive, so a second one is needed
        // to ask for its handle after close.
        session->retain();
        session->close(P2PSession::kCloseAbort);
        // An aborted session may still be in the table. It is taken out here in any case, or the
        // loop would meet it again and not end.
        if (m_sessions.handleOf(session) > 0)
            removeSession(session);
        session->release();
    }
    // Drops the references to work the host has not handed back yet.
    m_pendingWork.clear();
    // The group layer's flows are closed with their sessions; what it
    // still holds goes while the instance it reaches is whole.
    m_groupDelegate = nullptr;
    p2pRelease(m_groupLayer);
    m_groupLayer = nullptr;
    // Timers hold retries and sessions: let them go while the instance
    // they reach back into is whole.
    while (P2PTimer* timer = m_timers.earliest())
        timer->cancel();
    // Cancelling took the timers off the queue; this gives up the references the instance got by
    // creating them.
    p2pRelease(m_secondsTimer);
    p2pRelease(m_idleTimer);
    m_startup.clearQueue();
    m_waitingFlows.clear();
    m_byTag.clear();
    m_byPeerId.clear();
    m_byAddress.clear();
    m_byDiscriminator.clear();
    // The queues hold the startup endpoint, which is part of this object.
    m_interfaces.clear();
}

uint32_t P2PInstance::now() const
{
    // Keeps the low 32 bits: a host time of 4294967301 becomes 5. Compare such values only with
    // p2pTimeBefore, not with a plain less-than.
    return uint32_t(m_host->now());
}

// Interfaces and send scheduling.

int32_t P2PInstance::addInterface(int32_t interfaceKind)
{
    P2PInterface* interface = new P2PInterface(this, interfaceKind);
    const int32_t handle = m_interfaces.append(interface);
    // The table holds the interface from now on; only the handle goes back to the caller.
    interface->release();
    return handle;
}

P2PInterface* P2PInstance::interfaceAt(int32_t handle) const
{
    return static_cast<P2PInterface*>(m_interfaces.itemAt(handle));
}

int32_t P2PInstance::nextInterface(int32_t handle) const
{
    return m_interfaces.nextHandle(handle);
}

bool P2PInstance::enqueueSender(int32_t interfaceHandle, P2PPacketEndpoint* sender, int32_t priority)
{
    P2PInterface* interface = interfaceAt(interfaceHandle);
    if (!interface || priority < 0 || priority >= P2PInterface::kPriorities)
        return false;
    // The host is asked for a turn whatever enqueue answered, and the caller gets enqueue's answer
    // unchanged.
    const bool queued = interface->enqueue(sender, priority);
    m_host->requestSendOpportunity(interface->kind());
    return queued;
}

bool P2PInstance::sendOpportunity(int32_t interfaceHandle)
{
    P2PInterface* interface = interfaceAt(interfaceHandle);
    if (!interface)
        return false;
    bool sent = false;
    const bool more = interface->sendOpportunity(interfaceHandle, &sent);
    // Only a turn that really sent something moves m_lastSend, from which onIdleCheck measures the
    // silence.
    if (sent)
        m_lastSend = now();
    // A closing instance also waits for the start-up queue to drain, and this turn may have sent
    // its last entry.
    if (m_closing)
        checkClosed();
    return more;
}

// Receiving.

void P2PInstance::receiveDatagram(
    const uint8_t* bytes, uint32_t length, const sockaddr* source, int32_t interfaceHandle)
{
    // Too short for an identifier, or longer than any ciphertext the
    //    receive buffer can take.
    if (!bytes || length < P2PWireLimits::kHeaderBytes
        || length - P2PWireLimits::kHeaderBytes > P2PWireLimits::kReceiveBuffer)
        return;
    P2PAddress from;
    if (!source || !from.setFromSocketAddress(source))
        return;
    // The scrambled session id picks the endpoint: a session, or the start-up endpoint for 0.
    const uint32_t id = p2pScrambleWords(bytes, length);
    // Id 0 is free for the start-up endpoint because newSession accepts only positive handles as
    // ids.
    P2PPacketEndpoint* endpoint = id ? static_cast<P2PPacketEndpoint*>(sessionById(id)) : &m_startup;
    if (!endpoint)
        return;
    // Handling the packet may close the session and take it out of the table; this reference keeps
    // the endpoint alive until the last use below. The start-up endpoint gets the same balanced
    // pair.
    endpoint->retain();
    // Decrypted with the endpoint's keys; a packet that does not decrypt is dropped.
    uint8_t* plain = m_inBuffer + P2PWireLimits::kHeadroom;
    uint32_t plainLength = 0;
    if (!m_crypto->decryptPacket(endpoint->keyContext(id, 0), bytes + P2PWireLimits::kHeaderBytes,
            length - P2PWireLimits::kHeaderBytes, plain, &plainLength)
        || plainLength > P2PWireLimits::kReceiveBuffer) {
        // The endpoint gets the datagram as it arrived, identifier included, since there is no
        // plaintext to show it.
        endpoint->onUndecryptable(from, interfaceHandle, bytes, length);
        endpoint->release();
        return;
    }
    // The header: flags, timestamp and its echo.
    uint32_t at = 0;
    // An empty plaintext lacks even the flags byte and is dropped.
    bool ok = plainLength > 0;
    if (ok) {
        // With both time flags set the header takes 1 + 2 + 2 bytes and the chunks start at offset
        // 5; with neither they start at 1. The two fields are zeroed for each packet so that
        // values from the one before cannot show through.
        m_inFlags = plain[at++];
        m_inTimestamp = 0;
        m_inEcho = 0;
        if (m_inFlags & P2PPacketFlags::kTimestamp) {
            ok = plainLength - at >= 2;
            if (ok) {
                // Big-endian: the bytes 0x12 0x34 give 0x1234, which is 4660.
                m_inTimestamp = uint16_t(plain[at] << 8 | plain[at + 1]);
                at += 2;
            }
        }
        if (ok && (m_inFlags & P2PPacketFlags::kTimestampEcho)) {
            ok = plainLength - at >= 2;
            if (ok) {
                m_inEcho = uint16_t(plain[at] << 8 | plain[at + 1]);
                at += 2;
            }
        }
    }
    // The chunks go to the endpoint.
    if (ok) {
        // The reader works directly on m_inBuffer, which the next datagram overwrites. Whatever
        // the endpoint wants to keep has to be copied during onPacket.
        m_reader.reset(plain, plainLength, at);
        endpoint->onPacket(from, id, interfaceHandle);
    }
    endpoint->release();
}

// Packet assembly.

bool P2PInstance::beginPacket(uint32_t room, bool startup)
{
    // Starts over in the one shared buffer, so anything assembled but not finished is lost. The
    // order is beginPacket, then beginChunk and the appends for each chunk, then finishPacket or
    // finishAndSend.
    m_outFlags = startup ? uint8_t(P2PPacketFlags::kTimestamp | P2PPacketFlags::kModeStartup)
                         : uint8_t(P2PPacketFlags::kTimestamp);
    // room can only lower the limit: a larger value is cut to kStartupChunkRoom, and a start-up
    // packet gets that limit whatever room says.
    m_outRoom = startup || room > P2PWireLimits::kStartupChunkRoom ? P2PWireLimits::kStartupChunkRoom : room;
    m_outChunks = 0;
    m_outChunkStart = -1;
    m_outEcho = 0;
    m_outLength = 0;
    m_outOpen = true;
    return true;
}

bool P2PInstance::appendRaw(const void* bytes, uint32_t count)
{
    // The subtraction cannot wrap, because m_outChunks starts at 0 and grows only after this
    // check. A refused append leaves the packet as it was.
    if (!m_outOpen || count > m_outRoom - m_outChunks || (!bytes && count))
        return false;
    // memcpy must not be given a null pointer, even for zero bytes, and a null with count 0 is
    // allowed here.
    if (count)
        std::memcpy(m_plain + P2PWireLimits::kHeadroom + m_outChunks, bytes, count);
    m_outChunks += count;
    return true;
}

bool P2PInstance::beginChunk(uint32_t type)
{
    // The chunk before is finished from here on: a refused chunk must not
    // leave dropChunk pointing at it, or the caller's clean-up would cut a
    // chunk already counted as sent (a fragment in flight that never left).
    m_outChunkStart = -1;
    if (!m_outOpen || type > 0xff || m_outRoom - m_outChunks < P2PWireLimits::kChunkHeaderBytes)
        return false;
    // Kept as an offset into the chunk area, with -1 for no open chunk; dropChunk cuts back to it.
    m_outChunkStart = int32_t(m_outChunks);
    // The type and a length of zero. A chunk without a body is thus complete at once, and
    // appendToChunk corrects the length as the body grows.
    const uint8_t header[3] = { uint8_t(type), 0, 0 };
    return appendRaw(header, sizeof header);
}

bool P2PInstance::appendToChunk(const void* bytes, uint32_t count)
{
    if (m_outChunkStart < 0 || !appendRaw(bytes, count))
        return false;
    // The length is rewritten after each append, so the chunk is well formed at any moment and
    // needs no closing call. A body of 300 bytes is 0x012c and gives header bytes 1 and 44.
    const uint32_t body = chunkBodyLength();
    uint8_t* header = m_plain + P2PWireLimits::kHeadroom + m_outChunkStart;
    header[1] = uint8_t(body >> 8);
    header[2] = uint8_t(body);
    return true;
}

bool P2PInstance::appendVarintToChunk(uint64_t value)
{
    // Encoded aside first and appended in one piece, so a varint that does not fit leaves no
    // partial bytes in the chunk.
    uint8_t bytes[kP2PVarintMaxBytes];
    return appendToChunk(bytes, uint32_t(p2pVarintEncode(value, bytes)));
}

uint32_t P2PInstance::chunkBodyLength() const
{
    return m_outChunkStart < 0 ? 0
                               : m_outChunks - uint32_t(m_outChunkStart) - P2PWireLimits::kChunkHeaderBytes;
}

void P2PInstance::dropChunk()
{
    if (m_outChunkStart < 0)
        return;
    // Removes the open chunk with its header and leaves those before it. A chunk begun at offset
    // 40 with 20 body bytes ends at 63; dropping it returns to 40.
    m_outChunks = uint32_t(m_outChunkStart);
    m_outChunkStart = -1;
}

bool P2PInstance::finishPacket(P2PSessionCrypto* keys, uint32_t farSessionId)
{
    if (!m_outOpen)
        return false;
    // The packet is closed even if encryption fails below, so another attempt has to start again
    // at beginPacket.
    m_outOpen = false;
    m_outChunkStart = -1;
    // The header in front of the chunks, last field first.
    uint8_t* start = m_plain + P2PWireLimits::kHeadroom;
    // The header's size depends on the flags, so it is written backwards from the first chunk byte
    // and the chunks need not move. Writing the low byte first leaves each field big-endian. In
    // memory the order is flags, timestamp, echo, just as receiveDatagram reads it.
    if (m_outFlags & P2PPacketFlags::kTimestampEcho) {
        *--start = uint8_t(m_outEcho);
        *--start = uint8_t(m_outEcho >> 8);
    }
    if (m_outFlags & P2PPacketFlags::kTimestamp) {
        // Counts in units of 4 ms: a clock of 10000 gives 2500, sent as 0x09 0xc4. The 16 bits
        // wrap after 262144 ms, a little over four minutes.
        const uint16_t stamp = uint16_t(now() / 4);
        *--start = uint8_t(stamp);
        *--start = uint8_t(stamp >> 8);
    }
    *--start = m_outFlags;
    // Header and chunks together: 100 bytes of chunks behind flags and a timestamp make 103.
    const uint32_t plainLength = uint32_t(m_plain + P2PWireLimits::kHeadroom + m_outChunks - start);
    // Encrypted with the session's keys.
    uint32_t cipherLength = 0;
    if (!m_crypto->encryptPacket(keys, start, plainLength, m_out + P2PWireLimits::kHeaderBytes, &cipherLength)
        || cipherLength > P2PWireLimits::kMaxCiphertext)
        return false;
    // At least twelve bytes, the far session's id scrambled into the front.
    m_outLength = cipherLength + P2PWireLimits::kHeaderBytes;
    for (uint32_t i = m_outLength; i < 12; ++i)
        m_out[i] = 0;
    // Done last, because the id is mixed with the ciphertext, which must already be in place. The
    // receiver undoes it with p2pScrambleWords before it knows which keys to use.
    p2pWriteScrambledId(m_out, m_outLength, farSessionId);
    return true;
}

bool P2PInstance::finishAndSend(
    P2PSessionCrypto* keys, uint32_t farSessionId, const P2PAddress& to, int32_t interfaceHandle)
{
    P2PInterface* interface = interfaceAt(interfaceHandle);
    // finishPacket comes first in the condition, so the packet is closed even when the interface
    // is gone or the address is unset.
    if (!finishPacket(keys, farSessionId) || !interface || !to.socketAddressLength())
        return false;
    // m_out is reused by the next packet, so the host must have sent or copied the bytes by the
    // time this returns.
    m_host->sendDatagram(m_out, m_outLength, to.socketAddress(), to.socketAddressLength(), interface->kind());
    return true;
}

// Timers.

P2PTimer* P2PInstance::createTimer(uint32_t delay, int32_t period,
    void (*callback)(P2PTimer*, uint32_t, P2PObject*), P2PObject* user, bool retainUser)
{
    // The caller receives the creation reference and has to release it. Null means the timer could
    // not be scheduled. A negative period is treated as 0.
    P2PCallbackTimer* timer = new P2PCallbackTimer(callback, user, retainUser);
    if (!timer->scheduleRepeatingOn(&m_timers, int32_t(delay), period > 0 ? period : 0)) {
        p2pRelease(timer);
        return nullptr;
    }
    return timer;
}

int P2PInstance::runTimers()
{
    // Off while timers fire, so callbacks that set new timers do not each wake the host. The host
    // turns notifications on again with setTimerNotifications, whose result tells it how long to
    // wait.
    m_notifications = false;
    return m_timers.fireDueTimers();
}

uint32_t P2PInstance::setTimerNotifications(bool on)
{
    m_notifications = on;
    const uint32_t wait = m_timers.timeUntilNext(kMaxTimerWait);
    // The host waits that long at most: an earlier timer asks for a wake.
    // With no timer this is now + 5000.
    if (on)
        m_wakeTime = now() + wait;
    return wait;
}

void P2PInstance::wakeTimeCheck()
{
    uint32_t due = 0;
    // Only a timer due before the agreed wake time is reported. With a wake at 5000, a new timer
    // for 3000 moves it to 3000, and one for 4000 after that changes nothing.
    if (!m_notifications || !m_timers.nextDueTime(&due) || !p2pTimeBefore(due, m_wakeTime))
        return;
    m_wakeTime = due;
    m_host->setWakeTime(due);
}

void P2PInstance::onSecond(uint32_t)
{
    ++m_seconds;
}

void P2PInstance::onIdleCheck(uint32_t time)
{
    // Something was sent within the idle limit: look again when it ends.
    const uint32_t due = m_lastSend + m_idleLimit;
    // For example, with a limit of 10000 and the last send at 52000, a check at 60000 does no more
    // than move the timer to 62000.
    if (p2pTimeBefore(time, due)) {
        m_idleTimer->setDue(due);
        return;
    }
    // Else one ping, on the session that has heard nothing for longest.
    struct Pick {
        // The callback is a plain function without captures, so its result travels through the
        // data pointer.
        P2PSession* session;
    } pick { nullptr };
    // Sessions with a keepalive still outstanding are passed over, so one silent peer does not
    // take every ping. Returning 1 continues the walk.
    m_byAddress.forEach(
        [](const void*, P2PObject* value, void* data) {
            Pick* p = static_cast<Pick*>(data);
            P2PSession* session = static_cast<P2PSession*>(value);
            if (!(session->flags() & P2PSession::kKeepaliveOutstanding)
                && (!p->session || p2pTimeBefore(session->lastReceive(), p->session->lastReceive())))
                p->session = session;
            return 1;
        },
        &pick);
    if (pick.session)
        pick.session->sendKeepalivePing();
}

// Work.

void P2PInstance::postWork(int32_t kind, P2PObject* item, bool remember, P2PSession* session)
{
    // The list's reference keeps the item alive while the host holds a bare pointer, and
    // completeWork accepts only items found there. An item posted again for its next kind is not
    // added twice.
    if (remember && item && m_pendingWork.handleOf(item) < 0)
        m_pendingWork.append(item);
    m_host->postWork(kind, item, session);
}

void P2PInstance::completeWork(int32_t kind, P2PObject* item)
{
    // Tested before the item, because the closing notice is posted with none.
    if (kind == kWorkClosed) {
        m_host->onClosed();
        return;
    }
    // Only items this instance still holds: anything else is a stale or
    // foreign pointer the host handed back.
    const int32_t handle = item ? m_pendingWork.handleOf(item) : -1;
    if (handle < 0)
        return;
    // The end of a chain of handshake steps: removing the item drops the list's reference.
    if (kind == kWorkDone) {
        m_pendingWork.remove(handle);
        return;
    }
    // A handshake item stays in the list from one kind to the next, until its handler posts
    // kWorkDone. The extra reference covers the case that running it empties the list.
    if (kind >= kWorkInitiatorKeying && kind <= kWorkRepeatNewKeying) {
        item->retain();
        static_cast<P2PWorkItem*>(item)->run(this, kind);
        item->release();
        return;
    }
    // The flows' and sessions' own items run once and are let go.
    item->retain();
    // Removed before it runs: if the notice posts the same item again, postWork must make a new
    // entry instead of finding this one. The casts below rely on the kind alone, so each kind must
    // be posted with its own type of item.
    m_pendingWork.remove(handle);
    if (kind == kWorkFlowWritable)
        static_cast<P2PSendFlow*>(item)->runWritableNotice();
    else if (kind == kWorkRecvFlowStep)
        static_cast<P2PRecvFlow*>(item)->runModeChange();
    else if (kind == kWorkAddressChanged)
        static_cast<P2PSession*>(item)->tellFlowsAddressChanged();
    item->release();
}

// Sessions.

P2PSession* P2PInstance::newSession()
{
    // A session added now would keep the table from emptying and so hold back the closing notice.
    if (m_closing)
        return nullptr;
    P2PSession* session = new P2PSession(this);
    const int32_t handle = m_sessions.append(session);
    if (handle <= 0) {
        session->release();
        return nullptr;
    }
    // The table handle doubles as the session id by which receiveDatagram finds the session, so
    // lookup needs no second index.
    session->setId(uint32_t(handle));
    // The table's reference is the one that counts.
    session->release();
    return session;
}

void P2PInstance::removeSession(P2PSession* session)
{
    // This may drop the last reference, so a caller that goes on using the session must hold its
    // own. A null or already removed session is harmless and still leads to checkClosed.
    const int32_t handle = session ? m_sessions.handleOf(session) : -1;
    // Chunks it queued stay: a close acknowledgement still goes out.
    if (handle > 0)
        m_sessions.remove(handle);
    checkClosed();
}

P2PSession* P2PInstance::sessionById(uint32_t id) const
{
    // Handles are signed: 0x80000000 would turn into a negative one, so the upper half of the
    // range is refused.
    return id > 0x7fffffffu ? nullptr : static_cast<P2PSession*>(m_sessions.itemAt(int32_t(id)));
}

P2PSession* P2PInstance::sessionByTag(const P2PBuffer* tag) const
{
    // Like the other lookups, this returns a borrowed pointer; retain the session before doing
    // anything that could close it.
    return tag ? static_cast<P2PSession*>(m_byTag.get(tag)) : nullptr;
}

P2PSession* P2PInstance::sessionByPeerId(const P2PBuffer* peerId) const
{
    return peerId ? static_cast<P2PSession*>(m_byPeerId.get(peerId)) : nullptr;
}

P2PSession* P2PInstance::sessionByAddress(const P2PAddress* address) const
{
    return address ? static_cast<P2PSession*>(m_byAddress.get(address)) : nullptr;
}

P2PSession* P2PInstance::sessionByDiscriminator(const P2PBuffer* discriminator) const
{
    // Several sessions may share a discriminator, so the table maps it to a set. The answer is the
    // first in the set's identity order, which says nothing about age.
    P2PSortedSet* set
        = discriminator ? static_cast<P2PSortedSet*>(m_byDiscriminator.get(discriminator)) : nullptr;
    return set ? static_cast<P2PSession*>(set->firstItem()) : nullptr;
}

P2PSession* P2PInstance::handshakingSessionTo(const P2PAddress* address) const
{
    // A session still in hello can have several destinations and is not indexed by them, so all
    // tagged sessions are walked. The address must not be null: it is dereferenced in the walk.
    struct Search {
        const P2PAddress* address;
        P2PSession* found;
    } search { address, nullptr };
    m_byTag.forEach(
        [](const void*, P2PObject* value, void* data) {
            Search* s = static_cast<Search*>(data);
            P2PSession* session = static_cast<P2PSession*>(value);
            // In the keying state the session's one address counts; in hello any of its
            // destinations does. Returning 0 ends the walk at the first match.
            if ((session->state() == P2PSession::kKeying && session->address().equals(s->address))
                || (session->state() == P2PSession::kHello && session->hasDestination(*s->address))) {
                s->found = session;
                return 0;
            }
            return 1;
        },
        &search);
    return search.found;
}

bool P2PInstance::registerTag(P2PBuffer* tag, P2PSession* session)
{
    return tag && m_byTag.set(session, tag);
}

void P2PInstance::unregisterTag(const P2PBuffer* tag, P2PSession* session)
{
    // The entry goes only if it still leads to this session, since the key may meanwhile belong to
    // another. Peer ids and addresses are guarded in the same way.
    if (tag && m_byTag.get(tag) == session)
        m_byTag.remove(tag);
}

bool P2PInstance::registerPeerId(P2PBuffer* peerId, P2PSession* session)
{
    return peerId && m_byPeerId.set(session, peerId);
}

void P2PInstance::unregisterPeerId(const P2PBuffer* peerId, P2PSession* session)
{
    if (peerId && m_byPeerId.get(peerId) == session)
        m_byPeerId.remove(peerId);
}

bool P2PInstance::registerAddress(P2PAddress* address, P2PSession* session)
{
    return address && m_byAddress.set(session, address);
}

void P2PInstance::unregisterAddress(const P2PAddress* address, P2PSession* session)
{
    if (address && m_byAddress.get(address) == session)
        m_byAddress.remove(address);
}

bool P2PInstance::registerDiscriminator(P2PBuffer* discriminator, P2PSession* session)
{
    if (!discriminator)
        return false;
    P2PSortedSet* set = static_cast<P2PSortedSet*>(m_byDiscriminator.get(discriminator));
    if (!set) {
        set = new P2PSortedSet(p2pLessByIdentity, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem);
        const int stored = m_byDiscriminator.set(set, discriminator);
        // After a successful store the table keeps the set; after a failed one this frees it, and
        // the pointer is not used again.
        set->release();
        if (!stored)
            return false;
    }
    // Registering the same session twice counts as success and leaves one entry.
    return set->contains(session) || set->insert(session);
}

void P2PInstance::unregisterDiscriminator(const P2PBuffer* discriminator, P2PSession* session)
{
    P2PSortedSet* set
        = discriminator ? static_cast<P2PSortedSet*>(m_byDiscriminator.get(discriminator)) : nullptr;
    if (!set)
        return;
    set->removeExact(session);
    // The last session takes the set with it, so the table does not fill up with empty ones.
    if (!set->count())
        m_byDiscriminator.remove(discriminator);
}

P2PBuffer* P2PInstance::newTag()
{
    // Draws again until the tag is not in use. The tag is not registered here: the caller owns the
    // buffer and passes it to registerTag. Null means the random source failed.
    for (;;) {
        uint8_t bytes[P2PStartupEndpoint::kTagBytes];
        if (!m_crypto->randomBytes(bytes, sizeof bytes))
            return nullptr;
        P2PBuffer* tag = new P2PBuffer;
        tag->init(bytes, sizeof bytes, 0);
        if (!m_byTag.get(tag))
            return tag;
        tag->release();
    }
}

// Flows waiting for a session.

bool P2PInstance::addWaitingFlow(P2PSendFlow* flow)
{
    return m_waitingFlows.contains(flow) || m_waitingFlows.insert(flow);
}

void P2PInstance::removeWaitingFlow(P2PSendFlow* flow)
{
    m_waitingFlows.removeExact(flow);
}

void P2PInstance::offerSessionToWaitingFlows(
    P2PSession* session, P2PSession* sameIdentity, const P2PBuffer* identity, const P2PAddress* address)
{
    struct Offer {
        P2PSession* session;
        P2PSession* same;
        const P2PBuffer* identity;
        const P2PAddress* address;
    } offer { session, sameIdentity, identity, address };
    // A flow's callback may take it out of the waiting set. The retain and release functions are
    // passed along so that the flow lives until its callback is done.
    m_waitingFlows.forEachSafely(
        [](void* item, void* data) {
            Offer* o = static_cast<Offer*>(data);
            static_cast<P2PSendFlow*>(item)->sessionReady(o->session, o->same, o->identity, o->address);
            return true;
        },
        &offer, p2pRetainItem, p2pReleaseItem);
}

void P2PInstance::sessionGoneForWaitingFlows(P2PSession* session)
{
    m_waitingFlows.forEachSafely(
        [](void* item, void* data) {
            static_cast<P2PSendFlow*>(item)->sessionGone(static_cast<P2PSession*>(data));
            return true;
        },
        session, p2pRetainItem, p2pReleaseItem);
}

// Opening send flows.

bool P2PInstance::applyMetadata(P2PSendFlow* flow, const P2PFlowDescriptor* metadata)
{
    // No metadata is a success, and the flow is left as it is.
    if (!metadata)
        return true;
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!m_codec->encode(metadata, &bytes, &length))
        return false;
    if (length > P2PWireLimits::kMaxSignature) {
        VHgc::libraryFreeHook(bytes);
        return false;
    }
    // From here the flow has the encoded buffer; it is freed in this method only when its length
    // is refused.
    flow->setMetadata(bytes, length);
    return true;
}

P2PSendFlow* P2PInstance::openWith(const sockaddr* const* addresses, uint32_t count, uint32_t options,
    const uint8_t* discriminator, uint32_t discriminatorLength, const P2PFlowDescriptor* metadata,
    uint32_t sendBufferLimit, int32_t priority, void* context)
{
    (void)options;
    // A null address array is accepted if count is 0. Priorities run from 0 to 7.
    if (m_closing || (!addresses && count) || priority < 0 || priority > 7)
        return nullptr;
    P2PSendFlow* flow
        = new P2PSendFlow(this, context, discriminator, discriminatorLength, sendBufferLimit, priority);
    P2PList* list = P2PAddress::listFromSocketAddresses(addresses, count);
    // Tested in this order, the flow joins the waiting set only once its addresses and metadata
    // are good. On failure it is closed before the creation reference is released.
    if (!list || !applyMetadata(flow, metadata) || !addWaitingFlow(flow)) {
        p2pRelease(list);
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->open(list, P2PSendFlow::kFirstDelay, P2PSendFlow::kStagger);
    list->release();
    // open returns nothing, so its outcome is read from the flow; a flow that did not open is not
    // handed out.
    if (!flow->isOpen()) {
        flow->close();
        flow->release();
        return nullptr;
    }
    // The caller's reference is the one the flow was made with.
    flow->markHanded();
    return flow;
}

P2PSendFlow* P2PInstance::openFlow(const sockaddr* const* addresses, uint32_t count, uint32_t options,
    const P2PEndpointDiscriminator* discriminator, const P2PFlowDescriptor* metadata,
    uint32_t sendBufferLimit, int32_t priority, void* context)
{
    if (m_closing || (!addresses && count))
        return nullptr;
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!m_crypto->encodeDiscriminator(discriminator, &bytes, &length))
        return nullptr;
    // An encoding of length 0 is passed on as null, that is, as no discriminator.
    P2PSendFlow* flow = openWith(addresses, count, options, length ? bytes : nullptr, length, metadata,
        sendBufferLimit, priority, context);
    // The encoded bytes go as soon as openWith returns, whether it succeeded or not, so the flow
    // must not rely on this pointer.
    if (bytes)
        VHgc::libraryFreeHook(bytes);
    return flow;
}

P2PSendFlow* P2PInstance::openFlowToEpd(const sockaddr* const* addresses, uint32_t count, uint32_t options,
    const uint8_t* discriminator, uint32_t discriminatorLength, const P2PFlowDescriptor* metadata,
    uint32_t sendBufferLimit, int32_t priority, void* context)
{
    // Checked here because openWith itself takes a null discriminator, which openFlow may pass.
    if (!discriminator)
        return nullptr;
    return openWith(addresses, count, options, discriminator, discriminatorLength, metadata, sendBufferLimit,
        priority, context);
}

P2PSendFlow* P2PInstance::openFlowOnSession(P2PFlow* existing, const P2PFlowDescriptor* metadata,
    uint32_t sendBufferLimit, int32_t priority, void* context)
{
    // The existing flow must belong to this instance and sit on an open session, because the new
    // flow attaches to that session at once.
    if (m_closing || !existing || existing->instance() != this || !existing->session()
        || !existing->session()->isOpen() || priority < 0 || priority > 7)
        return nullptr;
    // Neither addresses nor a discriminator are needed, and the flow does not join the waiting
    // set: its session is already known.
    P2PSendFlow* flow = new P2PSendFlow(this, context, nullptr, 0, sendBufferLimit, priority);
    if (!applyMetadata(flow, metadata)) {
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->attach(existing->session());
    if (!flow->isOpen()) {
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->markHanded();
    return flow;
}

// Settings, keepalives and closing.

void P2PInstance::setGiveUpTime(uint32_t milliseconds)
{
    // Zero restores the default instead of switching the limit off; setKeepaliveInterval does
    // likewise.
    m_giveUpTime = milliseconds ? milliseconds : kDefaultGiveUpTime;
}

void P2PInstance::setKeepaliveInterval(uint32_t milliseconds)
{
    m_keepaliveInterval = milliseconds ? milliseconds : kDefaultKeepaliveInterval;
}

void P2PInstance::pingOpenSessions()
{
    // The walk goes by handle: 0 asks for the first one, and a result of 0 or less ends it.
    for (int32_t h = m_sessions.nextHandle(0); h > 0; h = m_sessions.nextHandle(h)) {
        P2PSession* session = static_cast<P2PSession*>(m_sessions.itemAt(h));
        if (session->isOpen())
            session->sendKeepalivePing();
    }
}

void P2PInstance::setGroupLayer(P2PObject* layer, P2PFlowDelegate* delegate)
{
    // Retained before the old one is released, so that setting the same layer again cannot destroy
    // it in between.
    p2pRetain(layer);
    p2pRelease(m_groupLayer);
    m_groupLayer = layer;
    // Clearing the layer clears the delegate too, whatever was passed, so no calls go to a
    // delegate whose layer has been let go.
    m_groupDelegate = layer ? delegate : nullptr;
}

void P2PInstance::close()
{
    if (m_closing)
        return;
    // Set before anything is called, so that new sessions and flows are refused from here on and a
    // nested close returns at once.
    m_closing = true;
    if (m_groupDelegate)
        m_groupDelegate->onInstanceClosing();
    // Every session aborts; a snapshot, since closing removes them.
    P2PList snapshot(p2pRetainItem, p2pReleaseItem);
    snapshot.appendAll(&m_sessions);
    for (int32_t h = snapshot.nextHandle(0); h > 0; h = snapshot.nextHandle(h))
        static_cast<P2PSession*>(snapshot.itemAt(h))->close(P2PSession::kCloseAbort);
    // Needed when there were no sessions at all, since then no removeSession would make this
    // check. Sessions that take longer to close reach it through removeSession.
    checkClosed();
}

void P2PInstance::checkClosed()
{
    if (!m_closing || m_closedNotified || m_destroying || m_sessions.count() || !m_startup.isQueueEmpty())
        return;
    // Set before posting, so the notice goes out once however often the conditions are met again.
    m_closedNotified = true;
    // Sent by way of the host's queue, so onClosed runs from completeWork and not in the middle of
    // a close or a removal.
    postWork(kWorkClosed, nullptr, false, nullptr);
}

} // namespace p2p
