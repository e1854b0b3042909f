// net/p2p/group/tests/P2PGroupTest.cpp: joins through the group manager,
// the local-network announcements and their receipt, and the group's
// fan-out of overlay events to its handles, over instances in one process
// on a virtual clock.
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/group/P2PIpMulticastStats.h"
#include "net/p2p/group/P2PServerRelay.h"
#include "net/p2p/group/tests/P2PGroupTestSupport.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <gtest/gtest.h>

namespace p2p {
namespace {

// An address option's value, port high byte first: port 5000 becomes 13 88.
Bytes lanGroup(uint8_t last, uint16_t port)
{
    return { 239, 1, 2, last, uint8_t(port >> 8), uint8_t(port) };
}

// The overlay's name for a peer: its discriminator with the peer id alone.
Bytes identity(const Bytes& peerId)
{
    // The leading length counts the type byte too, so a 32-byte peer id gives 33, or 0x21.
    Bytes out { uint8_t(peerId.size() + 1), P2PEndpointDiscriminator::kPeerId };
    out.insert(out.end(), peerId.begin(), peerId.end());
    return out;
}

Bytes randomPeer(uint8_t seed)
{
    // The seed fixes the result: the same seed names the same peer throughout a test, and
    // different seeds give different 32-byte identifiers.
    return p2pSha256({ seed, 'p', 'e', 'e', 'r' });
}

// Local-network options: each a VLU length, the type, the value.
Bytes lanOptions(const std::vector<std::pair<uint64_t, Bytes>>& options)
{
    // The options are written in the order given, which lets a test put a fragment before the
    // stream identifier it belongs to.
    P2PBuffer out;
    for (const auto& option : options)
        EXPECT_EQ(
            p2pOptionAppend(option.first, option.second.data(), uint32_t(option.second.size()), &out), 1);
    return Bytes(out.data(), out.data() + out.length());
}

// A stream's descriptor: its announcement with the identifier and name.
Bytes streamDescriptor(const std::string& id, const std::string& name)
{
    P2PBuffer out;
    EXPECT_TRUE(p2pWriteAnnouncement(reinterpret_cast<const uint8_t*>(id.data()), uint32_t(id.size()),
        reinterpret_cast<const uint8_t*>(name.data()), uint32_t(name.size()), P2PStreamParameters(), &out));
    return Bytes(out.data(), out.data() + out.length());
}

// One whole message in one fragment.
Bytes wholeFragment(uint64_t index, const std::string& data)
{
    // The message is not split, so its one fragment carries the first-fragment type and all of the
    // data. The result has no leading message type byte; that is added only for a server's data
    // flow.
    P2PBuffer out;
    EXPECT_TRUE(p2pWriteFragment(P2PStreamMessage::kFirst, index, 0,
        reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), &out));
    return Bytes(out.data(), out.data() + out.length());
}

Bytes bytesOf(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// Each node is one instance with its own manager, recorded sockets and listener, and all of them
// share the fixture's network and clock. Time moves only when a test advances or settles the
// network, so state read between two such calls cannot change by itself.
class P2PGroupTest : public P2PCoreFixture {
protected:
    void TearDown() override
    {
        // The nodes are built on net, so they must go before the base fixture tears down what they
        // use.
        nodes.clear();
        P2PCoreFixture::TearDown();
    }

    P2PGroupNode& add()
    {
        // The port follows from the number of nodes, 4400 for the first and 4401 for the second,
        // so no two collide. Nodes are held by pointer because tests keep the returned references
        // while adding more, and the vector may then move its elements.
        nodes.push_back(std::make_unique<P2PGroupNode>(net, uint16_t(4400 + nodes.size())));
        return *nodes.back();
    }

    // from learns to as a neighbour at its address, and connects.
    static void link(P2PGroupNode& from, P2PGroupNode& to, P2PGroup* group)
    {
        const sockaddr_in address = to.host->address();
        P2PAddress* candidate = new P2PAddress();
        candidate->setFromSocketAddress(raw(address));
        const Bytes id = identityOf(*to.host);
        // Only this group's overlay is told of the other peer; the far side learns of the link
        // when the connection reaches it. Both nodes must therefore have joined the same
        // specifier, and the caller must advance the clock before it expects a neighbour.
        EXPECT_TRUE(group->overlay()->addKnownPeer(
            id.data(), uint32_t(id.size()), { candidate }, P2POverlay::kNeighbourPeer));
        // Drops the reference that creating the address gave this function.
        candidate->release();
    }

    static P2PGroup* groupOf(P2PGroupHandle* handle) { return handle ? handle->group() : nullptr; }

    // Hands a datagram to the manager as if it had arrived on the first socket the node opened.
    // The node must have joined with a local-network address before, since at(0) throws when no
    // socket exists. The datagram is handled within the call, without advancing the clock.
    static void receive(P2PGroupNode& node, const Bytes& datagram, uint16_t fromPort = 9999)
    {
        const sockaddr_in from = p2pLoopback(fromPort);
        node.manager->receiveMulticast(
            datagram.data(), uint32_t(datagram.size()), raw(from), node.sockets.opened.at(0).handle);
    }

    std::vector<std::unique_ptr<P2PGroupNode>> nodes;
};

// The canonical part alone decides which group a join reaches. Options behind the marker add
// addresses to the shared group or rights to the joining handle without splitting the members into
// different groups.
TEST_F(P2PGroupTest, JoinsOfOneCanonicalTextShareAGroupAndFailuresGiveNoHandle)
{
    P2PGroupNode& a = add();
    const std::string canonical = "G:0100" + p2pSpecOption(0x7f, { 2 });
    P2PGroupHandle* first = a.join(canonical);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isOpen());
    EXPECT_TRUE(first->mayRoute());
    // Extras after the marker join the same group, which keeps the first
    // join's version and overlay.
    P2PGroupHandle* second = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 2000)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->group(), second->group());
    EXPECT_EQ(a.manager->groupCount(), 1u);
    EXPECT_EQ(first->group()->version(), 2u);
    // This is a version 2 group, so the identifier is the digest of the digest of the canonical
    // text.
    EXPECT_EQ(
        first->group()->groupId(), p2pHex(p2pSha256(p2pSha256(Bytes(canonical.begin(), canonical.end())))));
    EXPECT_EQ(a.sockets.opened.size(), 1u) << "the second join's address is added to the group";

    // A publish password without its authorisation: the join succeeds, the
    // handle may not publish; with it, it may.
    const Bytes salt = { 7, 7 };
    const Bytes secret = { 'o', 'p', 'e', 'n' };
    Bytes salted = salt;
    salted.insert(salted.end(), secret.begin(), secret.end());
    Bytes password = salt;
    const Bytes digest = p2pSha256(salted);
    password.insert(password.end(), digest.begin(), digest.end());
    // Option 0x05 holds the salt followed by the digest of salt and secret, here 2 + 32 bytes. The
    // secret itself is not part of the text that viewers are given.
    const std::string guarded = "G:0101" + p2pSpecOption(0x05, password);
    P2PGroupHandle* viewer = a.join(guarded);
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->mayPublish());
    // The authorisation has to stand behind the marker. In front of it, it would change the
    // canonical text, and the publisher would end up in a group of its own.
    P2PGroupHandle* publisher = a.join(guarded + "00" + p2pSpecOption(0x15, secret));
    ASSERT_NE(publisher, nullptr);
    EXPECT_TRUE(publisher->mayPublish());
    // Rights belong to the handle and not to the group: both handles share one group, yet only one
    // of them may publish.
    EXPECT_EQ(viewer->group(), publisher->group());
    const uint8_t name[] = { 'c', 'a', 'm' };
    EXPECT_FALSE(viewer->publish(name, sizeof name));
    EXPECT_TRUE(publisher->publish(name, sizeof name));

    // Refusals.
    EXPECT_EQ(a.manager->join("G:0100", nullptr, nullptr), nullptr) << "no listener";
    for (const char* bad : { "g:", "G:010", "G:0501", "" })
        EXPECT_EQ(a.join(bad), nullptr) << bad;
    // Ports below 1024 are refused, so 1023 and 1024 test both sides of the limit.
    EXPECT_EQ(a.join("G:" + p2pSpecOption(0x0a, lanGroup(1, 1023))), nullptr);
    ASSERT_NE(a.join("G:" + p2pSpecOption(0x0a, lanGroup(1, 1024))), nullptr);
    // The three are the version 2 group, the guarded one and the one just joined on port 1024. The
    // refused joins left no group behind.
    EXPECT_EQ(a.manager->groupCount(), 3u);

    // Without peer-to-peer the overlay's name is the identifier and 32
    // random bytes, shared with nobody.
    P2PGroupHandle* alone = a.join("G:010d");
    ASSERT_NE(alone, nullptr);
    // The name is hexadecimal text: 64 digits of identifier followed by 64 digits for the 32
    // random bytes.
    EXPECT_EQ(alone->overlay()->groupId().size(), 128u);
    EXPECT_EQ(std::string(alone->overlay()->groupId().begin(), alone->overlay()->groupId().begin() + 64),
        alone->group()->groupId());
}

