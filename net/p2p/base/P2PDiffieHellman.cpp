// net/p2p/base/P2PDiffieHellman.cpp
#include "net/p2p/base/P2PDiffieHellman.h"

#include "net/p2p/base/P2PBigNumber.h"
#include "net/p2p/base/P2PRandomSource.h"

#include <cstring>

namespace p2p {

namespace {

// Runs a modular-exponentiation key agreement: the setters store the inputs, publicKey raises the
// generator to the private key, and computeSharedSecret raises the peer's checked value to it.
// Each accepted input change drops both results, so a result cannot outlast the inputs it came
// from. These bytes are the big-endian margin, 16777216, kept from both ends of the range.
constexpr uint8_t kLowerBound[] = { 0x01, 0x00, 0x00, 0x00 };
constexpr int kBalanceBits = 16;

// Uses explicit_bzero because a plain memset of bytes that are not read again may be optimised
// away.
void wipe(P2PBuffer& buffer)
{
    if (buffer.data() && buffer.length())
        explicit_bzero(buffer.data(), buffer.length());
}

// At least 16 one bits and 16 zero bits from the top set bit down.
bool isBitBalanced(const uint8_t* bytes, uint32_t count)
{
    int ones = 0;
    int zeros = 0;
    bool started = false;
    for (uint32_t i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool set = bytes[i] >> bit & 1;
            started = started || set;
            // Leading zeros do not count, so padding a value in front cannot help it pass.
            if (!started)
                continue;
            ++(set ? ones : zeros);
        }
        // The counts only grow, so passing at the end of one byte settles the answer and the rest
        // need not be read.
        if (ones >= kBalanceBits && zeros >= kBalanceBits)
            return true;
    }
    return false;
}

// The value as big-endian bytes without leading zeros into buffer.
bool writeResult(const P2PBigNumber& value, P2PBuffer& buffer)
{
    uint32_t length = 0;
    // The first call passes no buffer and only asks for the length; "too small" is therefore the
    // expected answer, not an error.
    const int asked = value.writeBytes(nullptr, &length);
    if (asked != P2PBigNumber::kBufferTooSmall || !length)
        return false;
    // Wiped before resizing, while the old bytes are still within the buffer's length.
    wipe(buffer);
    if (!buffer.setLength(length))
        return false;
    uint32_t written = buffer.length();
    return value.writeBytes(buffer.data(), &written) == P2PBigNumber::kOk && written == buffer.length();
}

} // namespace

P2PDiffieHellman::P2PDiffieHellman() = default;

P2PDiffieHellman::~P2PDiffieHellman()
{
    // Only the private key and the secret are confidential; the prime and the public value are
    // not.
    wipe(m_privateKey);
    wipe(m_secret);
}

void P2PDiffieHellman::forgetResults()
{
    m_havePublicKey = false;
    m_haveSecret = false;
    wipe(m_secret);
}

int P2PDiffieHellman::replace(P2PBuffer& buffer, bool& have, const uint8_t* bytes, uint32_t count)
{
    // Refused input returns before anything is touched, so the earlier value and results stay
    // valid.
    if (!bytes || !count)
        return 0;
    forgetResults();
    // The old bytes are cleared before the copy, so bytes must not point into this same buffer.
    wipe(buffer);
    have = buffer.setLength(count);
    if (have)
        memcpy(buffer.data(), bytes, count);
    return have;
}

int P2PDiffieHellman::setGenerator(int32_t generator)
{
    // Powers of 0 or 1 do not depend on a positive private key, so they would give a constant
    // public value.
    if (generator < 2)
        return 0;
    m_generator = generator;
    m_haveGenerator = true;
    forgetResults();
    return 1;
}

int P2PDiffieHellman::setPrime(const uint8_t* bytes, uint32_t count)
{
    return replace(m_prime, m_havePrime, bytes, count);
}

int P2PDiffieHellman::setPrivateKey(const uint8_t* bytes, uint32_t count)
{
    return replace(m_privateKey, m_havePrivateKey, bytes, count);
}

int P2PDiffieHellman::generatePrivateKey(uint32_t count, P2PRandomSource* source)
{
    if (!count || !source)
        return 0;
    forgetResults();
    wipe(m_privateKey);
    // The order matters: the source writes only after the buffer has its length, and a failure in
    // either step leaves the flag false.
    m_havePrivateKey = m_privateKey.setLength(count) && source->fill(m_privateKey.data(), count);
    return m_havePrivateKey;
}

const uint8_t* P2PDiffieHellman::publicKey(uint32_t* length)
{
    if (!m_haveGenerator || !m_havePrime || !m_havePrivateKey)
        return nullptr;
    if (!m_havePublicKey) {
        P2PBigNumber g;
        P2PBigNumber p;
        P2PBigNumber x;
        P2PBigNumber y;
        // The chain stops at the first failure and leaves the flag false, so a later call tries
        // again.
        m_havePublicKey = g.setInteger(m_generator) == P2PBigNumber::kOk
            && p.readBytes(m_prime.data(), m_prime.length()) == P2PBigNumber::kOk
            && x.readBytes(m_privateKey.data(), m_privateKey.length()) == P2PBigNumber::kOk
            && P2PBigNumber::exponentiateModulo(y, g, x, p) == P2PBigNumber::kOk
            && writeResult(y, m_publicKey);
    }
    if (!m_havePublicKey)
        return nullptr;
    if (length)
        *length = m_publicKey.length();
    return m_publicKey.data();
}

int P2PDiffieHellman::computeSharedSecret(const uint8_t* peer, uint32_t count)
{
    // A failed computation leaves no earlier secret behind.
    m_haveSecret = false;
    if (!m_havePrivateKey || !m_havePrime || !peer || !count)
        return 0;
    P2PBigNumber y;
    P2PBigNumber p;
    P2PBigNumber bound;
    P2PBigNumber upper;
    // Here any nonzero result counts as failure, which relies on kOk being zero.
    if (y.readBytes(peer, count) || p.readBytes(m_prime.data(), m_prime.length())
        || bound.readBytes(kLowerBound, sizeof kLowerBound) || P2PBigNumber::subtract(upper, p, bound))
        return 0;
    // Both ends are excluded. For example, 16777217 passes the lower limit, but its 25 bits hold 2
    // ones and 23 zeros, so the balance test below refuses it.
    if (P2PBigNumber::compare(y, bound) <= 0 || P2PBigNumber::compare(y, upper) >= 0)
        return 0;
    if (!isBitBalanced(peer, count))
        return 0;
    P2PBigNumber x;
    P2PBigNumber s;
    m_haveSecret = x.readBytes(m_privateKey.data(), m_privateKey.length()) == P2PBigNumber::kOk
        && P2PBigNumber::exponentiateModulo(s, y, x, p) == P2PBigNumber::kOk && writeResult(s, m_secret);
    return m_haveSecret;
}

const uint8_t* P2PDiffieHellman::sharedSecret(uint32_t* length) const
{
    if (!m_haveSecret)
        return nullptr;
    if (length)
        *length = m_secret.length();
    // Points into the object's own buffer, so a caller that needs the bytes after another setter
    // or computation must copy them.
    return m_secret.data();
}

} // namespace p2p
