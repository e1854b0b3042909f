// platform/ios/services/LocalAddresses.h
//
// The addresses of this device's interfaces, for group networking: each
// IPv4 and IPv6 interface address (or those of one family), with a port.
#pragma once

#include "platform/ios/services/SocketAddress.h"

#include <cstdint>
#include <vector>

// familyFilter: 0 for both families, else AF_INET or AF_INET6. The port is
// the owner's when its family is one the filter takes (the caller decides),
// else 0. Answers whether at least one address was found.
bool listLocalAddresses(int familyFilter, uint16_t port, std::vector<SocketAddress>& addresses);
