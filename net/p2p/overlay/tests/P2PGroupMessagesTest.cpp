// net/p2p/overlay/tests/P2PGroupMessagesTest.cpp: the group protocols'
// messages and the ring arithmetic, apart from any flow.
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PCountedRangeSet.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/overlay/P2POverlayRing.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <vector>

namespace p2p {
namespace {

// Checks the message readers and writers on hand-made bytes, and the ring functions on positions
// given as fractions of the ring. The message tests mostly compare written bytes or read fields
// with literals, or write a value and read it back, so a change to the wire format shows up here.
// The ring tests pass neighbours in clockwise order from own, as the functions expect. The two
// fixture classes add nothing to their base and serve to group the tests by name.
class P2PGroupMessages : public P2PFixture { };
class P2POverlayRing : public P2PFixture { };

// Flattens a set into its single values so that a test can compare it with a literal list. It
// suits small sets only, since a range costs one element for each number in it.
std::vector<uint64_t> valuesOf(const P2PRangeSet& set)
{
    std::vector<uint64_t> values;
    set.forEachValue(
        [](uint64_t value, void* user) {
            // The lambda captures nothing, so the vector reaches it through the user pointer. It
            // answers 1 for each value, and the walk goes on to the next.
            static_cast<std::vector<uint64_t>*>(user)->push_back(value);
            return 1;
        },
        &values);
    return values;
}

std::vector<uint8_t> bytesOf(const P2PBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.length());
}

// The table covers the indices 17 to 29 without a gap, seven that run and six that do not, and
// adds 16, 30 and 0 from outside. An index newly put to use must move from the refused rows to the
// running ones.
TEST_F(P2PGroupMessages, TheFlowCatalogueRunsSevenIndicesAndRefusesTheRest)
{
    struct Case {
        uint64_t index;
        bool runs;
        uint32_t kind;
        uint64_t capacity;
        int32_t mode;
    };
    const Case cases[] = {
        { 28, true, 256, 130048, 0 },
        { 29, true, 288, 16776192, 0 },
        { 21, true, 304, 16776192, 0 },
        { 17, true, 320, 130048, 0 },
        { 18, true, 352, 16776192, 1 },
        { 24, true, 368, 16776192, 0 },
        { 25, true, 384, 16776192, 1 },
        { 19, false, 0, 0, 0 },
        { 20, false, 0, 0, 0 },
        { 22, false, 0, 0, 0 },
        { 23, false, 0, 0, 0 },
        { 26, false, 0, 0, 0 },
        { 27, false, 0, 0, 0 },
        { 16, false, 0, 0, 0 },
        { 30, false, 0, 0, 0 },
        { 0, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        P2PGroupFlowClass flowClass {};
        // An unexpected answer ends the test here, because the fields below have a meaning only
        // for an index that runs.
        ASSERT_EQ(p2pGroupFlowClass(c.index, &flowClass), c.runs) << c.index;
        if (!c.runs)
            continue;
        EXPECT_EQ(flowClass.kind, c.kind) << c.index;
        EXPECT_EQ(flowClass.capacity, c.capacity) << c.index;
        EXPECT_EQ(flowClass.mode, c.mode) << c.index;
    }
}

// An option is a length, a key and a value, and the length counts the key. The group of two bytes
// is therefore written as 3, 0, 'g', 'r', and the peer id of three bytes as 4, 3 and the id.
TEST_F(P2PGroupMessages, AJoinWithoutAnAuthorisationKeyHasOptionsZeroAndThreeOnly)
{
    const uint8_t group[] = { 'g', 'r' };
    const uint8_t peer[] = { 0x21, 0x0f, 0xaa };
    P2PBuffer plain;
    ASSERT_TRUE(p2pWriteJoinRequest(group, 2, nullptr, 0, peer, 3, &plain));
    EXPECT_EQ(bytesOf(plain), (std::vector<uint8_t> { 1, 3, 0, 'g', 'r', 4, 3, 0x21, 0x0f, 0xaa }));
    P2PJoinRequest join;
    ASSERT_TRUE(p2pReadJoinRequest(plain.data(), plain.length(), &join));
    EXPECT_FALSE(join.hasProof);
    EXPECT_EQ(join.groupLength, 2u);
    EXPECT_EQ(join.peerLength, 3u);

    uint8_t proof[32] = { 7 };
    P2PBuffer keyed;
    ASSERT_TRUE(p2pWriteJoinRequest(group, 2, proof, 32, peer, 3, &keyed));
    // The same join is read into again, so hasProof has to turn from false to true by this read.
    ASSERT_TRUE(p2pReadJoinRequest(keyed.data(), keyed.length(), &join));
    EXPECT_TRUE(join.hasProof);
    EXPECT_EQ(join.proofLength, 32u);

    // Nothing to join by: empty, another first byte, the byte 1 alone, no
    // group id, an option running past the end.
    const std::vector<std::vector<uint8_t>> refused
        = { {}, { 2, 3, 0, 'g', 'r' }, { 1 }, { 1, 4, 3, 0x21, 0x0f, 0xaa }, { 1, 9, 0, 'g' } };
    for (const std::vector<uint8_t>& bytes : refused)
        EXPECT_FALSE(p2pReadJoinRequest(bytes.data(), uint32_t(bytes.size()), &join));
    // A later group id replaces the earlier; unknown keys are passed over.
    const std::vector<uint8_t> twice = { 1, 2, 0, 'a', 2, 9, 'x', 2, 0, 'b' };
    ASSERT_TRUE(p2pReadJoinRequest(twice.data(), uint32_t(twice.size()), &join));
    EXPECT_EQ(join.group[0], 'b');
}

// A list starts with a value, then alternates how many further values follow and how far the next
// run lies ahead. In 0, 0, 3, 1 the first run is 0 alone, the next starts at 0 + 3 + 2 = 5, and
// one further value makes it 5 and 6. The added 2 is there because runs are never adjacent: a
// distance of 0 still leaves one number out.
TEST_F(P2PGroupMessages, RangeListsReadAndWriteTheIndices)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint64_t> values;
    };
    const Case cases[] = {
        { { 5, 2, 0, 0 }, { 5, 6, 7, 9 } },
        { { 5 }, { 5 } },
        { { 0, 0, 3, 1 }, { 0, 5, 6 } },
        // A pair cut after x still applies x.
        { { 10, 1, 0 }, { 10, 11 } },
    };
    for (const Case& c : cases) {
        P2PRangeSet set;
        ASSERT_TRUE(p2pReadRangeList(c.bytes.data(), uint32_t(c.bytes.size()), &set));
        EXPECT_EQ(valuesOf(set), c.values);
        P2PBuffer written;
        ASSERT_TRUE(p2pWriteRangeSet(set, &written));
        P2PRangeSet again;
        ASSERT_TRUE(p2pReadRangeList(written.data(), written.length(), &again));
        // Values are compared and not bytes, since two lists can name one set: the closing 0 of
        // 10, 1, 0 adds no value.
        EXPECT_EQ(valuesOf(again), c.values);
    }
    P2PBuffer one;
    ASSERT_TRUE(p2pWriteRange(3, 8, &one));
    // The second number is the distance from low to high, 8 - 3 = 5. For a single value it would
    // be 0 and is left out, as the next check shows.
    EXPECT_EQ(bytesOf(one), (std::vector<uint8_t> { 3, 5 }));
    P2PBuffer single;
    ASSERT_TRUE(p2pWriteRange(4, 4, &single));
    EXPECT_EQ(bytesOf(single), (std::vector<uint8_t> { 4 }));
    // A cut varint is malformed, what came before stays; a run past the
    // top of the numbers is refused.
    P2PRangeSet cut;
    const uint8_t broken[] = { 5, 1, 0x81 };
    EXPECT_FALSE(p2pReadRangeList(broken, sizeof broken, &cut));
    EXPECT_EQ(valuesOf(cut), (std::vector<uint64_t> { 5, 6 }));
    P2PBuffer huge;
    // The run starts one below the largest 64-bit number, so five further values would wrap round
    // to small indices.
    p2pVarintAppend(UINT64_MAX - 1, &huge);
    p2pVarintAppend(5, &huge);
    P2PRangeSet over;
    EXPECT_FALSE(p2pReadRangeList(huge.data(), huge.length(), &over));
}

