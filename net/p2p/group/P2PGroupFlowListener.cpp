// net/p2p/group/P2PGroupFlowListener.cpp
#include "net/p2p/group/P2PGroupFlowListener.h"

#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/group/P2PGroup.h"

namespace p2p {

P2PGroupFlowListener::~P2PGroupFlowListener()
{
    close();
}

void P2PGroupFlowListener::close()
{
    if (!m_serverGroupFlow)
        return;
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
    flow->setKind(uint32_t(metadata->kind()));
    if (metadata->kind() != P2PFlowDescriptor::kGroupControl || m_serverGroupFlow)
        return false;
    flow->setDelegate(this);
    onIncomingFlow(flow);
    return true;
}

void P2PGroupFlowListener::onIncomingFlow(P2PRecvFlow* flow)
{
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
}

void P2PGroupFlowListener::groupControlMessage(const uint8_t* bytes, uint32_t length)
{
    uint64_t type = 0;
    const size_t used = p2pVarintDecode(bytes, &type, bytes + length);
    if (!used || m_group->isClosing())
        return;
    if (type == kIntroduce || type == kHint)
        m_group->addBootstrapPeer(bytes + used, uint32_t(length - used), type == kHint ? 2 : 0);
}

void P2PGroupFlowListener::onRecvFlowEnded(P2PRecvFlow* flow, void*, bool)
{
    if (flow != m_serverGroupFlow)
        return;
    m_serverGroupFlow = nullptr;
    flow->release();
}

} // namespace p2p
