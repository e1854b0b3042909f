// net/mediaserver/p2p/tests/NetGroupNativeTest.cpp: NetGroups of two
// serverless peer-to-peer sessions, each with its own glue on 127.0.0.1,
// joining one LAN group on the loopback interface: the join statuses, a
// post and its id at the other member, neighbour sends, and a close asked
// for inside a handler.
#include "net/mediaserver/p2p/NetGroupNative.h"
#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/p2p/RtmfpTransport.h"
#include "net/mediaserver/p2p/tests/LanGroupSupport.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Swaps the process-wide transport factory for the length of each test, so every session made in
// the test body does its multicast on loopback. The transports get ready without help from the
// test, but queued group events reach a RecordingGroup when the test thread calls
// deliverQueuedEvents. pumpUntil therefore alternates delivery, a check and a real sleep. A
// session has to be connected and ready before its groups can join.
class NetGroupNativeTest : public p2p::P2PFixture {
protected:
    void SetUp() override
    {
        p2p::P2PFixture::SetUp();
        m_previous = peerToPeerTransportFactory();
        setPeerToPeerTransportFactory([](NetConnectionIO* io, CorePlayer*) -> PeerToPeerTransport* {
            RtmfpConnection::Settings settings;
            // INADDR_LOOPBACK is in host order and the setting takes network order: 0x7F000001
            // becomes the bytes 127, 0, 0, 1.
            settings.multicastInterface = htonl(INADDR_LOOPBACK);
            return new RtmfpTransport(io, settings);
        });
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would keep the loopback factory.
        setPeerToPeerTransportFactory(m_previous);
        p2p::P2PFixture::TearDown();
    }

private:
    PeerToPeerTransportFactory m_previous = nullptr;
};

// Session time stands still at 0; the waits in pumpUntil count real sleeps, so they still end.
uint32_t zeroClock(void*)
{
    return 0;
}

class RecordingGroup : public NetGroupNative {
public:
    using NetGroupNative::NetGroupNative;
    std::vector<std::string> connection;
    std::vector<NetEventRecord> statuses;
    std::function<void(const NetEventRecord&)> handler;
    // Searches the whole history, so once true it stays true and cannot tell a second event from
    // the first.
    bool saw(const char* code) const
    {
        for (const NetEventRecord& record : statuses)
            if (record.code == code)
                return true;
        return false;
    }

protected:
    void deliverStatus(const NetEventRecord& record) override
    {
        // Only these five fields are kept; a check on another field needs it copied here too.
        NetEventRecord copy;
        copy.kind = record.kind;
        copy.code = record.code;
        copy.text = record.text;
        copy.peerId = record.peerId;
        copy.bytes = record.bytes;
        statuses.push_back(std::move(copy));
        // Runs after the record is stored, so a handler already finds it in statuses. The test is
        // needed because calling an empty std::function throws.
        if (handler)
            handler(record);
    }
    void connectionStatus(const char* code, const char* level) override
    {
        connection.push_back(std::string(code) + " " + level);
    }
};

