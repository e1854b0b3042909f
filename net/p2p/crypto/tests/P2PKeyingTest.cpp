// net/p2p/crypto/tests/P2PKeyingTest.cpp: session key agreement between two
// adapters: the groups they settle on, the components they write, the HMAC
// and sequence-number negotiation, the keys and digests both ends derive,
// and the refusals that hand out nothing.
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PKeyingComponent.h"
#include "net/p2p/crypto/tests/P2PCryptoTestSupport.h"

#include <cstring>

namespace p2p {
namespace {

using Settings = P2PCryptoAdapter::Settings;

// Drives session keying between adapters that live in one process and compares what the two ends
// derive. The helper run carries the component bytes from step to step, expectTalk then proves the
// keys by sending a packet each way, and release gives both ends back. Most tests build a pair of
// adapters, run the handshake and read the negotiated values from the two session objects. The
// refusal tests either swap the offer for a hand-built component or call the steps directly.
// Session pointers are plain, so a test has to finish reading them before it releases them.
class P2PKeyingTest : public P2PFixture {
protected:
    // The flags rise in step order, so finished implies responded and created. There is no
    // destructor: the session pointers stay allocated until release is called.
    struct Handshake {
        P2PSessionCrypto* initiator = nullptr;
        P2PSessionCrypto* responder = nullptr;
        Bytes offer;
        Bytes answer;
        bool created = false;
        bool responded = false;
        bool finished = false;
    };

    // The three steps as the core runs them; a failed step leaves the
    // initiator's keys released as the core would.
    static Handshake run(P2PCryptoAdapter& a, P2PCryptoAdapter& b, const Bytes* offerInstead = nullptr)
    {
        Handshake h;
        // One pair of variables serves both the offer and the answer, so the offer must be copied
        // out before the responder's step overwrites them.
        uint8_t* block = nullptr;
        uint32_t length = 0;
        h.created = a.createInitiatorKeying(b.ownCertificate(), &h.initiator, &block, &length);
        if (!h.created)
            return h;
        // The block is freed once on either path: takeBlock frees it after copying, and when a
        // substitute is sent the real offer is freed unread.
        h.offer = offerInstead ? *offerInstead : takeBlock(block, length);
        if (offerInstead)
            VHgc::libraryFreeHook(block);
        h.responded = b.respondToKeying(
            a.ownCertificate(), h.offer.data(), uint32_t(h.offer.size()), &h.responder, &block, &length);
        // When the responder refuses, the answer stays empty and the initiator is left with keys
        // that were created but never finished.
        if (h.responded) {
            h.answer = takeBlock(block, length);
            h.finished = a.finishInitiatorKeying(
                b.ownCertificate(), h.answer.data(), uint32_t(h.answer.size()), h.initiator);
        }
        return h;
    }

    // Each session goes back to the adapter that made it. Tests also call this after a refused
    // handshake, when the responder pointer is still null.
    static void release(P2PCryptoAdapter& a, P2PCryptoAdapter& b, Handshake& h)
    {
        a.releaseSessionCrypto(h.initiator);
        b.releaseSessionCrypto(h.responder);
    }

