// net/p2p/overlay/tests/P2POverlayTest.cpp: overlays of instances in one
// process on a virtual clock, linked over real sessions and flows: joins,
// postings, object replication and multicast streams.
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlayRegistry.h"
#include "net/p2p/tests/P2PCoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace p2p {
namespace {

const uint8_t kGroup[] = { 'p', 'a', 'r', 'l', 'o', 'u', 'r' };

// Records what an overlay reports; answers object requests by its policy
// and plays every announced stream in order.
class Recorder : public P2POverlayListener {
public:
    void onClosed(P2POverlay*) override { ++closed; }
    void onNeighborConnected(P2POverlay*, const P2PRingPosition&, const P2PBytes&) override { ++connected; }
    void onNeighborDisconnected(P2POverlay*, const P2PRingPosition&, const P2PBytes&) override
    {
        ++disconnected;
    }
    bool onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length) override
    {
        postings.emplace_back(bytes, bytes + length);
        return P2POverlayListener::onPosting(overlay, bytes, length);
    }
    void onRoutedMessage(
        P2POverlay*, const P2PRingPosition&, bool local, const uint8_t* bytes, uint32_t length) override
    {
        routed.emplace_back(bytes, bytes + length);
        routedLocal.push_back(local);
    }
    void onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request) override
    {
        if (deny) {
            overlay->denyRequestedObject(request);
            return;
        }
        const std::string object = "object-" + std::to_string(index);
        overlay->writeRequestedObject(
            request, reinterpret_cast<const uint8_t*>(object.data()), uint32_t(object.size()));
    }
    bool onObjectReceived(P2POverlay*, uint64_t index, const uint8_t* bytes, uint32_t length) override
    {
        objects.emplace_back(std::to_string(index) + ":" + std::string(bytes, bytes + length));
        return true;
    }
    void onFetchFailed(P2POverlay*, uint64_t) override { ++fetchFailures; }
    void onStreamAnnounced(P2POverlay*, P2PGroupStream* stream) override
    {
        ++announced;
        static_cast<P2PGroupStreamReceiver*>(stream)->open(nullptr, P2PGroupStreamReceiver::kInOrder);
    }
    void onStreamData(P2POverlay*, P2PGroupStream*, const uint8_t* bytes, uint32_t length, uint64_t first,
        uint32_t) override
    {
        streamMessages.emplace_back(bytes, bytes + length);
        firstNumbers.push_back(first);
    }
    void onStreamNotice(P2POverlay*, P2PGroupStream*, bool timedOut) override { notices.push_back(timedOut); }

    bool deny = false;
    int closed = 0;
    int connected = 0;
    int disconnected = 0;
    int announced = 0;
    int fetchFailures = 0;
    std::vector<std::string> postings;
    std::vector<std::string> routed;
    std::vector<bool> routedLocal;
    std::vector<std::string> objects;
    std::vector<std::string> streamMessages;
    std::vector<uint64_t> firstNumbers;
    std::vector<bool> notices;
};

struct Member {
    std::unique_ptr<P2PTestHost> host;
    Recorder listener;
    P2POverlay* overlay = nullptr;
};

class P2POverlayTest : public P2PCoreFixture {
protected:
    void TearDown() override
    {
        for (auto& member : members) {
            p2pRelease(member->overlay);
            member->host.reset();
        }
        members.clear();
        P2PCoreFixture::TearDown();
    }

    Member& add(const uint8_t* authorisation = nullptr, uint32_t authorisationLength = 0)
    {
        members.push_back(std::make_unique<Member>());
        Member& member = *members.back();
        member.host = std::make_unique<P2PTestHost>(net, uint16_t(4300 + members.size()));
        member.overlay = P2POverlay::create(&member.host->instance(), kGroup, sizeof kGroup, authorisation,
            authorisationLength, &member.listener);
        return member;
    }

    // from learns to as a neighbour at its address, and connects.
    static void link(Member& from, Member& to)
    {
        const sockaddr_in address = to.host->address();
        P2PAddress* candidate = new P2PAddress();
        candidate->setFromSocketAddress(raw(address));
        const Bytes id = identityOf(*to.host);
        EXPECT_TRUE(from.overlay->addKnownPeer(
            id.data(), uint32_t(id.size()), { candidate }, P2POverlay::kNeighbourPeer));
        candidate->release();
    }

