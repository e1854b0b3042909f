// net/p2p/tests/P2PHandshakeTest.cpp: two instances meeting: redirects,
// duplicate keyings, simultaneous open, cookie periods, early datagrams,
// and what a packet stops at.
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

// Adds two builders for hand-made startup chunks: a field behind its length byte, and a copy of a
// session's tag. The tests wrap the result with chunk() and packet() and hand it to an instance
// with deliver().
class P2PHandshakeTest : public P2PCoreFixture {
protected:
    // The length goes into one byte, so the field must be at most 255 bytes long. A 16-byte tag
    // becomes 17 bytes, the first being 0x10.
    static Bytes prefixed(const Bytes& bytes)
    {
        // The braces make a vector of one element holding the size; parentheses would make a
        // vector of that many zeros.
        Bytes out { uint8_t(bytes.size()) };
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
    // The session must not be null: its tag is read at once, and the copy no longer depends on the
    // session.
    static Bytes tagOf(P2PSession* session)
    {
        return Bytes(session->tag()->data(), session->tag()->data() + session->tag()->length());
    }
};

TEST_F(P2PHandshakeTest, OpensAndTellsTheWaitingFlow)
{
    P2PTestHost a(net, 44001);
    P2PTestHost b(net, 44002);
    P2PSendFlow* flow = openTo(a, b);
    ASSERT_NE(flow, nullptr);
    EXPECT_FALSE(flow->isAttached());
    // Until the session opens the flow has none, and the instance holds it in its waiting count;
    // settling the net empties that count.
    EXPECT_EQ(a.instance().waitingFlowCount(), 1u);
    net.settle();
    P2PSession* mine = onlySession(a);
    P2PSession* theirs = onlySession(b);
    ASSERT_TRUE(mine && theirs);
    EXPECT_TRUE(mine->isOpen());
    EXPECT_TRUE(theirs->isOpen());
    // Each end has its own id for the session and must have learned the other's, as a datagram is
    // addressed by the receiver's id.
    EXPECT_EQ(mine->farId(), theirs->id());
    EXPECT_EQ(theirs->farId(), mine->id());
    EXPECT_EQ(flow->session(), mine);
    EXPECT_EQ(a.instance().waitingFlowCount(), 0u);
    // The four startup chunks in order, then nothing more.
    EXPECT_EQ(startupChunks(a, P2PChunk::kInitiatorHello).size(), 1u);
    EXPECT_EQ(startupChunks(b, P2PChunk::kResponderHello).size(), 1u);
    EXPECT_EQ(startupChunks(a, P2PChunk::kInitiatorKeying).size(), 1u);
    EXPECT_EQ(startupChunks(b, P2PChunk::kResponderKeying).size(), 1u);
    // Both ends derived the same nonces.
    uint8_t nearA[32];
    uint8_t farB[32];
    // Near and far swap between the ends: what a calls its near nonce is b's far one, so these two
    // digests must match.
    EXPECT_EQ(a.crypto().nearNonceDigest(nearA, 32, mine->keys()), 32u);
    EXPECT_EQ(b.crypto().farNonceDigest(farB, 32, theirs->keys()), 32u);
    EXPECT_EQ(Bytes(nearA, nearA + 32), Bytes(farB, farB + 32));
    // A second flow to the same peer takes the open session at once.
    P2PSendFlow* second = openTo(a, b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->session(), mine);
    // The session is found here through a flow already on it, not by identity and address as in
    // openTo().
    P2PSendFlow* onSession = a.instance().openFlowOnSession(flow, nullptr, 0, 2, nullptr);
    ASSERT_NE(onSession, nullptr);
    EXPECT_EQ(onSession->session(), mine);
    // Closing ends the flow, while release gives up the reference the caller got from opening it;
    // both are needed for each.
    for (P2PSendFlow* f : { flow, second, onSession }) {
        f->close();
        f->release();
    }
}

TEST_F(P2PHandshakeTest, RedirectsAddDestinationsUpToTwentyFour)
{
    P2PTestHost a(net, 44011);
    P2PTestHost relay(net, 44012);
    // Nobody answers at the flow's address.
    const sockaddr_in silent = p2pLoopback(44999);
    const sockaddr* list[] = { raw(silent) };
    // A made-up identity at a silent address. This test also never settles the net, so the session
    // is still opening while the redirects arrive.
    const Bytes peer { 0x21, 0x0f, 1, 2, 3 };
    P2PSendFlow* flow
        = a.instance().openFlowToEpd(list, 1, 0, peer.data(), uint32_t(peer.size()), nullptr, 0, 1, nullptr);
    ASSERT_NE(flow, nullptr);
    P2PSession* session = onlySession(a);
    ASSERT_EQ(session->destinationCount(), 1u);
    // No address: the redirect's own source.
    deliver(a, relay,
        packet(relay.instance(), nullptr, 0, 3, chunk(P2PChunk::kRedirect, prefixed(tagOf(session)))));
    // deliver() calls receiveDatagram() directly, so the new destination can be counted at once,
    // without settling the net.
    EXPECT_EQ(session->destinationCount(), 2u);
    // The lambda returns a pointer, so its address object is static; a plain local would be gone
    // before hasDestination() read it.
    EXPECT_TRUE(session->hasDestination(*[&] {
        static P2PAddress from;
        const sockaddr_in r = relay.address();
        from.setFromSocketAddress(raw(r));
        return &from;
    }()));
    // Thirty addresses: the set stops at 24.
    Bytes body = prefixed(tagOf(session));
    // Read as a big-endian port, the last two bytes run from 45056 to 45085, so the thirty entries
    // differ from one another and from the relay's address.
    for (int i = 0; i < 30; ++i) {
        const uint8_t entry[7] = { 0x00, 127, 0, 0, 1, 0xb0, uint8_t(i) };
        body.insert(body.end(), entry, entry + 7);
    }
    deliver(a, relay, packet(relay.instance(), nullptr, 0, 3, chunk(P2PChunk::kRedirect, body)));
    // Two destinations were held already, so there was room for 22 of the thirty.
    EXPECT_EQ(session->destinationCount(), P2PSession::kMaxDestinations);
    // An address entry cut short makes the chunk malformed: nothing added.
    P2PSendFlow* other
        = a.instance().openFlowToEpd(list, 1, 0, peer.data(), uint32_t(peer.size()), nullptr, 0, 1, nullptr);
    Bytes cut = prefixed(tagOf(session));
    cut.insert(cut.end(), { 0x00, 127, 0 });
    deliver(a, relay, packet(relay.instance(), nullptr, 0, 3, chunk(P2PChunk::kRedirect, cut)));
    EXPECT_EQ(session->destinationCount(), P2PSession::kMaxDestinations);
    for (P2PSendFlow* f : { flow, other }) {
        f->close();
        f->release();
    }
}

TEST_F(P2PHandshakeTest, ADuplicateKeyingGetsTheSameResponderKeying)
{
    P2PTestHost a(net, 44021);
    P2PTestHost b(net, 44022);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    ASSERT_TRUE(onlySession(b) && onlySession(b)->isOpen());
    P2PDatagram keying;
    // Startup packets are under the default key, so a's own adapter can open what a sent. The
    // whole datagram is kept, ready to be replayed byte for byte.
    for (const P2PDatagram& datagram : a.sent) {
        uint8_t type = 0;
        Bytes body;
        if (firstChunk(open(a.crypto(), nullptr, datagram.bytes), &type, &body)
            && type == P2PChunk::kInitiatorKeying)
            keying = datagram;
    }
    ASSERT_FALSE(keying.bytes.empty());
    net.time += 40;
    deliver(b, a, keying.bytes);
    net.settle();
    const std::vector<Bytes> answers = startupChunks(b, P2PChunk::kResponderKeying);
    // One answer is from the handshake and one from the replay, as b.sent still holds everything
    // since the start.
    ASSERT_EQ(answers.size(), 2u);
    // The bodies must be equal: a may have taken either answer, and a different one could leave
    // the two ends with different keys.
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(b.instance().sessionCount(), 1u);
    flow->close();
    flow->release();
}

TEST_F(P2PHandshakeTest, SimultaneousOpenLeavesOneSession)
{
    P2PTestHost a(net, 44031);
    P2PTestHost b(net, 44032);
    // Both flows are opened before the net is settled, so neither side has heard of the other's
    // attempt when it starts its own.
    P2PSendFlow* ab = openTo(a, b);
    P2PSendFlow* ba = openTo(b, a);
    net.settle();
    net.advance(3000);
    // One open session each side, the two ends of one pair, both flows on it.
    for (P2PTestHost* host : { &a, &b }) {
        uint32_t open = 0;
        // Handle 0 starts the walk and a result of zero or less ends it. Each isOpen() adds 0 or
        // 1, so a session left half open would show in sessionCount() but not in this sum.
        for (int32_t h = host->instance().nextSessionHandle(0); h > 0;
             h = host->instance().nextSessionHandle(h))
            open += host->instance().sessionById(uint32_t(h))->isOpen();
        EXPECT_EQ(open, 1u);
        EXPECT_EQ(host->instance().sessionCount(), 1u);
    }
    ASSERT_TRUE(ab->session() && ba->session());
    EXPECT_EQ(ab->session()->farId(), ba->session()->id());
    EXPECT_EQ(ba->session()->farId(), ab->session()->id());
    // The side whose identity orders higher is the responder.
    const bool aResponds = a.crypto().compareWithOwnCertificate(b.crypto().ownCertificate()) > 0;
    // Roles follow the identities, not who opened the flow: if a responds, its end is not the
    // initiator although a opened ab itself.
    EXPECT_EQ(ab->session()->isInitiator(), !aResponds);
    for (P2PSendFlow* f : { ab, ba }) {
        f->close();
        f->release();
    }
}

TEST_F(P2PHandshakeTest, CookiesLiveOneToTwoPeriods)
{
    P2PTestHost b(net, 44041);
    P2PStartupEndpoint* startup = b.instance().startup();
    P2PAddress from;
    const sockaddr_in source = p2pLoopback(44042);
    from.setFromSocketAddress(raw(source));
    uint8_t cookie[P2PStartupEndpoint::kCookieBytes];
    ASSERT_TRUE(startup->makeCookie(from, 0, cookie));
    EXPECT_EQ(startup->checkCookie(cookie, sizeof cookie, from), P2PStartupEndpoint::kCookieValid);
    // Another port is another initiator.
    P2PAddress other;
    const sockaddr_in elsewhere = p2pLoopback(44043);
    other.setFromSocketAddress(raw(elsewhere));
    // The answer is stale and not unknown: the endpoint did make this cookie, but for another
    // port.
    EXPECT_EQ(startup->checkCookie(cookie, sizeof cookie, other), P2PStartupEndpoint::kCookieStale);
    // With periods of 75 s, a cookie is good in its own period and the next: still valid at 75 s,
    // stale at 150 s.
    net.advance(75000, 1000);
    EXPECT_EQ(startup->checkCookie(cookie, sizeof cookie, from), P2PStartupEndpoint::kCookieValid);
    net.advance(75000, 1000);
    EXPECT_EQ(startup->checkCookie(cookie, sizeof cookie, from), P2PStartupEndpoint::kCookieStale);
    // Not ours at all.
    cookie[40] ^= 1;
    // The cookie was already stale, so one flipped bit changes the answer from stale to unknown: a
    // cookie the endpoint did not make is told apart from one that is merely old.
    EXPECT_EQ(startup->checkCookie(cookie, sizeof cookie, from), P2PStartupEndpoint::kCookieUnknown);
}

TEST_F(P2PHandshakeTest, AStaleCookieIsChangedAndTheHandshakeCompletes)
{
    P2PTestHost a(net, 44051);
    P2PTestHost b(net, 44052);
    // Hold a's keying until b's cookie has gone stale.
    std::vector<P2PDatagram> held;
    // Returning false keeps a datagram from its receiver. The lambda refers to locals of this
    // test, so it must not be called after they are gone.
    net.deliver = [&](const P2PDatagram& datagram) {
        uint8_t type = 0;
        Bytes body;
        if (firstChunk(open(a.crypto(), nullptr, datagram.bytes), &type, &body)
            && type == P2PChunk::kInitiatorKeying) {
            held.push_back(datagram);
            return false;
        }
        return true;
    };
    // The hello late in a cookie period, so that the cookie is stale 76 s
    // on, before the handshake's deadline.
    net.advance(74000, 1000);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    // Checked before the clock moves, since a's repeated keyings would be held too and raise the
    // count.
    ASSERT_EQ(held.size(), 1u);
    net.deliver = nullptr;
    // Into the period after next; a's own keying repeats are lost
    // meanwhile.
    net.deliver = [](const P2PDatagram&) { return false; };
    // The cookie was made at about 74 s and the clock now reaches 151 s, past the 150 s at which
    // it goes stale.
    net.advance(77000, 1000);
    net.deliver = nullptr;
    // This goes straight to b, around the net. The dropping hook had to be removed first, or b's
    // answer would not reach a.
    deliver(b, a, held[0].bytes);
    net.settle();
    // The stale keying is answered with a cookie change, and a must then key again with the new
    // cookie for the session to open.
    EXPECT_EQ(startupChunks(b, P2PChunk::kCookieChange).size(), 1u);
    ASSERT_NE(flow->session(), nullptr);
    EXPECT_TRUE(flow->session()->isOpen());
    flow->close();
    flow->release();
}

TEST_F(P2PHandshakeTest, EarlyKeyedDatagramsAreReadOnceTheSessionOpens)
{
    P2PTestHost a(net, 44061);
    P2PTestHost b(net, 44062);
    // The responder keying is lost once; b's pings under the new keys come
    // first.
    bool dropped = false;
    net.deliver = [&](const P2PDatagram& datagram) {
        uint8_t type = 0;
        Bytes body;
        // The flag is tested first, so once one responder keying is lost, the repeats pass and the
        // handshake can finish.
        if (!dropped && firstChunk(open(b.crypto(), nullptr, datagram.bytes), &type, &body)
            && type == P2PChunk::kResponderKeying) {
            dropped = true;
            return false;
        }
        return true;
    };
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    P2PSession* mine = onlySession(a);
    P2PSession* theirs = onlySession(b);
    ASSERT_TRUE(mine && theirs);
    // The ends now differ: b has keys and can ping, while a, lacking the responder keying, cannot
    // read those pings and has to store them.
    ASSERT_EQ(mine->state(), P2PSession::kKeying);
    // Fourteen pings against room for twelve: the two oldest are pushed out.
    for (int i = 0; i < 14; ++i)
        theirs->sendKeepalivePing();
    net.settle();
    EXPECT_EQ(mine->earlyDatagramCount(), P2PSession::kMaxEarlyDatagrams);
    // Emptying the lists leaves just what is sent from here on to be counted.
    b.sent.clear();
    a.sent.clear();
    // The keying repeats; the duplicate is answered and a opens, then
    // reads the twelve newest pings and answers each.
    net.advance(2000);
    ASSERT_TRUE(mine->isOpen());
    EXPECT_EQ(mine->earlyDatagramCount(), 0u);
    int replies = 0;
    for (const P2PDatagram& datagram : a.sent) {
        uint8_t type = 0;
        Bytes body;
        // A datagram that does not open under the session's keys, such as a repeated keying, adds
        // 0. Just the first chunk is looked at, so twelve replies means twelve datagrams.
        replies += firstChunk(open(b.crypto(), theirs->keys(), datagram.bytes), &type, &body)
            && type == P2PChunk::kPingReply;
    }
    EXPECT_EQ(replies, 12);
    flow->close();
    flow->release();
}

TEST_F(P2PHandshakeTest, AMalformedChunkStopsThePacketKeepingEarlierOnes)
{
    P2PTestHost a(net, 44071);
    P2PTestHost b(net, 44072);
    const Bytes me = identityOf(b);
    // A hello is the prefixed identity of the endpoint sought, here b's, and then a 16-byte tag.
    // The tag byte tells the two hellos apart in the answer.
    auto hello = [&](uint8_t tagByte) {
        Bytes body = prefixed(me);
        body.insert(body.end(), 16, tagByte);
        return chunk(P2PChunk::kInitiatorHello, body);
    };
    // An unknown type skipped by its length, a hello, a keying cut short,
    // then a hello that is never read.
    Bytes chunks = chunk(0x22, { 1, 2, 3 });
    const Bytes first = hello(0x01);
    chunks.insert(chunks.end(), first.begin(), first.end());
    // chunk() writes the true length of these five bytes, so the framing is sound and it is the
    // keying's own contents that end too early.
    const Bytes keying = chunk(P2PChunk::kInitiatorKeying, { 0x05, 0x00, 0x00, 0x00, 0x40 });
    chunks.insert(chunks.end(), keying.begin(), keying.end());
    const Bytes last = hello(0x02);
    chunks.insert(chunks.end(), last.begin(), last.end());
    deliver(b, a, packet(a.instance(), nullptr, 0, 3, chunks));
    net.settle();
    const std::vector<Bytes> answers = startupChunks(b, P2PChunk::kResponderHello);
    // A second answer would mean that reading went on past the malformed keying. The echoed tag
    // follows a length byte, hence the range from 1 to 17 below.
    ASSERT_EQ(answers.size(), 1u);
    // Its tag echo is the first hello's.
    EXPECT_EQ(Bytes(answers[0].begin() + 1, answers[0].begin() + 17), Bytes(16, 0x01));
}

TEST_F(P2PHandshakeTest, HellosForOthersAndRelayedHellosFollowTheSettings)
{
    P2PTestHost a(net, 44081);
    P2PTestHost b(net, 44082);
    P2PTestHost c(net, 44083);
    // A direct hello naming another endpoint is reported, not answered.
    Bytes hello = prefixed(identityOf(c));
    hello.insert(hello.end(), 16, 0x07);
    deliver(b, a, packet(a.instance(), nullptr, 0, 3, chunk(P2PChunk::kInitiatorHello, hello)));
    net.settle();
    // The hello is sound but names c, so b tells its delegate and sends no responder hello.
    EXPECT_EQ(b.delegate().otherHellos, 1);
    EXPECT_EQ(b.delegate().lastKind, 1);
    EXPECT_TRUE(startupChunks(b, P2PChunk::kResponderHello).empty());
    // A responder hello for a tag nobody sent.
    Bytes answer = prefixed(Bytes(16, 0x09));
    answer.push_back(0);
    deliver(a, b, packet(b.instance(), nullptr, 0, 3, chunk(P2PChunk::kResponderHello, answer)));
    EXPECT_EQ(a.delegate().unmatchedTags, 1);

    // c's hello relayed by a over its open session to b.
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    P2PSession* mine = onlySession(a);
    P2PSession* theirs = onlySession(b);
    ASSERT_TRUE(mine && theirs && mine->isOpen());
    uint8_t wire[P2PAddress::kIPv6WireBytes];
    P2PAddress initiator;
    const sockaddr_in at = c.address();
    initiator.setFromSocketAddress(raw(at));
    // The buffer has room for the IPv6 form, so the returned length says how many bytes to copy
    // for this IPv4 address.
    const uint32_t wireLength = initiator.writeWireForm(wire);
    struct Case {
        int32_t mode;
        uint8_t reply;
    };
    // Mode 0 ignores a relayed hello, mode 1 answers the initiator directly, and mode 2 sends it a
    // redirect. A reply of 0 stands for no answer.
    const Case cases[] = { { 0, 0 }, { 1, P2PChunk::kResponderHello }, { 2, P2PChunk::kRedirect } };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.mode);
        b.instance().setForwardedHelloMode(c2.mode);
        Bytes relayed = prefixed(identityOf(b));
        relayed.insert(relayed.end(), wire, wire + wireLength);
        // Each mode gets a tag of its own, 0x20 to 0x22, so no case repeats an earlier hello.
        relayed.insert(relayed.end(), 16, uint8_t(0x20 + c2.mode));
        b.sent.clear();
        // The packet is made as a's end of the session would make it: under the session's keys, to
        // b's id, in the initiator's mode 1.
        deliver(b, a,
            packet(a.instance(), mine->keys(), theirs->id(), 1, chunk(P2PChunk::kForwardedHello, relayed)));
        net.settle();
        std::vector<Bytes> toC;
        for (const P2PDatagram& datagram : b.sent) {
            uint8_t type = 0;
            Bytes body;
            // Both ports are in network order and compare as they are. The filter leaves out what
            // b sends to a, since the answer must go to c, whose address the relayed hello
            // carried.
            if (datagram.to.sin_port == at.sin_port
                && firstChunk(open(b.crypto(), nullptr, datagram.bytes), &type, &body))
                toC.push_back({ type });
        }
        if (c2.reply) {
            ASSERT_EQ(toC.size(), 1u);
            EXPECT_EQ(toC[0][0], c2.reply);
        } else {
            EXPECT_TRUE(toC.empty());
        }
    }
    // c knows none of those tags.
    EXPECT_EQ(c.delegate().unmatchedTags, 2);
    flow->close();
    flow->release();
}

} // namespace
} // namespace p2p