// Delivers before checking, for at most 1000 rounds of 10 ms, so a condition that fails costs at
// least ten seconds. With no sessions it merely waits.
bool pumpUntil(const std::vector<NetConnection*>& sessions, const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        for (NetConnection* session : sessions)
            session->deliverQueuedEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ready(NetConnection& session)
{
    PeerToPeerTransport* glue = session.connectionIO()->peerToPeer();
    return glue && glue->peerToPeerReady();
}

TEST_F(NetGroupNativeTest, TwoSessionsJoinAGroupAndAPostArrivesWithItsId)
{
    const std::string specifier = lanGroupSpecifier(10);
    NetConnection a(zeroClock, nullptr);
    NetConnection b(zeroClock, nullptr);
    {
        // Before the connection is up nothing is joined or reported.
        RecordingGroup early(&a);
        early.join(specifier.c_str(), false);
        a.deliverQueuedEvents();
        EXPECT_FALSE(early.joined());
        EXPECT_TRUE(early.connection.empty());
    }
    ASSERT_TRUE(a.connectionIO()->connectPeerToPeer("", 0, "rtmfp:", nullptr));
    ASSERT_TRUE(b.connectionIO()->connectPeerToPeer("", 0, "rtmfp:", nullptr));
    // A true result from connecting is not readiness, which is waited for here. No events are
    // delivered meanwhile.
    ASSERT_TRUE(pumpUntil({}, [&] { return ready(a) && ready(b); }));

    // Declared after the sessions, so the groups are destroyed before the sessions they point to.
    RecordingGroup groupA(&a);
    RecordingGroup groupB(&b);
    RecordingGroup disabled(&a);
    RecordingGroup notAGroup(&a);
    RecordingGroup lowerCase(&a);
    disabled.join(specifier.c_str(), true);
    notAGroup.join("H:0100", false);
    // A lower-case marker counts as a group specifier: it joins the same
    // group (the library reads the marker in upper case only).
    lowerCase.join(("g" + specifier.substr(1)).c_str(), false);
    groupA.join(specifier.c_str(), false);
    groupB.join(specifier.c_str(), false);
    // One round without waiting: each join must have queued its outcome by the time it returned.
    a.deliverQueuedEvents();
    b.deliverQueuedEvents();
    EXPECT_TRUE(disabled.connection.empty());
    EXPECT_FALSE(disabled.joined());
    EXPECT_EQ(notAGroup.connection, (std::vector<std::string> { "NetGroup.Connect.Failed error" }));
    EXPECT_EQ(lowerCase.connection, (std::vector<std::string> { "NetGroup.Connect.Success status" }));
    EXPECT_EQ(groupA.connection, (std::vector<std::string> { "NetGroup.Connect.Success status" }));
    EXPECT_EQ(groupB.connection, (std::vector<std::string> { "NetGroup.Connect.Success status" }));

    // Each side learns of the other separately, and a post sent earlier might find no neighbour.
    ASSERT_TRUE(pumpUntil({ &a, &b }, [&] {
        return groupA.saw("NetGroup.Neighbor.Connect") && groupB.saw("NetGroup.Neighbor.Connect");
    })) << "the members did not learn of each other on the loopback interface";

    // The serialised message (a string value) and its id, alike each time.
    const std::vector<uint8_t> message = { 2, 0, 5, 'h', 'e', 'l', 'l', 'o' };
    // The eight bytes are the marker 2, the length 0x0005 high byte first, and five letters.
    const std::optional<std::string> id = groupA.post(message);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, netGroupMessageId(message.data(), message.size()));
    EXPECT_EQ(groupA.post(message), id);

    // A close inside the handler waits for the next tick.
    bool closedInHandler = false;
    // Set after the post but before the next delivery, so the notice cannot slip past it.
    groupB.handler = [&](const NetEventRecord& record) {
        if (record.code != "NetGroup.Posting.Notify")
            return;
        EXPECT_EQ(NetGroupNative::messageIdOf(record), *id);
        groupB.close();
        // Still joined with a close requested means the close is pending.
        closedInHandler = groupB.joined() && groupB.closeRequested();
    };
    // No round follows this wait, so the checks below need the deferred close finished within the
    // delivery that ran the handler.
    ASSERT_TRUE(pumpUntil({ &a, &b }, [&] { return groupB.saw("NetGroup.Posting.Notify"); }));
    EXPECT_TRUE(closedInHandler);
    EXPECT_FALSE(groupB.joined());
    EXPECT_EQ(groupB.connection.back(), "NetGroup.Connect.Closed status");
    EXPECT_EQ(groupB.statuses.back().bytes, message);

    // Send modes are matched exactly; a closed group answers empty text.
    EXPECT_EQ(groupA.sendToNeighbor(message, "NextIncreasing"), "error");
    EXPECT_EQ(groupA.sendToNeighbor(message, nullptr), "error");
    EXPECT_NE(groupA.sendToNeighbor(message, "allNeighbors"), "error");
    EXPECT_EQ(groupB.sendToNeighbor(message, "allNeighbors"), "");
    EXPECT_FALSE(groupB.post(message).has_value());

    // Outside a handler the close takes effect at once, with no delivery in between.
    groupA.close();
    EXPECT_EQ(groupA.connection.back(), "NetGroup.Connect.Closed status");
    EXPECT_FALSE(groupA.post(message).has_value());
}

} // namespace
