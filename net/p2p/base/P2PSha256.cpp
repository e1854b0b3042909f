// net/p2p/base/P2PSha256.cpp
#include "net/p2p/base/P2PSha256.h"

#include "net/p2p/base/P2PByteOrder.h"
#include "net/p2p/base/P2PProcessorCrypto.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace p2p {

namespace {

constexpr uint32_t kInitialState[8]
    = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };

constexpr uint32_t kRoundConstants[64]
    = { 0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
          0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
          0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
          0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
          0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
          0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
          0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
          0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2 };

inline uint32_t rotateRight(uint32_t x, int n)
{
    return x >> n | x << (32 - n);
}

#if defined(__x86_64__)
// One block on the processor's SHA-256 instructions. They keep the state
// as the halves ABEF and CDGH and run two rounds an instruction; the
// message schedule advances four words at a time (msg1 and msg2), each
// group of four rounds taking the words the one three groups later needs.
__attribute__((target("sha,sse4.1,ssse3"))) void compressHardware(uint32_t state[8], const uint8_t* block)
{
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1); // CDAB
    __m128i s1
        = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b); // EFGH
    __m128i s0 = _mm_alignr_epi8(t, s1, 8); // ABEF
    s1 = _mm_blend_epi16(s1, t, 0xf0); // CDGH
    const __m128i savedS0 = s0;
    const __m128i savedS1 = s1;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), swap);
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        const __m128i current = m[g & 3];
        __m128i message = _mm_add_epi32(
            current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g)));
        s1 = _mm_sha256rnds2_epu32(s1, s0, message);
        if (g >= 3 && g <= 14) {
            __m128i& next = m[(g + 1) & 3];
            next = _mm_sha256msg2_epu32(
                _mm_add_epi32(next, _mm_alignr_epi8(current, m[(g + 3) & 3], 4)), current);
        }
        message = _mm_shuffle_epi32(message, 0x0e);
        s0 = _mm_sha256rnds2_epu32(s0, s1, message);
        if (g >= 1 && g <= 12) {
            __m128i& previous = m[(g + 3) & 3];
            previous = _mm_sha256msg1_epu32(previous, current);
        }
    }
    s0 = _mm_add_epi32(s0, savedS0);
    s1 = _mm_add_epi32(s1, savedS1);
    t = _mm_shuffle_epi32(s0, 0x1b); // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xb1); // DCHG
    s0 = _mm_blend_epi16(t, s1, 0xf0); // DCBA
    s1 = _mm_alignr_epi8(s1, t, 8); // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}
#endif

} // namespace

P2PSha256::P2PSha256()
{
    reset();
}

P2PSha256::P2PSha256(const P2PSha256& other)
    : P2PObject()
{
    *this = other;
}

P2PSha256& P2PSha256::operator=(const P2PSha256& other)
{
    memcpy(m_state, other.m_state, sizeof m_state);
    m_lengthLow = other.m_lengthLow;
    m_lengthHigh = other.m_lengthHigh;
    memcpy(m_block, other.m_block, sizeof m_block);
    m_blockIndex = other.m_blockIndex;
    m_computed = other.m_computed;
    m_corrupted = other.m_corrupted;
    return *this;
}

P2PSha256::~P2PSha256()
{
    // The partial block may hold key material (HMAC's padded key).
    explicit_bzero(m_block, sizeof m_block);
}

void P2PSha256::reset()
{
    memcpy(m_state, kInitialState, sizeof m_state);
    m_lengthLow = 0;
    m_lengthHigh = 0;
    memset(m_block, 0, sizeof m_block);
    m_blockIndex = 0;
    m_computed = false;
    m_corrupted = false;
}

void P2PSha256::compress(const uint8_t* block)
{
#if defined(__x86_64__)
    if (p2pProcessorHasSha())
        return compressHardware(m_state, block);
#endif
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = p2pReadBigEndian32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const uint32_t choose = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choose + kRoundConstants[i] + w[i];
        const uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

int P2PSha256::update(const void* bytes, uint32_t count)
{
    if (!count)
        return 1;
    if (!bytes || m_corrupted)
        return 0;
    if (m_computed) {
        m_corrupted = true;
        return 0;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint64_t bits = (uint64_t(m_lengthHigh) << 32 | m_lengthLow) + uint64_t(count) * 8;
    m_lengthLow = uint32_t(bits);
    m_lengthHigh = uint32_t(bits >> 32);
    while (count) {
        if (m_blockIndex == 0 && count >= kBlockBytes) {
            compress(p);
            p += kBlockBytes;
            count -= kBlockBytes;
            continue;
        }
        const uint32_t room = kBlockBytes - uint32_t(m_blockIndex);
        const uint32_t taken = count < room ? count : room;
        memcpy(m_block + m_blockIndex, p, taken);
        m_blockIndex += int32_t(taken);
        p += taken;
        count -= taken;
        if (m_blockIndex == int32_t(kBlockBytes)) {
            compress(m_block);
            m_blockIndex = 0;
        }
    }
    return 1;
}

int P2PSha256::final(uint8_t out[kDigestBytes])
{
    if (!out || m_corrupted)
        return 0;
    if (!m_computed) {
        m_block[m_blockIndex++] = 0x80;
        if (m_blockIndex > int32_t(kBlockBytes - 8)) {
            memset(m_block + m_blockIndex, 0, kBlockBytes - uint32_t(m_blockIndex));
            compress(m_block);
            m_blockIndex = 0;
        }
        memset(m_block + m_blockIndex, 0, kBlockBytes - 8 - uint32_t(m_blockIndex));
        p2pWriteBigEndian32(m_lengthHigh, m_block + 56);
        p2pWriteBigEndian32(m_lengthLow, m_block + 60);
        compress(m_block);
        memset(m_block, 0, sizeof m_block);
        m_blockIndex = 0;
        m_lengthLow = 0;
        m_lengthHigh = 0;
        m_computed = true;
    }
    for (int i = 0; i < 8; ++i)
        p2pWriteBigEndian32(m_state[i], out + 4 * i);
    return 1;
}

int P2PSha256::digest(const void* bytes, uint32_t count, uint8_t out[kDigestBytes])
{
    if (!bytes && count)
        return 0;
    P2PSha256 hash;
    return hash.update(bytes, count) && hash.final(out) ? 1 : 0;
}

} // namespace p2p
