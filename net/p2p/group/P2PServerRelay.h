// net/p2p/group/P2PServerRelay.h
//
// P2PServerRelay: a multicast stream the server feeds this peer directly.
// It ties the stream to the server's stream data flow ("FD", metadata kind
// 4), whose first message described the stream, and to the stream control
// flow ("FC", kind 3) this peer opens on the same session when it first
// has something to say: a fetch request, a duplicate notice or a
// statistics report. It is the data flow's user context and the value of
// its group's relays under the stream.
//
// Stream control messages (peer to server), one type byte, then:
//   0x2B fetch request    VLU fragment index; queued and retransmitted for
//                         2000 ms at most
//   0x2D duplicate notice VLU fragment index; reliable
//   0x25 statistics       options, each value a VLU (reliable): 13 and 14
//                         (IP multicast) only when the group keeps them,
//                         then 0 to 4 (this record's counters) and 5 to 12
//                         (the stream's own, fragments before bytes).
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PBuffer;
class P2PFlowDelegate;
class P2PGroupStream;
class P2PInstance;
class P2PIpMulticastStats;
class P2PRecvFlow;
class P2PSendFlow;

class P2PServerRelay : public P2PObject {
public:
    static constexpr uint8_t kFetchRequest = 0x2B;
    static constexpr uint8_t kDuplicateNotice = 0x2D;
    static constexpr uint8_t kStatistics = 0x25;
    static constexpr uint32_t kControlQueue = 65536;
    static constexpr int32_t kControlPriority = 1;
    static constexpr int32_t kFetchLifetime = 2000;
    static constexpr uint64_t kIpMulticastFragments = 13;
    static constexpr uint64_t kIpMulticastBytes = 14;

    // Retains both.
    P2PServerRelay(P2PGroupStream* stream, P2PRecvFlow* dataFlow);
    ~P2PServerRelay() override;
    P2PServerRelay(const P2PServerRelay&) = delete;
    P2PServerRelay& operator=(const P2PServerRelay&) = delete;

    P2PGroupStream* stream() const { return m_stream; }
    P2PRecvFlow* dataFlow() const { return m_dataFlow; }
    P2PSendFlow* controlFlow() const { return m_controlFlow; }

    // Each false when the control flow cannot be opened or the message not
    // queued.
    bool sendFetchRequest(P2PInstance* instance, P2PFlowDelegate* owner, uint64_t index);
    bool sendDuplicateNotice(P2PInstance* instance, P2PFlowDelegate* owner, uint64_t index);
    // ipMulticast: the group's counts of the stream's fragments from the
    // local network, when it keeps them (options 13 and 14 lead then).
    bool sendStatistics(
        P2PInstance* instance, P2PFlowDelegate* owner, const P2PIpMulticastStats* ipMulticast = nullptr);
    // The report's bytes (0x25, then the options); false when an option
    // could not be appended.
    bool writeStatistics(P2PBuffer* out, const P2PIpMulticastStats* ipMulticast = nullptr) const;
    // Closes the data flow; a control flow gets the statistics report
    // first, then is closed. Both are let go.
    void close(
        P2PInstance* instance, P2PFlowDelegate* owner, const P2PIpMulticastStats* ipMulticast = nullptr);
    // The control flow ended from its side: forgotten here.
    void controlFlowEnded();

    uint64_t highestDeliveredIndex = 0;
    uint64_t deliveredFragments = 0;
    uint64_t deliveredBytes = 0;
    uint64_t fragmentsFromServer = 0;
    uint64_t bytesFromServer = 0;

private:
    P2PSendFlow* openControlFlow(P2PInstance* instance, P2PFlowDelegate* owner);
    bool sendIndex(P2PInstance* instance, P2PFlowDelegate* owner, uint8_t type, uint64_t index,
        const int32_t* lifetimes);

    P2PGroupStream* m_stream;
    P2PRecvFlow* m_dataFlow;
    P2PSendFlow* m_controlFlow = nullptr;
    bool m_closed = false;
};

} // namespace p2p
