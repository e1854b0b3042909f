// net/p2p/base/tests/P2PProcessorCryptoTest.cpp: the cipher and the digest
// give the same bytes on the processor's instructions and on the portable
// code (the other tests check the default path against OpenSSL).
#include "net/p2p/base/P2PProcessorCrypto.h"
#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <random>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

class P2PProcessorCryptoTest : public P2PFixture {
protected:
    // The switch is not part of the fixture and would stay off for later tests. Restoring it here
    // also covers a test that a failed ASSERT ends early.
    void TearDown() override
    {
        p2pAllowProcessorCrypto(true);
        P2PFixture::TearDown();
    }

    static Bytes randomBytes(std::mt19937& random, size_t count)
    {
        Bytes bytes(count);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    }

    // Every operation of the cipher on one key and message, both ways.
    static std::vector<Bytes> cipherRun(const Bytes& key, int size, const Bytes& message)
    {
        // Six results in a fixed order: one block encrypted, one decrypted, the chained
        // ciphertext, the chain value after it, the text decrypted in place and the chain value
        // after that. The test relies on index 4 being the recovered message.
        std::vector<Bytes> results;
        P2PAes encrypting;
        P2PAes decrypting;
        encrypting.setKey(key.data(), size, false);
        decrypting.setKey(key.data(), size, true);
        Bytes block(16);
        // The single-block calls read the first 16 bytes, so the message must hold at least one
        // whole block.
        encrypting.encryptBlock(message.data(), block.data());
        results.push_back(block);
        decrypting.decryptBlock(message.data(), block.data());
        results.push_back(block);
        const uint32_t blocks = uint32_t(message.size() / 16);
        // Both directions must start from the same chain value, or the decryption would not give
        // the message back.
        Bytes chain(16, 0x5c);
        Bytes cipher(message.size());
        encrypting.encryptChained(chain.data(), message.data(), blocks, cipher.data());
        results.push_back(cipher);
        results.push_back(chain);
        // Source and destination are one buffer here, so decryption must not need ciphertext it
        // has already overwritten.
        Bytes inPlace = cipher;
        Bytes back(16, 0x5c);
        decrypting.decryptChained(back.data(), inPlace.data(), blocks, inPlace.data());
        results.push_back(inPlace);
        results.push_back(back);
        return results;
    }
};

TEST_F(P2PProcessorCryptoTest, InstructionsAndPortableCodeAgree)
{
    // Skips only when both sets are absent; with one of them there is still something to compare.
    if (!p2pProcessorHasAes() && !p2pProcessorHasSha())
        GTEST_SKIP() << "this processor has neither instruction set";
    std::mt19937 random(11);
    for (int size : { P2PAes::k128, P2PAes::k192, P2PAes::k256 }) {
        for (size_t blocks : { 1u, 3u, 4u, 7u, 75u }) {
            SCOPED_TRACE(testing::Message() << "key size " << size << ", " << blocks << " blocks");
            // The key has 32 bytes for every size, enough for the longest.
            const Bytes key = randomBytes(random, 32);
            const Bytes message = randomBytes(random, 16 * blocks);
            // The switch is set before each run, and cipherRun builds its ciphers anew, so no key
            // prepared under one setting is used under the other.
            p2pAllowProcessorCrypto(true);
            const std::vector<Bytes> fast = cipherRun(key, size, message);
            p2pAllowProcessorCrypto(false);
            const std::vector<Bytes> portable = cipherRun(key, size, message);
            EXPECT_EQ(fast, portable);
            // Agreement alone would also hold if both paths made the same mistake, so the round
            // trip is checked too.
            EXPECT_EQ(fast[4], message);
        }
    }
    // The lengths cover the empty message, both sides of the one-block padding limit at 55 and 56,
    // the two-block limit at 119, and long inputs.
    for (size_t length : { 0u, 3u, 55u, 56u, 64u, 119u, 1000u, 4097u }) {
        SCOPED_TRACE(length);
        const Bytes message = randomBytes(random, length);
        uint8_t fast[32];
        uint8_t portable[32];
        p2pAllowProcessorCrypto(true);
        ASSERT_TRUE(P2PSha256::digest(message.data(), uint32_t(length), fast));
        p2pAllowProcessorCrypto(false);
        ASSERT_TRUE(P2PSha256::digest(message.data(), uint32_t(length), portable));
        EXPECT_EQ(Bytes(fast, fast + 32), Bytes(portable, portable + 32));
    }
}

} // namespace
} // namespace p2p
