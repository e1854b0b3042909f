// net/p2p/base/tests/P2PDiffieHellmanTest.cpp: key agreement over the
// protocol's MODP groups against OpenSSL's derivation, the checks on the
// peer's value, and when the public value is computed again.
#include "net/p2p/base/P2PDiffieHellman.h"
#include "net/p2p/base/P2PRandomSource.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives the shortest big-endian form, with no leading zeros, so the length is that of the number
// itself.
Bytes bytesOf(const BIGNUM* bn)
{
    Bytes bytes(size_t(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    return bytes;
}

// Builds an OpenSSL key from its numbers. With a private key it is a full pair; with null it holds
// the public value alone, as for the other side of an exchange. The caller owns the result and
// must free it.
EVP_PKEY* dhKey(const BIGNUM* p, const BIGNUM* g, const BIGNUM* privateKey, const BIGNUM* publicKey)
{
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_FFC_P, p);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_FFC_G, g);
    if (privateKey)
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PRIV_KEY, privateKey);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PUB_KEY, publicKey);
    // The builder refers to the pushed numbers until this call copies them, so they must stay
    // alive up to here.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    EVP_PKEY* key = nullptr;
    EXPECT_EQ(EVP_PKEY_fromdata_init(context), 1);
    EXPECT_EQ(
        EVP_PKEY_fromdata(context, &key, privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params), 1);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return key;
}

// OpenSSL's secret between its own key pair and our public value, without
// the leading zero bytes it may pad with.
Bytes oracleSecret(
    const BIGNUM* p, const BIGNUM* g, const BIGNUM* privateKey, const BIGNUM* publicKey, const Bytes& peer)
{
    BIGNUM* peerValue = BN_bin2bn(peer.data(), int(peer.size()), nullptr);
    EVP_PKEY* mine = dhKey(p, g, privateKey, publicKey);
    EVP_PKEY* theirs = dhKey(p, g, nullptr, peerValue);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, mine, nullptr);
    EXPECT_EQ(EVP_PKEY_derive_init(context), 1);
    EXPECT_EQ(EVP_PKEY_derive_set_peer(context, theirs), 1);
    size_t length = 0;
    // The call without a buffer reports how much room the secret may need. The second call stores
    // the length actually written, hence the resize after it.
    EXPECT_EQ(EVP_PKEY_derive(context, nullptr, &length), 1);
    Bytes secret(length);
    EXPECT_EQ(EVP_PKEY_derive(context, secret.data(), &length), 1);
    secret.resize(length);
    while (!secret.empty() && !secret.front())
        secret.erase(secret.begin());
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(mine);
    EVP_PKEY_free(theirs);
    BN_free(peerValue);
    return secret;
}

// The tests follow one order of calls: generator, prime, and a private key that is given or
// generated. After that the public value can be read, and a peer's value turned into the shared
// secret. A step taken too early, or with a bad argument, answers 0 or null.
class P2PDiffieHellmanTest : public P2PFixture { };

TEST_F(P2PDiffieHellmanTest, SmallGroup)
{
    P2PDiffieHellman dh;
    const uint8_t prime = 23;
    const uint8_t privateKey = 6;
    // A generator of 1 is useless, since each power of it is 1 and would reveal nothing but 1 as
    // the public value.
    EXPECT_EQ(dh.setGenerator(1), 0);
    EXPECT_EQ(dh.setPrime(&prime, 0), 0);
    ASSERT_EQ(dh.setGenerator(5), 1);
    ASSERT_EQ(dh.setPrime(&prime, 1), 1);
    uint32_t length = 0;
    // Without a private key there is no exponent, so no public value can be computed.
    EXPECT_EQ(dh.publicKey(&length), nullptr);
    ASSERT_EQ(dh.setPrivateKey(&privateKey, 1), 1);
    const uint8_t* value = dh.publicKey(&length);
    ASSERT_NE(value, nullptr);
    // 5^6 = 15625 = 23 * 679 + 8.
    EXPECT_EQ(Bytes(value, value + length), Bytes { 8 });
    // Kept: the same bytes again.
    EXPECT_EQ(dh.publicKey(&length), value);
    // The public value is not enough for a secret: a peer's value has to be accepted first.
    EXPECT_EQ(dh.sharedSecret(&length), nullptr);
}

