// net/p2p/P2PSession.h
//
// P2PSession: one secure association with one peer, a packet endpoint
// whose id is its handle in the instance's session table. It carries the
// handshake's state (tag, discriminator, destinations, keying bodies and
// components, certificate, key context, the datagrams that failed to
// decrypt while keying), its timing settings copied from the instance, and
// its close and teardown.
//
// States: -1 new, 1 hello, 2 keying, 3 open, 4 aborted, 5 closing, 6 closed
// by peer, 7 closed. A responder goes from new to open at once.
//
// Session chunks handled here: ping and ping reply, close request and
// acknowledgement, forwarded hellos; user data, buffer probes,
// acknowledgements and flow exceptions go to the flows they name.
//
// Transmission (P2PSessionTransmit.cpp): one flow's data per packet, the
// acknowledgements riding along, within a congestion window that grows on
// clean acknowledgements and falls on loss or timeout; round trips from the
// packets' timestamp echoes set the retransmission timeout.
#pragma once

#include "net/p2p/P2PPacketEndpoint.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"

#include <cstdint>

namespace p2p {

class P2PCertificate;
class P2PInstance;
class P2PRangeSet;
class P2PRecvFlow;
class P2PSendFlow;
class P2PSendFragment;
class P2PSessionCrypto;
class P2PTimer;

class P2PSession : public P2PPacketEndpoint {
public:
    enum State : int32_t {
        kNew = -1,
        kHello = 1,
        kKeying = 2,
        kOpen = 3,
        kAborted = 4,
        kClosing = 5,
        kClosedByPeer = 6,
        kClosed = 7,
    };
    enum Flags : uint32_t {
        kKeyed = 0x1,
        kRttMeasured = 0x2,
        kInitiator = 0x4,
        kCloseStarted = 0x8,
        kTornDown = 0x10,
        kAddressRegistered = 0x20,
        kKeepaliveOutstanding = 0x40,
        kFirstUnackedNoted = 0x80,
        kAcknowledgeNow = 0x100,
        kDataUnacknowledged = 0x200,
        kBeyondWindow = 0x400,
        kNoResponderKeyingYet = 0x800,
        kMatchedByCheck = 0x1000,
    };
    enum CloseKind : int32_t {
        kCloseNormal = 0,
        kClosePeerAsked = 1,
        kCloseAbort = 2,
        kClosePeerAcknowledged = 3
    };
    static constexpr uint32_t kHandshakeDeadline = 95000;
    static constexpr uint32_t kMaxDestinations = 24;
    static constexpr uint32_t kMaxEarlyDatagrams = 12;
    static constexpr uint32_t kRetryStep = 1500;
    static constexpr uint32_t kKeepaliveCheck = 5000;
    static constexpr uint32_t kPeerCloseLinger = 19000;
    static constexpr uint32_t kCloseRepeat = 5000;
    // Transmission and congestion control.
    static constexpr uint32_t kChunkRoom = 1195;
    static constexpr uint32_t kInitialWindow = 3072;
    static constexpr uint32_t kMinimumWindow = 3072;
    static constexpr uint32_t kTimeoutWindow = 1024;
    static constexpr uint32_t kInitialTimeout = 3000;
    static constexpr uint32_t kMinimumTimeout = 250;
    static constexpr uint32_t kTimeoutCeiling = 10000;
    static constexpr uint32_t kDelayedAck = 200;
    static constexpr uint32_t kTimeCriticalSpan = 800;
    static constexpr uint32_t kPacketsPerAck = 6;
    static constexpr uint32_t kMissesForLoss = 3;
    static constexpr uint32_t kAckPriority = 3;
    static constexpr uint32_t kFragmentOverhead = 32;

    explicit P2PSession(P2PInstance* instance);
    ~P2PSession() override;

    P2PInstance* instance() const { return m_instance; }
    int32_t state() const { return m_state; }
    uint32_t id() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    uint32_t farId() const { return m_farId; }
    uint32_t flags() const { return m_flags; }
    bool isInitiator() const { return m_flags & kInitiator; }
    bool isOpen() const { return m_state == kOpen; }
    const P2PAddress& address() const { return m_address; }
    int32_t interfaceHandle() const { return m_interface; }
    const P2PBuffer* tag() const { return m_tag; }
    const P2PBuffer* discriminator() const { return m_discriminator; }
    const P2PCertificate* certificate() const { return m_certificate; }
    P2PSessionCrypto* keys() const { return m_keys; }
    uint32_t lastReceive() const { return m_lastReceive; }
    // Until round trips are measured: the starting estimates.
    uint32_t smoothedRtt() const { return m_smoothedRtt; }
    uint32_t timeoutEstimate() const { return m_timeoutEstimate; }
    uint32_t timeoutInUse() const { return m_timeoutInUse; }
    uint32_t rttVariance() const { return m_rttVariance; }
    uint32_t congestionWindow() const { return m_window; }
    uint32_t slowStartThreshold() const { return m_threshold; }
    uint32_t bytesInFlight() const { return m_bytesInFlight; }
    uint32_t fragmentsInFlight() const { return m_inFlight.count(); }
    uint32_t transmissionSerial() const { return m_serial; }
    uint32_t packetsSinceAcknowledgement() const { return m_packetsSinceAck; }
    uint32_t lastSend() const { return m_lastSend; }
    uint32_t giveUpTime() const { return m_giveUpTime; }
    void setGiveUpTime(uint32_t ms) { m_giveUpTime = ms; }
    uint32_t keepaliveInterval() const { return m_keepaliveInterval; }
    // Writes the interval and makes the keepalive check run at once.
    void setKeepaliveInterval(uint32_t ms);
    uint32_t destinationCount() const { return m_destinations.count(); }
    bool hasDestination(const P2PAddress& address) const;
    uint32_t earlyDatagramCount() const { return m_early ? m_early->count() : 0; }
    const P2PBuffer* responderKeying() const { return m_responderKeying; }
    const P2PBuffer* initiatorComponent() const { return m_initiatorComponent; }

