// net/p2p/overlay/P2POverlayRegistry.h
//
// P2POverlayRegistry: the group layer of one protocol instance. It holds
// the own ring position, the joined overlays by group id and the
// neighbours by their outgoing control flow, draws every random group
// decision from one generator, and is the delegate of every group flow:
// it classifies a peer's group flows by their "GR" index, reads the join
// request that opens each link, and hands the rest to the neighbour (or
// stream neighbour) the flow is associated with. Every 10 s it chooses
// which interested neighbours may request objects from this node.
//
// Made with the first overlay of an instance, which holds it as its group
// layer until the instance goes.
#pragma once

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRingPosition.h"

#include <cstdint>
#include <map>
#include <vector>

namespace p2p {

class P2PFlow;
class P2PGroupNeighbour;
class P2PInstance;
class P2POverlay;
class P2PSendFlow;
class P2PTimer;

class P2POverlayRegistry : public P2PObject, public P2PFlowDelegate {
public:
    static constexpr uint32_t kRateSelected = 3;
    static constexpr uint32_t kRandomSelected = 1;
    static constexpr uint32_t kFirstSelection = 1000;
    static constexpr uint32_t kSelectionPeriod = 10000;

    // The instance's registry, made when missing (null for a closing
    // instance or one without an own ring position).
    static P2POverlayRegistry* of(P2PInstance* instance);
    ~P2POverlayRegistry() override;

    P2PInstance* instance() const { return m_instance; }
    const P2PRingPosition& ownRingPosition() const { return m_own; }
    bool addOverlay(P2POverlay* overlay);
    void removeOverlay(P2POverlay* overlay);
    P2POverlay* overlay(const std::vector<uint8_t>& groupId) const;
    void addNeighbour(P2PGroupNeighbour* neighbour, P2PFlow* control);
    void removeNeighbour(P2PFlow* control);
    void leaveAll();

    // A group flow with "GR" and the index: on the session of existing, or
    // toward the peer id at the addresses. Its delegate is this registry.
    P2PSendFlow* openGroupFlow(uint64_t index, P2PFlow* existing, const uint8_t* peerId,
        uint32_t peerIdLength, const std::vector<const void*>& addresses, int32_t priority, void* context);

    uint32_t randomInteger() { return m_random.next() - 1; }
    double randomFraction() { return double(randomInteger()) / double(P2PMinStdRandom::maximum()); }
    uint32_t selectedCount() const { return m_selected; }
    // One serving selection now.
    void selectServing();

    // P2PFlowDelegate.
    void onIncomingFlow(P2PRecvFlow* flow) override;
    void onFlowMessage(P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstSequence, uint32_t fragments) override;
    void onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool aborted) override;
    bool onFlowWritable(P2PSendFlow* flow, void* context) override;
    void onSendFlowClosed(P2PSendFlow* flow, void* context, uint32_t code) override;
    void onInstanceClosing() override { leaveAll(); }

private:
    explicit P2POverlayRegistry(P2PInstance* instance);
    static void selectionFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    void joinRequest(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length);

    P2PInstance* m_instance;
    P2PRingPosition m_own;
    P2PMinStdRandom m_random;
    uint32_t m_selected = 0;
    std::vector<P2POverlay*> m_overlays;
    std::map<P2PFlow*, P2PGroupNeighbour*> m_neighbours;
    P2PTimer* m_selection = nullptr;
};

} // namespace p2p