    static P2PGroupNeighbour* neighbourOf(Member& member, Member& peer)
    {
        return member.overlay->neighbour(identityOf(*peer.host));
    }

    static std::string text(size_t length, char fill) { return std::string(length, fill); }

    bool post(Member& member, const std::string& bytes)
    {
        return member.overlay->post(
            reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), false);
    }

    P2PTestNet net;
    std::vector<std::unique_ptr<Member>> members;
};

TEST_F(P2POverlayTest, NeighboursLinkBothWaysAndPostingsReachEveryMemberOnce)
{
    Member& a = add();
    Member& b = add();
    Member& c = add();
    Member& d = add();
    ASSERT_TRUE(a.overlay && b.overlay && c.overlay && d.overlay);
    // D reaches C alone, so what C does not pass on never gets to D.
    const uint16_t dPort = d.host->address().sin_port;
    const uint16_t cPort = c.host->address().sin_port;
    net.deliver = [=](const P2PDatagram& datagram) {
        const bool toD = datagram.to.sin_port == dPort, fromD = datagram.from.sin_port == dPort;
        return !(toD || fromD) || datagram.to.sin_port == cPort || datagram.from.sin_port == cPort;
    };
    // A second overlay of the same group on one instance is refused.
    Recorder other;
    EXPECT_EQ(P2POverlay::create(&a.host->instance(), kGroup, sizeof kGroup, nullptr, 0, &other), nullptr);
    link(a, b);
    link(a, c);
    link(b, c);
    link(c, d);
    net.advance(3000, 100);
    EXPECT_EQ(a.overlay->neighbourCount(), 2u);
    EXPECT_EQ(b.overlay->neighbourCount(), 2u);
    EXPECT_EQ(c.overlay->neighbourCount(), 3u);
    EXPECT_EQ(d.overlay->neighbourCount(), 1u);
    EXPECT_EQ(c.listener.connected, 3);
    ASSERT_TRUE(neighbourOf(a, b) && neighbourOf(a, b)->isLinked());

    // The same bytes posted twice keep one entry; every other member hears
    // of the posting once though it reaches B and C by two ways.
    ASSERT_TRUE(post(a, "hello"));
    ASSERT_TRUE(post(a, "hello"));
    EXPECT_EQ(a.overlay->postingCount(), 1u);
    net.advance(3000, 50);
    for (Member* member : { &b, &c, &d }) {
        ASSERT_EQ(member->listener.postings.size(), 1u);
        EXPECT_EQ(member->listener.postings[0], "hello");
    }
    EXPECT_TRUE(a.listener.postings.empty()) << "a local post is no arrival";

    // By default 16385 bytes are kept where they arrive but passed on no
    // further; 16384 bytes travel on.
    ASSERT_TRUE(post(a, text(16385, 'x')));
    ASSERT_TRUE(post(a, text(16384, 'y')));
    net.advance(5000, 50);
    EXPECT_EQ(c.listener.postings.size(), 3u);
    ASSERT_EQ(d.listener.postings.size(), 2u);
    EXPECT_EQ(d.listener.postings[1], text(16384, 'y'));

    // Routing: the own position is delivered here; a successor send goes to
    // the first neighbour in ring order.
    P2PRingPosition start, end;
    start.setZero();
    end.setMaximum();
    const uint8_t note[] = { 'n' };
    EXPECT_EQ(a.overlay->routeToNearest(a.overlay->ownRingPosition(), start, end, note, 1), 1);
    EXPECT_EQ(a.listener.routed.size(), 1u);
    EXPECT_EQ(d.overlay->sendToNeighbor(P2POverlay::kAll, note, 1), 0);
    net.advance(1000, 50);
    EXPECT_EQ(c.listener.routed.size(), 1u);
    EXPECT_FALSE(c.listener.routedLocal[0]);
}