TEST_F(P2PGroupTest, BootstrapPeersAndHintsAreIntroducedAtTheServersAddress)
{
    P2PGroupNode& a = add();
    P2PGroupNode& server = add();
    const Bytes bootstrap = randomPeer(1);
    const Bytes hint = randomPeer(2);
    // The empty 0x1b option turns member updates on. Without it the hint received further down
    // would introduce nobody.
    const std::string canonical = "G:0100" + p2pSpecOption(0x1b);
    const std::string spec
        = canonical + "00" + p2pSpecOption(0x0b, bootstrap) + p2pSpecOption(0x0a, lanGroup(1, 5000));
    // Without a server flow nobody is introduced.
    P2PGroupHandle* before = a.join(spec);
    ASSERT_NE(before, nullptr);
    P2POverlay* overlay = before->overlay();
    EXPECT_EQ(overlay->knownPeer(identity(bootstrap)), nullptr);

    // The flow needs time to open before it can serve as the server flow, hence the advance and
    // the check ahead of setServerFlow.
    P2PSendFlow* flow = openTo(*a.host, *server.host);
    ASSERT_NE(flow, nullptr);
    net.advance(500, 50);
    ASSERT_TRUE(flow->isOpen());
    a.manager->setServerFlow(flow);
    // Setting the server flow does not repeat the introductions missed earlier; joining again
    // does. The canonical text is the same, so the group is too, and the overlay pointer taken
    // above stays the right one.
    ASSERT_NE(a.join(spec), nullptr);
    P2PKnownPeer* peer = overlay->knownPeer(identity(bootstrap));
    ASSERT_NE(peer, nullptr);
    // A bootstrap peer is pinned, which marks it as one to connect to, in contrast to the hint
    // below.
    EXPECT_TRUE(peer->flags & P2PKnownPeer::kPinned);
    ASSERT_EQ(peer->candidates.size(), 1u);
    P2PAddress serverAddress;
    const sockaddr_in at = server.host->address();
    serverAddress.setFromSocketAddress(raw(at));
    EXPECT_TRUE(peer->candidates[0]->equals(&serverAddress));

    // A hint of the local network is only known.
    Bytes plain { uint8_t(hint.size() + 1), 0x1b };
    plain.insert(plain.end(), hint.begin(), hint.end());
    receive(a, p2pSealLan(canonical, plain));
    P2PKnownPeer* hinted = overlay->knownPeer(identity(hint));
    ASSERT_NE(hinted, nullptr);
    EXPECT_TRUE(hinted->flags & P2PKnownPeer::kHint);
    EXPECT_FALSE(hinted->flags & P2PKnownPeer::kPinned);

    // A group with a server channel names itself to the server once, on a
    // group control flow of the server flow's session. (A peer instance
    // refuses group control flows, so the message is read where it waits.)
    const std::string channelled = "G:0100" + p2pSpecOption(0x0c);
    P2PGroupHandle* withChannel = a.join(channelled);
    ASSERT_NE(withChannel, nullptr);
    // The second join must not announce the group again; the single queued fragment checked below
    // shows that it did not.
    ASSERT_NE(a.join(channelled), nullptr);
    auto* channel = static_cast<P2PSendFlow*>(withChannel->group()->serverChannel());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->session(), flow->session());
    EXPECT_EQ(channel->priority(), 3);
    EXPECT_EQ(channel->sendBufferLimit(), 0x10000u);
    EXPECT_EQ(channel->kind(), 2u);
    ASSERT_NE(channel->metadata(), nullptr);
    P2PFlowDescriptor* descriptor
        = a.host->instance().codec()->decode(channel->metadata()->data(), channel->metadata()->length());
    // The decoded descriptor belongs to the test, which releases it after the check.
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->kind(), P2PFlowDescriptor::kGroupControl);
    descriptor->release();
    ASSERT_EQ(channel->queuedFragments(), 1u);
    // After the leading 0x01 comes one option: length 0x21, type 0x15 and the identifier as 32 raw
    // bytes, 35 bytes in all. The group has no version option, so the identifier is a single
    // digest.
    Bytes expected { 0x01, 0x21, 0x15 };
    const Bytes id = p2pSha256(Bytes(channelled.begin(), channelled.end()));
    expected.insert(expected.end(), id.begin(), id.end());
    const P2PBuffer& data = channel->fragmentAt(0)->data;
    EXPECT_EQ(Bytes(data.data(), data.data() + data.length()), expected);
    withChannel->close();
    // A group lasts until its last handle closes, so each one is closed before the count is
    // expected to reach zero.
    for (P2PGroupHandle* handle : a.handles)
        handle->close();
    EXPECT_EQ(a.manager->groupCount(), 0u);
    flow->release();
}

TEST_F(P2PGroupTest, AnnouncementsCarryThePeerIdAndAnswerRequestTwiceThenComeEveryHalfMinute)
{
    P2PGroupNode& a = add();
    const std::string canonical = "G:" + p2pSpecOption(0x1b);
    const Bytes withSource = { 239, 1, 2, 9, 0x13, 0x88, 127, 0, 0, 1 };
    const uint64_t joined = net.time;
    ASSERT_NE(
        a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)) + p2pSpecOption(0x0a, withSource)),
        nullptr);
    // Both addresses get a socket for receiving, although only the plain one is sent to. That is
    // why each round below adds one datagram and not two.
    ASSERT_EQ(a.sockets.opened.size(), 2u);
    net.advance(80, 5);
    ASSERT_EQ(a.sockets.sent.size(), 1u);
    // The first announcement waits a random moment of at least 20 ms. The clock moves in steps of
    // 5 ms, so the upper bound allows for one step.
    EXPECT_GE(a.sockets.sent[0].time, joined + 20);
    EXPECT_LT(a.sockets.sent[0].time, joined + 85);
    net.advance(1000, 5);
    ASSERT_EQ(a.sockets.sent.size(), 2u);
    EXPECT_EQ(a.sockets.sent[1].time - a.sockets.sent[0].time, 1000u);
    // At least 25 s lie between regular announcements, so 31 s has room for one but not for two.
    net.advance(31000, 100);
    ASSERT_EQ(a.sockets.sent.size(), 3u);
    const uint64_t gap = a.sockets.sent[2].time - a.sockets.sent[1].time;
    EXPECT_GE(gap, 25000u);
    // The extra 100 ms is the step of the clock: a timer due at 30000 ms may be seen to run one
    // step late.
    EXPECT_LE(gap, 30100u);

    const Bytes peer = a.peerId();
    for (size_t i = 0; i < a.sockets.sent.size(); ++i) {
        SCOPED_TRACE(i);
        const P2PRecordingSockets::Sent& sent = a.sockets.sent[i];
        EXPECT_EQ(sent.port, 5000) << "never to the source-specific address";
        // The announcement is padded with zeros to 48 bytes, three blocks of 16, and an 8-byte tag
        // follows the ciphertext.
        ASSERT_EQ(sent.bytes.size(), 56u);
        // The first two announcements ask others to answer soon, the later regular one does not.
        Bytes expected = p2pAnnouncement(peer, i < 2);
        expected.resize(48, 0);
        EXPECT_EQ(p2pOpenLan(canonical, sent.bytes), expected);
    }

    // A version 2 group's identifier is digested twice; its local-network
    // keys stay those of the first digest.
    P2PGroupNode& b = add();
    const std::string second = "G:" + p2pSpecOption(0x1b) + p2pSpecOption(0x7f, { 2 });
    P2PGroupHandle* handle = b.join(second + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->group()->groupId(), p2pHex(p2pSha256(p2pSha256(Bytes(second.begin(), second.end())))));
    // The first announcement is due within 85 ms, and the second follows a full second later, so
    // exactly one has been sent by now.
    net.advance(100, 10);
    ASSERT_EQ(b.sockets.sent.size(), 1u);
    Bytes expected = p2pAnnouncement(b.peerId(), true);
    expected.resize(48, 0);
    EXPECT_EQ(p2pOpenLan(second, b.sockets.sent[0].bytes), expected);
}

