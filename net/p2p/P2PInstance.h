// net/p2p/P2PInstance.h
//
// P2PInstance: the protocol library for one peer-to-peer connection. It
// owns the session table, the startup endpoint that runs handshakes (id 0),
// the host's interfaces with their send queues, the timers, and the tables
// by which sessions and flows find each other. It reaches the outside world
// only through its P2PHost, on the host's network thread: no threads, no
// locks, no logging.
//
// The host owns the instance and destroys it through its destructor (never
// a release), and only after onClosed; the crypto adapter and the codec
// outlive it.
//
// Packets: one instance-wide assembly buffer with 8 bytes of headroom in
// front of the chunks, so flags and timestamps are put in front without a
// copy; one 8192-byte buffer every received datagram is decrypted into and
// parsed in place.
#pragma once

#include "net/p2p/P2PStartupEndpoint.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PDictionary.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PSortedSet.h"
#include "net/p2p/base/P2PTimerList.h"

#include <cstdint>

struct sockaddr;

namespace p2p {

class P2PCryptoAdapter;
class P2PEndpointDiscriminator;
class P2PFlow;
class P2PFlowDelegate;
class P2PFlowDescriptor;
class P2PFlowMetadataCodec;
class P2PHost;
class P2PInstance;
class P2PInterface;
class P2PSendFlow;
class P2PSession;
class P2PSessionCrypto;
class P2PTimer;

// The instance's timers: the host's clock, and a wake-time check whenever
// the earliest timer changes.
class P2PInstanceTimerQueue : public P2PTimerList {
public:
    explicit P2PInstanceTimerQueue(P2PInstance* instance)
        : m_instance(instance)
    {
    }
    uint32_t now() const override;
    void changed() override;

private:
    P2PInstance* m_instance;
};

class P2PInstance {
public:
    // Work-item kinds; the handshake's are in P2PHandshake.h.
    enum WorkKind : int32_t {
        kWorkDone = 0,
        kWorkFlowWritable = 11,
        kWorkRecvFlowStep = 12,
        kWorkClosed = 13,
        kWorkAddressChanged = 14,
    };
    static constexpr uint32_t kIdleLimit = 3600000;
    static constexpr uint32_t kIdlePingInterval = 5000;
    static constexpr uint32_t kMaxTimerWait = 5000;
    static constexpr uint32_t kDefaultGiveUpTime = 120000;
    static constexpr uint32_t kDefaultIdleTime = 300000;
    static constexpr uint32_t kDefaultCloseWait = 90000;
    static constexpr uint32_t kDefaultKeepaliveInterval = 3600000;

    // All four are required: a missing one, or random bytes that cannot be
    // drawn, ends the process (the library cannot work without them).
    P2PInstance(
        P2PHost* host, P2PFlowDelegate* delegate, P2PCryptoAdapter* crypto, P2PFlowMetadataCodec* codec);
    virtual ~P2PInstance();
    P2PInstance(const P2PInstance&) = delete;
    P2PInstance& operator=(const P2PInstance&) = delete;

    // Entry points of the host.
    int32_t addInterface(int32_t interfaceKind);
    void receiveDatagram(
        const uint8_t* bytes, uint32_t length, const sockaddr* source, int32_t interfaceHandle);
    bool sendOpportunity(int32_t interfaceHandle);
    uint32_t setTimerNotifications(bool on);
    int runTimers();
    void completeWork(int32_t kind, P2PObject* item);
    void pingOpenSessions();
    P2PSendFlow* openFlow(const sockaddr* const* addresses, uint32_t count, uint32_t options,
        const P2PEndpointDiscriminator* discriminator, const P2PFlowDescriptor* metadata,
        uint32_t sendBufferLimit, int32_t priority, void* context);
    P2PSendFlow* openFlowToEpd(const sockaddr* const* addresses, uint32_t count, uint32_t options,
        const uint8_t* discriminator, uint32_t discriminatorLength, const P2PFlowDescriptor* metadata,
        uint32_t sendBufferLimit, int32_t priority, void* context);
    P2PSendFlow* openFlowOnSession(P2PFlow* existing, const P2PFlowDescriptor* metadata,
        uint32_t sendBufferLimit, int32_t priority, void* context);
    void setGiveUpTime(uint32_t milliseconds);
    void setKeepaliveInterval(uint32_t milliseconds);
    void close();

    // Collaborators and settings.
    P2PHost* host() const { return m_host; }
    P2PFlowDelegate* delegate() const { return m_delegate; }
    P2PCryptoAdapter* crypto() const { return m_crypto; }
    P2PFlowMetadataCodec* codec() const { return m_codec; }
    P2PStartupEndpoint* startup() { return &m_startup; }
    P2PTimerList* timers() { return &m_timers; }
    uint32_t now() const;
    uint64_t seconds() const { return m_seconds; }
    bool isClosing() const { return m_closing; }
    uint32_t giveUpTime() const { return m_giveUpTime; }
    uint32_t idleTime() const { return m_idleTime; }
    uint32_t closeWait() const { return m_closeWait; }
    uint32_t keepaliveInterval() const { return m_keepaliveInterval; }
    int32_t forwardedHelloMode() const { return m_forwardedHelloMode; }
    void setForwardedHelloMode(int32_t mode) { m_forwardedHelloMode = mode; }
    bool acceptsRedirects() const { return m_acceptRedirects; }
    void setAcceptsRedirects(bool on) { m_acceptRedirects = on; }

