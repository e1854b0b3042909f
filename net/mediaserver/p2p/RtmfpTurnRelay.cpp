// net/mediaserver/p2p/RtmfpTurnRelay.cpp
//
// The relay of a connection: when the relay setting names a host that
// resolves, a TURN client keeps an allocation there over socket 3, which
// the library then sends through (each datagram wrapped for its peer) and
// whose datagrams the client unwraps. An allocation asks for the peer
// addresses to be told again; a relay that stops answering gives way to
// the next resolved address.
#include "net/mediaserver/p2p/RtmfpConnection.h"

#include "net/mediaserver/p2p/RtmfpAddresses.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/base/P2PObject.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace p2p;

namespace {

// What the client names itself to the relay; the player's version text
// would follow, which this host does not keep.
constexpr const char* kTurnSoftware = "Korvath Vexa Player; ";

} // namespace

void RtmfpConnection::openTurn()
{
    if (m_settings.turnProxy.empty() || m_turn)
        return;
    addrinfo hints {};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(
            m_settings.turnProxy.c_str(), std::to_string(m_settings.turnPort).c_str(), &hints, &results)
        != 0) {
        return;
    }
    for (addrinfo* at = results; at; at = at->ai_next) {
        if ((at->ai_family != AF_INET && at->ai_family != AF_INET6)
            || at->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        sockaddr_storage address {};
        std::memcpy(&address, at->ai_addr, at->ai_addrlen);
        m_turnAddresses.push_back(address);
    }
    freeaddrinfo(results);
    if (m_turnAddresses.empty())
        return;
    m_turn = new P2PTurnClient(m_instance, &m_turnEvents, nullptr);
    m_turn->setSoftware(kTurnSoftware);
    m_turnIndex = 0;
    if (startTurn() && !m_interface[2])
        m_interface[2] = m_instance->addInterface(kTurnSocket);
}

bool RtmfpConnection::startTurn()
{
    const sockaddr_storage& address = m_turnAddresses[m_turnIndex];
    const int family = address.ss_family;
    // A socket of the address's family, bound afresh.
    m_socket[2].close();
    if (!openSocket(2, family))
        return false;
    return m_turn->start(reinterpret_cast<const sockaddr*>(&address),
        family == AF_INET ? P2PTurnClient::kFamilyIPv4 : P2PTurnClient::kFamilyIPv6);
}

void RtmfpConnection::TurnEvents::allocated(P2PTurnClient* client, void*)
{
    sockaddr_storage relayed {};
    uint32_t length = sizeof relayed;
    if (client->relayedAddress(&relayed, &length)) {
        std::lock_guard<std::mutex> lock(m_connection->m_relayLock);
        m_connection->m_relayedText = rtmfpAddressText(reinterpret_cast<const sockaddr*>(&relayed));
    }
    m_connection->m_relayReady.store(true, std::memory_order_release);
    // The relayed address is one more way to reach this peer: the server
    // hears the peer's addresses again.
    if (m_connection->m_owner && m_connection->serverConnected())
        m_connection->m_owner->onRtmfpPeerInfoWanted();
}

void RtmfpConnection::TurnEvents::failed(P2PTurnClient*, void*)
{
    RtmfpConnection* connection = m_connection;
    // Once connected through the server without a relay, there is no
    // relay to move away from.
    if (connection->serverConnected() && !connection->relayReady())
        return;
    connection->m_relayReady.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(connection->m_relayLock);
        connection->m_relayedText.clear();
    }
    connection->m_turnIndex = (connection->m_turnIndex + 1) % connection->m_turnAddresses.size();
    connection->startTurn();
}

void RtmfpConnection::TurnEvents::sendToServer(P2PTurnClient*, void*, const uint8_t* bytes, uint32_t length,
    const sockaddr* server, uint32_t serverLength)
{
    SocketAddress destination;
    destination.assign(server, serverLength);
    m_connection->m_socket[2].sendTo(bytes, length, destination);
}