TEST_F(P2PGroupTest, ReceivedDatagramsAreCheckedAndIntroduceOtherMembersOnly)
{
    P2PGroupNode& a = add();
    const std::string canonical = "G:" + p2pSpecOption(0x1b);
    P2PGroupHandle* handle = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    P2PGroup* group = handle->group();
    P2POverlay* overlay = group->overlay();
    // Sending resets the timer and the counters checked below, so nothing may still be due from
    // the join itself.
    net.advance(1200, 10); // both fast announcements gone
    ASSERT_EQ(group->fastAnnouncements(), 0u);
    auto known = [&](const Bytes& peer) { return overlay->knownPeer(identity(peer)); };

    // Malformed datagrams introduce nobody.
    const Bytes stranger = randomPeer(1);
    Bytes wrongTag = p2pSealLan(canonical, p2pAnnouncement(stranger, false));
    // One flipped bit in the last byte damages the tag and leaves the ciphertext as it was.
    wrongTag.back() ^= 1;
    Bytes huge = p2pAnnouncement(stranger, false);
    // 8192 is a multiple of 16, and the datagram is sealed with the right keys, so the length is
    // left as the one reason to drop it.
    huge.resize(8192, 0); // whole blocks, sealed and tagged: only too long
    Bytes unaligned = p2pSealLan(canonical, p2pAnnouncement(stranger, false));
    // One byte less leaves 47 bytes of ciphertext in front of the 8-byte tag, which is not a
    // multiple of 16.
    unaligned.erase(unaligned.begin());
    const struct {
        const char* name;
        Bytes datagram;
    } drops[] = {
        { "wrong last byte", wrongTag },
        { "8192 bytes of ciphertext", p2pSealLan(canonical, huge) },
        { "8192 + 16 bytes", Bytes(8192 + 16, 0) },
        { "not whole blocks", unaligned },
        { "shorter than a tag", Bytes(7, 0) },
        { "another group's keys", p2pSealLan("G:", p2pAnnouncement(stranger, false)) },
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        receive(a, drop.datagram);
        EXPECT_EQ(known(stranger), nullptr);
    }
    // Confirms that the helper really built the oversized datagram, 8192 bytes of ciphertext and
    // the tag. Otherwise the case above could pass for another reason.
    ASSERT_EQ(p2pSealLan(canonical, huge).size(), 8192u + 8u);

    // The own announcement, echoed with its request, changes nothing.
    const uint32_t due = group->announceTimer()->dueTime();
    receive(a, p2pSealLan(canonical, p2pAnnouncement(a.peerId(), true)));
    EXPECT_EQ(group->announceTimer()->dueTime(), due);
    EXPECT_EQ(group->suppressCount(), 0u);
    EXPECT_EQ(group->lanMemberCount(), 0u);
    // A node must not enter itself as a peer, even though its own announcement is well formed and
    // correctly sealed.
    EXPECT_EQ(known(a.peerId()), nullptr);

    // Another member defers the timer by 15 to 30 s; the first ten are
    // connected to, later ones only known.
    for (uint8_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(int(i));
        receive(a, p2pSealLan(canonical, p2pAnnouncement(randomPeer(uint8_t(10 + i)), false)),
            uint16_t(6000 + i));
        P2PKnownPeer* peer = known(randomPeer(uint8_t(10 + i)));
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ((peer->flags & P2PKnownPeer::kPinned) != 0, i < 10);
        EXPECT_EQ((peer->flags & P2PKnownPeer::kHint) != 0, i >= 10);
        // Due times are 32-bit, so the clock is cut to the same width; the unsigned difference
        // stays right even when the value wraps.
        const uint32_t wait = group->announceTimer()->dueTime() - uint32_t(net.time);
        EXPECT_GE(wait, 15000u);
        EXPECT_LT(wait, 30000u);
    }
    // The count stops at ten although twelve members were heard.
    EXPECT_EQ(group->lanMemberCount(), 10u);

    // A request to answer soon brings the timer forward and makes the next
    // five announcements leave it alone.
    receive(a, p2pSealLan(canonical, p2pAnnouncement(randomPeer(40), true)));
    const uint32_t soon = group->announceTimer()->dueTime() - uint32_t(net.time);
    EXPECT_GE(soon, 125u);
    EXPECT_LT(soon, 500u);
    EXPECT_EQ(group->suppressCount(), 5u);
    // Without suppression this announcement would push the timer back by 15 s or more, and the
    // requester would wait in vain for an early answer. Instead it uses up one of the five.
    receive(a, p2pSealLan(canonical, p2pAnnouncement(randomPeer(41), false)));
    EXPECT_EQ(group->suppressCount(), 4u);
    EXPECT_EQ(group->announceTimer()->dueTime() - uint32_t(net.time), soon);
    // An announcement sent resets the count.
    net.advance(600, 10);
    EXPECT_EQ(group->suppressCount(), 0u);
}

// Nothing but the missing 0x1b option sets this group apart from the announcing ones: it has an
// address and an open socket, and the datagram is sealed with its own keys.
TEST_F(P2PGroupTest, MemberUpdatesOffMeansNoAnnouncementsAndNoIntroductions)
{
    P2PGroupNode& a = add();
    const std::string canonical = "G:0100";
    P2PGroupHandle* handle = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->group()->announceTimer(), nullptr);
    receive(a, p2pSealLan(canonical, p2pAnnouncement(randomPeer(3), true)));
    EXPECT_EQ(handle->group()->overlay()->knownPeer(identity(randomPeer(3))), nullptr);
    // Two seconds would cover both fast announcements, due at most 85 ms after the join and one
    // second after that.
    net.advance(2000, 100);
    EXPECT_TRUE(a.sockets.sent.empty());
}

TEST_F(P2PGroupTest, LargePostingsReachTheHandlesButAreNotPassedOn)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    P2PGroupNode& c = add();
    const std::string spec = "G:" + p2pSpecOption(0x03);
    P2PGroupHandle* ha = a.join(spec);
    P2PGroupHandle* hb = b.join(spec);
    P2PGroupHandle* hc = c.join(spec);
    ASSERT_TRUE(ha && hb && hc);
    // C talks only with B.
    const uint16_t cPort = c.host->address().sin_port;
    const uint16_t bPort = b.host->address().sin_port;
    // Lets a datagram through if C has no part in it or B is its other end. One from A to C
    // touches C but not B and is dropped, which leaves the chain A, B, C: whatever C hears of A's
    // postings must have been forwarded by B.
    net.deliver = [=](const P2PDatagram& d) {
        const bool touchesC = d.to.sin_port == cPort || d.from.sin_port == cPort;
        return !touchesC || d.to.sin_port == bPort || d.from.sin_port == bPort;
    };
    link(a, b, ha->group());
    link(b, c, hb->group());
    net.advance(3000, 100);
    // One connect event for each of the two neighbours, which shows that the chain stands before
    // anything is posted.
    EXPECT_EQ(b.listener.count("connect "), 2);

    // The two sizes lie on either side of the forwarding limit: 16384 bytes are still passed on,
    // one byte more is not.
    const std::string large(16385, 'x');
    const std::string limit(16384, 'y');
    ASSERT_TRUE(ha->post(reinterpret_cast<const uint8_t*>(large.data()), uint32_t(large.size()), false));
    ASSERT_TRUE(ha->post(reinterpret_cast<const uint8_t*>(limit.data()), uint32_t(limit.size()), false));
    net.advance(5000, 50);
    EXPECT_EQ(b.listener.count("posting 16385"), 1);
    EXPECT_EQ(b.listener.count("posting 16384"), 1);
    // B received this posting and handed it to its own handle, so the message was not refused as
    // such; it merely stops there.
    EXPECT_EQ(c.listener.count("posting 16385"), 0) << "not forwarded";
    EXPECT_EQ(c.listener.count("posting 16384"), 1);

    // A group without posting refuses to post.
    P2PGroupHandle* quiet = a.join("G:0100");
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->post(reinterpret_cast<const uint8_t*>("x"), 1, false));
}

// Handles are told about names, not streams. The group counts the streams under each name and
// reports the name with the first of them and its end with the last.
TEST_F(P2PGroupTest, StreamsOfOneNameArePublishedOnceAndUnpublishedAfterTheLast)
{
    P2PGroupNode& a = add();
    const std::string spec = "G:" + p2pSpecOption(0x01);
    // A recorder of its own keeps the watcher's events apart from those of the two publishing
    // handles on the same node.
    P2PGroupRecorder observer;
    P2PGroupHandle* watcher = a.join(spec, &observer);
    P2PGroupHandle* first = a.join(spec);
    P2PGroupHandle* second = a.join(spec);
    ASSERT_TRUE(watcher && first && second);
    net.advance(10, 10); // the replay of the (empty) state
    const uint8_t name[] = { 'c', 'a', 'm' };
    ASSERT_TRUE(first->publish(name, sizeof name));
    ASSERT_TRUE(second->publish(name, sizeof name));
    P2PGroup* group = watcher->group();
    EXPECT_EQ(group->streamCount(), 2u);
    EXPECT_EQ(observer.count("published cam"), 1);
    // The pointers are collected first so that no stream is closed while the overlay's map is
    // being walked.
    std::vector<P2PGroupStream*> streams;
    for (auto& entry : group->overlay()->streams())
        streams.push_back(entry.second);
    ASSERT_EQ(streams.size(), 2u);
    streams[0]->close();
    EXPECT_EQ(observer.count("unpublished"), 0);
    streams[1]->close();
    EXPECT_EQ(observer.count("unpublished cam"), 1);
    EXPECT_EQ(group->streamCount(), 0u);
    // The entry for the name goes with its last stream, so an ended name leaves no empty entry
    // behind.
    EXPECT_TRUE(group->streamsByName().empty());
}

