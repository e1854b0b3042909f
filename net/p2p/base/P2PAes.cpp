// net/p2p/base/P2PAes.cpp
#include "net/p2p/base/P2PAes.h"

#include "net/p2p/base/P2PAesTables.h"
#include "net/p2p/base/P2PByteOrder.h"
#include "net/p2p/base/P2PProcessorCrypto.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace p2p {

namespace {

using aes::kDecryption;
using aes::kEncryption;
using aes::kInverseSubstitution;
using aes::kSubstitution;

inline uint8_t byteOf(uint32_t word, int index)
{
    return uint8_t(word >> (24 - 8 * index));
}

uint32_t substituteWord(uint32_t word)
{
    return aes::column(kSubstitution[byteOf(word, 0)], kSubstitution[byteOf(word, 1)],
        kSubstitution[byteOf(word, 2)], kSubstitution[byteOf(word, 3)]);
}

// The rounds on four columns held in registers; the key schedule runs
// forwards for either direction (the decryption schedule is stored in
// reverse). Encryption takes byte k of output column i from column
// i + k (the row shift left), the inverse cipher from column i - k.
inline uint32_t roundColumn(
    const aes::RoundTables& T, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key)
{
    return T[0][a >> 24] ^ T[1][(b >> 16) & 0xff] ^ T[2][(c >> 8) & 0xff] ^ T[3][d & 0xff] ^ key;
}

// Column i of a round takes its byte k from column i + shift x k: the row
// shift runs left (shift 1) when encrypting and right (shift 3) in the
// inverse cipher. The loops over the four columns are unrolled, so the
// columns stay in registers.
template <int kShift>
inline void cipherColumns(const aes::RoundTables& T, const std::array<uint8_t, 256>& S, const uint32_t* key,
    int rounds, uint32_t s[4])
{
    uint32_t x[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        x[i] = s[i] ^ key[i];
    for (int r = 1; r < rounds; ++r) {
        key += 4;
        uint32_t t[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            t[i] = roundColumn(
                T, x[i], x[(i + kShift) & 3], x[(i + 2 * kShift) & 3], x[(i + 3 * kShift) & 3], key[i]);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            x[i] = t[i];
    }
    key += 4;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        s[i] = aes::column(S[x[i] >> 24], S[(x[(i + kShift) & 3] >> 16) & 0xff],
                   S[(x[(i + 2 * kShift) & 3] >> 8) & 0xff], S[x[(i + 3 * kShift) & 3] & 0xff])
            ^ key[i];
    }
}

inline void encryptColumns(const uint32_t* key, int rounds, uint32_t s[4])
{
    cipherColumns<1>(kEncryption, kSubstitution, key, rounds, s);
}

inline void decryptColumns(const uint32_t* key, int rounds, uint32_t s[4])
{
    cipherColumns<3>(kDecryption, kInverseSubstitution, key, rounds, s);
}

inline void readBlock(const uint8_t* in, uint32_t s[4])
{
    for (int i = 0; i < 4; ++i)
        s[i] = p2pReadBigEndian32(in + 4 * i);
}

inline void writeBlock(const uint32_t s[4], uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        p2pWriteBigEndian32(s[i], out + 4 * i);
}

#if defined(__x86_64__)
// The processor's rounds take each round key as the 16 bytes of its four
// columns, high byte first; the schedule keeps them as words. The stored
// decryption schedule (reversed, inner keys through the inverse column mix)
// is the form its inverse rounds expect.
#define P2P_AES_TARGET __attribute__((target("aes,ssse3")))

struct HardwareKeys {
    __m128i round[15];
};

P2P_AES_TARGET inline void loadKeys(const uint32_t* words, int rounds, HardwareKeys& keys)
{
    const __m128i swap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int r = 0; r <= rounds; ++r)
        keys.round[r]
            = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * r)), swap);
}

P2P_AES_TARGET inline __m128i encryptHardware(const HardwareKeys& keys, int rounds, __m128i block)
{
    block = _mm_xor_si128(block, keys.round[0]);
    for (int r = 1; r < rounds; ++r)
        block = _mm_aesenc_si128(block, keys.round[r]);
    return _mm_aesenclast_si128(block, keys.round[rounds]);
}

P2P_AES_TARGET inline __m128i decryptHardware(const HardwareKeys& keys, int rounds, __m128i block)
{
    block = _mm_xor_si128(block, keys.round[0]);
    for (int r = 1; r < rounds; ++r)
        block = _mm_aesdec_si128(block, keys.round[r]);
    return _mm_aesdeclast_si128(block, keys.round[rounds]);
}

