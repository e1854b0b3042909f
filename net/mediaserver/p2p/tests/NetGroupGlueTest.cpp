// net/mediaserver/p2p/tests/NetGroupGlueTest.cpp: the texts of a NetGroup's
// methods, and two serverless connections that join one LAN group on an
// IPv4 multicast address of the loopback interface: each learns of the
// other from announcements, and a post from one reaches the other with the
// id its sender computed.
#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/p2p/RtmfpConnection.h"
#include "net/mediaserver/p2p/tests/LanGroupSupport.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks the conversions between a NetGroup's script texts and their numbers, the message id, and
// a real exchange between two connections on the loopback interface. In the exchange each Member
// runs its connection on a thread of its own, and its GroupOwner collects the group events under a
// lock. The test thread joins both members to one specifier, polls the collected events with
// waitFor, and posts once both have seen a neighbor.
class NetGroupGlue : public p2p::P2PFixture { };

TEST_F(NetGroupGlue, MethodTextsMatchExactly)
{
    struct ModeCase {
        const char* text;
        int32_t mode;
    };
    // Matching is exact, including case, and null or unknown text gives -1.
    for (const ModeCase& c :
        std::vector<ModeCase> { { "nextIncreasing", 0 }, { "nextDecreasing", 1 }, { "allNeighbors", 2 },
            { "NextIncreasing", -1 }, { "allneighbors", -1 }, { "next", -1 }, { "", -1 }, { nullptr, -1 } }) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(netGroupSendMode(c.text), c.mode);
    }
    // 0 and 1 both count as sent, -1 means no route, and the other values tried, on either side of
    // that range, read as an error.
    for (const auto& [answer, text] : std::vector<std::pair<int32_t, std::string>> {
             { 0, "sent" }, { 1, "sent" }, { -1, "no route" }, { -2, "error" }, { 2, "error" } })
        EXPECT_EQ(netGroupSendResult(answer), text) << answer;

    for (const auto& [text, strategy] : std::vector<std::pair<const char*, int32_t>> {
             { "lowestFirst", 0 }, { "rarestFirst", 2 }, { "rarest", -1 }, { "LowestFirst", -1 } })
        EXPECT_EQ(netGroupReplicationStrategy(text), strategy) << text;
    EXPECT_STREQ(netGroupReplicationStrategyText(0), "lowestFirst");
    EXPECT_STREQ(netGroupReplicationStrategyText(2), "rarestFirst");
    // 1 lies between the two known strategies but belongs to neither, so it has no name of its
    // own.
    EXPECT_STREQ(netGroupReplicationStrategyText(1), "error");

    // Starts as true so that the write of false by "exact" can be seen.
    bool nearest = true;
    EXPECT_TRUE(netGroupReceiveMode("exact", &nearest));
    EXPECT_FALSE(nearest);
    EXPECT_FALSE(netGroupReceiveMode("Nearest", &nearest));
    // The refused text leaves the flag at the false that "exact" stored.
    EXPECT_FALSE(nearest);
    EXPECT_TRUE(netGroupReceiveMode("nearest", &nearest));
    EXPECT_STREQ(netGroupReceiveModeText(nearest), "nearest");

    // The marker passes in either case but needs its colon, so "G" alone fails. This check is
    // looser than joinGroup, which refuses a lower-case marker in the last test.
    for (const auto& [text, group] : std::vector<std::pair<const char*, bool>> { { "G:0100", true },
             { "g:0100", true }, { "G", false }, { "H:0100", false }, { nullptr, false } })
        EXPECT_EQ(netGroupIsGroupSpecifier(text), group) << (text ? text : "null");
}

TEST_F(NetGroupGlue, AMessageIdIsTheDigestOfItsBytes)
{
    // The published SHA-256 of "abc".
    const std::vector<uint8_t> message = { 'a', 'b', 'c' };
    const std::string expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(netGroupMessageId(message.data(), message.size()), expected);
    // Asked again with the same bytes, the id must be the same, so sender and receiver can each
    // compute it on their own.
    EXPECT_EQ(netGroupMessageId(message.data(), message.size()), expected);
    const std::vector<uint8_t> other = { 'a', 'b', 'd' };
    EXPECT_NE(netGroupMessageId(other.data(), other.size()), expected);
}