TEST_F(P2PGroupTest, AWaitingHandleAttachesOnlyToAStreamOfExactlyItsName)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    const std::string spec = "G:" + p2pSpecOption(0x01);
    P2PGroupHandle* longer = a.join(spec);
    P2PGroupHandle* exact = a.join(spec);
    P2PGroupHandle* player = b.join(spec);
    ASSERT_TRUE(longer && exact && player);
    link(a, b, longer->group());
    net.advance(2000, 100);
    const uint8_t cam[] = { 'c', 'a', 'm' };
    const uint8_t camera[] = { 'c', 'a', 'm', 'e', 'r', 'a' };
    // No stream has this name yet. The call succeeds all the same and puts the handle into the
    // group's waiting set.
    ASSERT_TRUE(player->play(cam, sizeof cam));
    EXPECT_TRUE(player->group()->isWaiting(player));
    // The stream with the longer name is published first, so a match on the leading characters
    // alone would attach the player to the wrong one.
    ASSERT_TRUE(longer->publish(camera, sizeof camera));
    ASSERT_TRUE(exact->publish(cam, sizeof cam));
    for (int i = 0; i < 5; ++i) {
        const std::string one = "camera " + std::to_string(i);
        const std::string other = "cam " + std::to_string(i);
        ASSERT_TRUE(longer->sendToStream(reinterpret_cast<const uint8_t*>(one.data()), uint32_t(one.size())));
        ASSERT_TRUE(
            exact->sendToStream(reinterpret_cast<const uint8_t*>(other.data()), uint32_t(other.size())));
        net.advance(200, 20);
    }
    net.advance(2000, 100);
    EXPECT_EQ(b.listener.count("published camera"), 1);
    // The count matches events by their beginning, so "published camera" is counted here as well
    // as "published cam".
    EXPECT_EQ(b.listener.count("published cam"), 2);
    EXPECT_EQ(b.listener.count("message camera"), 0);
    EXPECT_EQ(b.listener.count("started"), 1);
    // The space after the name keeps messages of the camera stream out of this count.
    EXPECT_GE(b.listener.count("message cam "), 1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->group()->isWaiting(player));
    const size_t started = size_t(
        std::find(b.listener.events.begin(), b.listener.events.end(), "started") - b.listener.events.begin());
    // Guards the access to the next event, which would be out of range if "started" were the last
    // event or missing.
    ASSERT_LT(started + 1, b.listener.events.size());
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(b.listener.events[started + 1].rfind("message cam ", 0), 0u) << "started comes first";

    // Silent for its window and 5 s after its last message arrived (the
    // in-order delivery holds messages a fetch period or so), the stream
    // loses the handle to the waiting set; its next message takes it back
    // without a new start.
    int waitedFor = 0;
    // Waits in steps of 100 ms for at most 20 s, so the test ends even if the handle never returns
    // to the waiting set.
    while (!player->group()->isWaiting(player) && waitedFor < 20000) {
        net.advance(100, 100);
        waitedFor += 100;
    }
    EXPECT_TRUE(player->group()->isWaiting(player));
    // The 13000 ms are the 5 s margin and a window of 8 s. Some of that time had already passed
    // before the count began, at least the 2 s advanced after the last round of messages, and 3000
    // ms are allowed for it.
    EXPECT_GE(waitedFor, 13000 - 3000) << "not before the window and the margin";
    const std::string again = "cam again";
    // The stream was never closed, it only fell silent, so the same publisher can go on sending on
    // it.
    ASSERT_TRUE(exact->sendToStream(reinterpret_cast<const uint8_t*>(again.data()), uint32_t(again.size())));
    net.advance(5000, 20);
    EXPECT_EQ(b.listener.count("message cam again"), 1);
    EXPECT_EQ(b.listener.count("started"), 1);
    EXPECT_FALSE(player->group()->isWaiting(player));
}

TEST_F(P2PGroupTest, RoutedMessagesReachOnlyGroupsThatRoute)
{
    P2PGroupNode& a = add();
    P2PGroupRecorder routing, plain;
    P2PGroupHandle* routed = a.join("G:0100", &routing);
    P2PGroupHandle* unrouted = a.join("G:" + p2pSpecOption(0x03), &plain);
    ASSERT_TRUE(routed && unrouted);
    const uint8_t message[] = { 'h', 'i' };
    for (P2PGroupHandle* handle : { routed, unrouted }) {
        // Routes through the overlay directly, which does not ask whether the group routes.
        // Whether the handle hears the message is then up to the group alone.
        P2POverlay* overlay = handle->overlay();
        P2PRingPosition start, end;
        start.setZero();
        end.setMaximum();
        // The target is the node's own position and the bounds span the whole ring, so the message
        // ends here. The result 1 stands for local delivery; 0 means that it went on to a
        // neighbour.
        EXPECT_EQ(
            overlay->routeToNearest(overlay->ownRingPosition(), start, end, message, sizeof message), 1);
    }
    EXPECT_EQ(routing.count("routed local hi"), 1);
    EXPECT_TRUE(plain.events.empty());
    // The handle's own send: the whole ring when both bounds are absent,
    // refused with one bound or without routing.
    const std::string own = routed->localCoverageFrom();
    // The ring position as text: 32 bytes in 64 digits.
    EXPECT_EQ(own.size(), 64u);
    // The node has no neighbours, so it is the nearest one to whatever address is named, and the
    // message comes back to it.
    EXPECT_EQ(routed->sendToNearest(message, sizeof message, "00", nullptr, nullptr), 1);
    // The result -2 marks a refused call: a single bound, an address that is not hexadecimal, or a
    // group without routing.
    EXPECT_EQ(routed->sendToNearest(message, sizeof message, "00", "00", nullptr), -2);
    EXPECT_EQ(routed->sendToNearest(message, sizeof message, "zz", nullptr, nullptr), -2);
    EXPECT_EQ(unrouted->sendToNearest(message, sizeof message, "00", nullptr, nullptr), -2);
    EXPECT_EQ(unrouted->sendToNeighbor(message, sizeof message, 2), -2);
    // One from the overlay call and one from the handle's accepted send. The refused calls
    // delivered nothing.
    EXPECT_EQ(routing.count("routed local hi"), 2);
}

// The two handles on node A share one group and one socket. The first close may only take away its
// handle; the second has to take down the overlay, the timers, the address and the socket.
TEST_F(P2PGroupTest, TheLastHandleShutsTheGroupDownAndTheManagerClosesTheRest)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    const std::string spec = "G:0100" + p2pSpecOption(0x1b) + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000));
    P2PGroupHandle* first = a.join(spec);
    P2PGroupHandle* second = a.join(spec);
    P2PGroupHandle* remote = b.join(spec);
    ASSERT_TRUE(first && second && remote);
    link(a, b, first->group());
    net.advance(2000, 100);
    P2PGroup* group = first->group();
    P2POverlay* overlay = group->overlay();
    EXPECT_EQ(overlay->neighbourCount(), 1u);
    // The replay gate: each handle hears of the neighbour once.
    EXPECT_EQ(a.listener.count("connect " + std::string(b.host->crypto().peerIdHex())), 2);

    first->close();
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(group->isClosing());
    second->close();
    EXPECT_TRUE(group->isClosing());
    EXPECT_TRUE(overlay->isClosing());
    EXPECT_EQ(overlay->neighbourCount(), 0u);
    EXPECT_EQ(a.manager->groupCount(), 0u);
    EXPECT_EQ(a.manager->multicastAddressCount(), 0u);
    // Both handles named the address, but the group opened a single socket for it, so a single one
    // is closed.
    ASSERT_EQ(a.sockets.closed.size(), 1u);
    EXPECT_EQ(a.sockets.closed[0], a.sockets.opened[0].id);
    const size_t sent = a.sockets.sent.size();
    // Regular announcements come 25 to 30 s apart, so within 60 s a timer still running would have
    // shown itself.
    net.advance(60000, 1000);
    EXPECT_EQ(a.sockets.sent.size(), sent) << "no announcements after shutdown";
    // The far side sees the neighbour go, once, for its single handle.
    EXPECT_EQ(b.listener.count("disconnect "), 1);

    // The manager's close shuts every group down and closes its handles.
    P2PGroupHandle* other = b.join("G:0101");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(b.manager->groupCount(), 2u);
    // Closing the manager does not wait for the handles: both are still open at this point and are
    // closed by the call.
    b.manager->close();
    EXPECT_EQ(b.manager->groupCount(), 0u);
    EXPECT_FALSE(remote->isOpen());
    EXPECT_FALSE(other->isOpen());
    // Only the first of B's two groups had a local-network address, so there is one socket to
    // close.
    EXPECT_EQ(b.sockets.closed.size(), 1u);
}

} // namespace
} // namespace p2p

