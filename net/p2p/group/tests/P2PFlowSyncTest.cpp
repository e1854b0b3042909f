// net/p2p/group/tests/P2PFlowSyncTest.cpp: flows of one session held until
// every flow of their set has arrived, then released together, over real
// flows between two instances of the test net.
#include "net/p2p/group/P2PFlowSync.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/tests/P2PCoreFixture.h"

#include <memory>

namespace p2p {
namespace {

class P2PFlowSyncTest : public P2PCoreFixture {
protected:
    void SetUp() override
    {
        P2PCoreFixture::SetUp();
        a = std::make_unique<P2PTestHost>(net, 46201);
        b = std::make_unique<P2PTestHost>(net, 46202);
    }
    void TearDown() override
    {
        for (P2PSendFlow* flow : senders) {
            flow->close();
            flow->release();
        }
        a.reset();
        b.reset();
        P2PCoreFixture::TearDown();
    }
    // A flow from a that b accepts in that mode, after its first message.
    P2PRecvFlow* arriving(int32_t mode)
    {
        b->delegate().mode = mode;
        const sockaddr_in to = b->address();
        const sockaddr* list[] = { raw(to) };
        const Bytes identity = identityOf(*b);
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, senders.size() + 1);
        P2PSendFlow* flow = a->instance().openFlowToEpd(
            list, 1, 0, identity.data(), uint32_t(identity.size()), metadata, 1 << 20, 1, nullptr);
        metadata->release();
        senders.push_back(flow);
        net.settle();
        const uint8_t first = 1;
        flow->write(&first, 1);
        net.settle();
        return b->delegate().lastFlow;
    }
    // A message on the n-th flow, carried; whether b delivered it.
    bool delivered(size_t n)
    {
        const size_t before = b->delegate().messages.size();
        const uint8_t byte = uint8_t(0x40 + n);
        senders[n]->write(&byte, 1);
        net.settle();
        return b->delegate().messages.size() > before;
    }

    std::unique_ptr<P2PTestHost> a, b;
    std::vector<P2PSendFlow*> senders;
};

TEST_F(P2PFlowSyncTest, FlowsAreHeldUntilTheirSetIsCompleteThenReleasedTogether)
{
    P2PFlowSyncTable* table = new P2PFlowSyncTable();
    P2PRecvFlow* flows[3];
    for (int i = 0; i < 3; ++i)
        flows[i] = arriving(P2PRecvFlow::kInOrder);
    ASSERT_TRUE(flows[0] && flows[1] && flows[2]);

    EXPECT_TRUE(table->synchronize(flows[0], 7, 3));
    // A later count for the same set changes nothing.
    EXPECT_TRUE(table->synchronize(flows[1], 7, 2));
    EXPECT_EQ(table->entry(7)->expectedCount(), 3u);
    EXPECT_EQ(flows[0]->deliveryMode(), P2PRecvFlow::kHold);
    EXPECT_EQ(flows[1]->deliveryMode(), P2PRecvFlow::kHold);
    EXPECT_FALSE(delivered(0));
    EXPECT_FALSE(delivered(1));

    // The third releases all three in one step; what they held comes.
    const size_t before = b->delegate().messages.size();
    EXPECT_TRUE(table->synchronize(flows[2], 7, 3));
    EXPECT_EQ(table->entryCount(), 0u);
    for (P2PRecvFlow* flow : flows)
        EXPECT_EQ(flow->deliveryMode(), P2PRecvFlow::kInOrder);
    net.settle();
    EXPECT_EQ(b->delegate().messages.size(), before + 2);
    EXPECT_TRUE(delivered(0));
    EXPECT_FALSE(table->synchronize(nullptr, 8, 2));
    table->release();
}

TEST_F(P2PFlowSyncTest, SmallCountsReleaseAtOnceAndEarlierModesComeBack)
{
    P2PFlowSyncTable* table = new P2PFlowSyncTable();
    P2PRecvFlow* inOrder = arriving(P2PRecvFlow::kInOrder);
    P2PRecvFlow* whole = arriving(P2PRecvFlow::kWholeMessages);
    ASSERT_TRUE(inOrder && whole);
    struct Case {
        uint32_t identifier;
        uint32_t count;
    };
    for (const Case& c : { Case { 1, 0 }, Case { 2, 1 } }) {
        SCOPED_TRACE(c.count);
        EXPECT_TRUE(table->synchronize(inOrder, c.identifier, c.count));
        EXPECT_EQ(table->entry(c.identifier), nullptr);
        EXPECT_EQ(inOrder->deliveryMode(), P2PRecvFlow::kInOrder);
    }

    // A flow that delivers as messages come is not held, and stays so.
    EXPECT_TRUE(table->synchronize(whole, 3, 2));
    EXPECT_EQ(whole->deliveryMode(), P2PRecvFlow::kWholeMessages);
    EXPECT_TRUE(delivered(1));
    // The same flow named twice counts twice and gets its own mode back.
    EXPECT_TRUE(table->synchronize(inOrder, 4, 2));
    EXPECT_EQ(inOrder->deliveryMode(), P2PRecvFlow::kHold);
    EXPECT_TRUE(table->synchronize(inOrder, 4, 2));
    EXPECT_EQ(table->entry(4), nullptr);
    EXPECT_EQ(inOrder->deliveryMode(), P2PRecvFlow::kInOrder);
    EXPECT_TRUE(table->synchronize(whole, 3, 2));
    EXPECT_EQ(whole->deliveryMode(), P2PRecvFlow::kWholeMessages);

    // A table destroyed with a set still open gives its flows back.
    EXPECT_TRUE(table->synchronize(inOrder, 5, 4));
    EXPECT_EQ(inOrder->deliveryMode(), P2PRecvFlow::kHold);
    table->release();
    EXPECT_EQ(inOrder->deliveryMode(), P2PRecvFlow::kInOrder);
}

} // namespace
} // namespace p2p
