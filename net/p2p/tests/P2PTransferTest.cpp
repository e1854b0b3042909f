// net/p2p/tests/P2PTransferTest.cpp: messages over a session between two
// instances on the virtual clock: fragments, closing, lifetimes and the
// peer's buffer on the sending side; round trips, timeouts and the window.
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

class P2PTransferTest : public P2PCoreFixture {
protected:
    // An attached flow from host to peer with a connection signature; the
    // caller releases it.
    P2PSendFlow* attached(P2PTestHost& host, P2PTestHost& peer, int32_t priority = 1)
    {
        const sockaddr_in to = peer.address();
        const sockaddr* list[] = { raw(to) };
        const Bytes identity = identityOf(peer);
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, 7);
        P2PSendFlow* flow = host.instance().openFlowToEpd(list, 1, 0, identity.data(), uint32_t(identity.size()),
            metadata, 1 << 20, priority, nullptr);
        metadata->release();
        net.settle();
        EXPECT_TRUE(flow && flow->isAttached());
        return flow;
    }
    static Bytes message(uint32_t length, uint32_t seed)
    {
        Bytes bytes(length);
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = uint8_t(seed * 31 + i * 7);
        return bytes;
    }
    // The chunk types of a session datagram, opened with the receiving
    // end's keys.
    static std::vector<uint8_t> chunkTypes(P2PTestHost& host, P2PSessionCrypto* keys, const Bytes& datagram)
    {
        std::vector<uint8_t> types;
        const Bytes plain = open(host.crypto(), keys, datagram);
        if (plain.empty())
            return types;
        const uint32_t at = 1 + ((plain[0] & 0x08) ? 2 : 0) + ((plain[0] & 0x04) ? 2 : 0);
        P2PPacketReader reader;
        reader.reset(plain.data(), uint32_t(plain.size()), at);
        uint8_t type = 0;
        const uint8_t* body = nullptr;
        uint32_t length = 0;
        while (reader.nextChunk(&type, &body, &length))
            types.push_back(type);
        return types;
    }
    // Datagrams host sent since index from that carry a chunk of type.
    static int countChunks(P2PTestHost& host, P2PSessionCrypto* keys, size_t from, uint8_t type)
    {
        int count = 0;
        for (size_t i = from; i < host.sent.size(); ++i) {
            for (uint8_t t : chunkTypes(host, keys, host.sent[i].bytes))
                count += t == type;
        }
        return count;
    }
};

TEST_F(P2PTransferTest, MessagesOfEverySizeArriveWholeAndInOrderOverALossyNet)
{
    P2PTestHost a(net, 46001);
    P2PTestHost b(net, 46002);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    P2PMinStdRandom random;
    random.setSeed(7);
    net.deliver = [&](const P2PDatagram&) { return random.next() % 100 >= 10; };
    std::vector<Bytes> sent;
    for (uint32_t i = 0; i < 60; ++i) {
        sent.push_back(message(random.next() % 6000, i));
        ASSERT_EQ(flow->write(sent.back().data(), uint32_t(sent.back().size())), 1);
    }
    net.advance(60000, 50);
    EXPECT_EQ(b.delegate().messages, sent);
    EXPECT_EQ(flow->queuedFragments(), 0u);
    flow->release();
}

TEST_F(P2PTransferTest, FragmentsCloseAndRefusedWrites)
{
    P2PTestHost a(net, 46011);
    P2PTestHost b(net, 46012);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    P2PSendFlow* quiet = a.instance().openFlowOnSession(flow, nullptr, 1000, 1, nullptr);
    ASSERT_TRUE(quiet);
    // The first message carries the signature; its acknowledgement ends
    // the options.
    const Bytes hello = message(5, 1);
    flow->write(hello.data(), 5);
    net.settle();
    ASSERT_EQ(flow->options(), nullptr);
    const Bytes exact = message(1164, 2);
    const Bytes over = message(1165, 3);
    flow->write(exact.data(), 1164);
    flow->write(over.data(), 1165);
    ASSERT_EQ(flow->queuedFragments(), 3u);
    const struct {
        uint8_t flags;
        uint32_t length;
    } expected[] = { { 0x00, 1164 }, { 0x10, 1164 }, { 0x20, 1 } };
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(flow->fragmentAt(i)->flags, expected[i].flags) << i;
        EXPECT_EQ(flow->fragmentAt(i)->data.length(), expected[i].length) << i;
    }
    // Closing before the last fragment went out marks it final.
    flow->close();
    EXPECT_EQ(flow->queuedFragments(), 3u);
    EXPECT_EQ(flow->fragmentAt(2)->flags, 0x21);
    EXPECT_EQ(flow->write(hello.data(), 5), 0);
    EXPECT_FALSE(flow->canSend());
    net.settle();
    ASSERT_EQ(b.delegate().messages.size(), 3u);
    EXPECT_EQ(b.delegate().messages[2], over);
    EXPECT_EQ(b.delegate().fragmentCounts[2], 2u);
    EXPECT_EQ(b.delegate().ended, std::vector<bool> { false });
    EXPECT_TRUE(flow->flags() & P2PSendFlow::kClosedWaiting);
    const uint32_t id = flow->flowId();
    P2PSession* session = onlySession(a);
    EXPECT_EQ(session->sendFlow(id), flow);
    // The identifier stays taken 130 s after the last acknowledgement.
    net.advance(130000, 10000);
    EXPECT_EQ(session->sendFlow(id), nullptr);

    // A flow that never wrote sends nothing and frees its identifier.
    const uint32_t quietId = quiet->flowId();
    EXPECT_GE(quietId, 2u);
    const size_t before = a.sent.size();
    quiet->close();
    net.settle();
    EXPECT_EQ(a.sent.size(), before);
    EXPECT_EQ(session->sendFlow(quietId), nullptr);
    EXPECT_EQ(quiet->write(hello.data(), 5), 0);
    quiet->release();
    flow->release();

    // A flow still waiting for its session refuses writes.
    P2PTestHost c(net, 46013);
    const sockaddr_in to = c.address();
    const sockaddr* list[] = { raw(to) };
    const Bytes identity = identityOf(c);
    P2PSendFlow* waiting = a.instance().openFlowToEpd(
        list, 1, 0, identity.data(), uint32_t(identity.size()), nullptr, 1000, 1, nullptr);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->write(hello.data(), 5), 0);
    waiting->close();
    waiting->release();
}

