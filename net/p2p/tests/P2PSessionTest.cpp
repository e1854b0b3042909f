// net/p2p/tests/P2PSessionTest.cpp: how sessions close: requests and
// acknowledgements crossing, and the idle time after the last flow.
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

class P2PSessionTest : public P2PCoreFixture {
protected:
    // The chunk types of what host sent, read with keys.
    static std::vector<uint8_t> sentTypes(P2PTestHost& host, P2PCryptoAdapter& reader, P2PSessionCrypto* keys)
    {
        std::vector<uint8_t> types;
        for (const P2PDatagram& datagram : host.sent) {
            uint8_t type = 0;
            Bytes body;
            if (firstChunk(open(reader, keys, datagram.bytes), &type, &body))
                types.push_back(type);
        }
        return types;
    }
};

TEST_F(P2PSessionTest, ACloseRequestWhileClosingIsAcknowledgedAndTheStateStays)
{
    P2PTestHost a(net, 46001);
    P2PTestHost b(net, 46002);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    P2PSession* mine = onlySession(a);
    P2PSession* theirs = onlySession(b);
    ASSERT_TRUE(mine && theirs && mine->isOpen());
    mine->retain();
    theirs->retain();
    net.deliver = [](const P2PDatagram&) { return false; };
    a.sent.clear();
    mine->close(P2PSession::kCloseNormal);
    theirs->close(P2PSession::kCloseNormal);
    net.settle();
    EXPECT_EQ(mine->state(), P2PSession::kClosing);
    // A session's packets open with the far end's keys.
    ASSERT_EQ(sentTypes(a, b.crypto(), theirs->keys()), std::vector<uint8_t> { P2PChunk::kCloseRequest });
    b.sent.clear();
    deliver(b, a, a.sent[0].bytes);
    net.settle();
    EXPECT_EQ(theirs->state(), P2PSession::kClosing);
    EXPECT_EQ(
        sentTypes(b, a.crypto(), mine->keys()), std::vector<uint8_t> { P2PChunk::kCloseAcknowledgement });
    // The acknowledgement ends a's session at once.
    deliver(a, b, b.sent[0].bytes);
    EXPECT_EQ(mine->state(), P2PSession::kClosed);
    EXPECT_EQ(a.instance().sessionCount(), 0u);
    // Unanswered, b's ends after the close wait.
    net.advance(P2PInstance::kDefaultCloseWait + 5000, 5000);
    EXPECT_EQ(theirs->state(), P2PSession::kClosed);
    EXPECT_EQ(b.instance().sessionCount(), 0u);
    mine->release();
    theirs->release();
    flow->release();
}

TEST_F(P2PSessionTest, TheLastFlowGoingStartsTheIdleTime)
{
    P2PTestHost a(net, 46011);
    P2PTestHost b(net, 46012);
    // Keepalives out of the way of the count.
    a.instance().setKeepaliveInterval(2000000000);
    b.instance().setKeepaliveInterval(2000000000);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    P2PSession* mine = onlySession(a);
    ASSERT_TRUE(mine && mine->isOpen());
    mine->retain();
    // b's session, used by no flow, idles out too: what it says is lost.
    net.deliver = [](const P2PDatagram&) { return false; };
    flow->close();
    flow->release();
    // A new flow in between stops the timer.
    net.advance(200000, 5000);
    P2PSendFlow* again = openTo(a, b);
    ASSERT_EQ(again->session(), mine);
    net.advance(200000, 5000);
    EXPECT_TRUE(mine->isOpen());
    again->close();
    again->release();
    net.advance(P2PInstance::kDefaultIdleTime - 5000, 5000);
    EXPECT_TRUE(mine->isOpen());
    net.advance(10000, 5000);
    EXPECT_EQ(mine->state(), P2PSession::kClosing);
    mine->release();
}

TEST_F(P2PSessionTest, ANewAddressIsProbedOnceASecondAndMovedToOnAGoodReply)
{
    P2PTestHost a(net, 46021);
    P2PTestHost b(net, 46022);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    P2PSession* mine = onlySession(a);
    P2PSession* theirs = onlySession(b);
    ASSERT_TRUE(mine && theirs && mine->isOpen());
    // b's packets as if from another port.
    const sockaddr_in moved = p2pLoopback(46029);
    auto fromMoved = [&](const Bytes& chunks) {
        const Bytes datagram = packet(b.instance(), theirs->keys(), mine->id(), 2, chunks);
        a.instance().receiveDatagram(
            datagram.data(), uint32_t(datagram.size()), raw(moved), a.interfaceHandle());
        a.turn();
    };
    auto probesSent = [&] {
        std::vector<Bytes> probes;
        for (const P2PDatagram& datagram : a.sent) {
            uint8_t type = 0;
            Bytes body;
            if (datagram.to.sin_port == moved.sin_port
                && firstChunk(open(b.crypto(), theirs->keys(), datagram.bytes), &type, &body)
                && type == P2PChunk::kPing)
                probes.push_back(body);
        }
        return probes;
    };
    a.sent.clear();
    fromMoved(chunk(P2PChunk::kPing, {}));
    fromMoved(chunk(P2PChunk::kPing, {}));
    ASSERT_EQ(probesSent().size(), 1u);
    EXPECT_EQ(probesSent()[0].size(), P2PSession::kProbeBytes);
    net.time += 1000;
    a.instance().runTimers();
    fromMoved(chunk(P2PChunk::kPing, {}));
    EXPECT_EQ(probesSent().size(), 2u);
    // Replies that must not move it: too old, not newer than the last
    // accepted, or made for another address.
    P2PAddress movedAddress;
    movedAddress.setFromSocketAddress(raw(moved));
    P2PAddress home;
    home.assign(&mine->address());
    net.advance(140000, 1000);
    ASSERT_TRUE(mine->isOpen());
    const uint64_t now = a.instance().seconds();
    struct Case {
        const char* name;
        uint64_t counter;
        bool moves;
    };
    const Case cases[] = {
        { "133 s old", now - 133, false },
        { "100 s old", now - 100, true },
        { "the same again", now - 100, false },
        { "older than the accepted", now - 120, false },
        { "newer", now - 5, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mine->setAddress(home);
        uint8_t probe[P2PSession::kProbeBytes];
        ASSERT_TRUE(mine->makeProbe(c.counter, movedAddress, probe));
        fromMoved(chunk(P2PChunk::kPingReply, Bytes(probe, probe + sizeof probe)));
        EXPECT_EQ(mine->address().equals(&movedAddress), c.moves);
    }
    // The probe digest covers the address: one made for elsewhere fails.
    mine->setAddress(home);
    uint8_t elsewhere[P2PSession::kProbeBytes];
    ASSERT_TRUE(mine->makeProbe(now, home, elsewhere));
    fromMoved(chunk(P2PChunk::kPingReply, Bytes(elsewhere, elsewhere + sizeof elsewhere)));
    EXPECT_TRUE(mine->address().equals(&home));
    flow->close();
    flow->release();
}

} // namespace
} // namespace p2p
