// net/p2p/P2PPacketEndpoint.h
//
// P2PPacketEndpoint: what the instance sends for and delivers to: the
// startup endpoint (session id 0) and every session. The instance decrypts
// with the endpoint's key context, hands it the packet, and asks it to
// transmit when an interface has room.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PAddress;
class P2PSessionCrypto;

class P2PPacketEndpoint : public P2PObject {
public:
    enum TransmitResult : int { kNothingSent = 0, kSentFinished = 1, kSentMore = 2 };

    // At most one datagram built and sent on that interface.
    virtual int transmit(int32_t interfaceHandle, int32_t interfaceKind, int32_t priority) = 0;
    // Null: the adapter's default key context.
    virtual P2PSessionCrypto* keyContext(uint32_t sessionId, int32_t direction) = 0;
    // Just before a packet of this endpoint is finished: fills in the
    // packet's mode and notes the send time when told to.
    virtual bool beforeSend(bool recordTime) = 0;
    // The instance's current packet is this endpoint's; it reads the chunks.
    virtual void onPacket(const P2PAddress& source, uint32_t sessionId, int32_t interfaceHandle) = 0;
    virtual void onUndecryptable(
        const P2PAddress& source, int32_t interfaceHandle, const uint8_t* datagram, uint32_t length)
    {
        (void)source, (void)interfaceHandle, (void)datagram, (void)length;
    }
};

} // namespace p2p