    // P2PPacketEndpoint.
    int transmit(int32_t interfaceHandle, int32_t interfaceKind, int32_t priority) override;
    P2PSessionCrypto* keyContext(uint32_t sessionId, int32_t direction) override;
    bool beforeSend(bool recordTime) override;
    void onPacket(const P2PAddress& source, uint32_t sessionId, int32_t interfaceHandle) override;
    void onUndecryptable(
        const P2PAddress& source, int32_t interfaceHandle, const uint8_t* datagram, uint32_t length) override;

    // A chunk sent as this session (its mode, its keys) to its address and
    // interface, through the startup endpoint's queue.
    void queueChunk(uint8_t type, const uint8_t* body, uint32_t length);
    void sendKeepalivePing();
    // The address-change probe: 0x00, the seconds counter (8 bytes, least
    // significant first), and SHA-256 over those 9 bytes, the probed
    // address's wire form and the startup endpoint's secret.
    static constexpr uint32_t kProbeBytes = 41;
    static constexpr uint64_t kProbeLifetime = 132;
    bool makeProbe(uint64_t counter, const P2PAddress& address, uint8_t out[kProbeBytes]) const;
    uint64_t highestProbe() const { return m_highestProbe; }
    void setAddress(const P2PAddress& address);
    // A change restarts the round-trip measurement and, when open, asks
    // for turns on the new interface at every priority.
    void setInterface(int32_t handle);
    void close(int32_t kind);
    // Uses by flows and the handshake; a release to 0 starts the idle timer
    // of an open session and aborts one in the hello state.
    void addUser();
    void dropUser();
    uint32_t userCount() const { return m_users; }
    void startIdleAndKeepalive();

    // Flows (P2PSessionTransmit.cpp).
    // The flow's identifier in the send-flow table (from 2), 0 on failure.
    uint32_t attachSendFlow(P2PSendFlow* flow);
    void detachSendFlow(P2PSendFlow* flow);
    P2PSendFlow* sendFlow(uint64_t id) const;
    P2PRecvFlow* recvFlow(uint64_t id) const;
    uint32_t recvFlowCount() const { return m_recvFlows.count(); }
    void removeRecvFlow(P2PRecvFlow* flow);
    // Work kind 14: a probe moved the session.
    void tellFlowsAddressChanged();
    // A flow with data joins its priority's queue; the session asks the
    // instance for a turn while the window has room.
    void scheduleFlow(P2PSendFlow* flow, int32_t priority);
    void askToTransmit();
    // A receive flow joins the set that acknowledges: after the delayed-
    // acknowledgement wait, or in the next packet.
    void needsAcknowledgement(P2PRecvFlow* flow);
    void acknowledgeNow(P2PRecvFlow* flow);
    bool addInFlight(P2PSendFragment* fragment);
    void removeInFlight(P2PSendFragment* fragment);
    void restartRetransmission();
    bool sendsTimeCritical() const { return m_tcSendTimer != nullptr; }
    bool uncontended() const;
    // A flow of priority above 3 wrote into the packet being built.
    void noteTimeCriticalSend();
    // Initiator handshake (P2PHandshake.cpp).
    bool startHandshake(const uint8_t* discriminator, uint32_t length);
    bool addDestination(const P2PAddress& address, uint32_t delay);
    void onRedirect(const P2PList& addresses, const P2PAddress& from);
    bool onResponderHello(const uint8_t* cookie, uint32_t cookieLength, P2PCertificate* certificate,
        const P2PAddress& from, int32_t interfaceHandle);
    bool onResponderKeying(const uint8_t* body, uint32_t length);
    bool onCookieChange(const uint8_t* body, uint32_t length);
    // Responder set-up from a computed keying.
    bool setUpResponder(class P2PResponderHandshake* item);
    // The keying body being repeated (retries stop when it changes).
    const P2PBuffer* keyingBody() const { return m_keyingBody; }
    void hasNewKeyingBody(P2PBuffer* body);

private:
    friend class P2PInitiatorHandshake;
    friend class P2PResponderHandshake;
    friend class P2PResponderKeying;
    friend class P2PCookieChange;
    friend class P2PHelloRetry;
    friend class P2PKeyingRetry;