// These readers go by the first byte, and a message can fail on an unknown type or on a body too
// short for a known one.
TEST_F(P2PGroupMessages, ReplicationAndPostingMessagesByType)
{
    P2PReplicationRead read;
    const uint8_t object[] = { 0x18, 0x81, 0x00, 'x', 'y' };
    ASSERT_TRUE(p2pReadReplication(object, sizeof object, &read));
    // A varint carries seven bits in each byte, and a set high bit means that more follow. 0x81,
    // 0x00 is thus 1 * 128 + 0 = 128, and the two letters remain as the rest.
    EXPECT_EQ(read.index, 128u);
    EXPECT_EQ(read.restLength, 2u);
    const uint8_t unknown[] = { 0x12 };
    EXPECT_FALSE(p2pReadReplication(unknown, 1, &read));
    const uint8_t noIndex[] = { 0x1a };
    EXPECT_FALSE(p2pReadReplication(noIndex, 1, &read));

    P2PPostingRead posting;
    std::vector<uint8_t> announce = { '0' };
    // Nineteen bytes hold two identifiers of 8 bytes and 3 bytes over, and the message is still
    // accepted.
    for (int i = 0; i < 19; ++i)
        announce.push_back(uint8_t(i));
    ASSERT_TRUE(p2pReadPosting(announce.data(), uint32_t(announce.size()), &posting));
    EXPECT_EQ(posting.ids.size(), 2u) << "the 3-byte tail is no identifier";
    const uint8_t fetch[] = { ':', 1, 2, 3, 4, 5, 6, 7, 8 };
    ASSERT_TRUE(p2pReadPosting(fetch, sizeof fetch, &posting));
    EXPECT_EQ(posting.idLength, 8u);
    const uint8_t bare[] = { '>' };
    EXPECT_FALSE(p2pReadPosting(bare, 1, &posting));
}

