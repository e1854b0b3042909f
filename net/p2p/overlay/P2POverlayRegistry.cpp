// net/p2p/overlay/P2POverlayRegistry.cpp
#include "net/p2p/overlay/P2POverlayRegistry.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/overlay/P2POverlayRing.h"
#include "runtime/gc/FixedMalloc.h"

#include <algorithm>
#include <cstring>

namespace p2p {

// Returns the instance's one registry, made on first use. The creation reference is dropped before
// the return, so the caller gets a pointer it does not own and must retain it to keep it.
P2POverlayRegistry* P2POverlayRegistry::of(P2PInstance* instance)
{
    if (!instance)
        return nullptr;
    // An existing registry is handed out even while the instance is closing; the check below stops
    // only the making of a new one.
    if (P2PObject* layer = instance->groupLayer())
        return static_cast<P2POverlayRegistry*>(layer);
    if (instance->isClosing())
        return nullptr;
    P2POverlayRegistry* registry = new P2POverlayRegistry(instance);
    // Without an own ring position joinRequest could not tell whether a request names this node,
    // so creation fails as a whole and nothing is attached to the instance.
    if (!instance->crypto()->ownRingPosition(&registry->m_own)) {
        registry->release();
        return nullptr;
    }
    uint64_t seed = 0;
    instance->crypto()->randomBytes(&seed, sizeof seed);
    // The remainder runs from 0 to maximum() - 1, and 0 is replaced by 1: a draw equal to
    // maximum() gives 0 and seeds 1. A multiplicative generator started at zero would stay there.
    registry->m_random.setSeed(uint32_t(seed % P2PMinStdRandom::maximum()) ?: 1);
    registry->m_selection
        = instance->createTimer(kFirstSelection, kSelectionPeriod, selectionFired, registry, false);
    instance->setGroupLayer(registry, registry);
    registry->release();
    return registry;
}

P2POverlayRegistry::P2POverlayRegistry(P2PInstance* instance)
    : m_instance(instance)
{
}

P2POverlayRegistry::~P2POverlayRegistry()
{
    // Closing comes first, while the registry is still whole. An overlay still listed afterwards
    // holds the reference taken in addOverlay, which the loop gives back.
    leaveAll();
    for (P2POverlay* overlay : m_overlays)
        overlay->release();
    if (m_selection) {
        m_selection->cancel();
        p2pRelease(m_selection);
    }
}

// Keeps at most one overlay per group id. The reference is taken only on success, so after false
// the overlay's count is unchanged.
bool P2POverlayRegistry::addOverlay(P2POverlay* overlay)
{
    if (this->overlay(overlay->groupId()))
        return false;
    overlay->retain();
    m_overlays.push_back(overlay);
    return true;
}

void P2POverlayRegistry::removeOverlay(P2POverlay* overlay)
{
    auto at = std::find(m_overlays.begin(), m_overlays.end(), overlay);
    if (at == m_overlays.end())
        return;
    // The entry goes before the reference, since the release may destroy the overlay and the list
    // must not point at it then. An overlay that is not listed returns above, so a repeated call
    // releases nothing twice.
    m_overlays.erase(at);
    overlay->release();
}

P2POverlay* P2POverlayRegistry::overlay(const std::vector<uint8_t>& groupId) const
{
    for (P2POverlay* overlay : m_overlays) {
        if (overlay->groupId() == groupId)
            return overlay;
    }
    return nullptr;
}

// The key is the control flow that later incoming flows name as their associated flow. No
// reference is taken, so the entry has to be removed before the neighbour goes away.
void P2POverlayRegistry::addNeighbour(P2PGroupNeighbour* neighbour, P2PFlow* control)
{
    m_neighbours[control] = neighbour;
}

void P2POverlayRegistry::removeNeighbour(P2PFlow* control)
{
    m_neighbours.erase(control);
}

void P2POverlayRegistry::leaveAll()
{
    // Works on a copy because closing an overlay can lead to removeOverlay, which changes
    // m_overlays. The extra reference keeps each overlay alive until its close() has returned,
    // even when the list's reference is dropped inside it.
    std::vector<P2POverlay*> overlays = m_overlays;
    for (P2POverlay* overlay : overlays) {
        overlay->retain();
        overlay->close();
        overlay->release();
    }
}

// Opens a send flow whose metadata carries the index, by which the receiving registry classifies
// it. With an existing flow its session is reused and the peer id and addresses are ignored;
// otherwise they say whom to reach. Returns null when the metadata or the flow cannot be made.
P2PSendFlow* P2POverlayRegistry::openGroupFlow(uint64_t index, P2PFlow* existing, const uint8_t* peerId,
    uint32_t peerIdLength, const std::vector<const void*>& addresses, int32_t priority, void* context)
{
    P2PFlowDescriptor* metadata = P2PFlowDescriptor::replication(index);
    if (!metadata)
        return nullptr;
    P2PSendFlow* flow = nullptr;
    if (existing) {
        flow = m_instance->openFlowOnSession(
            existing, metadata, P2PGroupFlow::kSendBufferLimit, priority, context);
    } else {
        std::vector<const sockaddr*> list;
        for (const void* address : addresses)
            list.push_back(static_cast<const sockaddr*>(address));
        flow = m_instance->openFlowToEpd(list.empty() ? nullptr : list.data(), uint32_t(list.size()), 0,
            peerId, peerIdLength, metadata, P2PGroupFlow::kSendBufferLimit, priority, context);
    }
    metadata->release();
    // The delegate also marks the flow as this registry's own: onIncomingFlow takes an associated
    // flow only if its delegate is this registry.
    if (flow)
        flow->setDelegate(this);
    return flow;
}

// Sorts an offered flow by the index in its metadata and stores the resulting kind, which
// onFlowMessage and the end handlers switch on. Every return without an accept or a hand-over
// leaves the flow refused.
void P2POverlayRegistry::onIncomingFlow(P2PRecvFlow* flow)
{
    using namespace P2PGroupFlow;
    const P2PFlowDescriptor* metadata = flow->metadata();
    uint64_t index = 0;
    P2PGroupFlowClass flowClass {};
    if (!metadata || metadata->kind() != P2PFlowDescriptor::kGroupReplication || !metadata->identifier(&index)
        || !p2pGroupFlowClass(index, &flowClass))
        return; // refused: the flow closes once offered and left
    flow->setKind(flowClass.kind);
    // A control flow needs no associated flow, as it can be the first contact from a peer. It is
    // accepted without a context because no neighbour is known for it yet.
    if (index == kLinkControl) {
        flow->accept(flowClass.capacity, nullptr, flowClass.mode);
        return;
    }
    // Any other flow has to answer one that this registry opened. This also makes the cast of the
    // associated flow's user context below valid.
    P2PSendFlow* associated = flow->associatedFlow();
    if (!associated || associated->delegate() != this)
        return;
    if (index == kStreamData) {
        // The context is null once the holder has let the control flow go, and data arriving for
        // it then is not adopted.
        if (associated->kind() == kStreamControlKind && associated->userContext())
            static_cast<P2PStreamNeighbour*>(associated->userContext())->adoptDataFlow(flow);
        return;
    }
    auto found = m_neighbours.find(associated);
    if (found != m_neighbours.end())
        found->second->acceptFlow(flow, flowClass.kind);
}

void P2POverlayRegistry::onFlowMessage(
    P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t)
{
    using namespace P2PGroupFlow;
    // What the context points to depends on the kind: this cast holds for the neighbour kinds, the
    // stream kinds cast the context again to P2PStreamNeighbour, and a join request does not use
    // it.
    P2PGroupNeighbour* neighbour = static_cast<P2PGroupNeighbour*>(context);
    switch (flow->kind()) {
    case kJoinKind:
        joinRequest(flow, bytes, length);
        return;
    case kLinkKind:
        neighbour->controlMessage(bytes, length);
        return;
    case kRoutingKind:
        neighbour->routedMessage(bytes, length);
        return;
    case kReplicationKind:
        neighbour->replicationMessage(bytes, length);
        return;
    case kAnnouncementKind:
        neighbour->overlay()->streamAnnounced(bytes, length, neighbour, flow);
        return;
    case kStreamControlKind:
        static_cast<P2PStreamNeighbour*>(context)->controlMessage(bytes, length);
        return;
    case kStreamDataKind:
        static_cast<P2PStreamNeighbour*>(context)->dataMessage(bytes, length);
        return;
    case kPostingControlKind:
        neighbour->postingControlMessage(bytes, length);
        return;
    case kPostingDataKind:
        neighbour->postingDataMessage(bytes, length);
        return;
    default:
        return;
    }
}

void P2POverlayRegistry::onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool)
{
    using namespace P2PGroupFlow;
    // A holder that drops a flow clears its context first, so an end it caused itself is not
    // reported back to it.
    if (!context || flow->kind() == kJoinKind)
        return;
    if (flow->kind() == kStreamControlKind || flow->kind() == kStreamDataKind)
        static_cast<P2PStreamNeighbour*>(context)->close();
    else
        static_cast<P2PGroupNeighbour*>(context)->flowEnded(flow);
}

