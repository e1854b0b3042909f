// platform/ios/services/LocalAddresses.cpp
#include "platform/ios/services/LocalAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// Lists the device's interface addresses as SocketAddress values with a port set. Each entry of
// the system's list passes the family filter, is stored with the size its family implies, and is
// copied into the result with the port.
bool takes(int familyFilter, const sockaddr* address)
{
    // An interface without an address has a null entry here.
    if (!address)
        return false;
    const int family = address->sa_family;
    if (family != AF_INET && family != AF_INET6)
        return false;
    return familyFilter == 0 || familyFilter == family;
}

} // namespace

bool listLocalAddresses(int familyFilter, uint16_t port, std::vector<SocketAddress>& addresses)
{
    addresses.clear();
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!takes(familyFilter, entry->ifa_addr))
            continue;
        const uint32_t length
            = entry->ifa_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        // The entry's own port is replaced in the copy, so plain only carries the address bytes.
        SocketAddress plain;
        plain.assign(entry->ifa_addr, length);
        addresses.emplace_back().copyWithPort(plain, port);
    }
    ::freeifaddrs(interfaces);
    return !addresses.empty();
}
