// net/p2p/base/P2PHmacSha256.h
//
// P2PHmacSha256: HMAC over SHA-256 with its 64-byte block, for the key
// derivation and packet authentication of the library. The keyed inner and
// outer states are kept as templates, so one key serves message after
// message: final, reset, the next message.
//
// After final the working state is finalised: updates fail until reset.
#pragma once

#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PSha256.h"

#include <cstdint>

namespace p2p {

class P2PHmacSha256 : public P2PObject {
public:
    static constexpr uint32_t kTagBytes = P2PSha256::kDigestBytes;

    P2PHmacSha256() = default;

    // A key longer than the block is replaced by its digest. 0 for a null
    // key with a count.
    int setKey(const void* key, uint32_t count);
    int update(const void* bytes, uint32_t count) { return m_working.update(bytes, count); }
    int final(uint8_t out[kTagBytes]);
    // The same key, a new message.
    void reset();

    static int mac(
        const void* key, uint32_t keyCount, const void* bytes, uint32_t count, uint8_t out[kTagBytes]);

private:
    P2PSha256 m_inner;
    P2PSha256 m_outer;
    P2PSha256 m_working;
};

} // namespace p2p
