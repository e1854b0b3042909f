// net/mediaserver/p2p/tests/LanGroupSupport.h: a LAN group for tests on
// the loopback interface, at a port of the system's choice.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A free port at or above 1024.
inline uint16_t lanGroupPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    const uint16_t port = ntohs(address.sin_port);
    return port < 1024 ? uint16_t(port + 1024) : port;
}

// Routing, posting and member updates, then the address 239.255.61.last
// at a fresh port.
inline std::string lanGroupSpecifier(uint8_t last)
{
    const uint16_t port = lanGroupPort();
    char tail[16];
    std::snprintf(tail, sizeof tail, "%02x%02x%02x", last, port >> 8, port & 0xff);
    return std::string("G:01000103011b00") + "070aefff3d" + tail;
}
