// net/p2p/P2PFlowDelegate.h
//
// P2PFlowDelegate: the events of flows, and two instance-level notices
// (hellos for another endpoint, responder tags that match no session).
// Every default does nothing; onFlowWritable's answers false.
#pragma once

#include <cstdint>

struct sockaddr;

namespace p2p {

class P2PFlow;
class P2PRecvFlow;
class P2PSendFlow;

class P2PFlowDelegate {
public:
    virtual ~P2PFlowDelegate() = default;

    virtual void onIncomingFlow(P2PRecvFlow* flow) { (void)flow; }
    virtual void onFlowMessage(P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstSequence, uint32_t fragments)
    {
        (void)flow, (void)context, (void)bytes, (void)length, (void)firstSequence, (void)fragments;
    }
    virtual void onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool aborted)
    {
        (void)flow, (void)context, (void)aborted;
    }
    virtual bool onFlowWritable(P2PSendFlow* flow, void* context)
    {
        (void)flow, (void)context;
        return false;
    }
    virtual void onSendFlowClosed(P2PSendFlow* flow, void* context, uint32_t code)
    {
        (void)flow, (void)context, (void)code;
    }
    virtual void onHelloForOtherEndpoint(const uint8_t* discriminator, uint32_t discriminatorLength,
        const uint8_t* tag, uint32_t tagLength, const sockaddr* address, int32_t interfaceKind)
    {
        (void)discriminator, (void)discriminatorLength, (void)tag, (void)tagLength, (void)address,
            (void)interfaceKind;
    }
    virtual void onUnmatchedResponderTag(const uint8_t* tag, uint32_t tagLength, const sockaddr* address)
    {
        (void)tag, (void)tagLength, (void)address;
    }
    virtual void onRecvFlowAddressChanged(P2PRecvFlow* flow, void* context) { (void)flow, (void)context; }
    virtual void onSendFlowAddressChanged(P2PSendFlow* flow, void* context) { (void)flow, (void)context; }
    // The instance is closing (the group layer leaves its groups).
    virtual void onInstanceClosing() { }
};

} // namespace p2p