// Collects events while the test thread searches them. Both methods take the lock, so code that
// touches the public vector directly while a connection runs has to be kept out. Events are never
// removed, and repeated searches for one code keep giving the first match.
class GroupOwner : public RtmfpConnectionOwner {
public:
    void onRtmfpStatus(const char*, const char*) override { }
    void onRtmfpGroupEvent(const RtmfpGroupEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        events.push_back(event);
    }
    // The first event with that code (a copy), when one came.
    bool find(const char* code, RtmfpGroupEvent* out)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const RtmfpGroupEvent& event : events) {
            if (std::strcmp(event.code, code) == 0) {
                *out = event;
                return true;
            }
        }
        // Nothing was written to out, so the caller's event keeps its earlier content.
        return false;
    }
    std::vector<RtmfpGroupEvent> events;

private:
    std::mutex m_lock;
};

// A connection with its own thread, ready for use when the constructor returns. Members are
// destroyed in reverse order, so the owner outlives the connection that reports to it.
struct Member {
    Member()
    {
        RtmfpConnection::Settings settings;
        settings.multicastInterface = htonl(INADDR_LOOPBACK);
        // Owner and settings are attached before the thread starts, since connect already runs on
        // that thread.
        connection.attach(&owner, settings);
        thread = std::thread([this] {
            // The result is stored before started is set; whoever sees started as true therefore
            // reads the final value of connected.
            connected = connection.connect("", 0, "rtmfp:");
            started = true;
            if (connected)
                connection.run();
        });
        // Waits for connect to return, not for it to succeed, so a test must still check
        // connected.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Member()
    {
        // Closing comes before join because the thread may still be inside run, and join would
        // wait for it.
        connection.close();
        thread.join();
    }
    GroupOwner owner;
    RtmfpConnection connection;
    std::atomic<bool> started { false };
    std::atomic<bool> connected { false };
    std::thread thread;
};

// Tries the condition up to 1000 times with 10 ms between, about ten seconds in all, and returns
// as soon as it holds. The condition runs on the calling thread.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(NetGroupGlue, APostOfOneMemberReachesTheOtherOverTheLanGroup)
{
    // Built once and shared: each call picks a fresh port, so two calls could put the members into
    // different groups.
    const std::string specifier = lanGroupSpecifier(9);

    Member a;
    Member b;
    ASSERT_TRUE(a.connected && b.connected);
    // Only the addresses matter: they come back as the context of an event and show which join it
    // belongs to.
    int contextA = 0, contextB = 0;
    p2p::P2PGroupHandle* handleA = a.connection.joinGroup(specifier, &contextA);
    p2p::P2PGroupHandle* handleB = b.connection.joinGroup(specifier, &contextB);
    ASSERT_NE(handleA, nullptr);
    ASSERT_NE(handleB, nullptr);
    // No group for a text that is none (the library takes the marker in
    // upper case only); no post from an unknown handle.
    EXPECT_EQ(a.connection.joinGroup("G:zz", &contextA), nullptr);
    EXPECT_EQ(a.connection.joinGroup("g" + specifier.substr(1), &contextA), nullptr);
    // The address of an int was never handed out by joinGroup, so the call must refuse it as
    // unknown.
    EXPECT_FALSE(a.connection.postToGroup(reinterpret_cast<p2p::P2PGroupHandle*>(&contextA), { 1 }));

    RtmfpGroupEvent event;
    // Both searches write to the same event and b's runs last, so after success it holds b's view,
    // whose peer is a.
    ASSERT_TRUE(waitFor([&] {
        return a.owner.find("NetGroup.Neighbor.Connect", &event)
            && b.owner.find("NetGroup.Neighbor.Connect", &event);
    })) << "the members did not learn of each other on the loopback interface";
    EXPECT_EQ(event.kind, 9);
    EXPECT_EQ(event.context, &contextB);
    EXPECT_EQ(event.peerId, a.connection.getNearId());
    EXPECT_EQ(event.text.size(), 64u);

    const std::vector<uint8_t> message = { 2, 0, 5, 'h', 'e', 'l', 'l', 'o' };
    ASSERT_TRUE(a.connection.postToGroup(handleA, message));
    // Searching b's owner shows that the post crossed over and wasn't merely recorded by its
    // sender.
    ASSERT_TRUE(waitFor([&] { return b.owner.find("NetGroup.Posting.Notify", &event); }));
    EXPECT_EQ(event.kind, 4);
    EXPECT_EQ(event.context, &contextB);
    EXPECT_EQ(event.bytes, message);
    EXPECT_EQ(netGroupMessageId(event.bytes.data(), event.bytes.size()),
        netGroupMessageId(message.data(), message.size()));

    // A left handle takes no more calls; the other is left with the
    // connection's close.
    a.connection.leaveGroup(handleA);
    EXPECT_FALSE(a.connection.postToGroup(handleA, message));
    // -2 is one of the answers that netGroupSendResult turns into "error".
    EXPECT_EQ(a.connection.sendToNeighbor(handleA, message, 2), -2);
}

} // namespace