    // One packet each way must come through.
    static void expectTalk(P2PCryptoAdapter& a, P2PCryptoAdapter& b, Handshake& h)
    {
        // Direction 0 sends from initiator to responder, direction 1 the other way round.
        for (int direction = 0; direction < 2; ++direction) {
            P2PCryptoAdapter& from = direction ? b : a;
            P2PCryptoAdapter& to = direction ? a : b;
            P2PSessionCrypto* sending = direction ? h.responder : h.initiator;
            P2PSessionCrypto* receiving = direction ? h.initiator : h.responder;
            // The text is 19 characters and its terminating zero makes the 20 bytes sent. The rest
            // of the array leaves room for padding behind the payload.
            uint8_t payload[64] = "scoops of pistachio";
            uint8_t wire[128];
            uint32_t wireLength = 0;
            // A failed ASSERT returns from this helper only, so the calling test still reaches its
            // release.
            ASSERT_TRUE(from.encryptPacket(sending, payload, 20, wire, &wireLength));
            uint8_t out[128];
            uint32_t outLength = 0;
            ASSERT_TRUE(to.decryptPacket(receiving, wire, wireLength, out, &outLength)) << direction;
            // Only the first 20 bytes are compared, because an opened packet keeps its padding and
            // outLength may be larger.
            EXPECT_EQ(std::memcmp(out, "scoops of pistachio", 20), 0);
            // Keys of the other direction do not open it.
            EXPECT_FALSE(from.decryptPacket(sending, wire, wireLength, out, &outLength));
        }
    }
};

TEST_F(P2PKeyingTest, EndpointsAgreeOnGroupKeysAndDigests)
{
    struct Case {
        const char* name;
        int modeA;
        int modeB;
        int32_t preferred;
        int32_t group;
    };
    // Rows with a static end settle on group 2. Between two ephemeral ends the initiator's
    // preference of 2 or 14 is taken, while a preference of 3 ends at 14.
    const Case cases[] = {
        { "static keys", 0, 0, 2, 2 },
        { "static initiator, ephemeral responder", 0, 1, 2, 2 },
        { "ephemeral initiator, static responder", 1, 0, 2, 2 },
        { "ephemeral, preferring 2", 1, 1, 2, 2 },
        { "ephemeral, preferring 14", 1, 1, 14, 14 },
        { "ephemeral, preferring 3", 1, 1, 3, 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.preferredGroup = c.preferred;
        // Only the initiator gets the preference; the responder keeps its default settings and has
        // to follow the group named in the offer.
        P2PCryptoAdapter a(c.modeA, nullptr, nullptr, settings);
        P2PCryptoAdapter b(c.modeB, nullptr, nullptr);
        Handshake h = run(a, b);
        ASSERT_TRUE(h.finished);
        EXPECT_EQ(h.initiator->groupId(), c.group);
        EXPECT_EQ(h.responder->groupId(), c.group);
        // The first byte counts the rest of the option: 2, for the type 0x1d and one value byte,
        // the group.
        if (c.modeA == 0) {
            // 0x1d naming group 2 comes first.
            EXPECT_EQ(Bytes(h.offer.begin(), h.offer.begin() + 3), (Bytes { 0x02, 0x1d, 0x02 }));
        }
        // Defaults on both ends: checksums, no HMAC, no sequence numbers.
        EXPECT_EQ(h.initiator->settings().hmacSendLength, 0u);
        EXPECT_EQ(h.responder->hmacReceiveLength(), 0u);
        EXPECT_EQ(h.initiator->receivedSequenceNumbers(), nullptr);
        // Value 1 is the one that means numbers are sent, so the check rules it out instead of
        // naming a particular other value.
        EXPECT_NE(h.initiator->settings().sequenceSendMode, 1);

        uint8_t nearA[32];
        uint8_t farB[32];
        // What is near for one end is far for the other, so the initiator's near digest is
        // compared with the responder's far digest. The check on the session objects covers the
        // opposite pair.
        EXPECT_EQ(a.nearNonceDigest(nearA, 32, h.initiator), 32u);
        EXPECT_EQ(b.farNonceDigest(farB, 32, h.responder), 32u);
        EXPECT_EQ(Bytes(nearA, nearA + 32), Bytes(farB, farB + 32));
        EXPECT_EQ(std::memcmp(h.initiator->farDigest(), h.responder->nearDigest(), 32), 0);
        // If the two digests were equal, the comparisons above could not tell a mix-up of near and
        // far from a correct result.
        EXPECT_NE(std::memcmp(h.initiator->nearDigest(), h.initiator->farDigest(), 32), 0);
        expectTalk(a, b, h);
        release(a, b, h);
    }
}

TEST_F(P2PKeyingTest, NonceDigestCopiesUpToItsCapacity)
{
    P2PCryptoAdapter a(0, nullptr, nullptr);
    P2PCryptoAdapter b(0, nullptr, nullptr);
    Handshake h = run(a, b);
    ASSERT_TRUE(h.finished);
    uint8_t out[40];
    // The fill value shows where the copy stops: with a capacity of 16, byte 16 must still be
    // 0xee.
    std::memset(out, 0xee, sizeof out);
    EXPECT_EQ(a.nearNonceDigest(out, 16, h.initiator), 16u);
    EXPECT_EQ(std::memcmp(out, h.initiator->nearDigest(), 16), 0);
    EXPECT_EQ(out[16], 0xee);
    EXPECT_EQ(a.nearNonceDigest(out, 40, h.initiator), 32u);
    // A null buffer with capacity 0 returns the full size, 32, whereas a missing session returns
    // 0.
    EXPECT_EQ(a.nearNonceDigest(nullptr, 0, h.initiator), 32u);
    EXPECT_EQ(a.farNonceDigest(out, 16, nullptr), 0u);
    release(a, b, h);
}

TEST_F(P2PKeyingTest, HmacAndSequenceNumbersAreNegotiated)
{
    // The four columns after agrees are compared only when the handshake succeeds; in refused rows
    // they are just zeros.
    struct Case {
        const char* name;
        Settings a;
        Settings b;
        bool agrees;
        uint32_t aSendsHmac; // bytes
        uint32_t bSendsHmac;
        bool aSendsSequence;
        bool bSendsSequence;
    };
    // Defaults ask for nothing but do not refuse either: they start sending an HMAC or sequence
    // numbers once the other end asks for or requires them.
    Settings defaults;
    Settings asksHmac;
    asksHmac.hmacReceiveMode = 1;
    Settings requiresAll;
    requiresAll.hmacReceiveMode = 2;
    requiresAll.sequenceReceiveMode = 2;
    Settings alwaysSends;
    alwaysSends.hmacSendMode = 1;
    // The sender's own length is what goes on the wire: this end sends 16 bytes to a default peer,
    // while the other sending rows use 10.
    alwaysSends.hmacLength = 16;
    alwaysSends.sequenceSendMode = 1;
    Settings neverSendsSequence;
    neverSendsSequence.sequenceSendMode = 2;
    Settings neverSendsHmac;
    neverSendsHmac.hmacSendMode = 2;
    // A receive mode on one end shows up in the other end's column: when the initiator asks for
    // HMAC, it is bSendsHmac that becomes 10.
    const Case cases[] = {
        { "defaults", defaults, defaults, true, 0, 0, false, false },
        { "initiator asks for HMAC", asksHmac, defaults, true, 0, 10, false, false },
        { "responder asks for HMAC", defaults, asksHmac, true, 10, 0, false, false },
        { "initiator requires both", requiresAll, defaults, true, 0, 10, false, true },
        { "initiator always sends", alwaysSends, defaults, true, 16, 0, true, false },
        { "both require", requiresAll, requiresAll, true, 10, 10, true, true },
        { "responder never sends sequence numbers", requiresAll, neverSendsSequence, false, 0, 0, false,
            false },
        { "responder never sends HMAC", requiresAll, neverSendsHmac, false, 0, 0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PCryptoAdapter a(1, nullptr, nullptr, c.a);
        P2PCryptoAdapter b(0, nullptr, nullptr, c.b);
        Handshake h = run(a, b);
        // Creation succeeds even in the refused rows, since the initiator writes its offer before
        // any of the responder's settings reach it.
        ASSERT_TRUE(h.created);
        EXPECT_EQ(h.finished, c.agrees);
        if (c.agrees) {
            EXPECT_EQ(h.initiator->settings().hmacSendLength, c.aSendsHmac);
            EXPECT_EQ(h.responder->hmacReceiveLength(), c.aSendsHmac);
            EXPECT_EQ(h.responder->settings().hmacSendLength, c.bSendsHmac);
            EXPECT_EQ(h.initiator->hmacReceiveLength(), c.bSendsHmac);
            EXPECT_EQ(h.initiator->settings().sequenceSendMode == 1, c.aSendsSequence);
            // The set of received numbers exists only on an end whose peer sends them, so its
            // presence must mirror the other end's send mode.
            EXPECT_EQ(h.responder->receivedSequenceNumbers() != nullptr, c.aSendsSequence);
            EXPECT_EQ(h.responder->settings().sequenceSendMode == 1, c.bSendsSequence);
            EXPECT_EQ(h.initiator->receivedSequenceNumbers() != nullptr, c.bSendsSequence);
            expectTalk(a, b, h);
        }
        release(a, b, h);
    }
}

TEST_F(P2PKeyingTest, MalformedOrRefusedComponentsHandOutNothing)
{
    const Bytes group2 = { 0x02 };
    const Bytes randomness(64, 0x11);
    // As the parse at the end of this test shows, 0x1a holds a flag byte and an HMAC length, 0x1e
    // holds sequence flags, and 0x0d holds a group byte followed by the public value.
    struct Case {
        const char* name;
        Bytes component;
        Settings responder;
        bool accepted;
    };
    Settings requiresHmac;
    requiresHmac.hmacReceiveMode = 2;
    // Neighbouring rows mark the limits: with flag 0x04 a length of 3 is refused and 4 accepted.
    // In the last row the length byte promises five bytes but only two follow.
    const Case cases[] = {
        { "HMAC length 3 with 0x04", options({ { 0x1d, group2 }, { 0x1a, { 0x04, 3 } } }), {}, false },
        { "HMAC length 4 with 0x04", options({ { 0x1d, group2 }, { 0x1a, { 0x04, 4 } } }), {}, true },
        { "HMAC length 33", options({ { 0x1d, group2 }, { 0x1a, { 0x02, 33 } } }), {}, false },
        { "asks, never sends, length 0", options({ { 0x1d, group2 }, { 0x1a, { 0x01, 0 } } }), {}, true },
        { "no flags, length 5", options({ { 0x1d, group2 }, { 0x1a, { 0x00, 5 } } }), {}, false },
        { "empty 0x1a", options({ { 0x1d, group2 }, { 0x1a, {} } }), {}, false },
        { "empty 0x1e", options({ { 0x1d, group2 }, { 0x1e, {} } }), {}, false },
        { "no 0x1a, HMAC required", options({ { 0x1d, group2 }, { 0x0e, randomness } }), requiresHmac,
            false },
        { "no 0x1a", options({ { 0x1d, group2 }, { 0x0e, randomness } }), {}, true },
        { "group 3", options({ { 0x0d, { 0x03, 1, 2, 3 } } }), {}, false },
        { "group 5, unsupported", options({ { 0x1d, { 0x05 } } }), {}, false },
        { "two groups", options({ { 0x1d, group2 }, { 0x1d, group2 } }), {}, false },
        { "no group", options({ { 0x0e, randomness } }), {}, false },
        { "length past the end", { 0x05, 0x1d, 0x02 }, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PCryptoAdapter a(0, nullptr, nullptr);
        P2PCryptoAdapter b(0, nullptr, nullptr, c.responder);
        // The initiator never sent this component, so only the responder's verdict is checked, not
        // whether the handshake finished.
        Handshake h = run(a, b, &c.component);
        ASSERT_TRUE(h.created);
        EXPECT_EQ(h.responded, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(h.responder, nullptr);
        }
        release(a, b, h);
    }

    // The parse alone: flags and length of 0x1a, the public value of 0x0d.
    const Bytes valued = options({ { 0x0d, { 0x0e, 9, 8, 7 } }, { 0x1a, { 0x05, 12 } }, { 0x1e, { 0x03 } } });
    P2PKeyingComponent parsed;
    ASSERT_TRUE(p2pParseKeyingComponent(valued.data(), uint32_t(valued.size()), &parsed));
    // The first value byte of 0x0d, 0x0e, is group 14; the remaining 9, 8, 7 are the public value.
    EXPECT_EQ(parsed.group->groupId, 14);
    EXPECT_EQ(Bytes(parsed.publicValue, parsed.publicValue + parsed.publicValueLength), (Bytes { 9, 8, 7 }));
    EXPECT_EQ(parsed.hmacFlags, 0x05);
    EXPECT_EQ(parsed.hmacLength, 12u);
    EXPECT_EQ(parsed.sequenceFlags, 0x03);
    // An empty component parses, and it clears the group left by the previous parse into the same
    // object. A missing group is therefore for the caller to refuse, as the "no group" row
    // expects.
    EXPECT_TRUE(p2pParseKeyingComponent(nullptr, 0, &parsed));
    EXPECT_EQ(parsed.group, nullptr);
}

TEST_F(P2PKeyingTest, FailedStepsReleaseWhatTheyMade)
{
    // No group in common: the initiator hands out nothing.
    P2PCryptoAdapter staticKey(0, nullptr, nullptr);
    P2PCryptoAdapter ephemeral(1, nullptr, nullptr);
    // Option 0x15 lists the group a certificate offers. The static adapter works with group 2, so
    // a certificate offering just 14 leaves nothing in common.
    const Bytes offers14 = options({ { 0x15, { 14 } } });
    P2PCertificate* only14 = staticKey.parseCertificate(offers14.data(), uint32_t(offers14.size()));
    P2PSessionCrypto* keys = nullptr;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(staticKey.createInitiatorKeying(only14, &keys, &block, &length));
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(block, nullptr);
    const Bytes offers3 = options({ { 0x15, { 3 } } });
    P2PCertificate* only3 = ephemeral.parseCertificate(offers3.data(), uint32_t(offers3.size()));
    EXPECT_FALSE(ephemeral.createInitiatorKeying(only3, &keys, &block, &length));
    EXPECT_EQ(keys, nullptr);

    // A public value the Diffie-Hellman object refuses fails the responder.
    Bytes weak = { 0x0e };
    // One group byte plus 256 value bytes make 257. With only the last byte set, the value is the
    // number 1 at the full width of group 14.
    weak.resize(257, 0x00);
    weak.back() = 0x01;
    const Bytes component = options({ { 0x0d, weak } });
    EXPECT_FALSE(ephemeral.respondToKeying(
        only14, component.data(), uint32_t(component.size()), &keys, &block, &length));
    EXPECT_EQ(keys, nullptr);

    // An answer without a public value fails the initiator; its keys stay
    // the core's to release, and packets are refused until keys exist.
    Handshake h = run(ephemeral, ephemeral);
    // This ordinary handshake shows that the adapter can complete keying with itself, so the
    // failure below comes from the answer alone.
    ASSERT_TRUE(h.finished);
    P2PSessionCrypto* pending = nullptr;
    ASSERT_TRUE(ephemeral.createInitiatorKeying(ephemeral.ownCertificate(), &pending, &block, &length));
    VHgc::libraryFreeHook(block);
    // The option is well formed, with no flags and length 0, so what the initiator misses is the
    // public value.
    const Bytes noValue = options({ { 0x1a, { 0x00, 0 } } });
    // The session is passed by value, so a failure cannot null the caller's pointer; it must still
    // be released exactly once.
    EXPECT_FALSE(ephemeral.finishInitiatorKeying(
        ephemeral.ownCertificate(), noValue.data(), uint32_t(noValue.size()), pending));
    uint8_t payload[32] = {};
    uint8_t wire[96];
    EXPECT_FALSE(ephemeral.encryptPacket(pending, payload, 1, wire, &length));
    ephemeral.releaseSessionCrypto(pending);
    release(ephemeral, ephemeral, h);
    // Certificates go back to the adapter that parsed them, after the last call that uses them.
    staticKey.releaseCertificate(only14);
    ephemeral.releaseCertificate(only3);
}

} // namespace
} // namespace p2p
