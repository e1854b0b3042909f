// net/p2p/crypto/P2PCryptoAdapter.cpp
#include "net/p2p/crypto/P2PCryptoAdapter.h"

#include "net/p2p/base/P2PDiffieHellman.h"
#include "net/p2p/base/P2PHmacSha256.h"
#include "net/p2p/base/P2PRandomSource.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PDhGroups.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/crypto/P2PKeyingComponent.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>
#include <initializer_list>

namespace p2p {

namespace {

constexpr int32_t kStaticGroup = 2;
constexpr uint32_t kDefaultHmacLength = 10;
constexpr uint8_t kSignature = 0x58;

uint8_t g_defaultSessionKey[P2PSessionCrypto::kKeyBytes]
    = { 'K', 'i', 'm', 'b', 'o', ' ', 'W', 'r', 'e', 'n', 'f', 'a', 'l', ' ', '3', '8' };
static_assert(sizeof g_defaultSessionKey == sizeof kP2PStandardSessionKey);

// The flags byte of 0x1a and 0x1e for a pair of modes.
uint8_t negotiationFlags(uint8_t sendMode, uint8_t receiveMode)
{
    uint8_t flags = 0;
    if (receiveMode == 1 || receiveMode == 2)
        flags |= kP2PAsksPeer;
    if (sendMode == 0)
        flags |= kP2PSendsWhenAsked;
    if (sendMode == 1)
        flags |= kP2PSends;
    return flags;
}

} // namespace

void p2pSetDefaultSessionKey(const uint8_t key[P2PSessionCrypto::kKeyBytes])
{
    std::memcpy(g_defaultSessionKey, key ? key : kP2PStandardSessionKey, sizeof g_defaultSessionKey);
}

const uint8_t* p2pDefaultSessionKey()
{
    return g_defaultSessionKey;
}

// The session's HMAC and sequence-number objects as the negotiation
// settles them.
struct P2PNegotiation {
    static bool enableHmacReceiving(P2PSessionCrypto* keys)
    {
        keys->m_settings.hmacReceiveMode = 2;
        if (!keys->m_receiveHmac)
            keys->m_receiveHmac = new P2PHmacSha256;
        return true;
    }

    static void makeSendHmac(P2PSessionCrypto* keys)
    {
        if (!keys->m_sendHmac)
            keys->m_sendHmac = new P2PHmacSha256;
    }

    static void expectSequenceNumbers(P2PSessionCrypto* keys)
    {
        if (!keys->m_received)
            keys->m_received = new P2PRangeSet;
        keys->m_settings.sequenceReceiveMode = 2;
    }

    // The responder, from the initiator's flags f and length l.
    static bool offerHmac(P2PSessionCrypto* keys, uint8_t f, uint32_t l)
    {
        P2PSessionCrypto::Settings& s = keys->m_settings;
        if ((l == 0 || !(f & (kP2PSendsWhenAsked | kP2PSends))) && s.hmacReceiveMode == 2)
            return false;
        if (l != 0 && !(f & kP2PSends) && s.hmacReceiveMode != 1 && s.hmacReceiveMode != 2)
            l = 0;
        keys->m_hmacReceiveLength = l;
        if (s.hmacSendLength != 0) {
            if ((f & kP2PAsksPeer) || s.hmacSendMode == 1) {
                s.hmacSendMode = 1;
                makeSendHmac(keys);
                return l == 0 || enableHmacReceiving(keys);
            }
            s.hmacSendLength = 0;
        }
        s.hmacSendMode = 2;
        return l == 0 || enableHmacReceiving(keys);
    }

