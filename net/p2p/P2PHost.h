// net/p2p/P2PHost.h
//
// P2PHost: everything the protocol library needs from the world outside
// it. The library has no threads, sockets or clocks of its own; the host
// (the NetConnection glue, or the peer tool) implements this interface on
// its network thread and feeds datagrams, completed work and timer turns
// back through P2PInstance's entry points.
//
// Times are milliseconds; the library compares them only through 32-bit
// signed differences, so the clock may wrap at 2^32.
#pragma once

#include <cstdint>

struct sockaddr;

namespace p2p {

class P2PObject;
class P2PSession;

class P2PHost {
public:
    // Never called by the library: the host owns itself.
    virtual ~P2PHost() = default;

    virtual uint64_t now() = 0;
    // The library would like runTimers at time; the host may poll instead.
    virtual void setWakeTime(uint64_t time) { (void)time; }
    // Later, and back on the library's thread, the host calls
    // P2PInstance::completeWork(kind, item), never from inside this call.
    virtual void postWork(int32_t kind, P2PObject* item, P2PSession* session) = 0;
    // An interface of this kind has senders queued: call sendOpportunity
    // for it until it answers false.
    virtual void requestSendOpportunity(int32_t interfaceKind) = 0;
    // One UDP datagram to a socket-address record of 16 or 28 bytes.
    virtual void sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address,
        uint32_t addressLength, int32_t interfaceKind)
        = 0;
    // All sessions gone and no startup traffic pending after close.
    virtual void onClosed() { }
};

} // namespace p2p
