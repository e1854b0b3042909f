// platform/ios/services/IOSUdpSocket.h
//
// IOSUdpSocket: the platform side of a datagram socket. Non-blocking; a
// receive waits for a datagram at most its time-out. The datagram layer
// drives it and runs its receive thread on thread().
#pragma once

#include "net/access/ASyncObject.h"
#include "platform/ios/TSafeThread.h"

#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <string>

class IOSUdpSocket final : public ASyncObject {
public:
    // What udpSend answers.
    enum SendResult : int { kSent = 0, kTooLarge = 1, kFailed = 2 };

    IOSUdpSocket(const void* player, const void* owner);
    ~IOSUdpSocket() override;

    // Only while there is no socket: binds the first IPv4 or IPv6 entry of
    // list that takes it (IPv6 ones IPv6 only); false when none did.
    bool udpBind(const addrinfo* list);
    // Connects to the first entry that takes it; false when none did or
    // there is no socket.
    bool udpConnect(const addrinfo* list);
    // Waits at most timeoutMs for a datagram and receives it into buffer
    // (size: its capacity in, the datagram's size out), with the source's
    // and the local address and port. Nothing within the time-out: false,
    // size 0, empty texts and ports 0.
    bool udpReceive(uint8_t* buffer, size_t& size, std::string& sourceText, int& sourcePort,
        std::string& localText, int& localPort, int timeoutMs);
    // Sends to the first entry of list that takes it, or without a list to
    // the connected peer.
    SendResult udpSend(const uint8_t* data, size_t length, const addrinfo* list);
    bool udpClose();
    // A closed socket (by its datagram layer or the player's shutdown) has
    // nothing more to do: the registry's reap deletes it, and the
    // destruction waits for the receive thread.
    void onClose() override { setFinished(true); }

    std::string udpRemoteAddress() const;
    std::string udpLocalAddress() const;
    int udpRemotePort() const;
    int udpLocalPort() const;

    int handle() const { return m_handle; }
    const void* socketOwner() const { return m_owner; }
    TSafeThread& thread() { return m_thread; }

private:
    int m_handle = -1;
    const void* m_owner;
    TSafeThread m_thread { 0 };
};
