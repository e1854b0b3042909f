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

// The rounds on four columns held in registers; the key schedule runs
// forwards for either direction (the decryption schedule is stored in
// reverse). Encryption takes byte k of output column i from column
// i + k (the row shift left), the inverse cipher from column i - k.
inline uint32_t roundColumn(
    const aes::RoundTables& T, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key)
{
    return T[0][a >> 24] ^ T[1][(b >> 16) & 0xff] ^ T[2][(c >> 8) & 0xff] ^ T[3][d & 0xff] ^ key;
}

inline void encryptColumns(const uint32_t* key, int rounds, uint32_t s[4])
{
    const auto& T = kEncryption;
    uint32_t s0 = s[0] ^ key[0], s1 = s[1] ^ key[1], s2 = s[2] ^ key[2], s3 = s[3] ^ key[3];
    for (int r = 1; r < rounds; ++r) {
        key += 4;
        const uint32_t t0 = roundColumn(T, s0, s1, s2, s3, key[0]);
        const uint32_t t1 = roundColumn(T, s1, s2, s3, s0, key[1]);
        const uint32_t t2 = roundColumn(T, s2, s3, s0, s1, key[2]);
        const uint32_t t3 = roundColumn(T, s3, s0, s1, s2, key[3]);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    key += 4;
    const auto& S = kSubstitution;
    s[0] = aes::column(S[s0 >> 24], S[(s1 >> 16) & 0xff], S[(s2 >> 8) & 0xff], S[s3 & 0xff]) ^ key[0];
    s[1] = aes::column(S[s1 >> 24], S[(s2 >> 16) & 0xff], S[(s3 >> 8) & 0xff], S[s0 & 0xff]) ^ key[1];
    s[2] = aes::column(S[s2 >> 24], S[(s3 >> 16) & 0xff], S[(s0 >> 8) & 0xff], S[s1 & 0xff]) ^ key[2];
    s[3] = aes::column(S[s3 >> 24], S[(s0 >> 16) & 0xff], S[(s1 >> 8) & 0xff], S[s2 & 0xff]) ^ key[3];
}

inline void decryptColumns(const uint32_t* key, int rounds, uint32_t s[4])
{
    const auto& T = kDecryption;
    uint32_t s0 = s[0] ^ key[0], s1 = s[1] ^ key[1], s2 = s[2] ^ key[2], s3 = s[3] ^ key[3];
    for (int r = 1; r < rounds; ++r) {
        key += 4;
        const uint32_t t0 = roundColumn(T, s0, s3, s2, s1, key[0]);
        const uint32_t t1 = roundColumn(T, s1, s0, s3, s2, key[1]);
        const uint32_t t2 = roundColumn(T, s2, s1, s0, s3, key[2]);
        const uint32_t t3 = roundColumn(T, s3, s2, s1, s0, key[3]);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    key += 4;
    const auto& S = kInverseSubstitution;
    s[0] = aes::column(S[s0 >> 24], S[(s3 >> 16) & 0xff], S[(s2 >> 8) & 0xff], S[s1 & 0xff]) ^ key[0];
    s[1] = aes::column(S[s1 >> 24], S[(s0 >> 16) & 0xff], S[(s3 >> 8) & 0xff], S[s2 & 0xff]) ^ key[1];
    s[2] = aes::column(S[s2 >> 24], S[(s1 >> 16) & 0xff], S[(s0 >> 8) & 0xff], S[s3 & 0xff]) ^ key[2];
    s[3] = aes::column(S[s3 >> 24], S[(s2 >> 16) & 0xff], S[(s1 >> 8) & 0xff], S[s0 & 0xff]) ^ key[3];
}

inline void readBlock(const uint8_t* in, uint32_t s[4])
{
    for (int i = 0; i < 4; ++i)
        s[i] = readColumn(in + 4 * i);
}

inline void writeBlock(const uint32_t s[4], uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        writeColumn(s[i], out + 4 * i);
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
    uint32_t state[4];
    readBlock(in, state);
    encryptColumns(m_roundKeys, m_rounds, state);
    writeBlock(state, out);
}

void P2PAes::decrypt(const uint8_t* in, uint8_t* out) const
{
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
    // The chaining value stays in columns between blocks.
    uint32_t state[4];
    readBlock(chain, state);
    for (uint32_t b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        for (int i = 0; i < 4; ++i)
            state[i] ^= readColumn(in + 4 * i);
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
