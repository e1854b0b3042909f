// net/p2p/base/P2PAes.cpp
#include "net/p2p/base/P2PAes.h"

#include "net/p2p/base/P2PAesTables.h"

#include <cstring>

namespace p2p {

namespace {

using aes::kDecryption;
using aes::kEncryption;
using aes::kInverseSubstitution;
using aes::kSubstitution;

inline uint32_t readColumn(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void writeColumn(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

inline uint8_t byteOf(uint32_t word, int index)
{
    return uint8_t(word >> (24 - 8 * index));
}

uint32_t substituteWord(uint32_t word)
{
    return aes::column(kSubstitution[byteOf(word, 0)], kSubstitution[byteOf(word, 1)],
        kSubstitution[byteOf(word, 2)], kSubstitution[byteOf(word, 3)]);
}

// One round of either direction: column i takes byte k from column
// i + shift x k, through table k. Encryption shifts left (+1), the inverse
// cipher right (+3).
template <int kShift>
inline void round(const aes::RoundTables& tables, const uint32_t in[4], const uint32_t* key, uint32_t out[4])
{
    for (int i = 0; i < 4; ++i) {
        out[i] = tables[0][byteOf(in[i], 0)] ^ tables[1][byteOf(in[(i + kShift) & 3], 1)]
            ^ tables[2][byteOf(in[(i + 2 * kShift) & 3], 2)] ^ tables[3][byteOf(in[(i + 3 * kShift) & 3], 3)]
            ^ key[i];
    }
}

template <int kShift>
inline void lastRound(const std::array<uint8_t, 256>& box, const uint32_t in[4], const uint32_t* key, uint8_t* out)
{
    for (int i = 0; i < 4; ++i) {
        const uint32_t word = aes::column(box[byteOf(in[i], 0)], box[byteOf(in[(i + kShift) & 3], 1)],
                                  box[byteOf(in[(i + 2 * kShift) & 3], 2)], box[byteOf(in[(i + 3 * kShift) & 3], 3)])
            ^ key[i];
        writeColumn(word, out + 4 * i);
    }
}

} // namespace

P2PAes::~P2PAes()
{
    explicit_bzero(m_roundKeys, sizeof m_roundKeys);
}

void P2PAes::expand(const uint8_t* key, int words)
{
    const int total = 4 * (m_rounds + 1);
    for (int i = 0; i < words; ++i)
        m_roundKeys[i] = readColumn(key + 4 * i);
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
        m_roundKeys[i] = kDecryption[0][kSubstitution[byteOf(word, 0)]] ^ kDecryption[1][kSubstitution[byteOf(word, 1)]]
            ^ kDecryption[2][kSubstitution[byteOf(word, 2)]] ^ kDecryption[3][kSubstitution[byteOf(word, 3)]];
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
    const uint32_t* key = m_roundKeys;
    uint32_t state[4];
    uint32_t next[4];
    for (int i = 0; i < 4; ++i)
        state[i] = readColumn(in + 4 * i) ^ key[i];
    for (int r = 1; r < m_rounds; ++r) {
        key += 4;
        round<1>(kEncryption, state, key, next);
        memcpy(state, next, sizeof state);
    }
    lastRound<1>(kSubstitution, state, key + 4, out);
}

void P2PAes::decrypt(const uint8_t* in, uint8_t* out) const
{
    const uint32_t* key = m_roundKeys;
    uint32_t state[4];
    uint32_t next[4];
    for (int i = 0; i < 4; ++i)
        state[i] = readColumn(in + 4 * i) ^ key[i];
    for (int r = 1; r < m_rounds; ++r) {
        key += 4;
        round<3>(kDecryption, state, key, next);
        memcpy(state, next, sizeof state);
    }
    lastRound<3>(kInverseSubstitution, state, key + 4, out);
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
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t mixed[kBlockBytes];
        for (uint32_t i = 0; i < kBlockBytes; ++i)
            mixed[i] = in[i] ^ chain[i];
        encrypt(mixed, out);
        memcpy(chain, out, kBlockBytes);
        in += kBlockBytes;
        out += kBlockBytes;
    }
    return 1;
}

int P2PAes::decryptChained(uint8_t chain[kBlockBytes], const uint8_t* in, uint32_t blocks, uint8_t* out) const
{
    if (!m_keyed || m_encrypting || !chain || !in || !out)
        return 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        // Kept before the output is written, so that decrypting in place
        // chains on the ciphertext and not on its own output.
        uint8_t cipher[kBlockBytes];
        memcpy(cipher, in, kBlockBytes);
        decrypt(cipher, out);
        for (uint32_t i = 0; i < kBlockBytes; ++i)
            out[i] ^= chain[i];
        memcpy(chain, cipher, kBlockBytes);
        in += kBlockBytes;
        out += kBlockBytes;
    }
    return 1;
}

} // namespace p2p