    // Services of the rest of the library.
    P2PTimer* createTimer(uint32_t delay, int32_t period, void (*callback)(P2PTimer*, uint32_t, P2PObject*),
        P2PObject* user, bool retainUser);
    void postWork(int32_t kind, P2PObject* item, bool remember, P2PSession* session);
    bool enqueueSender(int32_t interfaceHandle, P2PPacketEndpoint* sender, int32_t priority);
    P2PInterface* interfaceAt(int32_t handle) const;
    // Handles of every interface, in order; walk with nextInterface(0).
    int32_t nextInterface(int32_t handle) const;

    // Packet assembly (one packet at a time).
    bool beginPacket(uint32_t room, bool startup);
    void addPacketFlags(uint8_t flags) { m_outFlags |= flags; }
    void setPacketMode(uint8_t mode)
    {
        m_outFlags = uint8_t((m_outFlags & ~P2PPacketFlags::kModeMask) | (mode & P2PPacketFlags::kModeMask));
    }
    void setPacketEcho(uint16_t echo)
    {
        m_outEcho = echo;
        m_outFlags |= P2PPacketFlags::kTimestampEcho;
    }
    bool appendRaw(const void* bytes, uint32_t count);
    bool beginChunk(uint32_t type);
    bool appendToChunk(const void* bytes, uint32_t count);
    bool appendVarintToChunk(uint64_t value);
    uint32_t chunkBodyLength() const;
    void dropChunk();
    // The open packet abandoned unsent.
    void dropPacket()
    {
        m_outOpen = false;
        m_outChunkStart = -1;
    }
    // The datagram (4 + ciphertext) for the host; false, and nothing to
    // send, when no packet is open or the cipher fails.
    bool finishPacket(P2PSessionCrypto* keys, uint32_t farSessionId);
    const uint8_t* datagram() const { return m_out; }
    uint32_t datagramLength() const { return m_outLength; }
    // finishPacket, then the host sends it on that interface.
    bool finishAndSend(
        P2PSessionCrypto* keys, uint32_t farSessionId, const P2PAddress& to, int32_t interfaceHandle);

    // The packet being read.
    uint8_t packetFlags() const { return m_inFlags; }
    uint16_t packetTimestamp() const { return m_inTimestamp; }
    uint16_t packetEcho() const { return m_inEcho; }
    // The next chunk of the current packet; false at the end, with type the
    // end's type (0 when fewer than 3 bytes remained, else the type of the
    // chunk that ran past the end: 0xFF for padding).
    bool nextChunk(uint8_t* type, const uint8_t** body, uint32_t* length)
    {
        return m_reader.nextChunk(type, body, length);
    }

    // Sessions.
    P2PSession* newSession();
    void removeSession(P2PSession* session);
    P2PSession* sessionById(uint32_t id) const;
    P2PSession* sessionByTag(const P2PBuffer* tag) const;
    P2PSession* sessionByPeerId(const P2PBuffer* peerId) const;
    P2PSession* sessionByAddress(const P2PAddress* address) const;
    P2PSession* sessionByDiscriminator(const P2PBuffer* discriminator) const;
    // An initiator of the tag table aiming at that address: keying with it,
    // or saying hello to it.
    P2PSession* handshakingSessionTo(const P2PAddress* address) const;
    bool registerTag(P2PBuffer* tag, P2PSession* session);
    void unregisterTag(const P2PBuffer* tag, P2PSession* session);
    bool registerPeerId(P2PBuffer* peerId, P2PSession* session);
    void unregisterPeerId(const P2PBuffer* peerId, P2PSession* session);
    bool registerAddress(P2PAddress* address, P2PSession* session);
    void unregisterAddress(const P2PAddress* address, P2PSession* session);
    bool registerDiscriminator(P2PBuffer* discriminator, P2PSession* session);
    void unregisterDiscriminator(const P2PBuffer* discriminator, P2PSession* session);
    // 16 random bytes no current session uses as its tag; null when the
    // random source fails.
    P2PBuffer* newTag();
    uint32_t sessionCount() const { return m_sessions.count(); }
    // Walks of sessions: handles, with sessionById.
    int32_t nextSessionHandle(int32_t handle) const { return m_sessions.nextHandle(handle); }

