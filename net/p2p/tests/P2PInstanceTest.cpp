// net/p2p/tests/P2PInstanceTest.cpp: the instance's receive path, send
// scheduling, timer notices, closing, and the idle keepalive.
#include "net/p2p/P2PInterface.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

class P2PInstanceTest : public P2PCoreFixture { };

// A sender whose transmit answers from a script.
class ScriptedSender : public P2PPacketEndpoint {
public:
    explicit ScriptedSender(std::vector<int> results)
        : m_results(std::move(results))
    {
    }
    int transmit(int32_t, int32_t, int32_t) override
    {
        ++calls;
        return m_results.empty() ? kNothingSent : m_results[size_t(calls - 1) % m_results.size()];
    }
    P2PSessionCrypto* keyContext(uint32_t, int32_t) override { return nullptr; }
    bool beforeSend(bool) override { return true; }
    void onPacket(const P2PAddress&, uint32_t, int32_t) override { }
    int calls = 0;

private:
    std::vector<int> m_results;
};

TEST_F(P2PInstanceTest, SendSchedulingKeepsRepeatingSendersAndDropsFinishedOnes)
{
    P2PTestHost host(net, 42001);
    P2PInstance& instance = host.instance();
    const int32_t handle = host.interfaceHandle();
    P2PInterface* interface = instance.interfaceAt(handle);
    struct Case {
        const char* name;
        std::vector<int> first;
        std::vector<int> second;
        bool more;
        uint32_t leftFirst;
        int secondCalls;
    };
    const Case cases[] = {
        // 2: rotated to the end, one datagram a call, true even when alone.
        { "has more, alone", { 2, 0 }, {}, true, 1, -1 },
        // 0: leaves, and the next sender of the queue is tried.
        { "nothing to send", { 0 }, { 1 }, false, 0, 1 },
        // 1: leaves and the pass ends; the other sender is still queued.
        { "finished, another queued", { 1 }, { 1 }, true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSender* first = new ScriptedSender(c.first);
        ScriptedSender* second = c.secondCalls >= 0 ? new ScriptedSender(c.second) : nullptr;
        ASSERT_TRUE(instance.enqueueSender(handle, first, 5));
        if (second) {
            ASSERT_TRUE(instance.enqueueSender(handle, second, 5));
        }
        // Queued once, however often it asks.
        EXPECT_TRUE(instance.enqueueSender(handle, first, 5));
        EXPECT_EQ(instance.sendOpportunity(handle), c.more);
        EXPECT_EQ(first->calls, 1);
        EXPECT_EQ(interface->isQueued(first, 5), c.leftFirst == 1);
        if (second) {
            EXPECT_EQ(second->calls, c.secondCalls);
        }
        while (instance.sendOpportunity(handle)) { }
        first->release();
        if (second)
            second->release();
    }
    // Priorities above 7, and handles with no interface, are refused.
    ScriptedSender* sender = new ScriptedSender({});
    EXPECT_FALSE(instance.enqueueSender(handle, sender, 8));
    EXPECT_FALSE(instance.enqueueSender(99, sender, 1));
    EXPECT_FALSE(instance.sendOpportunity(99));
    sender->release();
}

// An adapter whose packets are their own plaintext, so that the receive
// path sees exactly the bytes a test gives it.
class ClearAdapter : public P2PCryptoAdapter {
public:
    ClearAdapter()
        : P2PCryptoAdapter(0, nullptr, nullptr)
    {
    }
    int decryptPacket(
        P2PSessionCrypto*, const uint8_t* packet, uint32_t length, uint8_t* out, uint32_t* outLength) override
    {
        std::memcpy(out, packet, length);
        *outLength = length;
        return 1;
    }
};

TEST_F(P2PInstanceTest, DatagramsForNoSessionOrCutHeadersAreDropped)
{
    P2PTestHost host(net, 42011, 0, new ClearAdapter);
    P2PInstance& instance = host.instance();
    P2PSession* session = instance.newSession();
    ASSERT_NE(session, nullptr);
    const sockaddr_in from = p2pLoopback(42012);
    auto receive = [&](uint32_t id, const Bytes& plain) {
        Bytes datagram(4);
        datagram.insert(datagram.end(), plain.begin(), plain.end());
        p2pWriteScrambledId(datagram.data(), uint32_t(datagram.size()), id);
        instance.receiveDatagram(
            datagram.data(), uint32_t(datagram.size()), raw(from), host.interfaceHandle());
    };
    // The flags announce a timestamp or an echo that is not there (dropped),
    // or that is (read: the packet counts as heard). Mode 1, the mark of
    // this responder's peer.
    struct Case {
        Bytes plain;
        bool read;
    };
    const Case cases[] = {
        { {}, false },
        { { 0x09 }, false },
        { { 0x09, 0x00 }, false },
        { { 0x09, 0x00, 0x01 }, true },
        { { 0x0d, 0x00, 0x01, 0x00 }, false },
        { { 0x0d, 0x00, 0x01, 0x00, 0x02 }, true },
        // Another mode than the peer's: not read.
        { { 0x0a, 0x00, 0x01 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.plain));
        net.time += 10;
        receive(session->id(), c.plain);
        EXPECT_EQ(session->lastReceive() == uint32_t(net.time), c.read);
        if (c.read) {
            EXPECT_EQ(instance.packetTimestamp(), 1);
            EXPECT_EQ(instance.packetEcho(), c.plain.size() == 5 ? 2 : 0);
        }
    }
    // An id with no session behind it, and datagrams shorter than an
    // identifier: nothing at all happens.
    net.time += 10;
    receive(session->id() + 5, { 0x09, 0x00, 0x01 });
    const uint8_t cut[3] = { 1, 0, 0 };
    instance.receiveDatagram(cut, sizeof cut, raw(from), host.interfaceHandle());
    host.turn();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.work.empty());
    EXPECT_NE(session->lastReceive(), uint32_t(net.time));
    session->close(P2PSession::kCloseAbort);
}

