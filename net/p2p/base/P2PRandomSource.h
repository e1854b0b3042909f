// net/p2p/base/P2PRandomSource.h
//
// P2PRandomSource: where the library takes key material (Diffie-Hellman
// private keys, the handshake's nonces and tags). It holds one device
// source; a source whose device could not be opened fails every fill, and
// the callers then fail their own operation.
#pragma once

#include "net/p2p/base/P2PDevRandom.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PRandomSource : public P2PObject {
public:
    P2PRandomSource(
        const char* device = P2PDevRandom::kDevice, const char* fallback = P2PDevRandom::kFallbackDevice);
    ~P2PRandomSource() override;

    virtual int fill(void* buffer, uint32_t count);

private:
    P2PDevRandom* m_source;
};

} // namespace p2p