TEST_F(P2POverlayTest, ShortPostingsArePushedAndLongerOnesAnnouncedThenFetched)
{
    Member& a = add();
    Member& b = add();
    link(a, b);
    net.advance(2000, 100);
    ASSERT_EQ(b.overlay->neighbourCount(), 1u);
    ASSERT_TRUE(post(a, text(16, 's')));
    ASSERT_TRUE(post(a, text(17, 'l')));
    // The push arrives with the gossip (at most 149 ms); the announced one
    // waits for the fetch delay of 350 ms after its announcement.
    net.advance(200, 10);
    ASSERT_EQ(b.listener.postings.size(), 1u);
    EXPECT_EQ(b.listener.postings[0], text(16, 's'));
    net.advance(1000, 10);
    ASSERT_EQ(b.listener.postings.size(), 2u);
    EXPECT_EQ(b.listener.postings[1], text(17, 'l'));
}

TEST_F(P2POverlayTest, TheGossipTimerFiresBetween50And149MillisecondsAfterArming)
{
    Member& a = add();
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(post(a, "posting " + std::to_string(i)));
        ASSERT_TRUE(a.overlay->gossipArmed());
        const uint32_t delay = a.overlay->gossipDue() - a.host->instance().now();
        EXPECT_GE(delay, 50u);
        EXPECT_LE(delay, 149u);
        net.advance(200, 200);
        EXPECT_FALSE(a.overlay->gossipArmed()) << "nothing to announce ends it";
    }
}

TEST_F(P2POverlayTest, JoinsForAnotherPeerWithAShortProofOrAnUnrunIndexAreRefused)
{
    const uint8_t key[] = { 'k', 'e', 'y' };
    Member& b = add(key, sizeof key);
    // A plain instance (no overlay) opens group flows by hand.
    P2PTestHost a(net, 4399);
    struct Case {
        uint64_t index;
        bool otherPeer;
        uint32_t proofLength;
    };
    const Case cases[] = {
        { 19, false, 32 }, // an index the group layer does not run
        { 28, true, 32 }, // the peer id names another ring position
        { 28, false, 31 }, // one byte short of the proof
    };
    int refusals = 0;
    for (const Case& c : cases) {
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::replication(c.index);
        P2PSendFlow* flow = openTo(a, *b.host, metadata);
        metadata->release();
        ASSERT_NE(flow, nullptr);
        net.advance(1000, 100); // the session comes up
        const Bytes target = c.otherPeer ? identityOf(a) : identityOf(*b.host);
        // A proof that holds for the session, one byte short in the
        // last case.
        uint8_t nonce[32];
        uint8_t digest[32];
        ASSERT_EQ(flow->farNonce(nonce, sizeof nonce), 32u);
        ASSERT_TRUE(a.crypto().hmac(key, sizeof key, nonce, sizeof nonce, digest));
        std::vector<uint8_t> proof(digest, digest + c.proofLength);
        P2PBuffer join;
        ASSERT_TRUE(p2pWriteJoinRequest(kGroup, sizeof kGroup, proof.data(), uint32_t(proof.size()),
            target.data(), uint32_t(target.size()), &join));
        ASSERT_EQ(flow->write(join.data(), join.length()), 1);
        net.advance(2000, 100);
        EXPECT_EQ(a.delegate().closedCodes.size(), size_t(++refusals)) << c.index;
        flow->release();
    }
    // The join for another peer kept the record of its sender (whose own
    // link then failed: this instance runs no group layer).
    P2PKnownPeer* sender = b.overlay->knownPeer(identityOf(a));
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->backOff, 128u);
    EXPECT_EQ(b.overlay->neighbourCount(), 0u);
}

TEST_F(P2POverlayTest, AuthorisedMembersLinkAndAPruneHintSoonAfterLinkUpDoesNothing)
{
    const uint8_t key[] = { 's', 'e', 'c', 'r', 'e', 't' };
    Member& a = add(key, sizeof key);
    Member& b = add(key, sizeof key);
    link(a, b);
    net.advance(2000, 100);
    ASSERT_EQ(a.overlay->neighbourCount(), 1u);
    ASSERT_EQ(b.overlay->neighbourCount(), 1u);
    net.advance(42000, 1000);
    // 44 s after the link came up.
    P2PGroupNeighbour* towardA = neighbourOf(b, a);
    ASSERT_NE(towardA, nullptr);
    const uint8_t hint = P2PLinkMessage::kPruneHint;
    ASSERT_EQ(towardA->controlFlow()->write(&hint, 1), 1);
    net.advance(100, 50);
    EXPECT_EQ(a.overlay->neighbourCount(), 1u);
    EXPECT_EQ(a.listener.disconnected, 0);

    // Leaving tells the listener once and the peer loses its neighbour.
    a.overlay->close();
    EXPECT_EQ(a.listener.closed, 1);
    net.advance(2000, 100);
    EXPECT_EQ(b.overlay->neighbourCount(), 0u);
    EXPECT_EQ(b.listener.disconnected, 1);
}