bool P2POverlayRegistry::onFlowWritable(P2PSendFlow* flow, void* context)
{
    using namespace P2PGroupFlow;
    if (!context)
        return false;
    if (flow->kind() == kLinkKind) {
        static_cast<P2PGroupNeighbour*>(context)->controlWritable();
        return false;
    }
    // Only a replication flow passes its neighbour's answer back; every other kind answers false.
    if (flow->kind() == kReplicationKind)
        return static_cast<P2PGroupNeighbour*>(context)->replicationWritable();
    return false;
}

void P2POverlayRegistry::onSendFlowClosed(P2PSendFlow* flow, void* context, uint32_t)
{
    using namespace P2PGroupFlow;
    if (!context)
        return;
    if (flow->kind() == kStreamControlKind || flow->kind() == kStreamDataKind)
        static_cast<P2PStreamNeighbour*>(context)->close();
    else
        static_cast<P2PGroupNeighbour*>(context)->flowEnded(flow);
}

// Turns a first message into a neighbour of the named group. Each failed check closes the flow and
// leaves the overlay untouched; only after all of them is neighbourFor called.
void P2POverlayRegistry::joinRequest(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length)
{
    P2PJoinRequest join;
    if (!p2pReadJoinRequest(bytes, length, &join)) {
        flow->close();
        return;
    }
    // A request that names no peer counts as having reached its goal. One that names another peer
    // still runs through the checks below, but neighbourFor then gets no flow and the link is
    // closed.
    bool reached = true;
    if (join.hasPeer) {
        P2PRingPosition wanted;
        if (!m_instance->crypto()->ringPosition(join.peer, join.peerLength, &wanted)) {
            flow->close();
            return;
        }
        reached = P2PRingPosition::equal(wanted, m_own);
    }
    P2POverlay* overlay = this->overlay(std::vector<uint8_t>(join.group, join.group + join.groupLength));
    if (!overlay || overlay->isClosing() || !flow->session()) {
        flow->close();
        return;
    }
    if (const std::vector<uint8_t>* key = overlay->authorisation()) {
        uint8_t nonce[32];
        uint8_t expected[32];
        // The proof is the HMAC of this flow's near nonce under the group's authorisation bytes,
        // which ties it to this flow. The length is tested first so that the comparison reads
        // exactly 32 bytes of it. A group without authorisation skips the block.
        const bool ok = join.hasProof && join.proofLength == sizeof expected
            && flow->nearNonce(nonce, sizeof nonce) == sizeof nonce
            && m_instance->crypto()->hmac(key->data(), uint32_t(key->size()), nonce, sizeof nonce, expected)
            && std::memcmp(expected, join.proof, sizeof expected) == 0;
        if (!ok) {
            flow->close();
            return;
        }
    }
    uint8_t* peer = nullptr;
    uint32_t peerLength = 0;
    // The peer id comes from the session's certificate, not from the request, whose peer field
    // names the wanted target. The returned buffer belongs to this method, which copies it and
    // frees it.
    if (!m_instance->crypto()->discriminatorForCertificate(flow->session()->certificate(), &peer, &peerLength)
        || !peer) {
        flow->close();
        return;
    }
    std::vector<uint8_t> peerId(peer, peer + peerLength);
    VHgc::libraryFreeHook(peer);
    // Held because neighbourFor may let the flow go, while it is still used afterwards.
    flow->retain();
    P2PGroupNeighbour* neighbour = overlay->neighbourFor(peerId, reached ? flow : nullptr);
    if (!neighbour || !reached)
        flow->close(); // the record stays; the link does not
    flow->release();
}

