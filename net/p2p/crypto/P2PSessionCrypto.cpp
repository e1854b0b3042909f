// net/p2p/crypto/P2PSessionCrypto.cpp
#include "net/p2p/crypto/P2PSessionCrypto.h"

#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/P2PChecksum.h"
#include "net/p2p/base/P2PDiffieHellman.h"
#include "net/p2p/base/P2PHmacSha256.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PVarint.h"

#include <cstring>
#include <initializer_list>

namespace p2p {

namespace {

constexpr uint32_t kBlock = P2PAes::kBlockBytes;
// A sequence number must end within the first block with room for the
// checksum.
constexpr uint32_t kSequenceRoom = 14;
// Numbers this far below the newest are taken as received once the set
// has a gap.
constexpr uint64_t kReplayWindow = 32;

// Every byte compared, so that the time taken tells nothing of where a
// forged tag first differs.
bool sameBytes(const uint8_t* a, const uint8_t* b, uint32_t count)
{
    uint8_t difference = 0;
    for (uint32_t i = 0; i < count; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

void xorBlock(uint8_t* into, const uint8_t* with)
{
    for (uint32_t i = 0; i < kBlock; ++i)
        into[i] ^= with[i];
}

} // namespace

P2PSessionCrypto::~P2PSessionCrypto()
{
    dropNegotiation();
    p2pRelease(m_encryptCipher);
    p2pRelease(m_decryptCipher);
    p2pRelease(m_sendHmac);
    p2pRelease(m_receiveHmac);
    p2pRelease(m_received);
    explicit_bzero(m_nearDigest, sizeof m_nearDigest);
    explicit_bzero(m_farDigest, sizeof m_farDigest);
}

P2PAes* P2PSessionCrypto::newBlockCipher()
{
    return new P2PAes;
}

bool P2PSessionCrypto::ensureCiphers()
{
    if (!m_encryptCipher)
        m_encryptCipher = newBlockCipher();
    if (!m_decryptCipher)
        m_decryptCipher = newBlockCipher();
    return m_encryptCipher && m_decryptCipher;
}

void P2PSessionCrypto::dropNegotiation()
{
    p2pRelease(m_dh);
    m_dh = nullptr;
    for (P2PBuffer** component : { &m_nearComponent, &m_farComponent }) {
        if (*component && (*component)->data())
            explicit_bzero((*component)->data(), (*component)->length());
        p2pRelease(*component);
        *component = nullptr;
    }
}

int P2PSessionCrypto::setKey(const uint8_t key[kKeyBytes])
{
    if (!key || !ensureCiphers())
        return 0;
    return m_encryptCipher->setKey(key, P2PAes::k128, false)
        && m_decryptCipher->setKey(key, P2PAes::k128, true);
}

int P2PSessionCrypto::deriveKeys(const uint8_t* farPublic, uint32_t length)
{
    // 1. Everything the derivation reads must be there.
    if (!m_dh || !m_nearComponent || !m_farComponent || !farPublic)
        return 0;
    // 2. The shared secret; the object refuses unacceptable public values.
    if (!m_dh->computeSharedSecret(farPublic, length))
        return 0;
    uint32_t secretLength = 0;
    const uint8_t* secret = m_dh->sharedSecret(&secretLength);
    if (!secret || !ensureCiphers())
        return 0;
    const P2PBuffer& near = *m_nearComponent;
    const P2PBuffer& far = *m_farComponent;
    uint8_t a[kDigestBytes];
    uint8_t b[kDigestBytes];
    uint8_t encryptKey[kDigestBytes];
    uint8_t decryptKey[kDigestBytes];
    uint8_t hmacKey[kDigestBytes];
    bool ok =
        // 3. Each side's near component is the other's far one, so one
        //    side's A is the other's B.
        P2PHmacSha256::mac(far.data(), far.length(), near.data(), near.length(), a)
        && P2PHmacSha256::mac(near.data(), near.length(), far.data(), far.length(), b)
        // 4. The direction keys, AES-128 from their first 16 bytes.
        && P2PHmacSha256::mac(secret, secretLength, a, kDigestBytes, encryptKey)
        && P2PHmacSha256::mac(secret, secretLength, b, kDigestBytes, decryptKey)
        && m_encryptCipher->setKey(encryptKey, P2PAes::k128, false)
        && m_decryptCipher->setKey(decryptKey, P2PAes::k128, true);
    // 5. The packet HMAC keys, from the whole direction keys.
    if (ok && m_sendHmac)
        ok = P2PHmacSha256::mac(secret, secretLength, encryptKey, kDigestBytes, hmacKey)
            && m_sendHmac->setKey(hmacKey, kDigestBytes);
    if (ok && m_receiveHmac)
        ok = P2PHmacSha256::mac(secret, secretLength, decryptKey, kDigestBytes, hmacKey)
            && m_receiveHmac->setKey(hmacKey, kDigestBytes);
    // 6. The nonce digests.
    ok = ok && P2PHmacSha256::mac(secret, secretLength, near.data(), near.length(), m_nearDigest)
        && P2PHmacSha256::mac(secret, secretLength, far.data(), far.length(), m_farDigest);
    for (uint8_t* key : { a, b, encryptKey, decryptKey, hmacKey })
        explicit_bzero(key, kDigestBytes);
    if (!ok)
        return 0;
    // 7. The negotiation's material is not needed again.
    dropNegotiation();
    m_keysDerived = true;
    return 1;
}

bool P2PSessionCrypto::canEncrypt() const
{
    return m_encryptCipher && m_encryptCipher->isKeyed() && (!m_settings.hmacSendLength || m_sendHmac);
}

uint32_t P2PSessionCrypto::encrypt(uint8_t* payload, uint32_t length, uint8_t* out)
{
    uint8_t block[kBlock];
    uint32_t header = 0;
    // 1. The sequence number; a session's first packet carries 0.
    if (sendsSequenceNumbers())
        header = uint32_t(p2pVarintEncode(m_nextSequence++, block));
    // 2. Room for the checksum when no HMAC protects the packet.
    const uint32_t macLength = m_settings.hmacSendLength;
    const uint32_t checksumAt = header;
    if (!macLength)
        header += 2;
    const uint32_t plain = header + length;
    uint32_t cipherLength;
    if (plain == 0) {
        // Nothing at all to send under HMAC: one block of padding, so that
        // the packet is not an empty ciphertext no peer would accept.
        std::memset(block, 0xff, kBlock);
        m_encryptCipher->encryptBlock(block, out);
        cipherLength = kBlock;
    } else {
        // 3. Pad after the payload, in the caller's buffer.
        const uint32_t padding = (kBlock - plain % kBlock) % kBlock;
        std::memset(payload + length, 0xff, padding);
        const uint32_t body = length + padding;
        // 4. The checksum covers payload and padding, not the header.
        if (!macLength) {
            const uint16_t sum = p2pChecksum16(payload, body);
            block[checksumAt] = uint8_t(sum >> 8);
            block[checksumAt + 1] = uint8_t(sum);
        }
        // 5. The first block is the header and the first payload bytes,
        //    under a zero initial vector; the rest chains on from it.
        const uint32_t head = kBlock - header;
        std::memcpy(block + header, payload, head);
        m_encryptCipher->encryptBlock(block, out);
        uint8_t chain[kBlock];
        std::memcpy(chain, out, kBlock);
        const uint32_t rest = body - head;
        if (rest)
            m_encryptCipher->encryptChained(chain, payload + head, rest / kBlock, out + kBlock);
        cipherLength = kBlock + rest;
    }
    explicit_bzero(block, sizeof block);
    // 6. The truncated HMAC over the ciphertext.
    if (macLength) {
        uint8_t tag[kDigestBytes];
        m_sendHmac->reset();
        m_sendHmac->update(out, cipherLength);
        m_sendHmac->final(tag);
        std::memcpy(out + cipherLength, tag, macLength);
    }
    // The packet's length: ciphertext and HMAC.
    return cipherLength + macLength;
}

int P2PSessionCrypto::decrypt(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    if (!packet || !out || !m_decryptCipher || !m_decryptCipher->isKeyed())
        return 0;
    const uint32_t macLength = m_hmacReceiveLength;
    // 1. Whole blocks and the tag.
    if (length < macLength + kBlock || (length - macLength) % kBlock)
        return 0;
    const uint32_t cipherLength = length - macLength;
    // 2. The tag, before anything is decrypted.
    if (macLength) {
        if (!m_receiveHmac)
            return 0;
        uint8_t tag[kDigestBytes];
        m_receiveHmac->reset();
        m_receiveHmac->update(packet, cipherLength);
        m_receiveHmac->final(tag);
        if (!sameBytes(tag, packet + cipherLength, macLength))
            return 0;
    }
    // 3. The first block, under a zero initial vector.
    uint8_t first[kBlock];
    uint8_t chain[kBlock];
    std::memcpy(chain, packet, kBlock);
    m_decryptCipher->decryptBlock(packet, first);
    // 4. The sequence number, refused when already received.
    uint64_t number = 0;
    uint32_t sequenceLength = 0;
    if (expectsSequenceNumbers()) {
        sequenceLength = uint32_t(p2pVarintDecode(first, &number, first + kSequenceRoom));
        if (!sequenceLength || m_received->contains(number))
            return 0;
    }
    // What the first block spends on the header: the sequence number, and the checksum without an HMAC.
    const uint32_t header = sequenceLength + (macLength ? 0 : 2);
    // 6. The rest of the first block, then the remaining blocks.
    const uint32_t head = kBlock - header;
    const uint32_t blocks = cipherLength / kBlock - 1;
    const uint32_t plainLength = cipherLength - header;
    uint8_t* rest = out + head;
    const uint8_t* restIn = packet + kBlock;
    const bool apart = out + plainLength <= packet || out >= packet + cipherLength;
    // Output that starts inside the packet would overwrite ciphertext
    // before it is read.
    if (!apart && out > packet)
        return 0;
    std::memcpy(out, first + header, head);
    if (blocks && (apart || rest == restIn)) {
        m_decryptCipher->decryptChained(chain, restIn, blocks, rest);
    } else {
        // The output runs a few bytes behind the ciphertext it is made of:
        // each block is read before its output overwrites it.
        for (uint32_t i = 0; i < blocks; ++i) {
            uint8_t cipher[kBlock];
            uint8_t plain[kBlock];
            std::memcpy(cipher, restIn + i * kBlock, kBlock);
            m_decryptCipher->decryptBlock(cipher, plain);
            xorBlock(plain, chain);
            std::memcpy(chain, cipher, kBlock);
            std::memcpy(rest + i * kBlock, plain, kBlock);
        }
    }
    // 7. The checksum covers everything after the header, padding too.
    if (!macLength) {
        const uint16_t expected = uint16_t(first[sequenceLength] << 8 | first[sequenceLength + 1]);
        if (p2pChecksum16(out, plainLength) != expected)
            return 0;
    }
    explicit_bzero(first, sizeof first);
    // 8. The number is received; once there is a gap, everything a window
    //    below the newest counts as received.
    if (expectsSequenceNumbers()) {
        m_received->add(number);
        if (m_received->rangeCount() >= 2 && number > kReplayWindow)
            m_received->addRange(0, number - kReplayWindow);
    }
    // 9. The padding stays at the end.
    if (outLength)
        *outLength = plainLength;
    return 1;
}

} // namespace p2p