    // Flows waiting for a session.
    bool addWaitingFlow(P2PSendFlow* flow);
    void removeWaitingFlow(P2PSendFlow* flow);
    // session is usable (keying or open); sameIdentity the session already
    // known for that identity, if any.
    void offerSessionToWaitingFlows(
        P2PSession* session, P2PSession* sameIdentity, const P2PBuffer* identity, const P2PAddress* address);
    void sessionGoneForWaitingFlows(P2PSession* session);
    uint32_t waitingFlowCount() const { return uint32_t(m_waitingFlows.count()); }

    // Evaluated after close and after every session removal.
    void checkClosed();
    void noteSent() { m_lastSend = now(); }
    void wakeTimeCheck();
    bool notificationsOn() const { return m_notifications; }
    uint32_t requestedWakeTime() const { return m_wakeTime; }
    uint32_t pendingWorkCount() const { return m_pendingWork.count(); }

    // Sessions that sent or received time-critical data within 800 ms.
    uint32_t timeCriticalSenders() const { return m_tcSenders; }
    uint32_t timeCriticalReceivers() const { return m_tcReceivers; }
    void countTimeCriticalSender(int delta) { m_tcSenders += uint32_t(delta); }
    void countTimeCriticalReceiver(int delta) { m_tcReceivers += uint32_t(delta); }
    // Where receive flows put a message of several fragments together.
    P2PBuffer& reassemblyBuffer() { return m_reassembly; }

    // The group layer, which the overlay library registers with the first
    // overlay of this instance: it is the delegate of every group flow a
    // peer opens (none refuses them), hears the instance close, and is
    // released once the sessions are gone.
    P2PObject* groupLayer() const { return m_groupLayer; }
    P2PFlowDelegate* groupDelegate() const { return m_groupDelegate; }
    void setGroupLayer(P2PObject* layer, P2PFlowDelegate* delegate);

private:
    friend class P2PInstanceTimer;
    void onSecond(uint32_t now);
    void onIdleCheck(uint32_t now);
    bool applyMetadata(P2PSendFlow* flow, const P2PFlowDescriptor* metadata);
    P2PSendFlow* openWith(const sockaddr* const* addresses, uint32_t count, uint32_t options,
        const uint8_t* discriminator, uint32_t discriminatorLength, const P2PFlowDescriptor* metadata,
        uint32_t sendBufferLimit, int32_t priority, void* context);

    P2PHost* m_host;
    P2PFlowDelegate* m_delegate;
    P2PCryptoAdapter* m_crypto;
    P2PFlowMetadataCodec* m_codec;
    P2PList m_interfaces;
    P2PList m_sessions;
    P2PDictionary m_byTag;
    P2PDictionary m_byPeerId;
    P2PSortedSet m_waitingFlows;
    P2PDictionary m_byAddress;
    P2PDictionary m_byDiscriminator;
    P2PInstanceTimerQueue m_timers;
    P2PList m_pendingWork;
    P2PStartupEndpoint m_startup;
    uint64_t m_seconds = 0;

    // The packet being read.
    uint8_t m_inFlags = 0;
    uint16_t m_inTimestamp = 0;
    uint16_t m_inEcho = 0;
    uint8_t m_inBuffer[P2PWireLimits::kHeadroom + P2PWireLimits::kReceiveBuffer];
    P2PPacketReader m_reader;

    // The packet being assembled: chunks from m_plain + kHeadroom.
    uint8_t m_outFlags = 0;
    uint16_t m_outEcho = 0;
    uint32_t m_outChunks = 0;
    int32_t m_outChunkStart = -1;
    uint32_t m_outRoom = 0;
    bool m_outOpen = false;
    // Padding the cipher may write after the chunks.
    uint8_t m_plain[P2PWireLimits::kHeadroom + P2PWireLimits::kStartupChunkRoom + 64];
    uint8_t m_out[P2PWireLimits::kHeaderBytes + P2PWireLimits::kMaxCiphertext + 64];
    uint32_t m_outLength = 0;

    P2PTimer* m_idleTimer = nullptr;
    P2PTimer* m_secondsTimer = nullptr;
    uint32_t m_lastSend = 0;
    uint32_t m_idleLimit = kIdleLimit;
    uint32_t m_giveUpTime = kDefaultGiveUpTime;
    uint32_t m_idleTime = kDefaultIdleTime;
    uint32_t m_closeWait = kDefaultCloseWait;
    uint32_t m_keepaliveInterval = kDefaultKeepaliveInterval;
    int32_t m_forwardedHelloMode = 1;
    bool m_acceptRedirects = true;
    bool m_notifications = false;
    uint32_t m_wakeTime = 0;
    uint32_t m_tcSenders = 0;
    uint32_t m_tcReceivers = 0;
    P2PBuffer m_reassembly;
    P2PObject* m_groupLayer = nullptr;
    P2PFlowDelegate* m_groupDelegate = nullptr;
    bool m_closing = false;
    bool m_closedNotified = false;
    bool m_destroying = false;
};

} // namespace p2p
