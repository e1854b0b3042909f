// net/p2p/base/tests/P2PDigestTest.cpp: SHA-256 and HMAC against OpenSSL
// on random inputs cut at every block boundary case, and the state rules
// (update after final, reset, keys longer than a block).
#include "net/p2p/base/P2PHmacSha256.h"
#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// One-shot SHA-256 through OpenSSL, the reference for P2PSha256. The check is an EXPECT because
// gtest's fatal ASSERT macros return without a value and so work only in void functions.
Bytes oracleDigest(const Bytes& message)
{
    Bytes out(32);
    unsigned length = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out.data(), &length, EVP_sha256(), nullptr), 1);
    return out;
}

// HMAC answers a pointer to the output buffer, or null on failure, so a null answer is what fails
// the check here.
Bytes oracleMac(const Bytes& key, const Bytes& message)
{
    Bytes out(32);
    unsigned length = 0;
    // OpenSSL refuses a null key even of length 0.
    static const uint8_t empty = 0;
    EXPECT_NE(HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), int(key.size()), message.data(),
                  message.size(), out.data(), &length),
        nullptr);
    return out;
}

// Keeps the low eight bits of each draw. The engine is passed by reference, so successive calls
// move it on and give different bytes.
Bytes randomBytes(std::mt19937& random, size_t count)
{
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

class P2PDigestTest : public P2PFixture {
protected:
    // The fixed seed repeats the same inputs on every run. Each test gets a new fixture, so its
    // sequence does not depend on which tests ran before.
    std::mt19937 random { 5 };
};

TEST_F(P2PDigestTest, Sha256AgreesWithOpenSsl)
{
    uint8_t out[32];
    // A null pointer is a valid message when the length is 0; the last check of this test shows it
    // refused for length 1.
    ASSERT_EQ(P2PSha256::digest(nullptr, 0, out), 1);
    EXPECT_EQ(Bytes(out, out + 32), oracleDigest({}));
    const Bytes xyz { 'x', 'y', 'z' };
    ASSERT_EQ(P2PSha256::digest(xyz.data(), 3, out), 1);
    EXPECT_EQ(Bytes(out, out + 32), oracleDigest(xyz));
    // Around the padding's boundaries (55, 56, 63, 64 bytes) and longer,
    // absorbed whole and in uneven pieces.
    for (size_t length : { 1, 55, 56, 57, 63, 64, 65, 119, 128, 1000, 4097 }) {
        // Padding adds one marker byte and an eight-byte length. 55 + 9 = 64 fills one block
        // exactly, while 56 + 9 = 65 spills into a second; 119 + 9 = 128 is the same edge one
        // block later.
        SCOPED_TRACE(length);
        const Bytes message = randomBytes(random, length);
        ASSERT_EQ(P2PSha256::digest(message.data(), uint32_t(length), out), 1);
        EXPECT_EQ(Bytes(out, out + 32), oracleDigest(message));
        P2PSha256 pieces;
        for (size_t at = 0; at < length;) {
            // Pieces run from 1 to 70 bytes, so some stay inside a 64-byte block, some straddle
            // two and some exceed a whole one. The minimum cuts the last piece to what is left.
            const size_t piece = std::min<size_t>(length - at, 1 + random() % 70);
            ASSERT_EQ(pieces.update(message.data() + at, uint32_t(piece)), 1);
            at += piece;
        }
        ASSERT_EQ(pieces.final(out), 1);
        EXPECT_EQ(Bytes(out, out + 32), oracleDigest(message));
    }
    EXPECT_EQ(P2PSha256::digest(nullptr, 1, out), 0);
}

TEST_F(P2PDigestTest, Sha256StateRules)
{
    P2PSha256 hash;
    uint8_t first[32];
    uint8_t again[32];
    ASSERT_EQ(hash.update("abc", 3), 1);
    ASSERT_EQ(hash.final(first), 1);
    // A second final without new input must repeat the digest, so finishing may not pad or absorb
    // anything again.
    ASSERT_EQ(hash.final(again), 1);
    EXPECT_EQ(Bytes(first, first + 32), Bytes(again, again + 32));
    // After final an empty update is still accepted, but one that carries a byte is refused.
    EXPECT_EQ(hash.update("d", 0), 1);
    EXPECT_EQ(hash.update(nullptr, 1), 0);
    EXPECT_EQ(hash.update("d", 1), 0);
    EXPECT_TRUE(hash.isCorrupted());
    // The zeroed buffer shows that a refused final writes nothing to its output.
    uint8_t untouched[32] = {};
    EXPECT_EQ(hash.final(untouched), 0);
    EXPECT_EQ(Bytes(untouched, untouched + 32), Bytes(32, 0));
    EXPECT_EQ(hash.final(nullptr), 0);
    // Reset clears both the finished and the corrupted state, so the same input gives the first
    // digest again.
    hash.reset();
    ASSERT_EQ(hash.update("abc", 3), 1);
    ASSERT_EQ(hash.final(again), 1);
    EXPECT_EQ(Bytes(first, first + 32), Bytes(again, again + 32));
}

TEST_F(P2PDigestTest, HmacAgreesWithOpenSslForEveryKeyLength)
{
    // The lengths lie below, on and above the 64-byte block: 64 is the longest key used as it
    // stands, 65 the shortest that is hashed first.
    for (size_t keyLength : { 0, 32, 64, 65, 100 }) {
        SCOPED_TRACE(keyLength);
        const Bytes key = randomBytes(random, keyLength);
        for (size_t length : { 0, 1, 64, 300 }) {
            const Bytes message = randomBytes(random, length);
            uint8_t out[32];
            ASSERT_EQ(
                P2PHmacSha256::mac(key.data(), uint32_t(keyLength), message.data(), uint32_t(length), out),
                1);
            EXPECT_EQ(Bytes(out, out + 32), oracleMac(key, message));
        }
    }
    // A key longer than the block is its digest.
    const Bytes key = randomBytes(random, 100);
    uint8_t digest[32];
    ASSERT_EQ(P2PSha256::digest(key.data(), 100, digest), 1);
    uint8_t byKey[32];
    uint8_t byDigest[32];
    ASSERT_EQ(P2PHmacSha256::mac(key.data(), 100, "m", 1, byKey), 1);
    ASSERT_EQ(P2PHmacSha256::mac(digest, 32, "m", 1, byDigest), 1);
    EXPECT_EQ(Bytes(byKey, byKey + 32), Bytes(byDigest, byDigest + 32));
    uint8_t out[32];
    // A null key is refused once its length is not 0.
    EXPECT_EQ(P2PHmacSha256::mac(nullptr, 4, "m", 1, out), 0);
}

TEST_F(P2PDigestTest, HmacServesMessageAfterMessageWithOneKey)
{
    P2PHmacSha256 hmac;
    ASSERT_EQ(hmac.setKey("secret", 6), 1);
    uint8_t first[32];
    uint8_t second[32];
    ASSERT_EQ(hmac.update("message", 7), 1);
    ASSERT_EQ(hmac.final(first), 1);
    // The refused update comes before the reset on purpose: the reset must clear the refusal and
    // keep the key, since setKey is not called again.
    EXPECT_EQ(hmac.update("more", 4), 0);
    hmac.reset();
    ASSERT_EQ(hmac.update("message", 7), 1);
    ASSERT_EQ(hmac.final(second), 1);
    EXPECT_EQ(Bytes(first, first + 32), Bytes(second, second + 32));
    // The two results were just found equal, so checking the first against OpenSSL covers both.
    EXPECT_EQ(Bytes(first, first + 32),
        oracleMac({ 's', 'e', 'c', 'r', 'e', 't' }, { 'm', 'e', 's', 's', 'a', 'g', 'e' }));
}

} // namespace
} // namespace p2p