// After the type come the highest number N and a bitmap counting down from N - 1, lowest bit
// first. With N = 10, 0x05 has bits 0 and 2 set, which name 9 and 7, while 8 stays undeclared.
TEST_F(P2PGroupMessages, AvailabilityDeclaresTheHighestAndItsBitmap)
{
    const uint8_t message[] = { 0x22, 10, 0x05 };
    P2PRangeSet declared;
    ASSERT_TRUE(p2pReadAvailability(message, sizeof message, &declared));
    EXPECT_EQ(valuesOf(declared), (std::vector<uint64_t> { 7, 9, 10 }));

    P2PBuffer written;
    ASSERT_TRUE(p2pWriteAvailability(declared, 0, &written));
    EXPECT_EQ(bytesOf(written), (std::vector<uint8_t> { 0x22, 10, 0x05 }));
    // What lies at or below the window start is left out.
    P2PBuffer above;
    // With the window start at 8 the 7 falls away. Of the bitmap only bit 0 for 9 is left, and the
    // highest number is still 10.
    ASSERT_TRUE(p2pWriteAvailability(declared, 8, &above));
    EXPECT_EQ(bytesOf(above), (std::vector<uint8_t> { 0x22, 10, 0x01 }));
    // Bits past N - 1 name no fragment.
    const uint8_t low[] = { 0x22, 2, 0xff };
    P2PRangeSet small;
    ASSERT_TRUE(p2pReadAvailability(low, sizeof low, &small));
    // From N = 2 the bits 0 and 1 name 1 and 0. The other six would fall below zero and must not
    // wrap round to huge numbers.
    EXPECT_EQ(valuesOf(small), (std::vector<uint64_t> { 0, 1, 2 }));
}

