// net/p2p/crypto/P2PCryptoAdapter.h
//
// P2PCryptoAdapter: everything cryptographic the protocol core needs, one
// object per connection: the endpoint's certificate and the discriminator
// derived from it, session key agreement, packet protection, digests,
// message authentication, random bytes and ring positions. The core never
// touches keys, digests or certificate bytes itself.
//
// Modes: 0 static key (a group-2 key pair whose public value is the whole
// certificate, so every adapter has a new peer ID), non-zero ephemeral keys
// (the certificate offers groups 2, 5 and 14 and accepts ancillary data).
//
// The virtual operations after the two destructors are in the order the
// core's table has them. Byte blocks handed out come from the host calloc
// hook unless noted and are the caller's to free with the host free hook;
// certificates and session keys handed out are the caller's to give back
// with releaseCertificate and releaseSessionCrypto, which never release the
// adapter's own certificate or default session keys.
//
// Nothing here throws or logs: failure is a false or null result.
#pragma once
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/crypto/P2PSessionCrypto.h"
#include <cstdint>

namespace p2p {

class P2PCertificate;
class P2PEndpointDiscriminator;
class P2PRandomSource;
class P2PRingPosition;

// The key every endpoint uses for handshake packets and for packets no
// session keys are named for. Peers talk only when they share it.
constexpr uint8_t kP2PStandardSessionKey[P2PSessionCrypto::kKeyBytes]
    = { 'K', 'i', 'm', 'b', 'o', ' ', 'W', 'r', 'e', 'n', 'f', 'a', 'l', ' ', '3', '8' };
// The library's setting (the standard key until changed); adapters key
// their default session keys from it when they first need them.
void p2pSetDefaultSessionKey(const uint8_t key[P2PSessionCrypto::kKeyBytes]);
const uint8_t* p2pDefaultSessionKey();

class P2PCryptoAdapter : public P2PObject {
public:
    // Fixed for the adapter's life; copied into every new session's keys.
    struct Settings {
        int32_t preferredGroup = 2;
        bool doublePrivateKey = false;
        uint8_t hmacSendMode = 0; // 0 when the peer asks, 1 always, 2 never
        uint32_t hmacLength = 10;
        uint8_t hmacReceiveMode = 0; // 0 do not ask, 1 ask, 2 require
        uint8_t sequenceSendMode = 0;
        uint8_t sequenceReceiveMode = 0;
    };

    static constexpr uint32_t kStaticPrivateKeyBytes = 16;
    static constexpr uint32_t kRandomnessBytes = 64;

    // A null random source: the adapter makes a P2PRandomSource. A failed
    // construction (no random bytes, no key pair) leaves isValid false.
    P2PCryptoAdapter(int mode, const char* hostname, P2PRandomSource* random);
    P2PCryptoAdapter(int mode, const char* hostname, P2PRandomSource* random, const Settings& settings);
    ~P2PCryptoAdapter() override;

    bool isValid() const { return m_ownCertificate && m_ownDiscriminator; }
    bool isStaticKeyMode() const { return m_staticPrivateKey != nullptr; }
    const Settings& settings() const { return m_settings; }
    const P2PCertificate* ownCertificate() const { return m_ownCertificate; }
    P2PEndpointDiscriminator* ownDiscriminator() const { return m_ownDiscriminator; }
    // The endpoint's peer ID as 64 lower-case hexadecimal digits.
    const char* peerIdHex() const;