TEST_F(P2POverlayTest, ThePrunePassRemovesOnlyStaleUnpinnedPeersFromASmallTable)
{
    Member& a = add();
    a.overlay->setKnownPeerExpiry(60000);
    auto addPeers = [&](int from, int count, int32_t kind) {
        for (int i = from; i < from + count; ++i) {
            const uint8_t id[] = { 0x21, 0x0f, uint8_t(i), 0x55 };
            ASSERT_TRUE(a.overlay->addKnownPeer(id, sizeof id, {}, kind));
        }
    };
    // Ten now (one pinned, whose connection fails), nine 50 s later: 19
    // unconnected peers are too few for random removals.
    addPeers(0, 9, P2POverlay::kHintPeer);
    addPeers(9, 1, P2POverlay::kNeighbourPeer);
    net.advance(50000, 500);
    EXPECT_EQ(a.overlay->peerRecordCount(), 10u);
    addPeers(10, 9, P2POverlay::kHintPeer);
    net.advance(20000, 500);
    // Past the expiry: the stale unconnected ones are gone (those the
    // heartbeat is trying to reach are not candidates), the fresh ones and
    // the pinned one stay.
    int removed = 0;
    for (int i = 0; i < 19; ++i) {
        const uint8_t id[] = { 0x21, 0x0f, uint8_t(i), 0x55 };
        const P2PKnownPeer* peer = a.overlay->knownPeer(P2PBytes(id, id + sizeof id));
        removed += !peer;
        if (i >= 9)
            EXPECT_NE(peer, nullptr) << i;
        else
            EXPECT_TRUE(!peer || peer->neighbour) << i;
    }
    EXPECT_GT(removed, 0);
}

TEST_F(P2POverlayTest, ObjectsReplicateToTheMemberThatWantsThem)
{
    Member& a = add();
    Member& b = add();
    a.overlay->updateHaveRanges(0, 9, true);
    b.overlay->updateWantRanges(0, 9, true);
    link(a, b);
    net.advance(25000, 200);
    EXPECT_EQ(b.listener.objects.size(), 10u);
    EXPECT_TRUE(b.overlay->wantSetEmpty());
    EXPECT_EQ(b.listener.objects[0], "0:object-0");

    // Adding have [5, 9] while [0, 7] is wanted leaves [0, 4] wanted.
    Member& c = add();
    c.overlay->updateWantRanges(0, 7, true);
    c.overlay->updateHaveRanges(5, 9, true);
    EXPECT_EQ(c.overlay->wantSet().lowestValue(), 0u);
    EXPECT_EQ(c.overlay->wantSet().highestValue(), 4u);
    EXPECT_EQ(c.overlay->wantSet().rangeCount(), 1u);
}

TEST_F(P2POverlayTest, ThreeDenialsWithdrawTheRightToRequest)
{
    Member& a = add();
    Member& b = add();
    a.listener.deny = true;
    a.overlay->updateHaveRanges(0, 9, true);
    b.overlay->updateWantRanges(0, 9, true);
    link(a, b);
    // The first selection grants at 1 s; the grant after it comes at 11 s.
    net.advance(8000, 200);
    P2PGroupNeighbour* towardB = neighbourOf(a, b);
    P2PGroupNeighbour* towardA = neighbourOf(b, a);
    ASSERT_TRUE(towardA && towardB);
    EXPECT_EQ(towardB->denials(), 3u);
    EXPECT_FALSE(towardB->flags() & P2PGroupNeighbour::kGranted);
    EXPECT_FALSE(towardA->flags() & P2PGroupNeighbour::kMayRequest);
    EXPECT_GE(b.listener.fetchFailures, 3);
    // The next selection grants again and the count starts over.
    a.listener.deny = false;
    net.advance(10000, 200);
    EXPECT_EQ(towardB->denials(), 0u);
    EXPECT_EQ(b.listener.objects.size(), 10u);
}