// The count is the length divided by 1024 and rounded up, but at least one, so an empty message
// still yields one empty fragment. The bytes are then spread evenly instead of leaving a small
// tail: 1025 becomes 512 and 513, not 1024 and 1. Where the division leaves a remainder, the
// larger piece comes last.
TEST_F(P2PGroupMessages, MessagesAreCutIntoNearlyEqualFragments)
{
    struct Case {
        uint32_t length;
        std::vector<uint32_t> sizes;
    };
    const Case cases[] = {
        { 0, { 0 } },
        { 1024, { 1024 } },
        { 1025, { 512, 513 } },
        { 2050, { 683, 683, 684 } },
        { 3072, { 1024, 1024, 1024 } },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> sizes;
        p2pCutMessage(c.length, &sizes);
        EXPECT_EQ(sizes, c.sizes) << c.length;
    }
    P2PBuffer data;
    // The three header values differ from one another, so a reader that mixes up their order fails
    // one of the checks below.
    ASSERT_TRUE(p2pWriteFragment(0x30, 7, 2, reinterpret_cast<const uint8_t*>("ab"), 2, &data));
    P2PFragmentRead read;
    ASSERT_TRUE(p2pReadFragment(data.data(), data.length(), &read));
    EXPECT_EQ(read.flags, 0x30);
    EXPECT_EQ(read.number, 7u);
    EXPECT_EQ(read.further, 2u);
    EXPECT_EQ(read.payloadLength, 2u);
}

// One value below its lower bound, one above its upper bound and one that passes unchanged go
// through the writer and the reader. The result alone does not tell which of the two applies the
// bounds, but the fuzz target expects them of the reader for arbitrary bytes as well.
TEST_F(P2PGroupMessages, AnnouncementsBoundTheirParameters)
{
    P2PStreamParameters parameters;
    parameters.windowDuration = 10;
    parameters.idleLimit = 500000;
    parameters.pushLimit = 4;
    P2PBuffer written;
    const uint8_t id[] = { 1, 2, 3 };
    ASSERT_TRUE(
        p2pWriteAnnouncement(id, 3, reinterpret_cast<const uint8_t*>("live"), 4, parameters, &written));
    P2PAnnouncementRead read;
    ASSERT_TRUE(p2pReadAnnouncement(written.data(), written.length(), &read));
    // The 10 is raised to 40 and the 500000 is lowered to 450000. An announcement out of bounds is
    // thus adjusted and not refused.
    EXPECT_EQ(read.parameters.windowDuration, 40u);
    EXPECT_EQ(read.parameters.idleLimit, 450000u);
    EXPECT_EQ(read.parameters.pushLimit, 4u);
    EXPECT_EQ(read.opaqueLength, 3u);
    EXPECT_EQ(read.nameLength, 4u);

    const std::vector<std::vector<uint8_t>> refused = {
        { 0x21 }, // no name
        { 0x21, 2, 1, 'a', 2, 1, 'b' }, // two names
        { 0x21, 2, 1, 'a', 2, 3, 0x81 }, // a cut varint
        { 0x22, 2, 1, 'a' }, // not an announcement
    };
    for (const std::vector<uint8_t>& bytes : refused)
        EXPECT_FALSE(p2pReadAnnouncement(bytes.data(), uint32_t(bytes.size()), &read));
}

// Makes an address on the local host that differs from others by its port alone, which lets the
// tests tell addresses apart by port. The caller owns the result and has to release it.
P2PAddress* loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Socket addresses hold port and host in network byte order, hence the conversions on both.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(0x7f000001);
    P2PAddress* made = new P2PAddress();
    made->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&address));
    return made;
}

void appendWire(const P2PAddress* address, P2PBuffer* out)
{
    uint8_t wire[19];
    // writeWireForm fills the array and answers the length used. Both happen before append runs,
    // since arguments are evaluated first.
    out->append(wire, address->writeWireForm(wire));
}

