// net/p2p/base/P2PSha256.h
//
// P2PSha256: SHA-256 as the library's objects use it: key derivation,
// packet authentication, peer and group identifiers, ring positions. The
// one-shot digest also serves the media-server client and network access.
//
// States: absorbing, then computed at the first final (every final after
// that writes the same digest); input that arrives after final corrupts the
// object for good, so a caller that forgot to reset gets failures rather
// than a digest of the wrong message. reset clears both.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PSha256 : public P2PObject {
public:
    static constexpr uint32_t kDigestBytes = 32;
    static constexpr uint32_t kBlockBytes = 64;

    P2PSha256();
    P2PSha256(const P2PSha256& other);
    P2PSha256& operator=(const P2PSha256& other);
    ~P2PSha256() override;

    void reset();
    // Count 0 succeeds; null bytes, input after final and a corrupted
    // object fail.
    int update(const void* bytes, uint32_t count);
    // 0 for a null output or a corrupted object, writing nothing.
    int final(uint8_t out[kDigestBytes]);
    bool isComputed() const { return m_computed; }
    bool isCorrupted() const { return m_corrupted; }

    // 0 for null bytes with a count.
    static int digest(const void* bytes, uint32_t count, uint8_t out[kDigestBytes]);

private:
    void compress(const uint8_t* block);

    uint32_t m_state[8];
    uint32_t m_lengthLow = 0;
    uint32_t m_lengthHigh = 0;
    uint8_t m_block[kBlockBytes];
    int32_t m_blockIndex = 0;
    bool m_computed = false;
    bool m_corrupted = false;
};

} // namespace p2p
