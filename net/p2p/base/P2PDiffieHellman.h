// net/p2p/base/P2PDiffieHellman.h
//
// P2PDiffieHellman: the finite-field key agreement of the handshake. It
// holds the prime, the generator and the private key, gives the public
// value to send, checks the peer's value and computes the shared secret.
// Which primes are used and how the secret becomes keys is the crypto
// adapter's business.
//
// Values are big-endian bytes; the public value and the secret carry no
// leading zero bytes. The public value is computed once and kept until the
// generator, the prime or the private key changes.
//
// A peer's value y is accepted only when 2^24 < y < p - 2^24 and, from its
// top set bit down, it has at least 16 one bits and 16 zero bits: values
// near 0 or p, or of very few distinct bits, would give a guessable secret.
#pragma once

#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PRandomSource;

class P2PDiffieHellman : public P2PObject {
public:
    P2PDiffieHellman();
    ~P2PDiffieHellman() override;

    // 0 for a generator below 2.
    int setGenerator(int32_t generator);
    // 0 for no bytes.
    int setPrime(const uint8_t* bytes, uint32_t count);
    int setPrivateKey(const uint8_t* bytes, uint32_t count);
    // count random bytes, used as they are; 0 for count 0, no source, or a
    // fill that failed (then there is no private key).
    int generatePrivateKey(uint32_t count, P2PRandomSource* source);

    // Null until generator, prime and private key are there, or when the
    // computation failed.
    const uint8_t* publicKey(uint32_t* length);
    int computeSharedSecret(const uint8_t* peer, uint32_t count);
    // Null until a shared secret has been computed.
    const uint8_t* sharedSecret(uint32_t* length) const;

    bool hasPublicKey() const { return m_havePublicKey; }

private:
    void forgetResults();
    // 0 for no bytes; otherwise forgets the results and replaces the
    // buffer's bytes, have telling whether that worked.
    int replace(P2PBuffer& buffer, bool& have, const uint8_t* bytes, uint32_t count);

    int32_t m_generator = 0;
    P2PBuffer m_prime;
    P2PBuffer m_privateKey;
    P2PBuffer m_publicKey;
    P2PBuffer m_secret;
    bool m_haveGenerator = false;
    bool m_havePrime = false;
    bool m_havePrivateKey = false;
    bool m_havePublicKey = false;
    bool m_haveSecret = false;
};

} // namespace p2p
