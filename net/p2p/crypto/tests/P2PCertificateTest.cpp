// net/p2p/crypto/tests/P2PCertificateTest.cpp: certificates as the adapter
// builds and parses them, peer IDs, endpoint discriminators and how they
// select certificates, and the adapter's digests and ring positions
// against OpenSSL.
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PDhGroups.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/crypto/tests/P2PCryptoTestSupport.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

namespace p2p {
namespace {

// Checks certificates, peer IDs, discriminators and the group table against byte strings written
// by hand and against digests, MACs and primes computed by OpenSSL. Certificates and
// discriminators share one layout: options made of a varint length, a type and a value, where the
// length counts the type as well and a length of zero is the marker. An adapter's own certificate
// is copied out as bytes, hashed by OpenSSL and turned into lower-case hex, so the expected peer
// ID does not depend on the adapter's own digest. Adapters and discriminators are locals of each
// test, and parsed certificates go back to the adapter that parsed them before it leaves scope.
class P2PCertificateTest : public P2PFixture {
protected:
    static Bytes sha256(const Bytes& bytes)
    {
        Bytes out(32);
        SHA256(bytes.data(), bytes.size(), out.data());
        return out;
    }

    static std::string hex(const Bytes& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (uint8_t b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    // Failures are reported with EXPECT because a fatal ASSERT needs a function returning void. A
    // failed copy therefore still reaches takeBlock, with whatever the call left in block and
    // length.
    static Bytes ownBytes(P2PCryptoAdapter& adapter)
    {
        uint8_t* block = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(adapter.copyOwnCertificate(&block, &length), 1);
        return takeBlock(block, length);
    }
};

TEST_F(P2PCertificateTest, StaticKeyCertificateIsOneOptionAndAFreshPeerId)
{
    // The same arguments twice: the certificates and peer IDs must still differ, since each
    // adapter makes its own key. A first argument of 0 gives a static key, 1 an ephemeral
    // certificate.
    P2PCryptoAdapter first(0, nullptr, nullptr);
    P2PCryptoAdapter second(0, nullptr, nullptr);
    ASSERT_TRUE(first.isValid());
    const Bytes bytes = ownBytes(first);

    // One option 0x1d: group 2, then a public value below the group-2 prime.
    uint32_t optionLength = 0;
    // prefix is the size of the length varint itself, and 0 means it did not decode. A 128-byte
    // public value makes an option of 130 bytes, too large for one seven-bit varint byte, so
    // prefix is then 2 and the key starts at offset 4.
    const size_t prefix = p2pVarintDecodeLength(bytes.data(), &optionLength, bytes.data() + bytes.size());
    ASSERT_NE(prefix, 0u);
    EXPECT_EQ(prefix + optionLength, bytes.size());
    EXPECT_EQ(bytes[prefix], 0x1d);
    EXPECT_EQ(bytes[prefix + 1], 0x02);
    const P2PCertificate* own = first.ownCertificate();
    EXPECT_EQ(own->signedLength(), bytes.size());
    uint32_t keyLength = 0;
    const uint8_t* key = own->staticKey(2, &keyLength);
    ASSERT_NE(key, nullptr);
    // The key is a pointer into the certificate's own bytes, not a copy, so it must not be used
    // once the certificate is gone.
    EXPECT_EQ(key, own->bytes() + prefix + 2);
    EXPECT_EQ(prefix + 2 + keyLength, bytes.size());
    BIGNUM* prime = BN_get_rfc2409_prime_1024(nullptr);
    BIGNUM* value = BN_bin2bn(key, int(keyLength), nullptr);
    EXPECT_LT(BN_cmp(value, prime), 0);
    BN_free(prime);
    BN_free(value);
    EXPECT_TRUE(own->supportsGroup(2));
    EXPECT_FALSE(own->supportsGroup(5));
    EXPECT_EQ(own->hostname(), nullptr);

    // The peer ID is the digest of the whole certificate, new per adapter.
    EXPECT_EQ(std::string(first.peerIdHex()), hex(sha256(bytes)));
    EXPECT_EQ(std::strlen(first.peerIdHex()), 64u);
    EXPECT_STRNE(first.peerIdHex(), second.peerIdHex());
    // Only zero and non-zero are fixed for two real certificates, so callers may not rely on the
    // sign. A null certificate gives exactly -1.
    EXPECT_NE(first.compareWithOwnCertificate(second.ownCertificate()), 0);
    EXPECT_EQ(first.compareWithOwnCertificate(first.ownCertificate()), 0);
    EXPECT_EQ(first.compareWithOwnCertificate(nullptr), -1);

    // Ephemeral with a hostname: offers 2, 5 and 14, takes ancillary data.
    P2PCryptoAdapter ephemeral(1, "peer.example", nullptr);
    const P2PCertificate* eph = ephemeral.ownCertificate();
    EXPECT_FALSE(eph->hasStaticKeys());
    EXPECT_TRUE(eph->acceptsAncillaryData());
    for (int32_t group : { 2, 5, 14 })
        EXPECT_TRUE(eph->supportsGroup(group)) << group;
    EXPECT_STREQ(eph->hostname(), "peer.example");
    EXPECT_STREQ(ephemeral.ownDiscriminator()->hostname(), "peer.example");
}

TEST_F(P2PCertificateTest, SignedPartEndsAtTheFirstMarker)
{
    P2PCryptoAdapter adapter(0, nullptr, nullptr);
    const Bytes key(128, 0x5a);
    // The value of a 0x1d option is the group number followed directly by the public value.
    Bytes staticKey = { 0x02 };
    staticKey.insert(staticKey.end(), key.begin(), key.end());
    const Bytes signedPart = options({ { 0x1d, staticKey } });

    // A marker first: nothing is signed, the peer ID is the digest of no bytes.
    const Bytes leading = { 0x00, 0x02, 0x15, 0x02 };
    P2PCertificate* empty = adapter.parseCertificate(leading.data(), uint32_t(leading.size()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->signedLength(), 0u);
    // The bytes after the marker do offer group 2, but as they lie outside the signed part the
    // offer does not count.
    EXPECT_FALSE(empty->supportsGroup(2));
    P2PEndpointDiscriminator discriminator;
    ASSERT_TRUE(discriminator.setFromCertificate(empty));
    EXPECT_EQ(std::string(discriminator.peerIdHex()), hex(sha256({})));

    // Options after the marker change nothing read, but do change the bytes.
    Bytes plain = signedPart;
    Bytes tailed = signedPart;
    // The tail carries one of each thing that could change an answer: a hostname, ancillary data,
    // an offer of group 5 and a static key for group 14. The second marker at its end catches a
    // parser that takes the last marker as the end of the signed part.
    const Bytes tail = options({ { kMarker, {} }, { 0x00, { 'h', 'o', 's', 't' } }, { 0x0a, {} },
        { 0x15, { 5 } }, { 0x1d, { 14, 1, 2, 3 } }, { kMarker, {} } });
    tailed.insert(tailed.end(), tail.begin(), tail.end());
    P2PCertificate* a = adapter.parseCertificate(plain.data(), uint32_t(plain.size()));
    P2PCertificate* b = adapter.parseCertificate(tailed.data(), uint32_t(tailed.size()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->signedLength(), signedPart.size());
    EXPECT_EQ(a->flags(), b->flags());
    EXPECT_EQ(b->hostname(), nullptr);
    EXPECT_FALSE(b->supportsGroup(14));
    // Equality covers the whole certificate while the peer ID covers the signed part alone. So a
    // and b are unequal here yet share a peer ID below, and matching peer IDs do not show that two
    // certificates are the same bytes.
    EXPECT_FALSE(adapter.certificatesEqual(a, b));
    P2PCertificate* copy = adapter.copyCertificate(b);
    EXPECT_TRUE(adapter.certificatesEqual(b, copy));
    EXPECT_FALSE(adapter.certificatesEqual(b, nullptr));
    P2PEndpointDiscriminator da;
    P2PEndpointDiscriminator db;
    ASSERT_TRUE(da.setFromCertificate(a) && db.setFromCertificate(b));
    EXPECT_STREQ(da.peerIdHex(), db.peerIdHex());

    // Static keys decide support: 0x15 for group 5 without its key offers nothing.
    const Bytes offers5 = options({ { 0x1d, staticKey }, { 0x15, { 5 } } });
    P2PCertificate* c = adapter.parseCertificate(offers5.data(), uint32_t(offers5.size()));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->supportsGroup(2));
    EXPECT_FALSE(c->supportsGroup(5));
    EXPECT_EQ(c->staticKey(5, nullptr), nullptr);
    // Without static keys the offers decide.
    const Bytes offersOnly = options({ { 0x15, { 5 } }, { 0x15, { 14 } } });
    P2PCertificate* d = adapter.parseCertificate(offersOnly.data(), uint32_t(offersOnly.size()));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->supportsGroup(5));
    EXPECT_FALSE(d->supportsGroup(2));
    // The last argument is the preferred group, used when both sides support it. With 5 and 14 on
    // both sides, preferring 5 gives 5, while preferring 2 falls back to 14, the larger of the
    // two. c has only group 2 and d lacks it, so that pair has no common group and gives -1.
    EXPECT_EQ(P2PCertificate::chooseGroup(d, d, 5), 5);
    EXPECT_EQ(P2PCertificate::chooseGroup(d, d, 2), 14);
    EXPECT_EQ(P2PCertificate::chooseGroup(c, d, 2), -1);

    // Results of parseCertificate and copyCertificate alike are handed back by the caller, each
    // once.
    for (P2PCertificate* certificate : { empty, a, b, copy, c, d })
        adapter.releaseCertificate(certificate);
    // The own certificate is never released by its users.
    adapter.releaseCertificate(const_cast<P2PCertificate*>(adapter.ownCertificate()));
    // The count is still 1 after the release above, so releasing the adapter's own certificate has
    // no effect and the adapter can go on using it.
    EXPECT_EQ(adapter.ownCertificate()->referenceCount(), 1);
}

TEST_F(P2PCertificateTest, MalformedCertificatesAreRefused)
{
    P2PCryptoAdapter adapter(1, nullptr, nullptr);
    // In { 0x02, 0x1d, 0x81 } the option length fits exactly; the fault is inside, where 0x81 has
    // its continuation bit set and no byte follows.
    const Bytes cases[] = {
        { 0x05, 0x15, 0x02 }, // length past the end
        { 0x02, 0x15 }, // group varint missing
        { 0x03, 0x15, 0x82 }, // group varint cut short
        { 0x02, 0x1d, 0x81 }, { 0x01, 0x80 }, // type varint never ends
        { 0x00, 0x04, 0x15 }, // after the marker too
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        // A refusal returns null, so there is nothing to release afterwards.
        EXPECT_EQ(adapter.parseCertificate(bytes.data(), uint32_t(bytes.size())), nullptr);
    }
    EXPECT_EQ(adapter.parseCertificate(nullptr, 3), nullptr);
    EXPECT_EQ(adapter.copyCertificate(nullptr), nullptr);
}

TEST_F(P2PCertificateTest, DiscriminatorsEncodeParseAndTakeHexText)
{
    P2PEndpointDiscriminator discriminator;
    const Bytes id(32, 0xab);
    ASSERT_TRUE(discriminator.setPeerId(id.data(), uint32_t(id.size())));
    P2PBuffer encoded;
    ASSERT_TRUE(discriminator.encode(&encoded));
    // 0x21 is 33: one type byte, 0x0f, plus the 32 bytes of the ID. With the length byte the
    // option takes 34 bytes.
    Bytes expected = { 0x21, 0x0f };
    expected.insert(expected.end(), id.begin(), id.end());
    EXPECT_EQ(Bytes(encoded.data(), encoded.data() + encoded.length()), expected);
    EXPECT_EQ(std::string(discriminator.peerIdHex()), hex(id));

    // All three, in order; parsing brings each back, the hostname terminated.
    discriminator.setHostname("relay.example");
    const uint8_t url[] = { 'r', 't', 'm', 'f', 'p', ':' };
    discriminator.setAncillaryData(url, sizeof url);
    P2PBuffer all;
    ASSERT_TRUE(discriminator.encode(&all));
    const Bytes allBytes(all.data(), all.data() + all.length());
    // The peer ID set earlier is still held, so it comes first with 34 bytes. The hostname has 13
    // characters: length 14 with its type, 15 bytes in all, at offset 34. The ancillary data has 6
    // bytes: length 7, 8 bytes in all, at offset 49.
    EXPECT_EQ(allBytes.size(), 34u + 15u + 8u);
    EXPECT_EQ(allBytes[34], 14);
    EXPECT_EQ(allBytes[35], 0x00);
    EXPECT_EQ(allBytes[49], 7);
    EXPECT_EQ(allBytes[50], 0x0a);
    P2PEndpointDiscriminator parsed;
    ASSERT_TRUE(parsed.parse(allBytes.data(), uint32_t(allBytes.size())));
    EXPECT_STREQ(parsed.hostname(), "relay.example");
    EXPECT_TRUE(parsed.ancillaryData()->equals(url, sizeof url));
    EXPECT_TRUE(parsed.peerId()->equals(id.data(), uint32_t(id.size())));

    // Later options replace earlier ones; unknown types and markers are skipped.
    const Bytes repeated
        = options({ { 0x00, { 'a' } }, { kMarker, {} }, { 0x33, { 1 } }, { 0x00, { 'b', 'c' } } });
    // parsed is reused on purpose: it still holds all three parts from the parse before, and the
    // peer ID must be gone afterwards. A parse replaces the whole content and does not merge into
    // it.
    ASSERT_TRUE(parsed.parse(repeated.data(), uint32_t(repeated.size())));
    EXPECT_STREQ(parsed.hostname(), "bc");
    EXPECT_EQ(parsed.peerId(), nullptr);
    // The length promises 33 bytes and two follow. The failed parse also leaves no hostname
    // behind, so the earlier "bc" does not survive a refusal.
    const Bytes overrun = { 0x21, 0x0f, 0x01 };
    EXPECT_FALSE(parsed.parse(overrun.data(), uint32_t(overrun.size())));
    EXPECT_EQ(parsed.hostname(), nullptr);

    struct HexCase {
        const char* text;
        bool ok;
        Bytes id;
    };
    const HexCase hexCases[] = {
        { "0A1b", true, { 0x0a, 0x1b } },
        { "0A1", false, {} },
        { "0g", false, {} },
        { nullptr, true, {} },
    };
    for (const HexCase& c : hexCases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        P2PEndpointDiscriminator d;
        // An ID is set first so that each case shows what happens to an old one. Odd-length text
        // and a non-hex digit fail and still clear it; null text clears it and counts as success.
        d.setPeerId(id.data(), uint32_t(id.size()));
        EXPECT_EQ(d.setPeerIdHex(c.text), c.ok ? 1 : 0);
        if (c.id.empty()) {
            EXPECT_EQ(d.peerId(), nullptr);
            EXPECT_EQ(d.peerIdHex(), nullptr);
        } else {
            EXPECT_TRUE(d.peerId()->equals(c.id.data(), uint32_t(c.id.size())));
            // Upper-case input comes back in lower case. The literal fits the one case that has an
            // ID, so another successful case would need its own expected text.
            EXPECT_STREQ(d.peerIdHex(), "0a1b");
        }
    }
}

TEST_F(P2PCertificateTest, DiscriminatorsSelectCertificates)
{
    P2PCryptoAdapter adapter(0, nullptr, nullptr);
    P2PCryptoAdapter named(1, "peer.example", nullptr);
    P2PCryptoAdapter other(1, "other.example", nullptr);
    P2PCryptoAdapter staticKey(0, "peer.example", nullptr);
    // The order here is the column order of selects in the table below; change both together.
    const P2PCertificate* certificates[] = { named.ownCertificate(), other.ownCertificate(),
        staticKey.ownCertificate(), adapter.ownCertificate() };

    uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(adapter.discriminatorForCertificate(named.ownCertificate(), &block, &length));
    const Bytes byPeerId = takeBlock(block, length);
    // 34 bytes means the peer ID alone, although this certificate also has a hostname.
    ASSERT_EQ(byPeerId.size(), 34u);
    const Bytes byHost
        = options({ { 0x00, { 'p', 'e', 'e', 'r', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e' } } });
    const Bytes byAncillary = options({ { 0x0a, { 'u', 'r', 'l' } } });
    Bytes byHostAndAncillary = byHost;
    byHostAndAncillary.insert(byHostAndAncillary.end(), byAncillary.begin(), byAncillary.end());
    const Bytes nothing = options({ { 0x33, { 1 } } });
    const Bytes malformed = { 0x05, 0x00 };

    struct Case {
        const char* name;
        const Bytes& discriminator;
        bool selects[4]; // named, other, static with the same hostname, static
    };
    // Every part present in a discriminator must match. Ancillary data matches both ephemeral
    // certificates whatever its value, and neither static one. Joined with the hostname it leaves
    // only the first: the second has another hostname, and the third has the right hostname but
    // takes no ancillary data. A discriminator with only unknown options selects nothing rather
    // than everything.
    const Case cases[] = {
        { "peer ID", byPeerId, { true, false, false, false } },
        { "hostname", byHost, { true, false, true, false } },
        { "ancillary data", byAncillary, { true, true, false, false } },
        { "hostname and ancillary data", byHostAndAncillary, { true, false, false, false } },
        { "empty", nothing, { false, false, false, false } },
        { "malformed", malformed, { false, false, false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(adapter.selectsCertificate(
                          c.discriminator.data(), uint32_t(c.discriminator.size()), certificates[i]),
                c.selects[i] ? 1 : 0)
                << i;
    }
    EXPECT_TRUE(named.selectsSelf(byPeerId.data(), uint32_t(byPeerId.size())));
    EXPECT_FALSE(other.selectsSelf(byPeerId.data(), uint32_t(byPeerId.size())));
    EXPECT_FALSE(adapter.selectsCertificate(byHost.data(), uint32_t(byHost.size()), nullptr));

    // Null inputs give no bytes and succeed.
    EXPECT_TRUE(adapter.discriminatorForCertificate(nullptr, &block, &length));
    // block still held the pointer from the call further up, so null here shows that the call
    // resets its output.
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(adapter.encodeDiscriminator(nullptr, &block, &length));
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(adapter.encodeDiscriminator(named.ownDiscriminator(), &block, &length));
    const Bytes own = takeBlock(block, length);
    // The ephemeral certificate's discriminator: peer ID, hostname, empty ancillary data.
    EXPECT_EQ(own.size(), 34u + 14u + 2u);
}

TEST_F(P2PCertificateTest, DigestsAndRingPositionsMatchOpenSsl)
{
    P2PCryptoAdapter adapter(0, nullptr, nullptr);
    EXPECT_EQ(adapter.digestLength(), 32u);
    EXPECT_EQ(adapter.fixedLength(), 32u);
    // The message is random, so a failing run may not repeat with the same bytes.
    Bytes message(1000);
    ASSERT_TRUE(adapter.randomBytes(message.data(), uint32_t(message.size())));
    uint8_t ours[32];
    ASSERT_TRUE(adapter.digest(message.data(), uint32_t(message.size()), ours));
    EXPECT_EQ(Bytes(ours, ours + 32), sha256(message));
    const uint8_t key[] = { 1, 2, 3 };
    uint8_t theirs[32];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), key, sizeof key, message.data(), message.size(), theirs, &macLength);
    ASSERT_TRUE(adapter.hmac(key, sizeof key, message.data(), uint32_t(message.size()), ours));
    EXPECT_EQ(Bytes(ours, ours + 32), Bytes(theirs, theirs + 32));

    // The own position: the digest of the peer-ID discriminator, big-endian.
    Bytes discriminator = { 0x21, 0x0f };
    // Hashing the whole certificate gives the peer ID here because a static-key certificate has no
    // marker and is signed to its end. The position is then a second digest, over the two header
    // bytes and the ID.
    const Bytes id = sha256(ownBytes(adapter));
    discriminator.insert(discriminator.end(), id.begin(), id.end());
    P2PRingPosition position;
    ASSERT_TRUE(adapter.ownRingPosition(&position));
    uint8_t positionBytes[32];
    position.toBytes(positionBytes);
    EXPECT_EQ(Bytes(positionBytes, positionBytes + 32), sha256(discriminator));
    // Unlike encodeDiscriminator, which accepts null, a ring position needs a discriminator to
    // hash.
    EXPECT_FALSE(adapter.ringPosition(nullptr, 0, &position));

    // The signature proves nothing: one byte, whatever the message.
    uint8_t* signature = nullptr;
    uint32_t signatureLength = 0;
    ASSERT_TRUE(adapter.sign(message.data(), 10, &signature, &signatureLength));
    EXPECT_EQ(takeBlock(signature, signatureLength), Bytes { 0x58 });
}

TEST_F(P2PCertificateTest, GroupTableHoldsThePublishedPrimes)
{
    // The three arrays run in parallel by index: a group's prime function, its number and its
    // private key length. A new group needs an entry in each, and a larger loop bound.
    BIGNUM* (*const published[])(BIGNUM*)
        = { BN_get_rfc2409_prime_1024, BN_get_rfc3526_prime_1536, BN_get_rfc3526_prime_2048 };
    const int32_t ids[] = { 2, 5, 14 };
    const uint32_t keyLengths[] = { 16, 32, 48 };
    for (int i = 0; i < 3; ++i) {
        const P2PDhGroup* row = p2pFindDhGroup(ids[i]);
        ASSERT_NE(row, nullptr);
        BIGNUM* prime = published[i](nullptr);
        // BN_num_bytes leaves out leading zero bytes. These primes have their top bit set, so the
        // sizes are the full 128, 192 and 256 bytes and can be compared directly with the table
        // row.
        Bytes expected(BN_num_bytes(prime));
        BN_bn2bin(prime, expected.data());
        BN_free(prime);
        EXPECT_EQ(Bytes(row->prime, row->prime + row->primeLength), expected) << ids[i];
        EXPECT_EQ(row->generator, 2);
        EXPECT_EQ(row->privateKeyLength, keyLengths[i]);
    }
    // An unknown group gives a null row, so callers must check before reading the prime.
    EXPECT_EQ(p2pFindDhGroup(3), nullptr);
    EXPECT_EQ(p2pLoadDhGroup(nullptr, 2, nullptr), 0);
}

} // namespace
} // namespace p2p