    // The initiator, from the responder's answer.
    static bool answerHmac(P2PSessionCrypto* keys, uint8_t f, uint32_t l)
    {
        P2PSessionCrypto::Settings& s = keys->m_settings;
        if (l == 0 && s.hmacReceiveMode == 2)
            return false;
        if (s.hmacSendLength != 0) {
            if ((f & kP2PAsksPeer) || s.hmacSendMode == 1) {
                keys->m_hmacReceiveLength = l;
                s.hmacSendMode = 1;
                makeSendHmac(keys);
                return l == 0 || enableHmacReceiving(keys);
            }
            s.hmacSendLength = 0;
        }
        keys->m_hmacReceiveLength = l;
        return l == 0 || enableHmacReceiving(keys);
    }

    static bool offerSequence(P2PSessionCrypto* keys, uint8_t f)
    {
        P2PSessionCrypto::Settings& s = keys->m_settings;
        if (!(f & (kP2PSendsWhenAsked | kP2PSends)) && s.sequenceReceiveMode == 2)
            return false;
        if ((f & kP2PSends)
            || ((f & kP2PSendsWhenAsked) && (s.sequenceReceiveMode == 1 || s.sequenceReceiveMode == 2)))
            expectSequenceNumbers(keys);
        else
            s.sequenceReceiveMode = 0;
        if (s.sequenceSendMode != 1)
            s.sequenceSendMode = s.sequenceSendMode == 0 && (f & kP2PAsksPeer) ? 1 : 2;
        return true;
    }

