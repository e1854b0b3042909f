// net/p2p/base/P2PHmacSha256.cpp
#include "net/p2p/base/P2PHmacSha256.h"

#include <cstring>

namespace p2p {

// Computes a keyed tag by hashing twice: setKey feeds the padded key into an inner and an outer
// state, update extends a copy of the inner one, and final hashes that result under a copy of the
// outer one. A key must be set before the first message, and reset must come between messages.
int P2PHmacSha256::setKey(const void* key, uint32_t count)
{
    if (!key && count)
        return 0;
    uint8_t block[P2PSha256::kBlockBytes] = {};
    // A 65-byte key becomes a 32-byte digest followed by 32 zeros; a 64-byte key is used
    // unchanged.
    if (count > P2PSha256::kBlockBytes) {
        if (!P2PSha256::digest(key, count, block))
            return 0;
    } else if (count) {
        memcpy(block, key, count);
    }
    uint8_t padded[P2PSha256::kBlockBytes];
    m_inner.reset();
    m_outer.reset();
    for (uint32_t i = 0; i < sizeof block; ++i)
        padded[i] = block[i] ^ 0x36;
    m_inner.update(padded, sizeof padded);
    for (uint32_t i = 0; i < sizeof block; ++i)
        padded[i] = block[i] ^ 0x5c;
    m_outer.update(padded, sizeof padded);
    explicit_bzero(block, sizeof block);
    explicit_bzero(padded, sizeof padded);
    m_working = m_inner;
    return 1;
}

int P2PHmacSha256::final(uint8_t out[kTagBytes])
{
    if (!out || m_outer.isCorrupted())
        return 0;
    uint8_t inner[P2PSha256::kDigestBytes];
    if (!m_working.final(inner))
        return 0;
    // Works on a copy so the outer state stays ready for the next message.
    P2PSha256 outer(m_outer);
    const int done = outer.update(inner, sizeof inner) && outer.final(out);
    explicit_bzero(inner, sizeof inner);
    return done;
}

void P2PHmacSha256::reset()
{
    if (!m_inner.isCorrupted())
        m_working = m_inner;
}

int P2PHmacSha256::mac(
    const void* key, uint32_t keyCount, const void* bytes, uint32_t count, uint8_t out[kTagBytes])
{
    P2PHmacSha256 hmac;
    return hmac.setKey(key, keyCount) && hmac.update(bytes, count) && hmac.final(out) ? 1 : 0;
}

} // namespace p2p