TEST_F(P2PGroupMessages, PeerExchangesKeepEightSenderAddressesAndFreshEntries)
{
    P2PAddress* session = loopback(9000);
    P2PBuffer own;
    for (uint16_t i = 0; i < 12; ++i) {
        P2PAddress* listed = loopback(uint16_t(9100 + i));
        // Only the wire bytes are needed from here on, so the address can be released at once.
        appendWire(listed, &own);
        listed->release();
    }
    P2PBuffer message;
    const uint8_t type = 0x0a;
    const uint8_t end = 0;
    message.append(&type, 1);
    // Option 0 has no value; its presence alone makes answerWanted true below.
    p2pOptionAppend(0, nullptr, 0, &message);
    p2pOptionAppend(0x0a, own.data(), own.length(), &message);
    // A zero byte closes the sender's options. It cannot be mistaken for another option, whose
    // length is at least 1 because it counts the key.
    message.append(&end, 1);
    // Two entries: of age 3600 and 3601 seconds.
    for (uint64_t age : { 3600, 3601 }) {
        // The cast keeps the low byte of the age, 0x10 for 3600 and 0x11 for 3601, so the two
        // entries have different ids and neither can pass for a repeat of the other.
        const uint8_t id[] = { 0x21, 0x0f, uint8_t(age) };
        p2pVarintAppend(sizeof id, &message);
        message.append(id, sizeof id);
        p2pVarintAppend(age, &message);
        P2PBuffer addresses;
        P2PAddress* address = loopback(7000);
        appendWire(address, &addresses);
        address->release();
        p2pOptionAppend(0x0a, addresses.data(), addresses.length(), &message);
        message.append(&end, 1);
    }
    P2PPeerExchangeRead read;
    // The 3600 is the greatest age accepted. It is inclusive, so the first entry stays and the
    // second, one second older, is dropped without failing the read.
    ASSERT_TRUE(p2pReadPeerExchange(message.data(), message.length(), session, 3600, &read));
    EXPECT_TRUE(read.answerWanted);
    ASSERT_EQ(read.senderAddresses.size(), 8u);
    // The session's address takes the first of the eight places although the message does not list
    // it. Seven of the twelve listed ones follow, ports 9100 to 9106, and the other five are left
    // out.
    EXPECT_EQ(read.senderAddresses[0]->port(), 9000);
    EXPECT_EQ(read.senderAddresses[0]->origin(), 2u);
    EXPECT_EQ(read.senderAddresses[7]->port(), 9106);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].age, 3600u);
    EXPECT_EQ(read.entries[0].addresses.size(), 1u);
    session->release();
}

// The ring.

P2PRingPosition at(double fraction)
{
    // Fractions made of powers of two, such as 0.25 or 0.375, are exact both as doubles and as
    // positions, so halving them adds no rounding error to the coverage checks.
    P2PRingPosition position;
    P2PRingPosition::fromFraction(fraction, position);
    return position;
}

TEST_F(P2POverlayRing, CoverageIsOwnInExactModeAndHalfWayToNearestNeighbours)
{
    const P2PRingPosition own = at(0.25);
    P2PRingPosition start, end;
    // No nearest-mode neighbour: the whole ring from half way round.
    p2pCoverage(own, true, { { at(0.5), false } }, &start, &end);
    EXPECT_DOUBLE_EQ(P2PRingPosition::toFraction(start), 0.75);
    P2PRingPosition one, expectedEnd;
    one.setOne();
    // The end is checked on the full position, as a step of one in 2^256 is far too small to show
    // in a double.
    P2PRingPosition::subtract(start, one, expectedEnd);
    EXPECT_TRUE(P2PRingPosition::equal(end, expectedEnd));

    // Toward 0.125 the gap is 0.125 and half of it is 0.0625, so the start is 0.25 - 0.0625 =
    // 0.1875. Toward 0.5 the gap is 0.25, so the end is 0.25 + 0.125 = 0.375.
    p2pCoverage(own, true, { { at(0.5), true }, { at(0.75), false }, { at(0.125), true } }, &start, &end);
    EXPECT_DOUBLE_EQ(P2PRingPosition::toFraction(start), 0.1875);
    EXPECT_DOUBLE_EQ(P2PRingPosition::toFraction(end), 0.375);

    // A nearest-mode neighbour is present, yet own's exact mode leaves the ring unread.
    p2pCoverage(own, false, { { at(0.5), true } }, &start, &end);
    EXPECT_TRUE(P2PRingPosition::equal(start, own));
    EXPECT_TRUE(P2PRingPosition::equal(end, own));
}