    static bool answerSequence(P2PSessionCrypto* keys, uint8_t f)
    {
        P2PSessionCrypto::Settings& s = keys->m_settings;
        if (!(f & kP2PSends) && s.sequenceReceiveMode == 2)
            return false;
        if ((f & kP2PAsksPeer) && s.sequenceSendMode == 2)
            return false;
        if (f & kP2PSends)
            expectSequenceNumbers(keys);
        s.sequenceSendMode = (f & kP2PAsksPeer) || s.sequenceSendMode == 1 ? 1 : 2;
        return true;
    }
};

P2PCryptoAdapter::P2PCryptoAdapter(int mode, const char* hostname, P2PRandomSource* random)
    : P2PCryptoAdapter(mode, hostname, random, Settings {})
{
}

P2PCryptoAdapter::P2PCryptoAdapter(
    int mode, const char* hostname, P2PRandomSource* random, const Settings& settings)
    : m_settings(settings)
{
    // The random source.
    if (random) {
        random->retain();
        m_random = random;
    } else {
        m_random = new P2PRandomSource;
    }
    // 2. The certificate bytes; 3. the certificate and the discriminator.
    if (!buildCertificate(mode, hostname))
        return;
    P2PCertificate* certificate = new P2PCertificate;
    P2PEndpointDiscriminator* discriminator = new P2PEndpointDiscriminator;
    if (!certificate->parse(m_certificateBytes.data(), m_certificateBytes.length())
        || !discriminator->setFromCertificate(certificate)) {
        p2pRelease(certificate);
        p2pRelease(discriminator);
        return;
    }
    m_ownCertificate = certificate;
    m_ownDiscriminator = discriminator;
}

bool P2PCryptoAdapter::buildCertificate(int mode, const char* hostname)
{
    if (!m_certificateBytes.init(nullptr, 0, 0))
        return false;
    if (mode != 0) {
        uint8_t randomness[kRandomnessBytes];
        if (!m_random->fill(randomness, sizeof randomness))
            return false;
        bool ok = p2pOptionAppend(P2PCertificate::kAcceptsAncillary, nullptr, 0, &m_certificateBytes)
            && p2pOptionAppend(
                P2PCertificate::kExtraRandomness, randomness, sizeof randomness, &m_certificateBytes);
        for (uint8_t group : { 2, 5, 14 })
            ok = ok && p2pOptionAppend(P2PCertificate::kSupportedGroup, &group, 1, &m_certificateBytes);
        if (!ok)
            return false;
    } else {
        // The static key: its public value is the certificate, so the
        // private key is this adapter's identity.
        uint8_t privateKey[kStaticPrivateKeyBytes];
        if (!m_random->fill(privateKey, sizeof privateKey))
            return false;
        P2PBuffer* key = new P2PBuffer;
        if (!key->init(privateKey, sizeof privateKey, 0)) {
            p2pRelease(key);
            explicit_bzero(privateKey, sizeof privateKey);
            return false;
        }
        explicit_bzero(privateKey, sizeof privateKey);
        m_staticPrivateKey = key;
        P2PDiffieHellman dh;
        uint32_t publicLength = 0;
        const uint8_t* publicValue = nullptr;
        if (!p2pLoadDhGroup(&dh, kStaticGroup, nullptr) || !dh.setPrivateKey(key->data(), key->length())
            || !(publicValue = dh.publicKey(&publicLength)))
            return false;
        P2PBuffer value;
        if (!p2pVarintAppend(kStaticGroup, &value) || !value.append(publicValue, publicLength)
            || !p2pOptionAppend(
                P2PCertificate::kStaticKey, value.data(), value.length(), &m_certificateBytes))
            return false;
    }
    if (hostname
        && !p2pOptionAppend(
            P2PCertificate::kHostname, hostname, uint32_t(std::strlen(hostname)), &m_certificateBytes))
        return false;
    return true;
}

P2PCryptoAdapter::~P2PCryptoAdapter()
{
    if (m_staticPrivateKey && m_staticPrivateKey->data())
        explicit_bzero(m_staticPrivateKey->data(), m_staticPrivateKey->length());
    p2pRelease(m_staticPrivateKey);
    p2pRelease(m_random);
    p2pRelease(m_defaultKeys);
    p2pRelease(m_ownCertificate);
    p2pRelease(m_ownDiscriminator);
}

const char* P2PCryptoAdapter::peerIdHex() const
{
    return m_ownDiscriminator ? m_ownDiscriminator->peerIdHex() : nullptr;
}

// Keying.

P2PSessionCrypto* P2PCryptoAdapter::makeSessionKeys()
{
    P2PSessionCrypto* keys = newSessionCrypto();
    if (!keys)
        return nullptr;
    P2PSessionCrypto::Settings& s = keys->m_settings;
    s.hmacSendMode = m_settings.hmacSendMode;
    s.hmacSendLength = m_settings.hmacLength;
    s.hmacReceiveMode = m_settings.hmacReceiveMode;
    s.sequenceSendMode = m_settings.sequenceSendMode;
    s.sequenceReceiveMode = m_settings.sequenceReceiveMode;
    if (s.hmacSendMode == 2)
        s.hmacSendLength = 0;
    else if (s.hmacSendLength == 0)
        s.hmacSendLength = kDefaultHmacLength;
    return keys;
}

bool P2PCryptoAdapter::loadKeyPair(P2PSessionCrypto* keys, int32_t group)
{
    P2PDiffieHellman* dh = new P2PDiffieHellman;
    p2pRelease(keys->m_dh);
    keys->m_dh = dh;
    uint32_t privateLength = 0;
    if (!p2pLoadDhGroup(dh, group, &privateLength))
        return false;
    keys->m_groupId = group;
    if (m_staticPrivateKey)
        return dh->setPrivateKey(m_staticPrivateKey->data(), m_staticPrivateKey->length());
    if (m_settings.doublePrivateKey)
        privateLength *= 2;
    return dh->generatePrivateKey(privateLength, m_random) && dh->publicKey(nullptr);
}

bool P2PCryptoAdapter::appendRandomness(P2PBuffer* component)
{
    uint8_t randomness[kRandomnessBytes];
    return m_random->fill(randomness, sizeof randomness)
        && p2pOptionAppend(kP2PKeyingRandomness, randomness, sizeof randomness, component);
}

bool P2PCryptoAdapter::appendPublicKey(P2PSessionCrypto* keys, P2PBuffer* component)
{
    uint32_t publicLength = 0;
    const uint8_t* publicValue = keys->m_dh->publicKey(&publicLength);
    P2PBuffer value;
    return publicValue && p2pVarintAppend(uint64_t(keys->m_groupId), &value)
        && value.append(publicValue, publicLength)
        && p2pOptionAppend(kP2PKeyingEphemeralKey, value.data(), value.length(), component);
}

bool P2PCryptoAdapter::appendNegotiation(const P2PSessionCrypto* keys, P2PBuffer* component)
{
    const P2PSessionCrypto::Settings& s = keys->m_settings;
    const uint8_t hmac[2]
        = { negotiationFlags(s.hmacSendMode, s.hmacReceiveMode), uint8_t(s.hmacSendLength & 0x7f) };
    const uint8_t sequence = negotiationFlags(s.sequenceSendMode, s.sequenceReceiveMode);
    return p2pOptionAppend(kP2PKeyingHmac, hmac, sizeof hmac, component)
        && p2pOptionAppend(kP2PKeyingSequence, &sequence, 1, component);
}

int P2PCryptoAdapter::handOutBuffer(
    const P2PBuffer& buffer, bool useMalloc, uint8_t** bytes, uint32_t* length)
{
    const uint32_t count = buffer.length();
    uint8_t* block = static_cast<uint8_t*>(useMalloc ? VHgc::libraryMallocHook(count ? count : 1)
                                                     : VHgc::libraryCallocHook(count ? count : 1, 1));
    if (!block)
        return 0;
    if (count)
        std::memcpy(block, buffer.data(), count);
    *bytes = block;
    *length = count;
    return 1;
}

bool P2PCryptoAdapter::handOut(
    P2PSessionCrypto* keys, P2PBuffer* component, uint8_t** bytes, uint32_t* length)
{
    uint8_t* block = nullptr;
    uint32_t count = 0;
    if (!handOutBuffer(*component, false, &block, &count))
        return false;
    p2pRelease(keys->m_nearComponent);
    keys->m_nearComponent = component;
    component->retain();
    *bytes = block;
    *length = count;
    return true;
}

int P2PCryptoAdapter::createInitiatorKeying(
    const P2PCertificate* far, P2PSessionCrypto** keysOut, uint8_t** componentOut, uint32_t* lengthOut)
{
    if (!far || !keysOut || !componentOut || !lengthOut || !isValid())
        return 0;
    // The session's keys.
    P2PSessionCrypto* keys = makeSessionKeys();
    if (!keys)
        return 0;
    P2PBuffer* component = new P2PBuffer;
    bool ok;
    if (m_staticPrivateKey) {
        // Both ends use their certificates' group-2 keys; the component
        //    names the group and adds randomness.
        const uint8_t group = kStaticGroup;
        ok = far->supportsGroup(kStaticGroup) && p2pOptionAppend(kP2PKeyingStaticGroup, &group, 1, component)
            && appendRandomness(component) && loadKeyPair(keys, kStaticGroup);
    } else {
        // A fresh key pair in the group both certificates support.
        const int32_t group = P2PCertificate::chooseGroup(m_ownCertificate, far, m_settings.preferredGroup);
        ok = group >= 0 && loadKeyPair(keys, group) && appendPublicKey(keys, component);
    }
    // The negotiation's offer, and the component handed out.
    ok = ok && appendNegotiation(keys, component) && handOut(keys, component, componentOut, lengthOut);
    p2pRelease(component);
    if (!ok) {
        releaseSessionCrypto(keys);
        return 0;
    }
    *keysOut = keys;
    return 1;
}

int P2PCryptoAdapter::respondToKeying(const P2PCertificate* far, const uint8_t* initiator,
    uint32_t initiatorLength, P2PSessionCrypto** keysOut, uint8_t** componentOut, uint32_t* lengthOut)
{
    if (!far || !keysOut || !componentOut || !lengthOut || !isValid() || (!initiator && initiatorLength))
        return 0;
    // The session's keys.
    P2PSessionCrypto* keys = makeSessionKeys();
    if (!keys)
        return 0;
    P2PBuffer* component = new P2PBuffer;
    auto fail = [&] {
        p2pRelease(component);
        releaseSessionCrypto(keys);
        return 0;
    };
    keys->m_farComponent = new P2PBuffer;
    if (!keys->m_farComponent->init(initiator, initiatorLength, 0))
        return fail();
    // The group the initiator named, supported at both ends.
    P2PKeyingComponent parsed;
    if (!p2pParseKeyingComponent(initiator, initiatorLength, &parsed) || !parsed.group)
        return fail();
    const int32_t group = parsed.group->groupId;
    if (!m_ownCertificate->supportsGroup(group) || !far->supportsGroup(group))
        return fail();
    // Its public value is in the component or in its certificate.
    if (!parsed.publicValue && !far->hasStaticKeys())
        return fail();
    // Settle HMAC and sequence numbers, then show the result.
    if (!P2PNegotiation::offerHmac(keys, parsed.hmacFlags, parsed.hmacLength)
        || !P2PNegotiation::offerSequence(keys, parsed.sequenceFlags) || !appendNegotiation(keys, component))
        return fail();
    // A certificate's static key wins over a value in the component.
    uint32_t farLength = parsed.publicValueLength;
    const uint8_t* farPublic = far->hasStaticKeys() ? far->staticKey(group, &farLength) : parsed.publicValue;
    if (!farPublic || !farLength)
        return fail();
    // This end's half.
    if (!loadKeyPair(keys, group))
        return fail();
    const bool added = m_staticPrivateKey ? appendRandomness(component) : appendPublicKey(keys, component);
    // The component handed out, then the keys derived from the far public value.
    if (!added || !handOut(keys, component, componentOut, lengthOut))
        return fail();
    if (!keys->deriveKeys(farPublic, farLength)) {
        VHgc::libraryFreeHook(*componentOut);
        *componentOut = nullptr;
        *lengthOut = 0;
        return fail();
    }
    p2pRelease(component);
    *keysOut = keys;
    return 1;
}

int P2PCryptoAdapter::finishInitiatorKeying(
    const P2PCertificate* far, const uint8_t* responder, uint32_t responderLength, P2PSessionCrypto* keys)
{
    if (!far || !keys || !keys->m_dh || keys->m_keysDerived || (!responder && responderLength))
        return 0;
    // The responder's component.
    P2PKeyingComponent parsed;
    if (!p2pParseKeyingComponent(responder, responderLength, &parsed))
        return 0;
    // Its answers on HMAC and sequence numbers must be ones we offered.
    if (!P2PNegotiation::answerHmac(keys, parsed.hmacFlags, parsed.hmacLength)
        || !P2PNegotiation::answerSequence(keys, parsed.sequenceFlags))
        return 0;
    // Its public value, from its certificate's static key when it has one.
    uint32_t farLength = parsed.publicValueLength;
    const uint8_t* farPublic
        = far->hasStaticKeys() ? far->staticKey(keys->m_groupId, &farLength) : parsed.publicValue;
    if (!farPublic || !farLength)
        return 0;
    // The component kept, and the keys derived.
    P2PBuffer* component = new P2PBuffer;
    if (!component->init(responder, responderLength, 0)) {
        p2pRelease(component);
        return 0;
    }
    p2pRelease(keys->m_farComponent);
    keys->m_farComponent = component;
    return keys->deriveKeys(farPublic, farLength);
}

namespace {

// A session's nonce digest copied into at most capacity bytes; its size
// where there is no destination, nothing without a session.
uint32_t copyNonceDigest(uint8_t* destination, uint32_t capacity, const uint8_t* digest)
{
    if (!destination)
        return P2PSessionCrypto::kDigestBytes;
    const uint32_t count
        = capacity < P2PSessionCrypto::kDigestBytes ? capacity : P2PSessionCrypto::kDigestBytes;
    std::memcpy(destination, digest, count);
    return count;
}

} // namespace

uint32_t P2PCryptoAdapter::nearNonceDigest(
    uint8_t* destination, uint32_t capacity, const P2PSessionCrypto* keys)
{
    return keys ? copyNonceDigest(destination, capacity, keys->nearDigest()) : 0;
}

uint32_t P2PCryptoAdapter::farNonceDigest(
    uint8_t* destination, uint32_t capacity, const P2PSessionCrypto* keys)
{
    return keys ? copyNonceDigest(destination, capacity, keys->farDigest()) : 0;
}

// Certificates.

P2PCertificate* P2PCryptoAdapter::parseCertificate(const uint8_t* bytes, uint32_t length)
{
    P2PCertificate* certificate = new P2PCertificate;
    if (!certificate->parse(bytes, length)) {
        p2pRelease(certificate);
        return nullptr;
    }
    return certificate;
}

void P2PCryptoAdapter::releaseCertificate(P2PCertificate* certificate)
{
    if (certificate && certificate != m_ownCertificate)
        p2pRelease(certificate);
}

int P2PCryptoAdapter::copyOwnCertificate(uint8_t** bytes, uint32_t* length)
{
    if (!bytes || !length || !isValid())
        return 0;
    return handOutBuffer(m_certificateBytes, false, bytes, length);
}

int P2PCryptoAdapter::sign(const uint8_t*, uint32_t, uint8_t** signature, uint32_t* signatureLength)
{
    if (!signature || !signatureLength)
        return 0;
    uint8_t* block = static_cast<uint8_t*>(VHgc::libraryCallocHook(1, 1));
    if (!block)
        return 0;
    block[0] = kSignature;
    *signature = block;
    *signatureLength = 1;
    return 1;
}

int P2PCryptoAdapter::verifySignature(
    const uint8_t*, uint32_t, const uint8_t*, uint32_t, const P2PCertificate*)
{
    return 1;
}

int P2PCryptoAdapter::validateCertificate(const P2PCertificate*, int)
{
    return 1;
}

int P2PCryptoAdapter::compareWithOwnCertificate(const P2PCertificate* certificate)
{
    if (!certificate || !certificate->buffer())
        return -1;
    return m_certificateBytes.compare(certificate->buffer());
}

P2PCertificate* P2PCryptoAdapter::copyCertificate(const P2PCertificate* certificate)
{
    if (!certificate || !certificate->buffer())
        return nullptr;
    return parseCertificate(certificate->bytes(), certificate->length());
}

int P2PCryptoAdapter::certificatesEqual(const P2PCertificate* a, const P2PCertificate* b)
{
    return a && b && a->buffer() && a->buffer()->equals(b->buffer());
}

// Session keys and packets.

P2PSessionCrypto* P2PCryptoAdapter::defaultSessionCrypto()
{
    if (!m_defaultKeys) {
        P2PSessionCrypto* keys = newSessionCrypto();
        if (!keys || !keys->setKey(p2pDefaultSessionKey())) {
            p2pRelease(keys);
            return nullptr;
        }
        m_defaultKeys = keys;
    }
    return m_defaultKeys;
}

void P2PCryptoAdapter::releaseSessionCrypto(P2PSessionCrypto* keys)
{
    if (keys && keys != m_defaultKeys)
        p2pRelease(keys);
}

int P2PCryptoAdapter::encryptPacket(
    P2PSessionCrypto* keys, uint8_t* plaintext, uint32_t length, uint8_t* destination, uint32_t* outLength)
{
    if (!keys)
        keys = defaultSessionCrypto();
    // A session whose handshake has not finished has no packet keys yet;
    // encrypting with an unkeyed cipher would send garbage.
    if (!keys || !keys->canEncrypt() || !destination || (!plaintext && length))
        return 0;
    const uint32_t written = keys->encrypt(plaintext, length, destination);
    if (outLength)
        *outLength = written;
    return 1;
}

int P2PCryptoAdapter::decryptPacket(
    P2PSessionCrypto* keys, const uint8_t* packet, uint32_t length, uint8_t* destination, uint32_t* outLength)
{
    if (!keys)
        keys = defaultSessionCrypto();
    return keys ? keys->decrypt(packet, length, destination, outLength) : 0;
}

P2PSessionCrypto* P2PCryptoAdapter::newSessionCrypto()
{
    return new P2PSessionCrypto;
}

// Digests, random bytes, discriminators and ring positions.

int P2PCryptoAdapter::randomBytes(void* destination, uint32_t count)
{
    return destination || !count ? m_random->fill(destination, count) : 0;
}

int P2PCryptoAdapter::digest(const uint8_t* bytes, uint32_t length, uint8_t* destination)
{
    return destination ? P2PSha256::digest(bytes, length, destination) : 0;
}

int P2PCryptoAdapter::hmac(
    const uint8_t* key, uint32_t keyLength, const uint8_t* bytes, uint32_t length, uint8_t* destination)
{
    return destination ? P2PHmacSha256::mac(key, keyLength, bytes, length, destination) : 0;
}

int P2PCryptoAdapter::encodeDiscriminator(
    const P2PEndpointDiscriminator* discriminator, uint8_t** bytes, uint32_t* length)
{
    if (!bytes || !length)
        return 0;
    *bytes = nullptr;
    *length = 0;
    if (!discriminator)
        return 1;
    P2PBuffer encoded;
    if (!encoded.init(nullptr, 0, 0) || !discriminator->encode(&encoded))
        return 0;
    return handOutBuffer(encoded, true, bytes, length);
}

int P2PCryptoAdapter::discriminatorForCertificate(
    const P2PCertificate* certificate, uint8_t** bytes, uint32_t* length)
{
    if (!bytes || !length)
        return 0;
    *bytes = nullptr;
    *length = 0;
    if (!certificate)
        return 1;
    uint8_t id[P2PSha256::kDigestBytes];
    P2PBuffer encoded;
    if (!certificate->buffer() || !P2PSha256::digest(certificate->bytes(), certificate->signedLength(), id)
        || !p2pOptionAppend(P2PEndpointDiscriminator::kPeerId, id, sizeof id, &encoded))
        return 0;
    return handOutBuffer(encoded, true, bytes, length);
}

int P2PCryptoAdapter::selectsSelf(const uint8_t* discriminator, uint32_t length)
{
    return selectsCertificate(discriminator, length, m_ownCertificate);
}

int P2PCryptoAdapter::selectsCertificate(
    const uint8_t* discriminator, uint32_t length, const P2PCertificate* certificate)
{
    // The discriminator asked for, and what the certificate's owner is.
    P2PEndpointDiscriminator asked;
    P2PEndpointDiscriminator owner;
    if (!asked.parse(discriminator, length) || !owner.setFromCertificate(certificate))
        return 0;
    // A peer ID decides alone.
    if (asked.peerId())
        return asked.peerId()->equals(owner.peerId());
    // A hostname must be the certificate's.
    if (asked.hostname() && (!owner.hostname() || std::strcmp(asked.hostname(), owner.hostname()) != 0))
        return 0;
    // Ancillary data needs a certificate that takes it; without it, a
    //    matching hostname selects.
    if (asked.ancillaryData())
        return certificate->acceptsAncillaryData();
    return asked.hostname() != nullptr;
}

int P2PCryptoAdapter::ringPosition(const uint8_t* bytes, uint32_t length, P2PRingPosition* out)
{
    uint8_t digestBytes[P2PSha256::kDigestBytes];
    if (!bytes || !out || !P2PSha256::digest(bytes, length, digestBytes))
        return 0;
    out->fromBytes(digestBytes);
    return 1;
}

int P2PCryptoAdapter::ownRingPosition(P2PRingPosition* out)
{
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!out || !m_ownCertificate || !discriminatorForCertificate(m_ownCertificate, &bytes, &length))
        return 0;
    const int ok = ringPosition(bytes, length, out);
    VHgc::libraryFreeHook(bytes);
    return ok;
}

} // namespace p2p
