// platform/ios/services/SocketDescriptors.h
//
// The functions the platform sockets share over a socket descriptor: bind,
// listen, accept and close, name resolution for binding and connecting,
// and the texts of local and peer addresses. A descriptor is a signed
// 32-bit value, -1 while there is no socket. Sockets made here block; the
// UDP socket makes its own, non-blocking.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

// The listen backlog used when the caller asks for none (0 or less).
inline constexpr int kDefaultListenBacklog = 128;

// Only when handle is -1 and list is not null: a socket of the first
// entry's family, type and protocol (IPv6 ones take IPv6 only), bound to
// the first entry. On success the handle holds the new descriptor; any
// failure closes the new socket and answers false.
bool socketBindFirst(int& handle, const addrinfo* list);
// listen with backlog, or with kDefaultListenBacklog for 0 or less; false
// when handle is -1 or listen fails.
bool socketListen(int handle, int backlog);
// The accepted descriptor, -1 when handle is -1 or accept fails.
int socketAccept(int handle);
// Closes handle, which becomes -1; true when the close succeeded.
bool socketClose(int& handle);

// Frees a previous result, then resolves host and port (in decimal) for
// a passive socket: hints of flags plus AI_PASSIVE, family, type and
// protocol. On failure the result is null.
void resolvePassive(
    addrinfo*& result, const char* host, uint16_t port, int flags, int family, int type, int protocol);
// Resolves host and port for a connection of either family: a stream
// (TCP) or a datagram (UDP) socket. An IPv6 literal may come in square
// brackets. Answers the getaddrinfo code (EAI_FAIL for a null result or
// an unclosed bracket); result is set only on success.
int resolveAddress(const char* host, uint16_t port, int flags, addrinfo** result, bool stream);
void freeAddressList(addrinfo* list);

// The numeric text, port and family of an IPv4 or IPv6 address; any other
// family gives empty text, port 0 and its family. Answers true.
bool socketAddressText(const sockaddr* address, std::string& text, int& port, int* family = nullptr);
// The local or the peer address of handle; false with empty text and port
// 0 when handle is -1 or the system cannot tell.
bool socketLocalAddress(int handle, std::string& text, int& port, int* family = nullptr);
bool socketPeerAddress(int handle, std::string& text, int& port, int* family = nullptr);
// The local port of handle, 0 when there is none.
int socketLocalPort(int handle);
