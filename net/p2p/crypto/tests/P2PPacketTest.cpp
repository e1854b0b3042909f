// net/p2p/crypto/tests/P2PPacketTest.cpp: packet protection: the layout of
// the plaintext under the default keys (opened with OpenSSL's AES-128-CBC),
// padding, checksums, the truncated HMAC, sequence numbers with their
// replay window, and no allocation per packet.
#include "net/p2p/base/P2PChecksum.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/tests/P2PCryptoTestSupport.h"

#include <openssl/evp.h>

#include <cstring>

namespace p2p {
namespace {

using Settings = P2PCryptoAdapter::Settings;

// Protects packets with one adapter, opens them with another and checks the bytes in between. The
// helpers protect and open wrap the two packet calls with suitably sized buffers, and null keys
// select the adapter's default session. Session runs a full keying exchange so that HMAC and
// sequence numbers can be switched on through settings. Layout tests decrypt with OpenSSL instead,
// so that both halves of the adapter cannot agree on a wrong format. Sequence state builds up in
// the session keys, so the order of calls within a test matters.
class P2PPacketTest : public P2PFixture {
protected:
    // AES-128-CBC with a zero initial vector and no padding of its own.
    static Bytes openSslDecrypt(const uint8_t* key, const Bytes& cipher)
    {
        const uint8_t iv[16] = {};
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
        // With padding on, OpenSSL would hold back the last block and read its end as padding of
        // its own. With it off, the update call alone yields every block, so no final call is
        // needed; the input must be whole blocks.
        EVP_CIPHER_CTX_set_padding(context, 0);
        Bytes plain(cipher.size());
        int length = 0;
        EVP_DecryptUpdate(context, plain.data(), &length, cipher.data(), int(cipher.size()));
        EVP_CIPHER_CTX_free(context);
        return plain;
    }

    static Bytes protect(P2PCryptoAdapter& adapter, P2PSessionCrypto* keys, const Bytes& payload)
    {
        // encryptPacket takes a writable buffer, so the payload is copied and given kMaxPadding
        // spare bytes, while the length passed stays that of the payload.
        Bytes buffer = payload;
        buffer.resize(payload.size() + P2PSessionCrypto::kMaxPadding);
        Bytes wire(payload.size() + P2PSessionCrypto::kOutputSlack);
        uint32_t length = 0;
        EXPECT_TRUE(
            adapter.encryptPacket(keys, buffer.data(), uint32_t(payload.size()), wire.data(), &length));
        wire.resize(length);
        return wire;
    }

    static bool open(
        P2PCryptoAdapter& adapter, P2PSessionCrypto* keys, const Bytes& wire, Bytes* plain = nullptr)
    {
        Bytes out(wire.size() + 16);
        uint32_t length = 0;
        const bool ok = adapter.decryptPacket(keys, wire.data(), uint32_t(wire.size()), out.data(), &length);
        // The output is handed over only on success; after a refusal the caller's bytes are
        // unchanged.
        if (ok && plain)
            *plain = Bytes(out.begin(), out.begin() + length);
        return ok;
    }

    // Two ends keyed with those settings (the initiator sends first).
    struct Session {
        P2PCryptoAdapter a;
        P2PCryptoAdapter b;
        P2PSessionCrypto* sending = nullptr;
        P2PSessionCrypto* receiving = nullptr;

        Session(const Settings& settings)
            : a(1, nullptr, nullptr, settings)
            , b(1, nullptr, nullptr, settings)
        {
            uint8_t* offer = nullptr;
            uint8_t* answer = nullptr;
            uint32_t offerLength = 0;
            uint32_t answerLength = 0;
            // These are EXPECT checks because the ASSERT forms return from the function, which a
            // constructor does not allow. Both blocks are passed on directly and so are freed only
            // after the last step.
            EXPECT_TRUE(a.createInitiatorKeying(b.ownCertificate(), &sending, &offer, &offerLength));
            EXPECT_TRUE(b.respondToKeying(
                a.ownCertificate(), offer, offerLength, &receiving, &answer, &answerLength));
            EXPECT_TRUE(a.finishInitiatorKeying(b.ownCertificate(), answer, answerLength, sending));
            VHgc::libraryFreeHook(offer);
            VHgc::libraryFreeHook(answer);
        }
        ~Session()
        {
            // The destructor body runs before the members are destroyed, so both adapters still
            // exist when their keys are released.
            a.releaseSessionCrypto(sending);
            b.releaseSessionCrypto(receiving);
        }
    };