    static void deadline(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void idleFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void keepaliveFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void closeRepeatFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void lingerEnded(P2PTimer* timer, uint32_t now, P2PObject* user);
    void readSessionChunks(const P2PAddress& source, int32_t interfaceHandle);
    // Timestamps, echoes and the time-critical marks of a packet read.
    void notePacketTimes();
    bool onUserData(bool next, const uint8_t* body, uint32_t length);
    bool onAcknowledgementChunk(uint8_t type, const uint8_t* body, uint32_t length);
    P2PRecvFlow* makeRecvFlow(uint64_t id, const uint8_t* options, uint32_t optionsLength);
    void afterAcknowledgements(uint32_t highestSerial, uint32_t bytesBefore);
    void lossUpdate(uint32_t before);
    void growthUpdate(uint32_t before);
    bool writeAcknowledgements();
    int writeData(int32_t priority);
    void closeFlows();
    static void ackTimerFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void retransmitFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void tcSendFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void tcReceiveFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    void onPingReply(const uint8_t* body, uint32_t length, const P2PAddress& source, int32_t interfaceHandle);
    void readStartupChunks();
    void tearDown(bool full);
    void cancelTimer(P2PTimer*& timer);
    // The keys and identity bookkeeping of kind 2 and kind 8.
    void enterOpen();
    void replayEarlyDatagrams();

    P2PInstance* m_instance;
    int32_t m_state = kNew;
    uint32_t m_id = 0;
    uint32_t m_farId = 0;
    P2PAddress m_address;
    int32_t m_interface = -1;
    uint32_t m_flags = kNoResponderKeyingYet;
    uint32_t m_giveUpTime;
    uint32_t m_idleTime;
    uint32_t m_closeWait;
    uint32_t m_keepaliveInterval;
    uint32_t m_lastSend;
    uint32_t m_lastReceive;
    uint32_t m_users = 0;
    uint32_t m_closeStart = 0;
    // Seconds counter + 1 of the last probe sent (0: none yet).
    uint64_t m_lastProbe = 0;
    uint64_t m_highestProbe = 0;
    bool m_probeAccepted = false;
    uint32_t m_smoothedRtt = 200;
    uint32_t m_timeoutEstimate = kInitialTimeout;
    uint32_t m_timeoutInUse = kInitialTimeout;
    uint32_t m_rttVariance = 0;
    uint32_t m_window = kInitialWindow;
    uint32_t m_threshold = (1u << 30) - 1;
    uint32_t m_accumulator = 0;
    uint32_t m_packetsSinceAck = 0;
    uint32_t m_chunkRoom = kChunkRoom;
    uint32_t m_serial = 1;
    uint32_t m_bytesInFlight = 0;
    int32_t m_lastTickSent = -1;
    uint16_t m_lastEchoSent = 0;
    bool m_echoSent = false;
    int32_t m_lastEchoReceived = -1;
    uint16_t m_peerTimestamp = 0;
    uint32_t m_peerTimestampArrival = 0;
    bool m_hasPeerTimestamp = false;
    uint32_t m_ackReference = 0;
    uint32_t m_retransmitDeadline = 0;
    uint32_t m_firstUnacked = 0;
    uint32_t m_lastTcSend = 0;
    uint32_t m_lastTcReceive = 0;
    uint32_t m_lastTcReverse = 0;
    // Of the packet being read, and the one being built.
    uint32_t m_bytesBeforePacket = 0;
    uint32_t m_highestAcked = 0;
    bool m_dataSeenInPacket = false;
    bool m_dataHandled = false;
    bool m_acksHandled = false;
    uint64_t m_lastDataFlow = 0;
    uint64_t m_lastDataSequence = 0;
    uint64_t m_lastDataForward = 0;
    bool m_packetHasChunks = false;
    P2PList m_sendFlows;
    P2PList m_recvFlows;
    P2PList m_needAck;
    P2PList m_inFlight;
    P2PList m_sendQueues[8];

    // Handshake state.
    P2PBuffer* m_tag = nullptr;
    P2PBuffer* m_discriminator = nullptr;
    P2PList m_destinations;
    P2PBuffer* m_keyingBody = nullptr;
    P2PBuffer* m_initiatorComponent = nullptr;
    P2PBuffer* m_responderComponent = nullptr;
    P2PBuffer* m_responderKeying = nullptr;
    P2PCertificate* m_certificate = nullptr;
    P2PSessionCrypto* m_keys = nullptr;
    P2PList* m_early = nullptr;
    bool m_responderKeyingVerified = false;
    bool m_responderKeyingTaken = false;
    bool m_initiatorHandshakeTaken = false;

    P2PTimer* m_deadline = nullptr;
    P2PTimer* m_idle = nullptr;
    P2PTimer* m_keepalive = nullptr;
    P2PTimer* m_closeTimer = nullptr;
    P2PTimer* m_ackTimer = nullptr;
    P2PTimer* m_retransmit = nullptr;
    P2PTimer* m_tcSendTimer = nullptr;
    P2PTimer* m_tcReceiveTimer = nullptr;
};

} // namespace p2p