TEST_F(P2PDiffieHellmanTest, SecretsOverTheModpGroupsEqualOpenSsl)
{
    // Each entry is an OpenSSL function that returns the group's prime. Called with null it
    // allocates a new number, which the loop must free at the end of its pass.
    BIGNUM* (*const groups[])(BIGNUM*)
        = { BN_get_rfc2409_prime_1024, BN_get_rfc3526_prime_1536, BN_get_rfc3526_prime_2048 };
    P2PRandomSource random;
    BN_CTX* context = BN_CTX_new();
    for (auto group : groups) {
        BIGNUM* p = group(nullptr);
        BIGNUM* g = BN_new();
        BN_set_word(g, 2);
        SCOPED_TRACE(BN_num_bits(p));
        const Bytes prime = bytesOf(p);
        P2PDiffieHellman dh;
        ASSERT_EQ(dh.setGenerator(2), 1);
        ASSERT_EQ(dh.setPrime(prime.data(), uint32_t(prime.size())), 1);
        ASSERT_EQ(dh.generatePrivateKey(128, &random), 1);
        uint32_t length = 0;
        const uint8_t* ours = dh.publicKey(&length);
        ASSERT_NE(ours, nullptr);
        // Copied out so that the later check does not depend on how long the returned pointer
        // stays valid while dh goes on working.
        const Bytes ourPublic(ours, ours + length);

        BIGNUM* theirPrivate = BN_new();
        BIGNUM* theirPublic = BN_new();
        // OpenSSL makes the other key pair, so the two sides share nothing but the group.
        ASSERT_EQ(BN_rand(theirPrivate, 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), 1);
        ASSERT_EQ(BN_mod_exp(theirPublic, g, theirPrivate, p, context), 1);
        const Bytes peer = bytesOf(theirPublic);
        ASSERT_EQ(dh.computeSharedSecret(peer.data(), uint32_t(peer.size())), 1);
        const uint8_t* secret = dh.sharedSecret(&length);
        ASSERT_NE(secret, nullptr);
        // Each side raises the other's public value to its own private key, and both reach g^(ab)
        // mod p. The oracle gets ourPublic, so an error in the public value would show here as
        // well.
        EXPECT_EQ(Bytes(secret, secret + length), oracleSecret(p, g, theirPrivate, theirPublic, ourPublic));
        BN_free(theirPrivate);
        BN_free(theirPublic);
        BN_free(g);
        BN_free(p);
    }
    BN_CTX_free(context);
}

TEST_F(P2PDiffieHellmanTest, RefusesPeerValuesNearTheEndsOrOfFewBits)
{
    BIGNUM* p = BN_get_rfc2409_prime_1024(nullptr);
    const Bytes prime = bytesOf(p);
    P2PDiffieHellman dh;
    ASSERT_EQ(dh.setGenerator(2), 1);
    ASSERT_EQ(dh.setPrime(prime.data(), uint32_t(prime.size())), 1);
    // The private key is fixed and good, so in the cases below the peer's value alone decides the
    // result. The accepted value at the end confirms it.
    const uint8_t privateKey[] = { 0x12, 0x34, 0x56, 0x78, 0x9a };
    ASSERT_EQ(dh.setPrivateKey(privateKey, sizeof privateKey), 1);

    // Works on a duplicate, because BN_sub_word changes its argument and p is needed again.
    auto minus = [&](BN_ULONG word) {
        BIGNUM* value = BN_dup(p);
        BN_sub_word(value, word);
        Bytes bytes = bytesOf(value);
        BN_free(value);
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes peer;
    };
    // 0x01000000 is 2^24, and both it and p - 2^24 are refused, so the bounds themselves are
    // outside the accepted range. The two values around 2^40 lie well inside it and fail on their
    // bits: one has no zero bit, the other a single one.
    const Case cases[] = {
        { "two", { 2 } },
        { "the bound itself", { 0x01, 0x00, 0x00, 0x00 } },
        { "p - 1", minus(1) },
        { "p - 2^24", minus(1u << 24) },
        { "p", prime },
        { "2^40 - 1: all ones", { 0xff, 0xff, 0xff, 0xff, 0xff } },
        { "2^40: all zeros below", { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dh.computeSharedSecret(c.peer.data(), uint32_t(c.peer.size())), 0);
        // A refused value leaves no secret to be read.
        EXPECT_EQ(dh.sharedSecret(nullptr), nullptr);
    }
    // A value inside the bounds with both counts passes.
    const Bytes balanced = { 0x5a, 0x5a, 0x5a, 0x5a, 0x5a };
    EXPECT_EQ(dh.computeSharedSecret(balanced.data(), uint32_t(balanced.size())), 1);
    EXPECT_EQ(dh.computeSharedSecret(nullptr, 4), 0);
    BN_free(p);
}

TEST_F(P2PDiffieHellmanTest, NewPrimeClearsThePublicValue)
{
    const uint8_t prime23 = 23;
    const uint8_t prime47 = 47;
    const uint8_t privateKey = 6;
    P2PDiffieHellman dh;
    ASSERT_EQ(dh.setGenerator(5), 1);
    ASSERT_EQ(dh.setPrime(&prime23, 1), 1);
    ASSERT_EQ(dh.setPrivateKey(&privateKey, 1), 1);
    uint32_t length = 0;
    ASSERT_NE(dh.publicKey(&length), nullptr);
    EXPECT_TRUE(dh.hasPublicKey());
    ASSERT_EQ(dh.setPrime(&prime47, 1), 1);
    // The old value was computed modulo 23 and means nothing modulo 47. The private key is kept,
    // so the next publicKey call can compute a new value from it.
    EXPECT_FALSE(dh.hasPublicKey());
    const uint8_t* value = dh.publicKey(&length);
    ASSERT_NE(value, nullptr);
    // 5^6 = 15625 = 47 x 332 + 21.
    EXPECT_EQ(Bytes(value, value + length), Bytes { 21 });
    P2PRandomSource none("/nonexistent/a", "/nonexistent/b");
    // Neither path can be opened, so there is no randomness to draw on. The failure also drops the
    // earlier private key: publicKey returns null afterwards and does not fall back to the old
    // value.
    EXPECT_EQ(dh.generatePrivateKey(16, &none), 0);
    EXPECT_EQ(dh.publicKey(&length), nullptr);
    EXPECT_EQ(dh.generatePrivateKey(0, &none), 0);
    EXPECT_EQ(dh.generatePrivateKey(16, nullptr), 0);
}

} // namespace
} // namespace p2p
