// net/p2p/crypto/P2PSessionCrypto.h
//
// P2PSessionCrypto: the keys and packet settings of one session: two
// AES-128 ciphers (one direction each), the optional truncated HMAC and
// session sequence numbers the two ends negotiated, and the two nonce
// digests that prove group membership over the session later.
//
// Life: made with zero settings, the adapter copies its own in and runs the
// negotiation; deriveKeys turns the Diffie-Hellman secret and both keying
// components into keys (dropping the Diffie-Hellman object and the
// components); packet protection then uses it until the session ends.
//
// Packet plaintext: [sequence varint when sending them] [checksum, 2 bytes
// big-endian, when sending no HMAC] payload [0xff padding to 16]. On the
// wire: AES-128-CBC of it with a zero initial vector, then the first L
// bytes of HMAC-SHA256 over the ciphertext when sending HMAC. Neither
// direction allocates.
#pragma once
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"
#include <cstdint>

namespace p2p {

class P2PAes;
class P2PDiffieHellman;
class P2PHmacSha256;
class P2PRangeSet;

class P2PSessionCrypto : public P2PObject {
public:
    static constexpr uint32_t kKeyBytes = 16;
    static constexpr uint32_t kDigestBytes = 32;
    // Beyond the payload, encrypt may write this much padding.
    static constexpr uint32_t kMaxPadding = 15;
    // The output area holds the ciphertext plus this much.
    static constexpr uint32_t kOutputSlack = 32 + 16;

    // Send and receive modes: send 0 when asked, 1 sending, 2 not sending;
    // receive 0 do not ask, 1 ask, 2 require (after negotiation: expected).
    struct Settings {
        uint8_t hmacSendMode = 0;
        uint32_t hmacSendLength = 0;
        uint8_t hmacReceiveMode = 0;
        uint8_t sequenceSendMode = 0;
        uint8_t sequenceReceiveMode = 0;
    };

    P2PSessionCrypto() = default;
    ~P2PSessionCrypto() override;
    virtual P2PAes* newBlockCipher();

    // Keys both ciphers with one key (the default session keys).
    int setKey(const uint8_t key[kKeyBytes]);
    int deriveKeys(const uint8_t* farPublic, uint32_t length);

    // Writes up to kMaxPadding bytes after the payload. out must not
    // overlap the payload and holds length + 16 + 32 bytes.
    uint32_t encrypt(uint8_t* payload, uint32_t length, uint8_t* out);
    // The plaintext after the header into out (which may be packet itself,
    // or any area not starting after it); false when the packet is
    // rejected, changing nothing.
    int decrypt(const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t* outLength);

    // Keyed, and holding the HMAC key when it sends HMACs.
    bool canEncrypt() const;

    const Settings& settings() const { return m_settings; }
    uint32_t hmacReceiveLength() const { return m_hmacReceiveLength; }
    int32_t groupId() const { return m_groupId; }
    bool keysDerived() const { return m_keysDerived; }
    const uint8_t* nearDigest() const { return m_nearDigest; }
    const uint8_t* farDigest() const { return m_farDigest; }
    const P2PRangeSet* receivedSequenceNumbers() const { return m_received; }
    uint64_t nextSequenceNumber() const { return m_nextSequence; }

private:
    friend class P2PCryptoAdapter;
    friend struct P2PNegotiation;

    bool sendsSequenceNumbers() const { return m_settings.sequenceSendMode == 1; }
    bool expectsSequenceNumbers() const { return m_received != nullptr; }
    bool ensureCiphers();
    void dropNegotiation();

    Settings m_settings;
    int32_t m_groupId = -1;
    uint32_t m_hmacReceiveLength = 0;
    uint64_t m_nextSequence = 0;
    P2PAes* m_encryptCipher = nullptr;
    P2PAes* m_decryptCipher = nullptr;
    P2PDiffieHellman* m_dh = nullptr;
    P2PHmacSha256* m_sendHmac = nullptr;
    P2PHmacSha256* m_receiveHmac = nullptr;
    P2PRangeSet* m_received = nullptr;
    P2PBuffer* m_nearComponent = nullptr;
    P2PBuffer* m_farComponent = nullptr;
    uint8_t m_nearDigest[kDigestBytes] = {};
    uint8_t m_farDigest[kDigestBytes] = {};
    bool m_keysDerived = false;
};

} // namespace p2p
