// net/p2p/tests/P2PFlowTest.cpp: the flow statistics and the rules that
// refuse a flow.
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/tests/P2PCoreFixture.h"

#include <cmath>

namespace p2p {
namespace {

class P2PFlowTest : public P2PCoreFixture { };

TEST_F(P2PFlowTest, RateAndDeliveryRatioFollowTheWindow)
{
    P2PTestHost host(net, 45001);
    const uint64_t start = net.time;
    P2PSendFlow* flow = new P2PSendFlow(&host.instance(), nullptr, nullptr, 0, 0, 1);
    // Two windows on, nothing is left of any rate.
    EXPECT_EQ(flow->rateAt(start + 10001), 0.0);
    // 5000 bytes a fifth into the window: 0.2 * 5000 B / 1000 ms.
    flow->accountAt(5000, 3, 1, start + 1000);
    EXPECT_DOUBLE_EQ(flow->rateAt(start + 1000), 1000.0);
    EXPECT_EQ(flow->totalBytes(), 5000u);
    // At the window's end the ratio is this window's: 3 of 4.
    EXPECT_DOUBLE_EQ(flow->deliveryRatioAt(start + 5000), 0.75);
    // Halfway through the next window it fades towards the instant ratio.
    EXPECT_DOUBLE_EQ(flow->deliveryRatioAt(start + 7500), 0.5 * 1.0 + 0.5 * 0.75);
    EXPECT_DOUBLE_EQ(flow->rateAt(start + 7500), 0.5 * 1000.0);
    flow->setRateWindow(0);
    EXPECT_EQ(flow->rateAt(start + 1000), 0.0);
    // Without a session nothing is known of it.
    uint8_t buffer[32];
    uint32_t length = sizeof buffer;
    EXPECT_FALSE(flow->farAddress(buffer, &length));
    EXPECT_EQ(flow->nearNonce(buffer, 32), 0u);
    EXPECT_EQ(flow->sessionSmoothedRtt(), 0u);
    EXPECT_FALSE(flow->setDelegate(nullptr));
    flow->release();
}

// A codec whose signatures are of a length the test chooses.
class SizedCodec : public P2PFlowMetadataCodec {
public:
    int encode(const P2PFlowDescriptor*, uint8_t** bytes, uint32_t* length) override
    {
        *bytes = static_cast<uint8_t*>(VHgc::libraryCallocHook(1, size));
        *length = size;
        return *bytes != nullptr;
    }
    uint32_t size = 0;
};

TEST_F(P2PFlowTest, MetadataOverFiveHundredTwelveBytesRefusesTheFlow)
{
    P2PTestHost a(net, 45011);
    P2PTestHost b(net, 45012);
    SizedCodec codec;
    P2PFlowDelegate delegate;
    P2PInstance instance(&a, &delegate, &a.crypto(), &codec);
    instance.addInterface(1);
    P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(0, 0);
    const sockaddr_in to = b.address();
    const sockaddr* list[] = { raw(to) };
    const Bytes peer = identityOf(b);
    for (uint32_t size : { 512u, 513u }) {
        SCOPED_TRACE(size);
        codec.size = size;
        P2PSendFlow* flow
            = instance.openFlowToEpd(list, 1, 0, peer.data(), uint32_t(peer.size()), metadata, 0, 1, nullptr);
        EXPECT_EQ(flow != nullptr, size == 512);
        if (flow) {
            EXPECT_EQ(flow->metadata()->length(), 512u);
            flow->close();
            flow->release();
        }
    }
    metadata->release();
    // Refusals of their own: an address array missing, a null
    // discriminator.
    EXPECT_EQ(instance.openFlow(nullptr, 1, 0, nullptr, nullptr, 0, 1, nullptr), nullptr);
    EXPECT_EQ(instance.openFlowToEpd(list, 1, 0, nullptr, 0, nullptr, 0, 1, nullptr), nullptr);
    instance.close();
}

TEST_F(P2PFlowTest, OpenFlowOnSessionNeedsAnOpenSession)
{
    P2PTestHost a(net, 45021);
    P2PTestHost b(net, 45022);
    P2PSendFlow* flow = openTo(a, b);
    ASSERT_NE(flow, nullptr);
    // Still handshaking.
    EXPECT_EQ(a.instance().openFlowOnSession(flow, nullptr, 0, 1, nullptr), nullptr);
    net.settle();
    P2PSendFlow* second = a.instance().openFlowOnSession(flow, nullptr, 0, 1, nullptr);
    ASSERT_NE(second, nullptr);
    // A flow of another instance is refused.
    EXPECT_EQ(b.instance().openFlowOnSession(flow, nullptr, 0, 1, nullptr), nullptr);
    uint8_t address[28];
    uint32_t length = sizeof address;
    EXPECT_TRUE(second->farAddress(address, &length));
    EXPECT_EQ(length, 16u);
    for (P2PSendFlow* f : { flow, second }) {
        f->close();
        f->release();
    }
}

} // namespace
} // namespace p2p