namespace p2p {
namespace {

TEST_F(P2PGroupTest, PeerIdentifiersBecomeGroupAddressesAndServerIntroductions)
{
    P2PGroupNode& a = add();
    P2PGroupNode& server = add();
    P2PGroupHandle* handle = a.join("G:0100");
    ASSERT_NE(handle, nullptr);
    const Bytes peer = randomPeer(7);
    // The ring position of 0x21 0x0F and the identifier, whatever its
    // length; text that is not whole bytes of hexadecimal digits fails.
    struct Case {
        std::string text;
        bool parses;
        Bytes identifier;
    };
    // Digits of either case are accepted, so "ABCD" and the lower-case text of AB CD lead to the
    // same address. "abc" is half a byte short, "abzz" has digits that are not hexadecimal, and
    // the empty text names no peer.
    const Case cases[] = {
        { p2pHex(peer), true, peer },
        { p2pHex(Bytes { 0xAB, 0xCD }), true, { 0xAB, 0xCD } },
        { "ABCD", true, { 0xAB, 0xCD } },
        { "abc", false, {} },
        { "abzz", false, {} },
        { "", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[32] = {};
        EXPECT_EQ(handle->groupAddressOfPeer(c.text.c_str(), out), c.parses);
        if (c.parses) {
            // The address is the digest of the overlay's name for the peer: for AB CD that is the
            // digest of the four bytes 03 0F AB CD, the length 3 counting the type and two bytes
            // of identifier.
            EXPECT_EQ(Bytes(out, out + 32), p2pSha256(identity(c.identifier)));
        }
    }
    uint8_t out[32];
    EXPECT_FALSE(handle->groupAddressOfPeer(nullptr, out));
    EXPECT_EQ(identity(peer)[0], 0x21);

    // Introductions go through the server's address, so none without a
    // server flow.
    EXPECT_FALSE(handle->addPeer(p2pHex(peer).c_str(), false));
    P2PSendFlow* flow = openTo(*a.host, *server.host);
    ASSERT_NE(flow, nullptr);
    net.advance(500, 50);
    a.manager->setServerFlow(flow);
    // With a server flow in place the identifier itself is what fails: five digits are not whole
    // bytes, and null names nobody.
    EXPECT_FALSE(handle->addPeer("12345", false));
    EXPECT_FALSE(handle->addPeer(nullptr, true));
    const Bytes marked = randomPeer(8);
    for (const Bytes& id : { peer, marked }) {
        // The second argument is false for the first peer and true for the second. Both are
        // accepted and get the server's address as their single candidate.
        EXPECT_TRUE(handle->addPeer(p2pHex(id).c_str(), id == marked));
        P2PKnownPeer* known = handle->overlay()->knownPeer(identity(id));
        ASSERT_NE(known, nullptr);
        ASSERT_EQ(known->candidates.size(), 1u);
        P2PAddress at;
        const sockaddr_in address = server.host->address();
        at.setFromSocketAddress(raw(address));
        EXPECT_TRUE(known->candidates[0]->equals(&at));
    }
    handle->close();
    flow->release();
}

TEST_F(P2PGroupTest, MulticastParametersFollowTheStreamAHandlePlaysOrPublishes)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    const std::string spec = "G:" + p2pSpecOption(0x01);
    P2PGroupHandle* publisher = a.join(spec);
    P2PGroupHandle* player = b.join(spec);
    ASSERT_TRUE(publisher && player);
    link(a, b, publisher->group());
    net.advance(2000, 100);

    // No stream, no information.
    P2PMulticastInfo info;
    // A null record merely asks whether there is anything to report; without a stream the answer
    // is no in either form.
    EXPECT_FALSE(player->multicastInfo(nullptr));
    EXPECT_FALSE(player->multicastInfo(&info));

    // The publisher's values go into its stream and so to its players; a
    // value the player set before playing yields to the stream's own.
    publisher->setMulticastWindowDuration(6000);
    publisher->setMulticastFetchPeriod(1500);
    player->setMulticastWindowDuration(1234);
    const uint8_t name[] = { 'l', 'i', 'v', 'e' };
    // A name no stream carries: true, waiting, and nothing reported.
    const uint8_t other[] = { 'n', 'o', 'n', 'e' };
    const size_t events = b.listener.events.size();
    ASSERT_TRUE(player->play(other, sizeof other));
    net.advance(500, 100);
    EXPECT_EQ(b.listener.events.size(), events);
    // A second play replaces the name the handle waited for, so it need not be closed in between.
    ASSERT_TRUE(player->play(name, sizeof name));
    ASSERT_TRUE(publisher->publish(name, sizeof name));
    ASSERT_NE(publisher->currentStream(), nullptr);
    EXPECT_EQ(publisher->currentStream()->parameters().windowDuration, 6000u);
    EXPECT_EQ(publisher->currentStream()->parameters().fetchPeriod, 1500u);
    EXPECT_TRUE(publisher->multicastInfo(nullptr));
    // The player attaches when a message of the stream reaches it, so a few have to be sent before
    // it can be expected to play.
    for (int i = 0; i < 4; ++i) {
        const std::string message = "live " + std::to_string(i);
        ASSERT_TRUE(publisher->sendToStream(
            reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size())));
        net.advance(200, 20);
    }
    net.advance(2000, 100);
    ASSERT_TRUE(player->isPlaying());
    // The value is the publisher's 6000 and no longer the 1234 the player had set for itself.
    EXPECT_EQ(player->multicastWindowDuration(), 6000u);
    EXPECT_EQ(player->multicastFetchPeriod(), 1500u);

    // Set while playing, the value changes the played stream.
    struct Setting {
        const char* name;
        void (P2PGroupHandle::*set)(uint32_t);
        uint32_t P2PStreamParameters::*field;
        uint32_t value;
    };
    const Setting settings[] = {
        { "window", &P2PGroupHandle::setMulticastWindowDuration, &P2PStreamParameters::windowDuration, 3000 },
        { "relay margin", &P2PGroupHandle::setMulticastRelayMarginDuration, &P2PStreamParameters::relayMargin,
            2500 },
        { "availability", &P2PGroupHandle::setMulticastAvailabilityUpdatePeriod,
            &P2PStreamParameters::availabilityPeriod, 250 },
        { "fetch", &P2PGroupHandle::setMulticastFetchPeriod, &P2PStreamParameters::fetchPeriod, 3500 },
        { "push limit", &P2PGroupHandle::setMulticastPushNeighborLimit, &P2PStreamParameters::pushLimit, 2 },
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        (player->*s.set)(s.value);
        EXPECT_EQ(player->currentStream()->parameters().*s.field, s.value);
    }
    EXPECT_EQ(player->multicastWindowDuration(), 3000u);
    player->setMulticastAvailabilitySendToAll(true);
    EXPECT_TRUE(player->currentStream()->parameters().sendToAll);
    EXPECT_TRUE(player->multicastAvailabilitySendToAll());