TEST_F(P2POverlayRing, RoutingChoosesNearestModeNeighboursAndExactTargets)
{
    // The arc from zero to the maximum holds every position, so in the checks that use it only
    // modes and distances decide.
    P2PRingPosition all0, all1;
    all0.setZero();
    all1.setMaximum();
    const P2PRingPosition own = at(0.25);
    const std::vector<P2PRingEntry> ring = { { at(0.5), false }, { at(0.75), true } };
    // Exact mode: another address is never delivered here.
    EXPECT_EQ(p2pRouteChoice(own, false, ring, at(0.26), all0, all1), 1);
    // The one neighbour is in exact mode and not at the target, and own is not the target either,
    // so there is no taker.
    EXPECT_EQ(p2pRouteChoice(own, false, { { at(0.5), false } }, at(0.26), all0, all1), kP2PRouteNone);
    EXPECT_EQ(p2pRouteChoice(own, false, ring, own, all0, all1), kP2PRouteHere);
    // A neighbour exactly at the target is chosen even in exact mode.
    EXPECT_EQ(p2pRouteChoice(own, true, ring, at(0.5), all0, all1), 0);
    // Nearest mode: here when nearer than every nearest-mode neighbour.
    EXPECT_EQ(p2pRouteChoice(own, true, ring, at(0.3), all0, all1), kP2PRouteHere);
    // A target outside the arc, and no neighbour within it: no route.
    EXPECT_EQ(p2pRouteChoice(own, true, ring, at(0.9), at(0.6), at(0.7)), kP2PRouteNone);
}

TEST_F(P2POverlayRing, BackOffMemberEstimateAndServingSelection)
{
    uint32_t backOff = kP2PFirstBackOff;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(backOff = p2pNextBackOff(backOff));
    // The fourth step would be 1024 and is cut to 900, where it then stays.
    EXPECT_EQ(seen, (std::vector<uint32_t> { 128, 256, 512, 900, 900 }));

    // Up to three neighbours the positions do not matter: two neighbours and own make 3.
    EXPECT_DOUBLE_EQ(p2pEstimatedMembers({ { at(0.1) }, { at(0.2) } }), 3);
    // Second successor at 0.375 and second predecessor at 0.125: the arc
    // through own is a quarter of the ring.
    EXPECT_DOUBLE_EQ(p2pEstimatedMembers({ { at(0.3) }, { at(0.375) }, { at(0.125) }, { at(0.2) } }), 17);

    // The rates 10, 20 and 30 bring in indices 1, 3 and 4. Indices 2 and 0 remain with draws 2 and
    // 9, so 2 joins; the smallest draw, 1, belongs to index 4 and has no effect, as that one is
    // already in.
    const std::vector<size_t> five = p2pServingSelection({ 50, 10, 40, 20, 30 }, { 9, 9, 2, 9, 1 });
    EXPECT_EQ(five, (std::vector<size_t> { 1, 3, 4, 2 }));
    // Fewer candidates than rate places: both are taken in order of rate, and nobody is left for
    // the random place.
    const std::vector<size_t> both = p2pServingSelection({ 5, 1 }, { 0, 0 });
    EXPECT_EQ(both, (std::vector<size_t> { 1, 0 }));
    // Among the remaining indices 3 and 4 the draw 3 beats 7, so the candidate with the highest
    // rate gets in. This gives a slot to one that the rates alone would pass over.
    const std::vector<size_t> random = p2pServingSelection({ 1, 2, 3, 4, 5 }, { 0, 0, 0, 7, 3 });
    EXPECT_EQ(random, (std::vector<size_t> { 0, 1, 2, 4 }));
}

TEST_F(P2POverlayRing, RarestFirstTakesTheFirstRangeOfTheSmallestCount)
{
    P2PCountedRangeSet holders;
    // Counts 3 over [0, 4], 1 over [5, 9], 1 over [20, 24].
    for (int i = 0; i < 3; ++i)
        holders.addRange(0, 4);
    holders.addRange(5, 9);
    holders.addRange(20, 24);
    // The candidates cut the counted ranges into 2 to 4 held three times, 5 to 6 held once and 21
    // to 22 held once. The last two tie, and the earlier one wins with its start 5, not the lowest
    // candidate 2.
    P2PRangeSet candidates;
    candidates.addRange(2, 6);
    candidates.addRange(21, 22);
    EXPECT_EQ(p2pRarestFirst(holders, candidates), 5u);
}

} // namespace
} // namespace p2p