    static Settings withSequenceNumbers(uint8_t hmacSendMode)
    {
        Settings settings;
        settings.hmacSendMode = hmacSendMode;
        // Mode 1 makes both ends send and require an HMAC; with mode 0 neither asks for one and
        // packets carry the checksum instead.
        settings.hmacReceiveMode = hmacSendMode == 1 ? 2 : 0;
        settings.sequenceSendMode = 1;
        settings.sequenceReceiveMode = 2;
        return settings;
    }
};

TEST_F(P2PPacketTest, DefaultKeysPadAndChecksumThePayload)
{
    P2PCryptoAdapter adapter(0, nullptr, nullptr);
    P2PCryptoAdapter peer(1, nullptr, nullptr);
    // The default session is made once and then reused, so two calls must return the same pointer.
    EXPECT_EQ(adapter.defaultSessionCrypto(), adapter.defaultSessionCrypto());
    struct Case {
        uint32_t payload;
        uint32_t wire;
    };
    // The wire size is the payload plus 2 checksum bytes, rounded up to 16. A payload of 14 fills
    // one block exactly, 15 needs 17 bytes and so 32, and 1200 needs 1202 and so 1216.
    const Case cases[]
        = { { 0, 16 }, { 1, 16 }, { 14, 16 }, { 15, 32 }, { 30, 32 }, { 31, 48 }, { 1200, 1216 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        Bytes payload(c.payload);
        for (uint32_t i = 0; i < c.payload; ++i)
            payload[i] = uint8_t(i * 7 + 1);
        const Bytes wire = protect(adapter, nullptr, payload);
        ASSERT_EQ(wire.size(), c.wire);
        // Checksum, payload, 0xff padding; the checksum over all after it.
        const Bytes plain = openSslDecrypt(kP2PStandardSessionKey, wire);
        EXPECT_EQ(Bytes(plain.begin() + 2, plain.begin() + 2 + c.payload), payload);
        for (size_t i = 2 + c.payload; i < plain.size(); ++i)
            EXPECT_EQ(plain[i], 0xff) << i;
        // The checksum is stored high byte first and covers the padding as well as the payload.
        EXPECT_EQ(plain[0] << 8 | plain[1], p2pChecksum16(plain.data() + 2, plain.size() - 2));
        // Any endpoint opens it; the padding stays at the end.
        Bytes opened;
        ASSERT_TRUE(open(peer, nullptr, wire, &opened));
        EXPECT_EQ(opened, Bytes(plain.begin() + 2, plain.end()));
    }

    // Refused: short, ragged, wrong checksum. In-place opening works.
    Bytes wire = protect(adapter, nullptr, { 'x' });
    EXPECT_FALSE(open(peer, nullptr, Bytes(wire.begin(), wire.begin() + 15)));
    Bytes ragged = protect(adapter, nullptr, Bytes(20, 'y'));
    // Twenty bytes plus the checksum give 32 on the wire; dropping one leaves 31, which is not a
    // whole number of blocks.
    ragged.pop_back();
    EXPECT_FALSE(open(peer, nullptr, ragged));
    Bytes wrong = wire;
    // A single changed cipher bit scrambles the whole decrypted block, checksum included. Key,
    // initial vector and payload are fixed, so the outcome is the same on every run.
    wrong[3] ^= 0x40;
    EXPECT_FALSE(open(peer, nullptr, wrong));
    Bytes inPlace = protect(adapter, nullptr, Bytes(40, 'z'));
    uint32_t length = 0;
    ASSERT_TRUE(
        peer.decryptPacket(nullptr, inPlace.data(), uint32_t(inPlace.size()), inPlace.data(), &length));
    // Forty bytes plus 2 of checksum are padded to 48; without the checksum 46 remain, 6 of them
    // padding.
    EXPECT_EQ(length, 46u);
    EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + 40), Bytes(40, 'z'));
}

TEST_F(P2PPacketTest, DefaultSessionKeyIsALibrarySetting)
{
    P2PCryptoAdapter adapter(1, nullptr, nullptr);
    // This first packet makes the adapter's default keys, so it has to come before the setting
    // changes for the last check to mean anything.
    const Bytes wire = protect(adapter, nullptr, { 1, 2, 3 });
    const uint8_t other[16]
        = { 'a', 'n', 'o', 't', 'h', 'e', 'r', ' ', 'p', 'a', 'r', 'l', 'o', 'u', 'r', '!' };
    p2pSetDefaultSessionKey(other);
    P2PCryptoAdapter changed(1, nullptr, nullptr);
    EXPECT_FALSE(open(changed, nullptr, wire));
    const Bytes changedWire = protect(changed, nullptr, { 1, 2, 3 });
    const Bytes plain = openSslDecrypt(other, changedWire);
    EXPECT_EQ(Bytes(plain.begin() + 2, plain.begin() + 5), (Bytes { 1, 2, 3 }));
    // Null restores the standard key. The setting is shared by the whole process, and other tests
    // decrypt with the standard key, so it must not stay changed.
    p2pSetDefaultSessionKey(nullptr);
    EXPECT_EQ(std::memcmp(p2pDefaultSessionKey(), kP2PStandardSessionKey, 16), 0);
    // Keys made before the change keep theirs.
    EXPECT_TRUE(open(adapter, nullptr, wire));
}

TEST_F(P2PPacketTest, SequenceNumbersAndChecksumShareTheFirstBlock)
{
    Session s(withSequenceNumbers(0));
    ASSERT_EQ(s.sending->settings().hmacSendLength, 0u);
    ASSERT_EQ(s.sending->settings().sequenceSendMode, 1);
    const Bytes first = protect(s.a, s.sending, { 0xaa, 0xbb });
    ASSERT_EQ(first.size(), 16u);
    // Header 0x00 and the checksum over an odd count (2 + 11 padding).
    Bytes opened;
    ASSERT_TRUE(open(s.b, s.receiving, first, &opened));
    // Of the 16 bytes, one goes to the header and two to the checksum, which leaves 2 of payload
    // and 11 of padding.
    EXPECT_EQ(opened.size(), 13u);
    EXPECT_EQ(opened[0], 0xaa);
    // Numbering starts at 0, so after one packet the sender is at 1 and the receiver holds 0.
    EXPECT_EQ(s.sending->nextSequenceNumber(), 1u);
    EXPECT_TRUE(s.receiving->receivedSequenceNumbers()->contains(0));
}

TEST_F(P2PPacketTest, HmacCoversEveryBitOfThePacket)
{
    Settings settings;
    settings.hmacSendMode = 1;
    settings.hmacReceiveMode = 2;
    Session s(settings);
    ASSERT_EQ(s.sending->settings().hmacSendLength, 10u);
    for (uint32_t size : { 0u, 5u, 16u, 100u }) {
        SCOPED_TRACE(size);
        const Bytes wire = protect(s.a, s.sending, Bytes(size, 0x42));
        // The 10 HMAC bytes follow the whole cipher blocks, so the remainder is always 10. Even an
        // empty payload fills one block, hence at least 26 bytes.
        EXPECT_EQ(wire.size() % 16, 10u);
        EXPECT_GE(wire.size(), 26u);
        ASSERT_TRUE(open(s.b, s.receiving, wire));
        // The flips cover the HMAC bytes as well as the cipher. This session has no sequence
        // numbers, so a refusal here cannot be mistaken for a replay.
        for (size_t bit = 0; bit < wire.size() * 8; ++bit) {
            Bytes flipped = wire;
            flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
            ASSERT_FALSE(open(s.b, s.receiving, flipped)) << bit;
        }
        EXPECT_FALSE(open(s.b, s.receiving, Bytes(wire.begin(), wire.end() - 1)));
    }
}

TEST_F(P2PPacketTest, ReplaysAreRefusedWithinAndBelowTheWindow)
{
    for (uint8_t hmac : { 0, 1 }) {
        SCOPED_TRACE(int(hmac));
        Session s(withSequenceNumbers(hmac));
        // All 41 packets, numbered 0 to 40, are protected up front so that they can then be opened
        // in any order.
        Bytes packets[41];
        for (Bytes& packet : packets)
            packet = protect(s.a, s.sending, { 'p' });
        // 0, 1 and 2 in any order, each once.
        for (int n : { 2, 0, 1 })
            EXPECT_TRUE(open(s.b, s.receiving, packets[n])) << n;
        for (int n : { 0, 1, 2 })
            EXPECT_FALSE(open(s.b, s.receiving, packets[n])) << n;
        // 0-5 and 30 received: two ranges; 40 then marks up to 8.
        for (int n : { 3, 4, 5, 30 })
            EXPECT_TRUE(open(s.b, s.receiving, packets[n]));
        // The window reaches 32 back from the highest number: 40 - 32 = 8, so everything up to 8
        // now counts as received, while 9 can still arrive.
        ASSERT_TRUE(open(s.b, s.receiving, packets[40]));
        const P2PRangeSet* received = s.receiving->receivedSequenceNumbers();
        EXPECT_TRUE(received->contains(8));
        EXPECT_FALSE(received->contains(9));
        // Packet 7 was never opened; it is refused only because it now lies below the window.
        EXPECT_FALSE(open(s.b, s.receiving, packets[7]));
        EXPECT_TRUE(open(s.b, s.receiving, packets[9]));
        // A refused packet leaves the set as it was.
        Bytes broken = packets[20];
        // The number may be recorded only after the packet has been verified. Otherwise this
        // damaged copy would use up 20 and the intact packet below would be refused.
        broken[5] ^= 1;
        EXPECT_FALSE(open(s.b, s.receiving, broken));
        EXPECT_FALSE(received->contains(20));
        EXPECT_TRUE(open(s.b, s.receiving, packets[20]));
    }

    // Received in order, one range: nothing is added below.
    Session s(withSequenceNumbers(0));
    for (int n = 0; n <= 40; ++n)
        ASSERT_TRUE(open(s.b, s.receiving, protect(s.a, s.sending, { 'q' })));
    EXPECT_EQ(s.receiving->receivedSequenceNumbers()->rangeCount(), 1u);
    // The numbers 0 to 40 make 41 values, so neither a gap nor an extra number has crept in.
    EXPECT_EQ(s.receiving->receivedSequenceNumbers()->valueCount(), 41u);
}

TEST_F(P2PPacketTest, NothingIsAllocatedPerPacket)
{
    Settings settings;
    settings.hmacSendMode = 1;
    settings.hmacReceiveMode = 2;
    // The three settings cover HMAC alone, HMAC with sequence numbers, and checksum alone; each
    // round also sends a packet under the default keys.
    for (const Settings& chosen : { settings, withSequenceNumbers(1), Settings {} }) {
        Session s(chosen);
        uint8_t payload[1200 + 16] = {};
        uint8_t wire[1200 + 64];
        uint8_t out[1200 + 64];
        uint32_t wireLength = 0;
        uint32_t outLength = 0;
        // The first packets make the default keys and the received set's
        // first range.
        ASSERT_TRUE(s.a.encryptPacket(s.sending, payload, 1200, wire, &wireLength));
        ASSERT_TRUE(s.b.decryptPacket(s.receiving, wire, wireLength, out, &outLength));
        ASSERT_TRUE(s.a.encryptPacket(nullptr, payload, 1200, wire, &wireLength));
        ASSERT_TRUE(s.b.decryptPacket(nullptr, wire, wireLength, out, &outLength));
        size_t asked = 0;
        size_t before = 0;
        VHgc::FixedMalloc::instance()->usage(asked, before);
        // Fifty rounds of four calls must leave the second usage figure unchanged. Packets are
        // opened in order, so the received set stays a single range and has no reason to grow.
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(s.a.encryptPacket(s.sending, payload, 1200, wire, &wireLength));
            ASSERT_TRUE(s.b.decryptPacket(s.receiving, wire, wireLength, out, &outLength));
            ASSERT_TRUE(s.a.encryptPacket(nullptr, payload, 1200, wire, &wireLength));
            ASSERT_TRUE(s.b.decryptPacket(nullptr, wire, wireLength, out, &outLength));
        }
        size_t after = 0;
        VHgc::FixedMalloc::instance()->usage(asked, after);
        EXPECT_EQ(after, before);
    }
}

} // namespace
} // namespace p2p