    // The record: the stream's counters in order, nothing from a server or
    // IP multicast.
    EXPECT_TRUE(player->multicastInfo(nullptr));
    info.values[P2PMulticastInfo::kFragmentsReceivedFromServer] = 99;
    ASSERT_TRUE(player->multicastInfo(&info));
    const uint64_t* counters = player->currentStream()->counters();
    // The eight peer counters of the stream lie in the record in the same order, starting at the
    // bytes pushed to peers. The two orders must stay in step, because the copy is checked by
    // position.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(info.values[P2PMulticastInfo::kBytesPushedToPeers + i], double(counters[i])) << i;
    // A fragment may arrive pushed by the peer or on request, depending on timing. That some bytes
    // came is certain, but not by which way, so the sum is tested.
    EXPECT_GT(info.values[P2PMulticastInfo::kBytesPushedFromPeers]
            + info.values[P2PMulticastInfo::kBytesRequestedFromPeers],
        0.0);
    for (uint32_t i = P2PMulticastInfo::kSendControlBytesPerSecondToServer; i < P2PMulticastInfo::kFieldCount;
         ++i)
        EXPECT_EQ(info.values[i], 0.0) << i;
}

// The right to post limits what a handle sends and not what it hears. Option 0x07 guards posting
// and 0x17 carries its authorisation, as 0x05 and 0x15 do for publishing.
TEST_F(P2PGroupTest, AHandleThatMayNotPostStillHearsPostingsWithItsGroup)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    const Bytes salt = { 3, 1 };
    const Bytes secret = { 'p', 'o', 's', 't' };
    Bytes salted = salt;
    salted.insert(salted.end(), secret.begin(), secret.end());
    Bytes password = salt;
    const Bytes digest = p2pSha256(salted);
    password.insert(password.end(), digest.begin(), digest.end());
    const std::string guarded = "G:0103" + p2pSpecOption(0x07, password);
    const std::string authorised = guarded + "00" + p2pSpecOption(0x17, secret);
    // Reader and viewer live on the same node and share a group, so each needs its own recorder to
    // show that it heard the posting itself.
    P2PGroupRecorder readerEvents, viewerEvents;
    P2PGroupHandle* poster = a.join(authorised);
    P2PGroupHandle* reader = b.join(authorised, &readerEvents);
    P2PGroupHandle* viewer = b.join(guarded, &viewerEvents);
    // All three share the canonical text, since the authorisation stands behind the marker.
    ASSERT_TRUE(poster && reader && viewer);
    EXPECT_FALSE(viewer->mayPost());
    link(a, b, poster->group());
    net.advance(2000, 100);

    const uint8_t hello[] = { 'h', 'e', 'l', 'l', 'o' };
    EXPECT_FALSE(viewer->post(hello, sizeof hello, false));
    ASSERT_TRUE(poster->post(hello, sizeof hello, false));
    net.advance(5000, 50);
    EXPECT_EQ(readerEvents.count("posting 5"), 1);
    EXPECT_EQ(viewerEvents.count("posting 5"), 1);
    EXPECT_EQ(a.listener.count("posting"), 0) << "nothing came back from the viewer";
}

TEST_F(P2PGroupTest, ShortAddressesRouteToThePositionOfTheirLeadingBytes)
{
    P2PGroupNode& a = add();
    P2PGroupNode& b = add();
    P2PGroupRecorder atB;
    P2PGroupHandle* sender = a.join("G:0100");
    P2PGroupHandle* receiver = b.join("G:0100", &atB);
    ASSERT_TRUE(sender && receiver);
    link(a, b, sender->group());
    net.advance(3000, 100);
    uint8_t own[32], mine[32];
    receiver->overlay()->ownRingPosition().toBytes(own);
    sender->overlay()->ownRingPosition().toBytes(mine);
    // B's first 5 bytes and 27 zeros lie next to B, far from A.
    const std::string near = p2pHex(Bytes(own, own + 5));
    ASSERT_EQ(near.size(), 10u);
    const uint8_t message[] = { 'n', 'e', 'a', 'r' };
    // The result 0 means that the message left for a neighbour; it would be 1 had A been the
    // nearest itself.
    EXPECT_EQ(sender->sendToNearest(message, sizeof message, near.c_str(), nullptr, nullptr), 0);
    net.advance(1000, 50);
    EXPECT_EQ(atB.count("routed near"), 1);
    // One bound alone is refused and sends nothing.
    const std::string self = p2pHex(Bytes(mine, mine + 32));
    EXPECT_EQ(sender->sendToNearest(message, sizeof message, near.c_str(), nullptr, self.c_str()), -2);
    EXPECT_EQ(sender->sendToNearest(message, sizeof message, near.c_str(), self.c_str(), nullptr), -2);
    // Gives a message sent by mistake time to arrive before the count is compared again.
    net.advance(1000, 50);
    EXPECT_EQ(atB.count("routed near"), 1);
}

TEST_F(P2PGroupTest, LocalNetworkDatagramsDescribeStreamsAndCarryTheirFragments)
{
    P2PGroupNode& a = add();
    const std::string canonical = "G:" + p2pSpecOption(0x01);
    P2PGroupHandle* handle = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    P2PGroup* group = handle->group();
    P2POverlay* overlay = group->overlay();
    // The handle waits for the name before any stream exists, so that the descriptor alone makes
    // it play.
    ASSERT_TRUE(handle->play(reinterpret_cast<const uint8_t*>("live"), 4));

    // A descriptor makes the stream; the handle waiting for its name
    // plays it, and the group counts what the local network brings it.
    receive(a, p2pSealLan(canonical, lanOptions({ { 0x21, streamDescriptor("lan-1", "live") } })));
    P2PGroupStream* stream = overlay->findStream(reinterpret_cast<const uint8_t*>("lan-1"), 5);
    ASSERT_NE(stream, nullptr);
    const P2PIpMulticastStats* counted = group->ipMulticastStats(stream);
    ASSERT_NE(counted, nullptr);
    const Bytes one = wholeFragment(1, "one");
    const Bytes two = wholeFragment(2, "two");
    // One fragment stands before the identifier and one after it. Both must reach the stream, so
    // the identifier counts for the whole datagram wherever it stands.
    receive(
        a, p2pSealLan(canonical, lanOptions({ { 0x0d, one }, { 0x01, bytesOf("lan-1") }, { 0x0d, two } })));
    net.advance(100, 10);
    EXPECT_EQ(a.listener.count("message one"), 1);
    EXPECT_EQ(a.listener.count("message two"), 1);
    EXPECT_EQ(counted->fragments, 2u);
    // Counted are the bytes of the encoded fragments, their headers included, and not just the
    // three characters of each message.
    EXPECT_EQ(counted->bytes, one.size() + two.size());
    P2PMulticastInfo info;
    ASSERT_TRUE(handle->multicastInfo(&info));
    EXPECT_EQ(info.values[P2PMulticastInfo::kFragmentsReceivedFromIPMulticast], 2.0);
    EXPECT_EQ(info.values[P2PMulticastInfo::kBytesReceivedFromIPMulticast], double(one.size() + two.size()));
    EXPECT_GT(info.values[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast], 0.0);
    // The total takes in all sources, so it can be no less than the share of the local network.
    EXPECT_GE(info.values[P2PMulticastInfo::kReceiveDataBytesPerSecond],
        info.values[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast]);

    // Fragments of an unknown stream, without an identifier, or
    // malformed reach nothing.
    const struct {
        const char* name;
        Bytes plain;
    } ignored[] = {
        { "unknown stream", lanOptions({ { 0x01, bytesOf("lan-9") }, { 0x0d, wholeFragment(3, "x") } }) },
        { "no identifier", lanOptions({ { 0x0d, wholeFragment(3, "x") } }) },
        { "malformed fragment", lanOptions({ { 0x01, bytesOf("lan-1") }, { 0x0d, { 0xff } } }) },
    };
    for (const auto& datagram : ignored) {
        SCOPED_TRACE(datagram.name);
        receive(a, p2pSealLan(canonical, datagram.plain));
        net.advance(100, 10);
        // The count stays at the two good fragments from before, so an ignored one does not reach
        // the statistics either.
        EXPECT_EQ(counted->fragments, 2u);
        EXPECT_EQ(a.listener.count("message x"), 0);
    }

    // At most 16 bound streams take descriptors from the local network.
    for (int i = 2; i <= 20; ++i)
        receive(a,
            p2pSealLan(canonical,
                lanOptions(
                    { { 0x21, streamDescriptor("lan-" + std::to_string(i), "s" + std::to_string(i)) } })));
    // The stream lan-1 from above counts too. With lan-2 to lan-16 the limit is reached, and
    // lan-17 to lan-20 are refused.
    EXPECT_EQ(group->streamCount(), P2PGroup::kMaxLanStreams);
    EXPECT_EQ(overlay->findStream(reinterpret_cast<const uint8_t*>("lan-17"), 6), nullptr);

    // Without multicast a descriptor makes nothing.
    P2PGroupNode& b = add();
    // This group routes but has no multicast option. The descriptor is the one that made a stream
    // above, sealed with this group's keys.
    const std::string plain = "G:" + p2pSpecOption(0x00);
    P2PGroupHandle* routing = b.join(plain + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(routing, nullptr);
    receive(b, p2pSealLan(plain, lanOptions({ { 0x21, streamDescriptor("lan-1", "live") } })));
    EXPECT_EQ(routing->group()->overlay()->findStream(reinterpret_cast<const uint8_t*>("lan-1"), 5), nullptr);
}

TEST_F(P2PGroupTest, TheSpecifiersStreamDescriptorsBecomeStreamsThatNeverWaitForSilence)
{
    P2PGroupNode& a = add();
    const std::string canonical
        = "G:" + p2pSpecOption(0x01) + p2pSpecOption(0x21, streamDescriptor("fixed", "live"));
    P2PGroupHandle* handle = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    P2PGroup* group = handle->group();
    P2POverlay* overlay = group->overlay();
    // Once the join is through.
    EXPECT_EQ(group->pendingStreamDescriptors().size(), 1u);
    EXPECT_EQ(overlay->findStream(reinterpret_cast<const uint8_t*>("fixed"), 5), nullptr);
    net.advance(10, 1);
    EXPECT_TRUE(group->pendingStreamDescriptors().empty());
    // The idle state is read through the receiving kind of stream, so the cast also checks that a
    // descriptor makes a receiver.
    auto* fixed = dynamic_cast<P2PGroupStreamReceiver*>(
        overlay->findStream(reinterpret_cast<const uint8_t*>("fixed"), 5));
    ASSERT_NE(fixed, nullptr);
    // Zero stands for no limit on silence, which is what keeps this stream active below.
    EXPECT_EQ(fixed->parameters().idleLimit, 0u);

    // A stream the local network described waits after its silence; the
    // specifier's never does.
    receive(a, p2pSealLan(canonical, lanOptions({ { 0x21, streamDescriptor("heard", "other") } })));
    auto* heard = dynamic_cast<P2PGroupStreamReceiver*>(
        overlay->findStream(reinterpret_cast<const uint8_t*>("heard"), 5));
    ASSERT_NE(heard, nullptr);
    ASSERT_TRUE(fixed->isActive() && heard->isActive());
    // Neither stream gets a fragment for 400 s, more than the idle limit of the stream heard on
    // the network.
    net.advance(400000, 1000);
    EXPECT_TRUE(fixed->isActive());
    EXPECT_FALSE(heard->isActive());
}

// Option 0x02 gives the right to replicate. The same calls run on a group with it and on one
// without, so each result follows from the right alone.
TEST_F(P2PGroupTest, ReplicationCallsNeedTheRightAndAnOpenHandle)
{
    P2PGroupNode& a = add();
    P2PGroupHandle* replicating = a.join("G:" + p2pSpecOption(0x02));
    P2PGroupHandle* routing = a.join("G:0100");
    ASSERT_TRUE(replicating && routing);
    ASSERT_TRUE(replicating->mayReplicate());
    const uint8_t object[] = { 1, 2, 3 };
    for (P2PGroupHandle* handle : { replicating, routing }) {
        const bool may = handle == replicating;
        SCOPED_TRACE(may);
        EXPECT_EQ(handle->updateHaveRanges(0, 9, true), may);
        EXPECT_EQ(handle->updateWantRanges(3, 5, true), may);
        EXPECT_EQ(handle->updateWantRanges(3, 5, false), may);
        EXPECT_EQ(handle->writeRequestedObject(17, object, sizeof object), may);
        EXPECT_EQ(handle->denyRequestedObject(18), may);
    }
    // Closing takes the right away: calls that succeeded a moment ago now fail on the same handle.
    replicating->close();
    EXPECT_FALSE(replicating->updateHaveRanges(0, 9, true));
    EXPECT_FALSE(replicating->denyRequestedObject(18));
}

} // namespace
} // namespace p2p

