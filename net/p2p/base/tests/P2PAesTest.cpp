// net/p2p/base/tests/P2PAesTest.cpp: the block cipher against OpenSSL for
// every key size, one block and chained, both directions, and its
// refusals.
#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// Maps a P2PAes size constant to the OpenSSL cipher it is checked against: ECB for the
// single-block calls, CBC for the chained ones. AES-256 is the default branch, so a further size
// constant would need a case of its own or it would be compared with the wrong cipher.
const EVP_CIPHER* oracleCipher(int size, bool chained)
{
    switch (size) {
    case P2PAes::k128:
        return chained ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case P2PAes::k192:
        return chained ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    default:
        return chained ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
}

// Computes the reference answer in one pass. A null chain selects ECB; otherwise chain is the CBC
// starting value, which OpenSSL copies, so the caller's bytes stay unchanged. The input must be
// whole 16-byte blocks.
Bytes oracle(bool encrypt, int size, const Bytes& key, const uint8_t* chain, const Bytes& in)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns bytes.
    EXPECT_EQ(
        EVP_CipherInit_ex(context, oracleCipher(size, chain != nullptr), nullptr, key.data(), chain, encrypt),
        1);
    // With padding on, encryption would add a block and decryption would hold back the last one
    // until a final call. With it off, one update returns as many bytes as went in.
    EVP_CIPHER_CTX_set_padding(context, 0);
    Bytes out(in.size());
    int length = 0;
    EXPECT_EQ(EVP_CipherUpdate(context, out.data(), &length, in.data(), int(in.size())), 1);
    EXPECT_EQ(size_t(length), in.size());
    EVP_CIPHER_CTX_free(context);
    return out;
}

class P2PAesTest : public P2PFixture {
protected:
    Bytes randomBytes(size_t count)
    {
        Bytes bytes(count);
        for (uint8_t& byte : bytes)
            byte = uint8_t(m_random());
        return bytes;
    }

private:
    // The fixed seed gives each test the same keys and plaintexts on every run, so a failure can
    // be repeated.
    std::mt19937 m_random { 9 };
};

TEST_F(P2PAesTest, AgreesWithOpenSslForEveryKeySize)
{
    for (int size : { P2PAes::k128, P2PAes::k192, P2PAes::k256 }) {
        SCOPED_TRACE(size);
        for (int trial = 0; trial < 4; ++trial) {
            // The size constants run 0, 1, 2, which gives keys of 16, 24 and 32 bytes.
            const Bytes key = randomBytes(16 + 8 * size_t(size));
            const Bytes plain = randomBytes(16 * 5);
            P2PAes encryptor;
            P2PAes decryptor;
            // Two objects are needed because a key is set up for one direction and the calls of
            // the other direction are refused.
            ASSERT_EQ(encryptor.setKey(key.data(), size, false), 1);
            ASSERT_EQ(decryptor.setKey(key.data(), size, true), 1);
            // For example size 2, the 32-byte key, gives 10 + 2 * 2 = 14 rounds.
            EXPECT_EQ(encryptor.rounds(), 10 + 2 * size);
            Bytes block(16);
            ASSERT_EQ(encryptor.encryptBlock(plain.data(), block.data()), 1);
            EXPECT_EQ(block, oracle(true, size, key, nullptr, Bytes(plain.begin(), plain.begin() + 16)));
            Bytes back(16);
            ASSERT_EQ(decryptor.decryptBlock(block.data(), back.data()), 1);
            EXPECT_EQ(back, Bytes(plain.begin(), plain.begin() + 16));

            const Bytes iv = randomBytes(16);
            uint8_t chain[16];
            memcpy(chain, iv.data(), 16);
            Bytes cipher(plain.size());
            ASSERT_EQ(encryptor.encryptChained(chain, plain.data(), 5, cipher.data()), 1);
            EXPECT_EQ(cipher, oracle(true, size, key, iv.data(), plain));
            // The chaining value is overwritten with the last ciphertext block. A later call can
            // carry on from there, but a new pass over the same data has to restore the IV first,
            // as the memcpy calls below do.
            EXPECT_EQ(Bytes(chain, chain + 16), Bytes(cipher.end() - 16, cipher.end()));
            memcpy(chain, iv.data(), 16);
            Bytes decrypted(plain.size());
            ASSERT_EQ(decryptor.decryptChained(chain, cipher.data(), 5, decrypted.data()), 1);
            EXPECT_EQ(decrypted, plain);
            EXPECT_EQ(decrypted, oracle(false, size, key, iv.data(), cipher));
            // In place, both ways.
            memcpy(chain, iv.data(), 16);
            Bytes inPlace = plain;
            ASSERT_EQ(encryptor.encryptChained(chain, inPlace.data(), 5, inPlace.data()), 1);
            EXPECT_EQ(inPlace, cipher);
            memcpy(chain, iv.data(), 16);
            // Decrypting over the input is the delicate direction: each ciphertext block is still
            // needed for the following plaintext block, after its own place has been overwritten.
            ASSERT_EQ(decryptor.decryptChained(chain, inPlace.data(), 5, inPlace.data()), 1);
            EXPECT_EQ(inPlace, plain);
        }
    }
}

