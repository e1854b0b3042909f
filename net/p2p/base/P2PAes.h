// net/p2p/base/P2PAes.h
//
// P2PAes: the block cipher of packet protection, single 16-byte blocks and
// cipher-block chaining, with 128-, 192- or 256-bit keys (sizes 0, 1, 2).
// Rounds are the four-table form; decryption is the equivalent inverse
// cipher, whose schedule is the encryption schedule in reverse round order
// with the inverse column mix applied to the inner round keys.
//
// The direction is fixed by the last setKey: an object keyed to encrypt
// refuses to decrypt and the other way round. Blocks and keys are read as
// big-endian 32-bit columns.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PAes : public P2PObject {
public:
    static constexpr uint32_t kBlockBytes = 16;
    enum KeySize { k128 = 0, k192 = 1, k256 = 2 };

    P2PAes() = default;
    ~P2PAes() override;

    virtual bool isDecrypting() const { return !m_encrypting; }
    // 0 for a null key or a size above 2.
    virtual int setKey(const uint8_t* key, int size, bool forDecryption);
    virtual int encryptBlock(const uint8_t* in, uint8_t* out) const;
    virtual int decryptBlock(const uint8_t* in, uint8_t* out) const;
    // The chaining value goes in and comes out as the last ciphertext
    // block, so consecutive calls continue one chain. In and out may be the
    // same memory.
    virtual int encryptChained(
        uint8_t chain[kBlockBytes], const uint8_t* in, uint32_t blocks, uint8_t* out) const;
    // In and out may be the same memory here too (partial overlap may not).
    virtual int decryptChained(
        uint8_t chain[kBlockBytes], const uint8_t* in, uint32_t blocks, uint8_t* out) const;

    int32_t rounds() const { return m_rounds; }
    bool isKeyed() const { return m_keyed; }

private:
    void expand(const uint8_t* key, int words);
    void invertSchedule();
    void encrypt(const uint8_t* in, uint8_t* out) const;
    void decrypt(const uint8_t* in, uint8_t* out) const;

    int32_t m_rounds = 0;
    uint32_t m_roundKeys[60] = {};
    bool m_encrypting = false;
    bool m_keyed = false;
};

} // namespace p2p