namespace p2p {
namespace {

// The server's side of a group's flows: its stream data flows toward the
// member, on the session of the member's group control flow.
class P2PServerRelayTest : public P2PGroupTest {
protected:
    P2PSendFlow* serverFlow(P2PGroupNode& server, P2PRecvFlow* channel, int32_t kind)
    {
        P2PFlowDescriptor descriptor;
        descriptor.setKind(kind);
        // The flow runs on the session the member's channel came in on, so the server needs no
        // address of the member. The caller owns the returned flow and has to release it.
        P2PSendFlow* flow = server.host->instance().openFlowOnSession(channel, &descriptor, 0, 1, nullptr);
        EXPECT_NE(flow, nullptr);
        if (flow) {
            // Ties the flow to the member's group control flow. On the member's side this
            // association tells which group the flow belongs to.
            EXPECT_TRUE(flow->associateAsReturnFlow(channel));
        }
        return flow;
    }
    static void write(P2PSendFlow* flow, const Bytes& bytes)
    {
        // A fatal assertion ends only this helper, and the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(flow->write(bytes.data(), uint32_t(bytes.size())), 1);
    }
    static Bytes fragmentMessage(uint64_t index, const Bytes& data)
    {
        P2PBuffer out;
        // The type byte 0x20 stands in front of the fragment, so a message is one byte longer than
        // what the relay counts.
        const uint8_t type = 0x20;
        EXPECT_TRUE(out.append(&type, 1));
        EXPECT_TRUE(
            p2pWriteFragment(P2PStreamMessage::kFirst, index, 0, data.data(), uint32_t(data.size()), &out));
        return Bytes(out.data(), out.data() + out.length());
    }
    static std::vector<Bytes> messagesStarting(const P2PRecordingDelegate& delegate, uint8_t type)
    {
        std::vector<Bytes> found;
        // Searches the messages of all flows that reached this delegate, in order of arrival. A
        // caller that expects an exact list must therefore pick a type that no other flow uses.
        for (const auto& message : delegate.messages)
            if (!message.empty() && message[0] == type)
                found.emplace_back(message.begin(), message.end());
        return found;
    }
};

TEST_F(P2PServerRelayTest, AServerFeedsAStreamOnItsDataFlowAndHearsOnTheStreamControlFlow)
{
    P2PGroupNode& a = add();
    P2PGroupNode& server = add();
    P2PSendFlow* toServer = openTo(*a.host, *server.host);
    ASSERT_NE(toServer, nullptr);
    net.advance(500, 50);
    a.manager->setServerFlow(toServer);
    // Incoming flows are offered to the manager first. Without this hook the member would not take
    // the flows the server opens.
    a.host->delegate().offer = [&a](P2PRecvFlow* flow) { return a.manager->offerServerFlow(flow); };
    const std::string spec = "G:0100" + p2pSpecOption(0x01) + p2pSpecOption(0x03) + p2pSpecOption(0x0c);
    P2PGroupHandle* handle = a.join(spec);
    ASSERT_NE(handle, nullptr);
    P2PGroup* group = handle->group();
    net.settle();
    // The group control flow is the latest one to have reached the server, since the join opened
    // it after the flow to the server.
    P2PRecvFlow* channel = server.host->delegate().lastFlow;
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->associatedFlow(), nullptr);

    // Only the first group control flow is taken.
    P2PSendFlow* control = serverFlow(server, channel, P2PFlowDescriptor::kGroupControl);
    P2PSendFlow* secondControl = serverFlow(server, channel, P2PFlowDescriptor::kGroupControl);
    // (A flow shows at the far end with its first message.)
    write(control, { 0x7f });
    net.settle();
    write(secondControl, { 0x7f });
    P2PRecvFlow* taken = group->flowListener().serverGroupFlow();
    ASSERT_NE(taken, nullptr);
    net.settle();
    EXPECT_EQ(group->flowListener().serverGroupFlow(), taken);

    // The data flow's first message describes the stream: a relay, and
    // the stream asks the server 2000 ms ahead.
    const Bytes id { 's', 't', 'r', 'e', 'a', 'm', '-', '1' };
    const Bytes name { 'l', 'i', 'v', 'e' };
    P2PBuffer descriptor;
    ASSERT_TRUE(p2pWriteAnnouncement(id.data(), uint32_t(id.size()), name.data(), uint32_t(name.size()),
        P2PStreamParameters(), &descriptor));
    const Bytes described(descriptor.data(), descriptor.data() + descriptor.length());
    P2PSendFlow* data = serverFlow(server, channel, P2PFlowDescriptor::kStreamData);
    write(data, described);
    net.settle();
    P2PGroupStream* stream = group->overlay()->findStream(id.data(), uint32_t(id.size()));
    ASSERT_NE(stream, nullptr);
    P2PServerRelay* relay = group->flowListener().relay(stream);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(stream->upstreamMargin(), 2000u);
    EXPECT_TRUE(group->flowListener().unboundDataFlows().empty());
    // Receiving alone does not open a control flow; it is made when the member first has something
    // to say about the stream.
    EXPECT_EQ(relay->controlFlow(), nullptr);

