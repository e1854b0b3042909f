// net/p2p/group/P2PGroupFlowListener.h
//
// P2PGroupFlowListener: the owner of the flows a server opens toward one
// group on the session the host keeps with it. The flow layer hands such a
// flow here (P2PGroupManager::offerServerFlow) and, once taken, its events
// come here. The group control flow ("GC", metadata kind 2) introduces
// members: each message is a VLU type, then a peer identifier (the rest of
// the message); 0x0B adds a member to connect to through the server's
// address, 0x1B a member hint only, any other type is ignored. Only the
// first group control flow is taken; later ones are left, and refused.
//
// A stream data flow ("FD", kind 4) is taken unbound; its first message
// is a stream descriptor (an announcement: 0x21, then the stream's options
// with its identifier) that binds it to a P2PServerRelay of a stream the
// overlay finds or makes, unless that stream already has a relay (the
// flow is closed then). Later messages are a VLU type and a payload:
//   0x20 one stream fragment (flags, VLU index, VLU remaining count with
//        flag 0x10, data); one the stream already holds gets a duplicate
//        notice
//   0x22 VLU index: the server holds that fragment
//   0x25 a statistics report is wanted
// While a relay exists its stream asks the server for what no neighbour
// has (server fetch 2000 ms ahead of its window's end); once the relay's
// stream control flow ends, or a fetch request cannot be sent, it stops
// asking (0) and keeps receiving on the data flow.
#pragma once

#include "net/p2p/P2PFlowDelegate.h"

#include <cstdint>
#include <map>
#include <set>

namespace p2p {

class P2PGroup;
class P2PGroupStream;
class P2PRecvFlow;
class P2PServerRelay;

class P2PGroupFlowListener : public P2PFlowDelegate {
public:
    // The receive buffer of a group control flow.
    static constexpr uint64_t kControlCapacity = 130048;
    static constexpr uint64_t kIntroduce = 0x0B;
    static constexpr uint64_t kHint = 0x1B;
    static constexpr uint64_t kFragment = 0x20;
    static constexpr uint64_t kServerHolds = 0x22;
    static constexpr uint64_t kStatisticsWanted = 0x25;
    // How far ahead of its window's end a relayed stream asks the server.
    static constexpr uint32_t kServerFetch = 2000;

    // Holds group without a reference: the group owns this listener.
    explicit P2PGroupFlowListener(P2PGroup* group)
        : m_group(group)
    {
    }
    ~P2PGroupFlowListener() override;
    P2PGroupFlowListener(const P2PGroupFlowListener&) = delete;
    P2PGroupFlowListener& operator=(const P2PGroupFlowListener&) = delete;

    // A flow the server opened toward the group: true when it was taken
    // (its events come here from then on).
    bool take(P2PRecvFlow* flow);
    // Lets go of the server group flow (the group closes).
    void close();
    P2PRecvFlow* serverGroupFlow() const { return m_serverGroupFlow; }

    void onIncomingFlow(P2PRecvFlow* flow) override;
    void onFlowMessage(P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstSequence, uint32_t fragments) override;
    void onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool aborted) override;
    void onSendFlowClosed(P2PSendFlow* flow, void* context, uint32_t code) override;

    // One group control message; the fuzz target's entry too.
    void groupControlMessage(const uint8_t* bytes, uint32_t length);
    // One message of a stream data flow: the first binds it, later ones go
    // to its relay.
    void streamDataMessage(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length);
    // One message after the first of a relay's data flow; the fuzz
    // target's entry too.
    void relayMessage(P2PServerRelay* relay, const uint8_t* bytes, uint32_t length);

    // The stream's fetch-from-server event: a fetch request on its relay's
    // control flow; without a relay nothing happens.
    void requestFromServer(P2PGroupStream* stream, uint64_t index);
    // The stream left the group: its relay closes.
    void streamRemoved(P2PGroupStream* stream);
    // A whole message of the stream reached the handles.
    void delivered(P2PGroupStream* stream, uint64_t first, uint32_t fragments, uint32_t length);
    P2PServerRelay* relay(P2PGroupStream* stream) const;
    const std::set<P2PRecvFlow*>& unboundDataFlows() const { return m_unbound; }

private:
    void bind(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length);
    void closeRelay(P2PServerRelay* relay);

    P2PGroup* m_group;
    P2PRecvFlow* m_serverGroupFlow = nullptr;
    // Each retained.
    std::set<P2PRecvFlow*> m_unbound;
    // Each retained; the streams are retained by their relays.
    std::map<P2PGroupStream*, P2PServerRelay*> m_relays;
};

} // namespace p2p