TEST_F(P2POverlayTest, AStreamReachesEveryMemberWholeAndInOrderWithoutItsMarkers)
{
    Member& a = add();
    Member& b = add();
    Member& c = add();
    link(a, b);
    link(b, c);
    net.advance(2000, 100);
    const uint8_t name[] = { 'l', 'i', 'v', 'e' };
    P2PGroupStreamPublisher* stream = a.overlay->createPublisherStream(name, sizeof name);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->setWindowDuration(10));
    EXPECT_EQ(stream->parameters().windowDuration, 40u);
    stream->setWindowDuration(8000);
    stream->setKeepalive(1000, true);
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        sent.push_back(std::to_string(i) + text(size_t(i * 13 % 2600), 'm'));
        ASSERT_TRUE(stream->publish(
            reinterpret_cast<const uint8_t*>(sent.back().data()), uint32_t(sent.back().size())));
        net.advance(20, 20);
        if (i % 50 == 49)
            net.advance(3000, 100); // keepalive markers go out meanwhile
    }
    stream->unpublish();
    net.advance(15000, 100);
    for (Member* member : { &b, &c }) {
        EXPECT_EQ(member->listener.announced, 1);
        EXPECT_EQ(member->listener.streamMessages.size(), sent.size());
        EXPECT_TRUE(member->listener.streamMessages == sent) << "whole and in order";
        ASSERT_EQ(member->listener.notices.size(), 1u);
        EXPECT_FALSE(member->listener.notices[0]) << "ended by its marker";
    }
    EXPECT_GT(stream->counters()[1], 0u) << "fragments pushed";
}

TEST_F(P2POverlayTest, WithPushLimitZeroNothingIsPushedAndALateReceiverStartsAtTheNewest)
{
    Member& a = add();
    Member& b = add();
    link(a, b);
    net.advance(2000, 100);
    const uint8_t name[] = { 'n', 'o', 'p', 'u', 's', 'h' };
    P2PGroupStreamPublisher* stream = a.overlay->createPublisherStream(name, sizeof name);
    ASSERT_NE(stream, nullptr);
    stream->setPushLimit(0);
    for (int i = 0; i < 30; ++i) {
        const std::string message = "m" + std::to_string(i);
        ASSERT_TRUE(
            stream->publish(reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size())));
        net.advance(100, 50);
    }
    net.advance(8000, 100);
    EXPECT_EQ(b.listener.streamMessages.size(), 30u);
    EXPECT_EQ(stream->counters()[0], 0u);
    EXPECT_EQ(stream->counters()[1], 0u);

    // C links to B while the stream goes on, once the start of the stream
    // has left B's window: it begins at the newest fragment B offers
    // rather than fetching from the start.
    Member& c = add();
    std::vector<std::string> sent;
    for (int i = 30; i < 160; ++i) {
        sent.push_back("m" + std::to_string(i));
        ASSERT_TRUE(stream->publish(
            reinterpret_cast<const uint8_t*>(sent.back().data()), uint32_t(sent.back().size())));
        net.advance(100, 50);
        if (i == 100)
            link(c, b);
    }
    net.advance(8000, 100);
    ASSERT_EQ(c.listener.announced, 1);
    P2PGroupStream* received = c.overlay->findStream(stream->id().data(), uint32_t(stream->id().size()));
    ASSERT_NE(received, nullptr);
    ASSERT_FALSE(c.listener.streamMessages.empty());
    // B still held fragments from 31 on when C came; C began near the
    // newest (the stream stood at 101).
    EXPECT_GT(c.listener.firstNumbers.front(), 60u);
    const size_t skipped = sent.size() - c.listener.streamMessages.size();
    EXPECT_TRUE(std::equal(c.listener.streamMessages.begin(), c.listener.streamMessages.end(),
        sent.begin() + ptrdiff_t(skipped)))
        << "the rest of the stream, whole and in order";
}

} // namespace
} // namespace p2p
