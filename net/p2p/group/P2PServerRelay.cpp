// net/p2p/group/P2PServerRelay.cpp
#include "net/p2p/group/P2PServerRelay.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/group/P2PIpMulticastStats.h"
#include "net/p2p/overlay/P2PGroupStream.h"

namespace p2p {

// Keeps one server-fed stream's data flow together with the control flow that answers it, and
// writes the messages sent to the server. The send methods build their message first and then go
// through openControlFlow, which reuses an open control flow or opens one on the data flow's
// session. The public counters are filled from outside and read when a statistics report is
// written. close() ends both flows, after which no control flow can be opened again.
P2PServerRelay::P2PServerRelay(P2PGroupStream* stream, P2PRecvFlow* dataFlow)
    : m_stream(stream)
    , m_dataFlow(dataFlow)
{
    p2pRetain(m_stream);
    p2pRetain(m_dataFlow);
}

P2PServerRelay::~P2PServerRelay()
{
    // The owner closes a relay before its last reference goes; what is
    // still held here is only let go (no report: the owner is gone).
    if (m_dataFlow)
        m_dataFlow->close();
    if (m_controlFlow)
        m_controlFlow->close();
    p2pRelease(m_controlFlow);
    p2pRelease(m_dataFlow);
    p2pRelease(m_stream);
}

P2PSendFlow* P2PServerRelay::openControlFlow(P2PInstance* instance, P2PFlowDelegate* owner)
{
    // A control flow that is no longer open is not reused; the code below replaces it.
    if (m_controlFlow && m_controlFlow->isOpen())
        return m_controlFlow;
    // The data flow names both the session and the stream, so nothing can be opened once it is let
    // go.
    if (m_closed || !m_dataFlow || !instance)
        return nullptr;
    P2PFlowDescriptor descriptor;
    descriptor.setKind(P2PFlowDescriptor::kStreamControl);
    // The flow arrives with a reference for this relay, given back on failure or kept in
    // m_controlFlow.
    P2PSendFlow* flow
        = instance->openFlowOnSession(m_dataFlow, &descriptor, kControlQueue, kControlPriority, this);
    if (!flow)
        return nullptr;
    // The return association tells the server which stream this concerns.
    if (!flow->associateAsReturnFlow(m_dataFlow)) {
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->setKind(P2PFlowDescriptor::kStreamControl);
    if (owner)
        flow->setDelegate(owner);
    // Releases the earlier flow, if one was left here after it stopped being open.
    p2pRelease(m_controlFlow);
    m_controlFlow = flow;
    return flow;
}

bool P2PServerRelay::sendIndex(
    P2PInstance* instance, P2PFlowDelegate* owner, uint8_t type, uint64_t index, const int32_t* lifetimes)
{
    P2PBuffer message;
    if (!message.append(&type, 1) || !p2pVarintAppend(index, &message))
        return false;
    P2PSendFlow* flow = openControlFlow(instance, owner);
    return flow && flow->write(message.data(), message.length(), lifetimes) == 1;
}

bool P2PServerRelay::sendFetchRequest(P2PInstance* instance, P2PFlowDelegate* owner, uint64_t index)
{
    // Gives the request a limited life, whereas sendDuplicateNotice passes null and sets no limit.
    const int32_t lifetimes[2] = { kFetchLifetime, kFetchLifetime };
    return sendIndex(instance, owner, kFetchRequest, index, lifetimes);
}

bool P2PServerRelay::sendDuplicateNotice(P2PInstance* instance, P2PFlowDelegate* owner, uint64_t index)
{
    return sendIndex(instance, owner, kDuplicateNotice, index, nullptr);
}

namespace {

bool appendCount(uint64_t type, uint64_t value, P2PBuffer* out)
{
    uint8_t bytes[kP2PVarintMaxBytes];
    const size_t used = p2pVarintEncode(value, bytes);
    return p2pOptionAppend(type, bytes, uint32_t(used), out) >= 1;
}

} // namespace

// On false, out may already hold the type byte and some of the options, so it must not be sent.
bool P2PServerRelay::writeStatistics(P2PBuffer* out, const P2PIpMulticastStats* ipMulticast) const
{
    const uint64_t* c = m_stream ? m_stream->counters() : nullptr;
    if (!c)
        return false;
    // The position in this array is the option type on the wire, so entries must not be reordered.
    // The stream's counters are swapped within each pair: types 5 and 6 carry c[1] and c[0].
    const uint64_t values[] = { highestDeliveredIndex, deliveredFragments, deliveredBytes,
        fragmentsFromServer, bytesFromServer, c[1], c[0], c[3], c[2], c[5], c[4], c[7], c[6] };
    if (!out->append(&kStatistics, 1))
        return false;
    // What came by the local network leads, so the server can tell how
    // much of the stream it need not feed.
    if (ipMulticast
        && (!appendCount(kIpMulticastFragments, ipMulticast->fragments, out)
            || !appendCount(kIpMulticastBytes, ipMulticast->bytes, out)))
        return false;
    for (uint64_t type = 0; type < sizeof values / sizeof values[0]; ++type) {
        if (!appendCount(type, values[type], out))
            return false;
    }
    return true;
}

bool P2PServerRelay::sendStatistics(
    P2PInstance* instance, P2PFlowDelegate* owner, const P2PIpMulticastStats* ipMulticast)
{
    P2PBuffer report;
    if (!writeStatistics(&report, ipMulticast))
        return false;
    P2PSendFlow* flow = openControlFlow(instance, owner);
    return flow && flow->write(report.data(), report.length()) == 1;
}

void P2PServerRelay::close(
    P2PInstance* instance, P2PFlowDelegate* owner, const P2PIpMulticastStats* ipMulticast)
{
    if (m_closed)
        return;
    // Closing the flows may drop references to this relay; this one keeps it alive to the last
    // line.
    retain();
    if (m_dataFlow) {
        P2PRecvFlow* flow = m_dataFlow;
        // Cleared before the flow is closed, so a call back into the relay finds no data flow.
        m_dataFlow = nullptr;
        flow->close();
        flow->release();
    }
    if (m_controlFlow) {
        // The report can only use the control flow already open, because the data flow needed for
        // a new one is gone. A relay that never opened one closes without a report.
        if (m_controlFlow->isOpen())
            sendStatistics(instance, owner, ipMulticast);
        P2PSendFlow* flow = m_controlFlow;
        m_controlFlow = nullptr;
        flow->close();
        flow->release();
    }
    m_closed = true;
    release();
}

// Releases the flow without closing it. If the relay is still open, the next message opens a new
// one.
void P2PServerRelay::controlFlowEnded()
{
    P2PSendFlow* flow = m_controlFlow;
    m_controlFlow = nullptr;
    p2pRelease(flow);
}

} // namespace p2p