TEST_F(P2PTransferTest, AnUnsentMessagePastItsLifetimeIsPassedByTheForwardSequenceNumber)
{
    P2PTestHost a(net, 46021);
    P2PTestHost b(net, 46022);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes first = message(10, 1);
    const Bytes late = message(10, 2);
    const Bytes last = message(10, 3);
    flow->write(first.data(), 10);
    net.settle();
    const int32_t lifetimes[2] = { 5000, -2 };
    // Written, then nothing sent for more than its queue lifetime.
    a.holdWork = true;
    flow->write(late.data(), 10, lifetimes);
    net.time += 5001;
    a.holdWork = false;
    net.settle();
    EXPECT_EQ(flow->forwardSequence(), 2u);
    flow->write(last.data(), 10);
    net.settle();
    EXPECT_EQ(b.delegate().messages, (std::vector<Bytes> { first, last }));
    EXPECT_EQ(flow->queuedFragments(), 0u);
    flow->release();
}

TEST_F(P2PTransferTest, AZeroPeerBufferIsProbedAtOnceThenEverLessOften)
{
    P2PTestHost a(net, 46031);
    P2PTestHost b(net, 46032);
    b.delegate().capacity = 0;
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes bytes = message(10, 1);
    flow->write(bytes.data(), 10);
    net.settle();
    EXPECT_EQ(flow->peerBuffer(), 0u);
    P2PSessionCrypto* keys = onlySession(b)->keys();
    flow->write(bytes.data(), 10);
    a.turn();
    EXPECT_TRUE(flow->probing());
    std::vector<uint64_t> probes;
    const uint64_t start = net.time;
    size_t seen = a.sent.size();
    net.settle();
    for (uint64_t t = 0; t < 9000; t += 1) {
        for (; seen < a.sent.size(); ++seen) {
            for (uint8_t type : chunkTypes(a, keys, a.sent[seen].bytes)) {
                if (type == P2PChunk::kBufferProbe)
                    probes.push_back(net.time - start);
            }
        }
        net.time += 1;
        net.settle();
    }
    ASSERT_GE(probes.size(), 5u);
    const uint64_t gaps[] = { 0, 1000, 1414, 1999, 2826 };
    uint64_t due = 0;
    for (size_t i = 0; i < 5; ++i) {
        due += gaps[i];
        EXPECT_EQ(probes[i], due) << i;
    }
    flow->release();
}

TEST_F(P2PTransferTest, TheFirstRoundTripSetsTheTimeoutAndTimeoutsGrowIt)
{
    P2PTestHost a(net, 46041);
    P2PTestHost b(net, 46042);
    a.instance().setGiveUpTime(45000);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    P2PSession* session = onlySession(a);
    ASSERT_FALSE(session->flags() & P2PSession::kRttMeasured);
    EXPECT_EQ(session->timeoutInUse(), 3000u);
    // A round trip of 400 ms: R + 2R + 201.
    const Bytes bytes = message(100, 1);
    flow->write(bytes.data(), 100);
    a.turn();
    net.time += 400;
    net.settle();
    EXPECT_EQ(session->smoothedRtt(), 400u);
    EXPECT_EQ(session->rttVariance(), 200u);
    EXPECT_EQ(session->timeoutInUse(), 400u + 800u + 201u);
    // With nothing in flight the timeout resets the window to 3072.
    net.advance(1401, 1);
    EXPECT_EQ(session->congestionWindow(), 3072u);
    EXPECT_EQ(session->timeoutInUse(), 1982u);
    // Nothing arrives: each timeout grows the one in use by 1.414, to
    // 10000 ms; with fragments in flight the window is 1024.
    net.deliver = [](const P2PDatagram&) { return false; };
    flow->write(bytes.data(), 100);
    std::vector<uint32_t> timeouts { session->timeoutInUse() };
    for (int i = 0; i < 30000 && timeouts.size() < 6; ++i) {
        net.time += 1;
        net.settle();
        if (session->timeoutInUse() != timeouts.back()) {
            timeouts.push_back(session->timeoutInUse());
            EXPECT_EQ(session->congestionWindow(), 1024u);
        }
    }
    EXPECT_EQ(timeouts, (std::vector<uint32_t> { 1982, 2803, 3964, 5606, 7927, 10000 }));
    // No progress for the give-up time closes the session.
    net.advance(45000, 1000);
    EXPECT_NE(session->state(), P2PSession::kOpen);
    flow->release();
}

} // namespace
} // namespace p2p
