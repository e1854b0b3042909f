// net/mediaserver/p2p/RtmfpAddresses.h
//
// The addresses a peer-to-peer connection works with: the candidates of
// the server (at most six of each family, in the order of the lookup),
// the local addresses told to the server ("setPeerInfo", which leaves out
// loopback and link-local addresses, as no peer can reach those), and the
// command message that carries them.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

class SocketAddress;
struct addrinfo;
struct ifaddrs;

constexpr size_t kRtmfpMaxCandidatesPerFamily = 6;

std::vector<sockaddr_storage> rtmfpServerCandidates(const addrinfo* results);

// Addresses that go to the server: every interface address of IPv4 with
// port4, then of IPv6 with port6 (a family whose port is 0 has no open
// socket and is left out), then the relayed address when there is one.
std::vector<std::string> rtmfpPeerInfoAddresses(
    const std::vector<SocketAddress>& locals, uint16_t port4, uint16_t port6, const std::string& relayed);
// The same of a system interface list.
std::vector<std::string> rtmfpPeerInfoAddresses(
    const ifaddrs* interfaces, uint16_t port4, uint16_t port6, const std::string& relayed);
bool rtmfpIsUnreachableLocal(const sockaddr* address);
// "a.b.c.d:port" or "[v6]:port" in the compressed form.
std::string rtmfpAddressText(const sockaddr* address);

// The "setPeerInfo" command: "setPeerInfo", 0, null, one string an
// address, in the legacy object serialisation; with an object encoding of
// 3 or more the body starts with a 0 byte and the type is 17, else 20.
std::vector<uint8_t> rtmfpPeerInfoCommand(
    const std::vector<std::string>& addresses, uint32_t objectEncoding, uint8_t* messageType);