    virtual int createInitiatorKeying(
        const P2PCertificate* far, P2PSessionCrypto** keys, uint8_t** component, uint32_t* length);
    virtual int respondToKeying(const P2PCertificate* far, const uint8_t* initiator, uint32_t initiatorLength,
        P2PSessionCrypto** keys, uint8_t** component, uint32_t* length);
    virtual int finishInitiatorKeying(const P2PCertificate* far, const uint8_t* responder,
        uint32_t responderLength, P2PSessionCrypto* keys);
    // min(capacity, 32) bytes copied; 32 for a null destination, 0 for
    // null keys.
    virtual uint32_t nearNonceDigest(uint8_t* destination, uint32_t capacity, const P2PSessionCrypto* keys);
    virtual uint32_t farNonceDigest(uint8_t* destination, uint32_t capacity, const P2PSessionCrypto* keys);
    virtual P2PCertificate* parseCertificate(const uint8_t* bytes, uint32_t length);
    virtual void releaseCertificate(P2PCertificate* certificate);
    virtual int copyOwnCertificate(uint8_t** bytes, uint32_t* length);
    // The signature carries no proof: one byte 0x58 for any message, and
    // every signature and certificate is accepted.
    virtual int sign(const uint8_t* message, uint32_t length, uint8_t** signature, uint32_t* signatureLength);
    virtual int verifySignature(const uint8_t* message, uint32_t messageLength, const uint8_t* signature,
        uint32_t signatureLength, const P2PCertificate* certificate);
    virtual int validateCertificate(const P2PCertificate* certificate, int fromResponder);
    virtual P2PSessionCrypto* defaultSessionCrypto();
    virtual void releaseSessionCrypto(P2PSessionCrypto* keys);
    // Null keys: the default session keys. See P2PSessionCrypto::encrypt
    // for the buffers.
    virtual int encryptPacket(P2PSessionCrypto* keys, uint8_t* plaintext, uint32_t length,
        uint8_t* destination, uint32_t* outLength);
    virtual int decryptPacket(P2PSessionCrypto* keys, const uint8_t* packet, uint32_t length,
        uint8_t* destination, uint32_t* outLength);
    virtual uint32_t fixedLength() { return 32; }
    virtual int compareWithOwnCertificate(const P2PCertificate* certificate);
    virtual P2PCertificate* copyCertificate(const P2PCertificate* certificate);
    virtual int certificatesEqual(const P2PCertificate* a, const P2PCertificate* b);
    virtual int randomBytes(void* destination, uint32_t count);
    virtual uint32_t digestLength() { return 32; }
    virtual int digest(const uint8_t* bytes, uint32_t length, uint8_t* destination);
    virtual int hmac(
        const uint8_t* key, uint32_t keyLength, const uint8_t* bytes, uint32_t length, uint8_t* destination);
    // Blocks from the host malloc hook; null input gives no bytes and
    // succeeds.
    virtual int encodeDiscriminator(
        const P2PEndpointDiscriminator* discriminator, uint8_t** bytes, uint32_t* length);
    virtual int discriminatorForCertificate(
        const P2PCertificate* certificate, uint8_t** bytes, uint32_t* length);
    virtual int selectsSelf(const uint8_t* discriminator, uint32_t length);
    virtual int selectsCertificate(
        const uint8_t* discriminator, uint32_t length, const P2PCertificate* certificate);
    virtual int ringPosition(const uint8_t* bytes, uint32_t length, P2PRingPosition* out);
    virtual int ownRingPosition(P2PRingPosition* out);
    virtual P2PSessionCrypto* newSessionCrypto();

private:
    bool buildCertificate(int mode, const char* hostname);
    // A new session's keys with the adapter's settings copied in.
    P2PSessionCrypto* makeSessionKeys();
    // A Diffie-Hellman object loaded with the group and this end's private
    // key: the static one, or a fresh one of the group's length (twice that
    // with the double-key setting).
    bool loadKeyPair(P2PSessionCrypto* keys, int32_t group);
    bool appendRandomness(P2PBuffer* component);
    bool appendPublicKey(P2PSessionCrypto* keys, P2PBuffer* component);
    static bool appendNegotiation(const P2PSessionCrypto* keys, P2PBuffer* component);
    // The component as a block for the caller, and as the session's near
    // component.
    bool handOut(P2PSessionCrypto* keys, P2PBuffer* component, uint8_t** bytes, uint32_t* length);
    static int handOutBuffer(const P2PBuffer& buffer, bool useMalloc, uint8_t** bytes, uint32_t* length);

    Settings m_settings;
    P2PBuffer* m_staticPrivateKey = nullptr;
    P2PBuffer m_certificateBytes;
    P2PRandomSource* m_random = nullptr;
    P2PSessionCrypto* m_defaultKeys = nullptr;
    P2PEndpointDiscriminator* m_ownDiscriminator = nullptr;
    P2PCertificate* m_ownCertificate = nullptr;
};

} // namespace p2p