TEST_F(P2PAesTest, ChainedCallsContinueOneChain)
{
    const Bytes key = randomBytes(16);
    const Bytes plain = randomBytes(48);
    P2PAes aes;
    ASSERT_EQ(aes.setKey(key.data(), P2PAes::k128, false), 1);
    uint8_t chain[16] = {};
    Bytes whole(48);
    ASSERT_EQ(aes.encryptChained(chain, plain.data(), 3, whole.data()), 1);
    uint8_t stepChain[16] = {};
    Bytes steps(48);
    // stepChain carries the last ciphertext block from one call to the next, so three calls of one
    // block must give the same 48 bytes as one call of three.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(aes.encryptChained(stepChain, plain.data() + 16 * i, 1, steps.data() + 16 * i), 1);
    EXPECT_EQ(whole, steps);
    // Zero blocks counts as success, not as a refusal.
    EXPECT_EQ(aes.encryptChained(chain, plain.data(), 0, whole.data()), 1);
}

TEST_F(P2PAesTest, RefusesWrongKeysAndDirections)
{
    const Bytes key = randomBytes(32);
    uint8_t block[16] = {};
    uint8_t chain[16] = {};
    P2PAes aes;
    EXPECT_EQ(aes.encryptBlock(block, block), 0);
    EXPECT_EQ(aes.setKey(key.data(), 3, false), 0);
    // Size 0 is valid, so the null pointer alone causes this refusal. Neither failed setKey leaves
    // the object keyed.
    EXPECT_EQ(aes.setKey(nullptr, 0, false), 0);
    EXPECT_FALSE(aes.isKeyed());
    // Keyed for decryption, both encrypting calls fail on direction. The two decrypting calls
    // after them have the right direction and fail on their null argument.
    ASSERT_EQ(aes.setKey(key.data(), P2PAes::k256, true), 1);
    EXPECT_TRUE(aes.isDecrypting());
    EXPECT_EQ(aes.encryptBlock(block, block), 0);
    EXPECT_EQ(aes.encryptChained(chain, block, 1, block), 0);
    EXPECT_EQ(aes.decryptBlock(nullptr, block), 0);
    EXPECT_EQ(aes.decryptChained(nullptr, block, 1, block), 0);
    // Setting a key again on the same object also switches its direction, so decryption is now the
    // refused one.
    ASSERT_EQ(aes.setKey(key.data(), P2PAes::k256, false), 1);
    EXPECT_EQ(aes.decryptBlock(block, block), 0);
    EXPECT_EQ(aes.encryptBlock(block, nullptr), 0);
}

} // namespace
} // namespace p2p