void P2POverlayRegistry::selectionFired(P2PTimer*, uint32_t, P2PObject* user)
{
    static_cast<P2POverlayRegistry*>(user)->selectServing();
}

// Decides anew which interested neighbours are served, across all overlays at once, and grants or
// withdraws accordingly.
void P2POverlayRegistry::selectServing()
{
    // One overlay with wants is enough to rank every neighbour by the rate received from it; with
    // none, the rate sent to it counts.
    bool fetching = false;
    for (P2POverlay* overlay : m_overlays)
        fetching = fetching || !overlay->wantSetEmpty();
    std::vector<P2PGroupNeighbour*> all;
    // The map is keyed by control flow, so a neighbour entered under two flows would otherwise be
    // counted twice.
    for (auto& entry : m_neighbours) {
        if (std::find(all.begin(), all.end(), entry.second) == all.end())
            all.push_back(entry.second);
    }
    std::vector<P2PGroupNeighbour*> candidates;
    std::vector<double> rates;
    std::vector<uint32_t> draws;
    const uint32_t now = m_instance->now();
    for (P2PGroupNeighbour* neighbour : all) {
        neighbour->redraw();
        if (!(neighbour->flags() & P2PGroupNeighbour::kPeerInterested))
            continue;
        const P2PFlow* flow = fetching ? static_cast<const P2PFlow*>(neighbour->replicationRecvFlow())
                                       : static_cast<const P2PFlow*>(neighbour->replicationSendFlow());
        candidates.push_back(neighbour);
        // A missing flow counts as rate 0. The three lists grow together, so one index means the
        // same neighbour in each.
        rates.push_back(flow ? flow->rateAt(now) : 0);
        draws.push_back(neighbour->draw());
    }
    // The result holds indexes into candidates, not into all. With A, B and C where B is not
    // interested, candidates is A, C; a chosen index 1 grants C, while A and B are withdrawn.
    const std::vector<size_t> chosen = p2pServingSelection(rates, draws, kRateSelected, kRandomSelected);
    std::vector<bool> granted(candidates.size(), false);
    for (size_t i : chosen)
        granted[i] = true;
    for (P2PGroupNeighbour* neighbour : all) {
        neighbour->retain();
        auto at = std::find(candidates.begin(), candidates.end(), neighbour);
        if (at != candidates.end() && granted[size_t(at - candidates.begin())])
            neighbour->grant();
        else
            neighbour->withdraw();
        neighbour->release();
    }
    m_selected = uint32_t(chosen.size());
}

} // namespace p2p