P2P_AES_TARGET inline __m128i loadBlock(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

P2P_AES_TARGET inline void storeBlock(uint8_t* p, __m128i block)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
}

P2P_AES_TARGET void encryptChainedHardware(
    const uint32_t* words, int rounds, uint8_t* chain, const uint8_t* in, uint32_t blocks, uint8_t* out)
{
    HardwareKeys keys;
    loadKeys(words, rounds, keys);
    __m128i state = loadBlock(chain);
    for (uint32_t b = 0; b < blocks; ++b) {
        state = encryptHardware(keys, rounds, _mm_xor_si128(state, loadBlock(in + 16 * b)));
        storeBlock(out + 16 * b, state);
    }
    storeBlock(chain, state);
}

// Blocks are independent here: four at a time keep the rounds' pipeline
// full. Each group is read whole before its output is written, so that
// decrypting in place chains on the ciphertext.
P2P_AES_TARGET void decryptChainedHardware(
    const uint32_t* words, int rounds, uint8_t* chain, const uint8_t* in, uint32_t blocks, uint8_t* out)
{
    HardwareKeys keys;
    loadKeys(words, rounds, keys);
    __m128i previous = loadBlock(chain);
    uint32_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        const __m128i c0 = loadBlock(in + 16 * b);
        const __m128i c1 = loadBlock(in + 16 * b + 16);
        const __m128i c2 = loadBlock(in + 16 * b + 32);
        const __m128i c3 = loadBlock(in + 16 * b + 48);
        __m128i x0 = _mm_xor_si128(c0, keys.round[0]);
        __m128i x1 = _mm_xor_si128(c1, keys.round[0]);
        __m128i x2 = _mm_xor_si128(c2, keys.round[0]);
        __m128i x3 = _mm_xor_si128(c3, keys.round[0]);
        for (int r = 1; r < rounds; ++r) {
            x0 = _mm_aesdec_si128(x0, keys.round[r]);
            x1 = _mm_aesdec_si128(x1, keys.round[r]);
            x2 = _mm_aesdec_si128(x2, keys.round[r]);
            x3 = _mm_aesdec_si128(x3, keys.round[r]);
        }
        x0 = _mm_xor_si128(_mm_aesdeclast_si128(x0, keys.round[rounds]), previous);
        x1 = _mm_xor_si128(_mm_aesdeclast_si128(x1, keys.round[rounds]), c0);
        x2 = _mm_xor_si128(_mm_aesdeclast_si128(x2, keys.round[rounds]), c1);
        x3 = _mm_xor_si128(_mm_aesdeclast_si128(x3, keys.round[rounds]), c2);
        storeBlock(out + 16 * b, x0);
        storeBlock(out + 16 * b + 16, x1);
        storeBlock(out + 16 * b + 32, x2);
        storeBlock(out + 16 * b + 48, x3);
        previous = c3;
    }
    for (; b < blocks; ++b) {
        const __m128i cipher = loadBlock(in + 16 * b);
        storeBlock(out + 16 * b, _mm_xor_si128(decryptHardware(keys, rounds, cipher), previous));
        previous = cipher;
    }
    storeBlock(chain, previous);
}

P2P_AES_TARGET void blockHardware(
    const uint32_t* words, int rounds, bool encrypting, const uint8_t* in, uint8_t* out)
{
    HardwareKeys keys;
    loadKeys(words, rounds, keys);
    storeBlock(out,
        encrypting ? encryptHardware(keys, rounds, loadBlock(in))
                   : decryptHardware(keys, rounds, loadBlock(in)));
}
#endif

} // namespace

P2PAes::~P2PAes()
{
    explicit_bzero(m_roundKeys, sizeof m_roundKeys);
}

void P2PAes::expand(const uint8_t* key, int words)
{
    const int total = 4 * (m_rounds + 1);
    for (int i = 0; i < words; ++i)
        m_roundKeys[i] = p2pReadBigEndian32(key + 4 * i);
    uint8_t roundConstant = 1;
    for (int i = words; i < total; ++i) {
        uint32_t word = m_roundKeys[i - 1];
        if (i % words == 0) {
            word = substituteWord(word << 8 | word >> 24) ^ uint32_t(roundConstant) << 24;
            roundConstant = aes::multiply(roundConstant, 2);
        } else if (words > 6 && i % words == 4) {
            word = substituteWord(word);
        }
        m_roundKeys[i] = m_roundKeys[i - words] ^ word;
    }
}