    // A statistics request before any control flow opens one and is
    // answered there: no multicast record, so option 0 comes first.
    write(data, { 0x25 });
    net.settle();
    ASSERT_NE(relay->controlFlow(), nullptr);
    EXPECT_EQ(relay->controlFlow()->kind(), uint32_t(P2PFlowDescriptor::kStreamControl));
    std::vector<Bytes> reports = messagesStarting(server.host->delegate(), 0x25);
    ASSERT_EQ(reports.size(), 1u);
    // The type 0x25 is followed by option 0 with the length 2 and the value 0, as nothing has been
    // delivered yet.
    EXPECT_EQ(Bytes(reports[0].begin(), reports[0].begin() + 4), (Bytes { 0x25, 0x02, 0x00, 0x00 }));
    // Thirteen options of three bytes each: length, type and a value small enough for one byte.
    // With the type byte that is 40 bytes.
    EXPECT_EQ(reports[0].size(), 1u + 13 * 3);

    // A fragment twice: counted once, one duplicate notice with its index;
    // a handle playing the stream hears it and sees what the server fed.
    ASSERT_TRUE(handle->play(name.data(), uint32_t(name.size())));
    const Bytes fragment = fragmentMessage(1, { 'a', 'b', 'c', 'd', 'e' });
    write(data, fragment);
    write(data, fragment);
    net.settle();
    EXPECT_EQ(relay->fragmentsFromServer, 1u);
    // The type byte does not count, hence the one less. The fragment header does, unlike in the
    // delivered bytes below, which are the five characters alone.
    EXPECT_EQ(relay->bytesFromServer, fragment.size() - 1);
    // The notice is 0x2D and the index of the repeated fragment, here 1.
    EXPECT_EQ(messagesStarting(server.host->delegate(), 0x2D), (std::vector<Bytes> { { 0x2D, 0x01 } }));
    EXPECT_EQ(relay->deliveredFragments, 1u);
    EXPECT_EQ(relay->highestDeliveredIndex, 1u);
    EXPECT_EQ(relay->deliveredBytes, 5u);
    P2PMulticastInfo info;
    ASSERT_TRUE(handle->multicastInfo(&info));
    EXPECT_EQ(info.values[P2PMulticastInfo::kFragmentsReceivedFromServer], 1.0);
    EXPECT_EQ(info.values[P2PMulticastInfo::kBytesReceivedFromServer], double(fragment.size() - 1));
    // The server holds one more: the stream knows of it.
    write(data, { 0x22, 0x09 });
    // Malformed and unknown messages change nothing.
    write(data, { 0x20, 0xff });
    write(data, { 0x7f, 0x01 });
    net.settle();
    EXPECT_NE(stream->fragment(9), nullptr);
    EXPECT_EQ(relay->fragmentsFromServer, 1u);

    // A fetch of the stream goes to the server as 0x2B on the same flow.
    group->onUpstreamFetch(stream, 9);
    net.settle();
    EXPECT_EQ(messagesStarting(server.host->delegate(), 0x2B), (std::vector<Bytes> { { 0x2B, 0x09 } }));

    // A second data flow naming the same stream is closed; the relay is
    // untouched.
    P2PSendFlow* second = serverFlow(server, channel, P2PFlowDescriptor::kStreamData);
    write(second, described);
    net.settle();
    EXPECT_EQ(group->flowListener().relay(stream), relay);
    EXPECT_TRUE(relay->dataFlow()->isOpen());
    EXPECT_TRUE(group->flowListener().unboundDataFlows().empty());

    // The server ends the control flow: the stream stops asking it and
    // keeps the relay.
    P2PRecvFlow* controlAtServer = server.host->delegate().lastFlow;
    ASSERT_NE(controlAtServer, nullptr);
    controlAtServer->close();
    net.advance(2000, 100);
    // A margin of 0 ends the early requests to the server. The relay remains because its data flow
    // is still open and can go on feeding the stream.
    EXPECT_EQ(stream->upstreamMargin(), 0u);
    EXPECT_EQ(group->flowListener().relay(stream), relay);
    EXPECT_EQ(relay->controlFlow(), nullptr);

    // The server's data flow ends: the relay goes.
    data->close();
    net.advance(2000, 100);
    EXPECT_EQ(group->flowListener().relay(stream), nullptr);

    // The test owns the flows that serverFlow returned, including those already closed.
    for (P2PSendFlow* flow : { control, secondControl, data, second })
        p2pRelease(flow);
    handle->close();
    toServer->release();
}

TEST_F(P2PServerRelayTest, TheReportLeadsWithWhatTheLocalNetworkBroughtAndTheRatesCountTheFlows)
{
    P2PGroupNode& a = add();
    P2PGroupNode& server = add();
    P2PSendFlow* toServer = openTo(*a.host, *server.host);
    ASSERT_NE(toServer, nullptr);
    net.advance(500, 50);
    a.manager->setServerFlow(toServer);
    a.host->delegate().offer = [&a](P2PRecvFlow* flow) { return a.manager->offerServerFlow(flow); };
    const std::string canonical = "G:0100" + p2pSpecOption(0x01) + p2pSpecOption(0x0c);
    P2PGroupHandle* handle = a.join(canonical + "00" + p2pSpecOption(0x0a, lanGroup(1, 5000)));
    ASSERT_NE(handle, nullptr);
    P2PGroup* group = handle->group();
    net.settle();
    P2PRecvFlow* channel = server.host->delegate().lastFlow;
    ASSERT_NE(channel, nullptr);
    // The handle waits for the name now, so it plays the stream as soon as the server describes
    // it, and all three messages reach it.
    ASSERT_TRUE(handle->play(reinterpret_cast<const uint8_t*>("live"), 4));

    P2PSendFlow* data = serverFlow(server, channel, P2PFlowDescriptor::kStreamData);
    write(data, streamDescriptor("both", "live"));
    net.settle();
    P2PGroupStream* stream = group->overlay()->findStream(reinterpret_cast<const uint8_t*>("both"), 4);
    ASSERT_NE(stream, nullptr);
    P2PServerRelay* relay = group->flowListener().relay(stream);
    ASSERT_NE(relay, nullptr);

    // One fragment from the server, two from the local network.
    write(data, fragmentMessage(1, bytesOf("server")));
    const Bytes lan = wholeFragment(2, "lan");
    receive(a,
        p2pSealLan(canonical,
            lanOptions({ { 0x01, bytesOf("both") }, { 0x0d, lan }, { 0x0d, wholeFragment(3, "!") } })));
    write(data, { 0x25 });
    net.settle();
    EXPECT_EQ(a.listener.count("message "), 3);
    std::vector<Bytes> reports = messagesStarting(server.host->delegate(), 0x25);
    ASSERT_EQ(reports.size(), 1u);
    // The sum must fit into one byte of the report, which the two short fragments ensure.
    const Bytes lanBytes = { uint8_t(lan.size() + wholeFragment(3, "!").size()) };
    // Each option is length, type and value. Option 13 with the value 2 is the number of fragments
    // from the local network and option 14 their bytes. Option 0 follows with the value 3, after
    // one fragment from the server and two from the network.
    Bytes lead = { 0x25, 0x02, 13, 0x02, 0x02, 14 };
    lead.insert(lead.end(), lanBytes.begin(), lanBytes.end());
    lead.insert(lead.end(), { 0x02, 0x00, 0x03 });
    EXPECT_EQ(Bytes(reports[0].begin(), reports[0].begin() + long(lead.size())), lead);
    // Two options more than in a report without local-network data: 15 of three bytes and the type
    // byte, 46 in all.
    EXPECT_EQ(reports[0].size(), 1u + 15 * 3);

    // The relay's flows are in the rates, and in the totals.
    P2PMulticastInfo info;
    ASSERT_TRUE(handle->multicastInfo(&info));
    const double* v = info.values;
    EXPECT_GT(v[P2PMulticastInfo::kSendControlBytesPerSecondToServer], 0.0);
    EXPECT_GT(v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromServer], 0.0);
    EXPECT_GT(v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast], 0.0);
    // The totals may hold traffic of other flows as well, so they are compared as lower bounds and
    // not as equal.
    EXPECT_GE(v[P2PMulticastInfo::kSendControlBytesPerSecond],
        v[P2PMulticastInfo::kSendControlBytesPerSecondToServer]);
    EXPECT_GE(v[P2PMulticastInfo::kReceiveDataBytesPerSecond],
        v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromServer]
            + v[P2PMulticastInfo::kReceiveDataBytesPerSecondFromIPMulticast]);
    EXPECT_EQ(v[P2PMulticastInfo::kFragmentsReceivedFromIPMulticast], 2.0);
    EXPECT_EQ(v[P2PMulticastInfo::kFragmentsReceivedFromServer], 1.0);

    // The data flow is closed and given time to end before the handle closes, so the relay goes
    // first and the group after it.
    data->close();
    net.advance(2000, 100);
    p2pRelease(data);
    handle->close();
    toServer->release();
}

} // namespace
} // namespace p2p