TEST_F(P2PInstanceTest, TimerNoticesAskForTheEarliestWake)
{
    P2PTestHost host(net, 42021);
    P2PInstance& instance = host.instance();
    // The seconds timer is due in 1000 ms; without any timer the wait would
    // be the cap of 5000.
    EXPECT_EQ(instance.setTimerNotifications(true), 1000u);
    EXPECT_EQ(instance.requestedWakeTime(), uint32_t(net.time + 1000));
    P2PTimer* timer = instance.createTimer(
        10, 0, [](P2PTimer*, uint32_t, P2PObject*) {}, nullptr, false);
    ASSERT_FALSE(host.wakeTimes.empty());
    EXPECT_EQ(host.wakeTimes.back(), net.time + 10);
    // Notices off: no more wakes.
    host.wakeTimes.clear();
    instance.setTimerNotifications(false);
    P2PTimer* later = instance.createTimer(
        5, 0, [](P2PTimer*, uint32_t, P2PObject*) {}, nullptr, false);
    EXPECT_TRUE(host.wakeTimes.empty());
    net.time += 1000;
    EXPECT_EQ(instance.setTimerNotifications(true), 0u);
    EXPECT_EQ(instance.runTimers(), 3);
    EXPECT_FALSE(instance.notificationsOn());
    for (P2PTimer* t : { timer, later }) {
        t->cancel();
        t->release();
    }
}

TEST_F(P2PInstanceTest, CloseNotifiesOnceAfterTheLastSession)
{
    P2PTestHost a(net, 42031);
    P2PTestHost b(net, 42032);
    P2PSendFlow* flow = openTo(a, b);
    net.settle();
    ASSERT_EQ(a.instance().sessionCount(), 1u);
    a.instance().close();
    // Nothing new while closing.
    EXPECT_EQ(openTo(a, b), nullptr);
    EXPECT_EQ(a.instance().newSession(), nullptr);
    EXPECT_EQ(a.closedCount, 0);
    net.settle();
    EXPECT_EQ(a.instance().sessionCount(), 0u);
    EXPECT_EQ(a.closedCount, 1);
    // The abort's close acknowledgement closed the peer's session at once.
    EXPECT_EQ(b.instance().sessionCount(), 0u);
    a.instance().close();
    net.settle();
    EXPECT_EQ(a.closedCount, 1);
    flow->release();
}

TEST_F(P2PInstanceTest, AnHourOfSilencePingsTheLongestSilentSession)
{
    P2PTestHost a(net, 42041);
    P2PTestHost b(net, 42042);
    P2PTestHost c(net, 42043);
    // Sessions' own keepalives stay out of the way.
    a.instance().setKeepaliveInterval(2000000000);
    P2PSendFlow* toB = openTo(a, b);
    net.settle();
    net.advance(1000);
    P2PSendFlow* toC = openTo(a, c);
    net.settle();
    ASSERT_EQ(a.instance().sessionCount(), 2u);
    // From now on nothing arrives anywhere.
    net.deliver = [](const P2PDatagram&) { return false; };
    a.sent.clear();
    net.advance(P2PInstance::kIdleLimit - 6000, 5000);
    EXPECT_TRUE(a.sent.empty());
    net.advance(6000, 1000);
    ASSERT_EQ(a.sent.size(), 1u);
    // b's session has heard nothing for the longest time.
    EXPECT_EQ(a.sent[0].to.sin_port, b.address().sin_port);
    toB->close();
    toC->close();
    toB->release();
    toC->release();
}

} // namespace
} // namespace p2p