void P2PAes::invertSchedule()
{
    for (int first = 0, last = 4 * m_rounds; first < last; first += 4, last -= 4) {
        for (int k = 0; k < 4; ++k) {
            const uint32_t swapped = m_roundKeys[first + k];
            m_roundKeys[first + k] = m_roundKeys[last + k];
            m_roundKeys[last + k] = swapped;
        }
    }
    // The decryption tables undo the substitution first: substituting the
    // key bytes before them leaves exactly the inverse column mix.
    for (int i = 4; i < 4 * m_rounds; ++i) {
        const uint32_t word = m_roundKeys[i];
        m_roundKeys[i] = kDecryption[0][kSubstitution[byteOf(word, 0)]]
            ^ kDecryption[1][kSubstitution[byteOf(word, 1)]] ^ kDecryption[2][kSubstitution[byteOf(word, 2)]]
            ^ kDecryption[3][kSubstitution[byteOf(word, 3)]];
    }
}

int P2PAes::setKey(const uint8_t* key, int size, bool forDecryption)
{
    if (!key || size < k128 || size > k256)
        return 0;
    const int words = 4 + 2 * size;
    m_rounds = words + 6;
    expand(key, words);
    if (forDecryption)
        invertSchedule();
    m_encrypting = !forDecryption;
    m_keyed = m_rounds > 0;
    return 1;
}

void P2PAes::encrypt(const uint8_t* in, uint8_t* out) const
{
#if defined(__x86_64__)
    if (p2pProcessorHasAes())
        return blockHardware(m_roundKeys, m_rounds, true, in, out);
#endif
    uint32_t state[4];
    readBlock(in, state);
    encryptColumns(m_roundKeys, m_rounds, state);
    writeBlock(state, out);
}

void P2PAes::decrypt(const uint8_t* in, uint8_t* out) const
{
#if defined(__x86_64__)
    if (p2pProcessorHasAes())
        return blockHardware(m_roundKeys, m_rounds, false, in, out);
#endif
    uint32_t state[4];
    readBlock(in, state);
    decryptColumns(m_roundKeys, m_rounds, state);
    writeBlock(state, out);
}

int P2PAes::encryptBlock(const uint8_t* in, uint8_t* out) const
{
    if (!m_keyed || !m_encrypting || !in || !out)
        return 0;
    encrypt(in, out);
    return 1;
}

int P2PAes::decryptBlock(const uint8_t* in, uint8_t* out) const
{
    if (!m_keyed || m_encrypting || !in || !out)
        return 0;
    decrypt(in, out);
    return 1;
}

int P2PAes::encryptChained(uint8_t chain[kBlockBytes], const uint8_t* in, uint32_t blocks, uint8_t* out) const
{
    if (!m_keyed || !m_encrypting || !chain || !in || !out)
        return 0;
#if defined(__x86_64__)
    if (p2pProcessorHasAes()) {
        encryptChainedHardware(m_roundKeys, m_rounds, chain, in, blocks, out);
        return 1;
    }
#endif
    // The chaining value stays in columns between blocks.
    uint32_t state[4];
    readBlock(chain, state);
    for (uint32_t b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        for (int i = 0; i < 4; ++i)
            state[i] ^= p2pReadBigEndian32(in + 4 * i);
        encryptColumns(m_roundKeys, m_rounds, state);
        writeBlock(state, out);
    }
    writeBlock(state, chain);
    return 1;
}

int P2PAes::decryptChained(uint8_t chain[kBlockBytes], const uint8_t* in, uint32_t blocks, uint8_t* out) const
{
    if (!m_keyed || m_encrypting || !chain || !in || !out)
        return 0;
#if defined(__x86_64__)
    if (p2pProcessorHasAes()) {
        decryptChainedHardware(m_roundKeys, m_rounds, chain, in, blocks, out);
        return 1;
    }
#endif
    uint32_t previous[4];
    readBlock(chain, previous);
    for (uint32_t b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        // Read whole before the output is written, so that decrypting in
        // place chains on the ciphertext and not on its own output.
        uint32_t cipher[4];
        readBlock(in, cipher);
        uint32_t state[4] = { cipher[0], cipher[1], cipher[2], cipher[3] };
        decryptColumns(m_roundKeys, m_rounds, state);
        for (int i = 0; i < 4; ++i) {
            state[i] ^= previous[i];
            previous[i] = cipher[i];
        }
        writeBlock(state, out);
    }
    writeBlock(previous, chain);
    return 1;
}

} // namespace p2p
