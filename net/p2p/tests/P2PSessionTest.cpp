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

} // namespace
} // namespace p2p
