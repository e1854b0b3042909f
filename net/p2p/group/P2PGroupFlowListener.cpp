// net/p2p/group/P2PGroupFlowListener.cpp
#include "net/p2p/group/P2PGroupFlowListener.h"

#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PServerRelay.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <vector>

namespace p2p {

// Closing twice is harmless here: a second close finds no relays, no unbound flows and a null
// server flow.
P2PGroupFlowListener::~P2PGroupFlowListener()
{
    close();
}

void P2PGroupFlowListener::close()
{
    // The relays are copied out first because closeRelay erases its entry from m_relays, which
    // would invalidate an iterator still walking the map.
    std::vector<P2PServerRelay*> relays;
    for (auto& entry : m_relays)
        relays.push_back(entry.second);
    for (P2PServerRelay* relay : relays)
        closeRelay(relay);
    // The set is emptied before a flow closes. If closing leads back into onRecvFlowEnded, the
    // erase there finds nothing, so the reference is not dropped a second time.
    const std::set<P2PRecvFlow*> unbound = std::move(m_unbound);
    m_unbound.clear();
    for (P2PRecvFlow* flow : unbound) {
        flow->close();
        flow->release();
    }
    if (!m_serverGroupFlow)
        return;
    // The member is cleared before the close for the same reason: an end event arriving meanwhile
    // no longer matches m_serverGroupFlow and leaves the release to this method.
    P2PRecvFlow* flow = m_serverGroupFlow;
    m_serverGroupFlow = nullptr;
    flow->close();
    flow->release();
}

bool P2PGroupFlowListener::take(P2PRecvFlow* flow)
{
    const P2PFlowDescriptor* metadata = flow->metadata();
    if (m_group->isClosing() || !metadata)
        return false;
    // The kind is stored on the flow because onFlowMessage and onRecvFlowEnded sort flows by it
    // and do not look at the metadata again.
    flow->setKind(uint32_t(metadata->kind()));
    if (metadata->kind() == P2PFlowDescriptor::kStreamData) {
        // Unbound until its first message names the stream.
        if (!flow->accept(kControlCapacity, nullptr, P2PRecvFlow::kInOrder))
            return false;
        // Reached once the accept has succeeded, so a failed one leaves no delegate, reference or
        // set entry behind. The reference taken here belongs to m_unbound until bind, close or
        // onRecvFlowEnded drops it.
        flow->setDelegate(this);
        flow->retain();
        m_unbound.insert(flow);
        return true;
    }
    if (metadata->kind() != P2PFlowDescriptor::kGroupControl || m_serverGroupFlow)
        return false;
    flow->setDelegate(this);
    onIncomingFlow(flow);
    return true;
}

void P2PGroupFlowListener::onIncomingFlow(P2PRecvFlow* flow)
{
    // take has tested this already, but the method is also a delegate callback and can be entered
    // directly. The test keeps a second flow from overwriting the first and losing its reference.
    if (m_serverGroupFlow || m_group->isClosing())
        return;
    flow->retain();
    m_serverGroupFlow = flow;
    flow->accept(kControlCapacity, nullptr, P2PRecvFlow::kInOrder);
}

void P2PGroupFlowListener::onFlowMessage(
    P2PRecvFlow* flow, void*, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t)
{
    if (flow == m_serverGroupFlow && flow->kind() == uint32_t(P2PFlowDescriptor::kGroupControl))
        groupControlMessage(bytes, length);
    else if (flow->kind() == uint32_t(P2PFlowDescriptor::kStreamData))
        streamDataMessage(flow, bytes, length);
}

P2PServerRelay* P2PGroupFlowListener::relay(P2PGroupStream* stream) const
{
    auto found = m_relays.find(stream);
    return found == m_relays.end() ? nullptr : found->second;
}

void P2PGroupFlowListener::streamDataMessage(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length)
{
    if (m_group->isClosing() || !flow)
        return;
    // The flow's context is not trusted: the relay is looked up by its
    // flow, so a message for a relay already closed finds none.
    for (auto& entry : m_relays) {
        // Relays are keyed by stream, so finding one by its flow takes a walk. The method returns
        // right after relayMessage, so the iterator is not used again if the handling changes
        // m_relays.
        if (entry.second->dataFlow() == flow) {
            relayMessage(entry.second, bytes, length);
            return;
        }
    }
    // A flow in neither collection has already been let go, and its message is dropped. A flow
    // still in m_unbound is showing its first message, since bind takes it out whatever the
    // outcome.
    if (m_unbound.count(flow))
        bind(flow, bytes, length);
}

void P2PGroupFlowListener::relayMessage(P2PServerRelay* relay, const uint8_t* bytes, uint32_t length)
{
    if (m_group->isClosing() || !relay)
        return;
    uint64_t type = 0;
    // An empty message yields 0 used bytes, the same as a type that cannot be decoded, and both
    // are dropped. If the type takes 1 byte of a 10 byte message, the payload is the remaining 9.
    const size_t used = length ? p2pVarintDecode(bytes, &type, bytes + length) : 0;
    if (!used)
        return;
    const uint8_t* payload = bytes + used;
    const uint32_t payloadLength = uint32_t(length - used);
    P2PGroupStream* stream = relay->stream();
    P2PInstance* instance = m_group->manager()->instance();
    // Handling a message can reach listeners that close the group or this relay. Both references
    // last until the end of the method, so each case has to leave by break and not by return.
    m_group->retain();
    relay->retain();
    switch (type) {
    case kFragment: {
        P2PFragmentRead read;
        if (stream->isClosed() || !p2pReadFragment(payload, payloadLength, &read))
            break;
        const int32_t result = stream->fragmentArrived(
            nullptr, read.flags, read.number, read.further, read.payload, read.payloadLength);
        // A result of 0 counts toward the server's share and 1 means the stream already had the
        // fragment; other results change nothing. The byte count takes in the fragment's own
        // header but not the message type.
        if (result == 0) {
            relay->fragmentsFromServer += 1;
            relay->bytesFromServer += payloadLength;
        } else if (result == 1) {
            relay->sendDuplicateNotice(instance, this, read.number);
        }
        break;
    }
    case kServerHolds: {
        uint64_t index = 0;
        // The index must fill the payload exactly, so trailing bytes void the message. The second
        // test refuses an empty payload, where 0 bytes used would equal a length of 0.
        if (p2pVarintDecode(payload, &index, payload + payloadLength) == payloadLength && payloadLength)
            stream->outsideHolds(index);
        break;
    }
    case kStatisticsWanted:
        relay->sendStatistics(instance, this, m_group->ipMulticastStats(stream));
        break;
    default:
        break;
    }
    relay->release();
    m_group->release();
}

void P2PGroupFlowListener::bind(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length)
{
    // From here the reference m_unbound held is this method's to drop. Both ways out release it
    // once: on refusal after closing the flow, otherwise after the relay is in place.
    m_unbound.erase(flow);
    P2PGroupStream* stream = m_group->overlay()->streamFromDescriptor(bytes, length);
    if (!stream || m_group->isClosing() || m_relays.count(stream) || stream->isClosed()) {
        flow->close();
        flow->release();
        return;
    }
    auto* made = new P2PServerRelay(stream, flow);
    flow->setUserContext(made);
    flow->setDeliveryMode(P2PRecvFlow::kWholeMessages);
    // The map takes over the reference the relay was created with, and closeRelay drops it.
    m_relays[stream] = made;
    stream->setUpstreamMargin(kServerFetch);
    // The relay holds the flow from here on.
    flow->release();
}

void P2PGroupFlowListener::closeRelay(P2PServerRelay* relay)
{
    // A relay that is no longer the one registered for its stream is left alone, so its reference
    // is not dropped twice.
    auto found = m_relays.find(relay->stream());
    if (found == m_relays.end() || found->second != relay)
        return;
    // The entry goes before relay->close, so flow events raised by closing find no relay and do
    // not come back here.
    m_relays.erase(found);
    P2PGroupStream* stream = relay->stream();
    if (!stream->isClosed())
        stream->setUpstreamMargin(0);
    relay->close(m_group->manager()->instance(), this, m_group->ipMulticastStats(stream));
    // This comes last because the relay holds the reference to the stream used just above.
    relay->release();
}

void P2PGroupFlowListener::requestFromServer(P2PGroupStream* stream, uint64_t index)
{
    P2PServerRelay* found = relay(stream);
    if (!found || m_group->isClosing())
        return;
    if (!found->sendFetchRequest(m_group->manager()->instance(), this, index))
        stream->setUpstreamMargin(0);
}

void P2PGroupFlowListener::streamRemoved(P2PGroupStream* stream)
{
    if (P2PServerRelay* found = relay(stream))
        closeRelay(found);
}

void P2PGroupFlowListener::delivered(
    P2PGroupStream* stream, uint64_t first, uint32_t fragments, uint32_t length)
{
    P2PServerRelay* found = relay(stream);
    if (!found || !fragments)
        return;
    // The range is inclusive: first 10 with 3 fragments ends at 12. Zero fragments were refused
    // above, as they would give first - 1, which wraps around when first is 0.
    const uint64_t last = first + fragments - 1;
    // The mark only rises, so a message delivered late cannot pull it back.
    if (last > found->highestDeliveredIndex)
        found->highestDeliveredIndex = last;
    found->deliveredFragments += fragments;
    found->deliveredBytes += length;
}

void P2PGroupFlowListener::onSendFlowClosed(P2PSendFlow* flow, void*, uint32_t)
{
    if (flow->kind() != uint32_t(P2PFlowDescriptor::kStreamControl))
        return;
    for (auto& entry : m_relays) {
        // Just the control side has ended, so the relay stays in m_relays and its data flow goes
        // on being matched there.
        if (entry.second->controlFlow() != flow)
            continue;
        // The stream stops asking the server, and keeps receiving.
        entry.first->setUpstreamMargin(0);
        entry.second->controlFlowEnded();
        return;
    }
}

void P2PGroupFlowListener::groupControlMessage(const uint8_t* bytes, uint32_t length)
{
    uint64_t type = 0;
    const size_t used = p2pVarintDecode(bytes, &type, bytes + length);
    if (!used || m_group->isClosing())
        return;
    // The last argument tells the group how the peer was learned: 0 for an introduction, 2 for a
    // hint. P2PGroupHandle::addPeer uses the same call with 0 or 1.
    if (type == kIntroduce || type == kHint)
        m_group->addBootstrapPeer(bytes + used, uint32_t(length - used), type == kHint ? 2 : 0);
}

void P2PGroupFlowListener::onRecvFlowEnded(P2PRecvFlow* flow, void*, bool)
{
    if (flow->kind() == uint32_t(P2PFlowDescriptor::kStreamData)) {
        for (auto& entry : m_relays) {
            if (entry.second->dataFlow() == flow) {
                closeRelay(entry.second);
                return;
            }
        }
        // The flow has ended by itself, so it is released without a close. The erase count makes
        // sure the reference is dropped just when the set still held it.
        if (m_unbound.erase(flow))
            flow->release();
        return;
    }
    if (flow != m_serverGroupFlow)
        return;
    // With the slot empty, take can accept another group control flow from the server.
    m_serverGroupFlow = nullptr;
    flow->release();
}

} // namespace p2p
