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
// Stream data and stream control flows (kinds 4 and 3) are not taken
// here yet.
#pragma once

#include "net/p2p/P2PFlowDelegate.h"

#include <cstdint>

namespace p2p {

class P2PGroup;
class P2PRecvFlow;

class P2PGroupFlowListener : public P2PFlowDelegate {
public:
    // The receive buffer of a group control flow.
    static constexpr uint64_t kControlCapacity = 130048;
    static constexpr uint64_t kIntroduce = 0x0B;
    static constexpr uint64_t kHint = 0x1B;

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

    // One group control message; the fuzz target's entry too.
    void groupControlMessage(const uint8_t* bytes, uint32_t length);

private:
    P2PGroup* m_group;
    P2PRecvFlow* m_serverGroupFlow = nullptr;
};

} // namespace p2p
