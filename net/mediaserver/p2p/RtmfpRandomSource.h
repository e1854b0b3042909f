// net/mediaserver/p2p/RtmfpRandomSource.h
//
// RtmfpRandomSource: the peer-to-peer library's random source over the
// kernel's generator (getrandom), for peer identities, the handshake's key
// material and group specifier randomness. A fill that the kernel cannot
// complete fails, and the library then fails its own operation.
#pragma once

#include "net/p2p/base/P2PRandomSource.h"

#include <cstdint>

class RtmfpRandomSource : public p2p::P2PRandomSource {
public:
    RtmfpRandomSource();
    int fill(void* buffer, uint32_t count) override;
};
