// net/p2p/tests/P2PTransferTest.cpp: messages over a session between two
// instances on the virtual clock: fragments, closing, lifetimes and the
// peer's buffer on the sending side; round trips, timeouts and the window;
// on the receiving side, fragments made by hand: duplicates, forward
// skips, delivery modes, the advertised buffer, long acknowledgements and
// refused options; and the session's abort and wrong-mode packets.
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/tests/P2PCoreFixture.h"

namespace p2p {
namespace {

// Checks message transfer at both ends of a session by comparing what the sender and receiver
// report and by opening the packets they sent. Tests of the sending side write to a real flow from
// attached() and let the net carry it, with losses or delays. Tests of the receiving side build
// chunks with userData() and option() and push them in through sendAsSession(), under flow
// identifiers the sender never opened. The answers to such chunks wait in net.inFlight, so these
// tests clear it before the sender can receive them. Datagrams are opened with the keys of the end
// that receives them.
Bytes& operator+=(Bytes& a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    return a += b;
}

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
        P2PSendFlow* flow = host.instance().openFlowToEpd(
            list, 1, 0, identity.data(), uint32_t(identity.size()), metadata, 1 << 20, priority, nullptr);
        metadata->release();
        net.settle();
        // A failure here does not stop the test, and the flow may be null, so callers assert on
        // the result.
        EXPECT_TRUE(flow && flow->isAttached());
        return flow;
    }
    static Bytes message(uint32_t length, uint32_t seed)
    {
        Bytes bytes(length);
        // Neighbouring bytes differ by 7 modulo 256, and seeds that differ modulo 256 start at
        // different values, so shifted or swapped data shows: message(3, 1) is 31, 38, 45. Length
        // 0 gives an empty message.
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
        // A datagram these keys do not open yields no types, so the counts built on this skip it.
        if (plain.empty())
            return types;
        // Chunks start after the flag byte and two optional fields of 2 bytes, marked by 0x08 and
        // 0x04: at 1 with neither, at 5 with both.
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
    static Bytes varint(uint64_t value)
    {
        uint8_t bytes[kP2PVarintMaxBytes];
        return Bytes(bytes, bytes + p2pVarintEncode(value, bytes));
    }
    static Bytes option(uint64_t type, const Bytes& value)
    {
        Bytes inner = varint(type);
        inner.insert(inner.end(), value.begin(), value.end());
        // The length counts the type and the value but not itself: type 0x0a with the value 99
        // becomes 2, 0x0a, 99.
        Bytes out = varint(inner.size());
        out.insert(out.end(), inner.begin(), inner.end());
        return out;
    }
    static Bytes signature()
    {
        P2PFlowMetadataCodec codec;
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, 7);
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        codec.encode(metadata, &bytes, &length);
        metadata->release();
        // The codec allocates the buffer and the caller frees it with the library's hook, so the
        // bytes are copied out first.
        Bytes out(bytes, bytes + length);
        VHgc::libraryFreeHook(bytes);
        return option(0, out);
    }
    // A user data chunk; options (ended here by the terminator) when given.
    static Bytes userData(uint8_t flags, uint64_t flow, uint64_t seq, uint64_t forward, const Bytes& data,
        const Bytes* options = nullptr)
    {
        Bytes body { uint8_t(flags | (options ? 0x80 : 0)) };
        // The forward number travels as its distance back from seq: seq 5 with forward 3 writes 2.
        // It must not exceed seq, or the unsigned difference wraps to a huge value.
        for (uint64_t v : { flow, seq, seq - forward }) {
            const Bytes b = varint(v);
            body.insert(body.end(), b.begin(), b.end());
        }
        if (options) {
            body.insert(body.end(), options->begin(), options->end());
            // An option of length 0 ends the list; without it the data would be read as more
            // options.
            body.push_back(0);
        }
        body.insert(body.end(), data.begin(), data.end());
        return chunk(P2PChunk::kUserData, body);
    }
    // Chunks from a's session to b's, as a's session would send them.
    void sendAsSession(P2PTestHost& a, P2PTestHost& b, const Bytes& chunks, uint8_t mode = 1)
    {
        P2PSession* session = onlySession(a);
        // Mode 1 fits packets from the end that opened the session; packets going the other way
        // need 2.
        deliver(b, a, packet(a.instance(), session->keys(), session->farId(), mode, chunks));
        // Only the receiver is turned, so its reply is recorded in sent and queued, but not
        // delivered.
        b.turn();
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
    // Set after the flow is attached, so the handshake loses nothing. The same generator picks
    // message sizes and losses, about one in ten, and its fixed seed makes a run repeatable.
    net.deliver = [&](const P2PDatagram&) { return random.next() % 100 >= 10; };
    std::vector<Bytes> sent;
    for (uint32_t i = 0; i < 60; ++i) {
        // Sizes run from 0 to 5999, so empty messages and messages of several fragments both
        // occur.
        sent.push_back(message(random.next() % 6000, i));
        ASSERT_EQ(flow->write(sent.back().data(), uint32_t(sent.back().size())), 1);
    }
    // Lost fragments are sent again on timers, which need the clock to move: 1200 steps of 50 ms.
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
    // 1164 bytes fill one fragment when no options are sent, so one byte more takes a second
    // fragment.
    const Bytes exact = message(1164, 2);
    const Bytes over = message(1165, 3);
    flow->write(exact.data(), 1164);
    flow->write(over.data(), 1165);
    ASSERT_EQ(flow->queuedFragments(), 3u);
    const struct {
        uint8_t flags;
        uint32_t length;
    } expected[] = { { 0x00, 1164 }, { 0x10, 1164 }, { 0x20, 1 } };
    // A whole message has flags 0x00; a split one has 0x10 on its first fragment and 0x20 on its
    // last. Nothing has been sent yet, so the queue still holds them.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(flow->fragmentAt(i)->flags, expected[i].flags) << i;
        EXPECT_EQ(flow->fragmentAt(i)->data.length(), expected[i].length) << i;
    }
    // Closing before the last fragment went out marks it final.
    flow->close();
    EXPECT_EQ(flow->queuedFragments(), 3u);
    // The last fragment keeps its 0x20 and gains 0x01, the mark that the flow ends there.
    EXPECT_EQ(flow->fragmentAt(2)->flags, 0x21);
    EXPECT_EQ(flow->write(hello.data(), 5), 0);
    EXPECT_FALSE(flow->canSend());
    // Writable notices come while the flow can send, until declined.
    quiet->wantWritableNotices(true);
    net.settle();
    quiet->wantWritableNotices(true);
    net.settle();
    // The delegate declines after one notice, so two requests give two notices, however often the
    // net settles.
    EXPECT_EQ(a.delegate().writableNotices, 2);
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
    // The flow object itself still exists, as the test holds a reference; only the session's entry
    // for its identifier is gone.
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
    // The net has not settled since the flow was opened, so the handshake cannot have run.
    EXPECT_EQ(waiting->write(hello.data(), 5), 0);
    waiting->close();
    waiting->release();
}

TEST_F(P2PTransferTest, AnAcknowledgementUpToTheNextSequenceNumberStopsThePacket)
{
    P2PTestHost a(net, 46111);
    P2PTestHost b(net, 46112);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes bytes = message(10, 1);
    flow->write(bytes.data(), 10);
    net.settle();
    P2PSessionCrypto* keys = onlySession(b)->keys();
    // The chunk after the acknowledgement, a ping, is answered only when
    // the acknowledgement is sound.
    const struct {
        uint64_t cumulative;
        int replies;
    } cases[] = { { flow->nextSequence(), 0 }, { flow->nextSequence() - 1, 1 } };
    // One message went out as number 1, so the next number is 2. Acknowledging 2 claims something
    // never sent, and the ping behind it goes unanswered; acknowledging 1 is sound and brings one
    // reply.
    for (const auto& c : cases) {
        const Bytes ack = chunk(
            P2PChunk::kRangeAcknowledgement, varint(flow->flowId()) + varint(64) + varint(c.cumulative));
        const size_t from = a.sent.size();
        sendAsSession(b, a, ack + chunk(P2PChunk::kPing, { 7 }), 2);
        EXPECT_EQ(countChunks(a, keys, from, P2PChunk::kPingReply), c.replies) << c.cumulative;
        net.inFlight.clear();
    }
    flow->release();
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
    // One millisecond past the 5000 ms lifetime. No turn happens between the write and this step,
    // so the message expires unsent.
    net.time += 5001;
    a.holdWork = false;
    net.settle();
    // The expired message had number 2. Moving the forward number to 2 tells the receiver not to
    // wait for it, and so the next message can be delivered.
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
    // The acknowledgement of the first message brings the advertised buffer of 0 back to the
    // sender.
    net.settle();
    EXPECT_EQ(flow->peerBuffer(), 0u);
    P2PSessionCrypto* keys = onlySession(b)->keys();
    flow->write(bytes.data(), 10);
    a.turn();
    EXPECT_TRUE(flow->probing());
    std::vector<uint64_t> probes;
    const uint64_t start = net.time;
    // Taken after the turn and before the settling, so a probe sent by that settling is found in
    // the first pass, before the clock moves, and counts as time 0.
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
    // From the second gap on, each is the one before times 1.414, rounded down: 1000, 1414, 1999,
    // 2826. The probes fall due at 0, 1000, 2414, 4413 and 7239 ms, within the 9000 ms watched.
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
    // Sends without carrying, so the datagram waits in flight while 400 ms pass. Settling then
    // delivers it and its acknowledgement at the same moment, and the round trip measures exactly
    // 400 ms.
    a.turn();
    net.time += 400;
    net.settle();
    EXPECT_EQ(session->smoothedRtt(), 400u);
    // The first sample sets the variance to half of itself, 200, and the timeout takes four times
    // that: 400 + 800 + 201 = 1401 ms.
    EXPECT_EQ(session->rttVariance(), 200u);
    EXPECT_EQ(session->timeoutInUse(), 400u + 800u + 201u);
    // With nothing in flight the timeout resets the window to 3072.
    net.advance(1401, 1);
    EXPECT_EQ(session->congestionWindow(), 3072u);
    // The timeout of 1401 ms grows as well: 1401 times 1.414 is 1981.01, rounded up to 1982.
    EXPECT_EQ(session->timeoutInUse(), 1982u);
    // Nothing arrives: each timeout grows the one in use by 1.414, to
    // 10000 ms; with fragments in flight the window is 1024.
    net.deliver = [](const P2PDatagram&) { return false; };
    flow->write(bytes.data(), 100);
    std::vector<uint32_t> timeouts { session->timeoutInUse() };
    // The first five values add up to 22282 ms, so the sixth appears well before 30000 steps.
    for (int i = 0; i < 30000 && timeouts.size() < 6; ++i) {
        net.time += 1;
        net.settle();
        if (session->timeoutInUse() != timeouts.back()) {
            timeouts.push_back(session->timeoutInUse());
            EXPECT_EQ(session->congestionWindow(), 1024u);
        }
    }
    // The last step would be 7927 times 1.414, about 11209, and is held at 10000.
    EXPECT_EQ(timeouts, (std::vector<uint32_t> { 1982, 2803, 3964, 5606, 7927, 10000 }));
    // No progress for the give-up time closes the session.
    net.advance(45000, 1000);
    EXPECT_NE(session->state(), P2PSession::kOpen);
    flow->release();
}

TEST_F(P2PTransferTest, ALossHalvesTheBytesInFlightOrTakesSevenEighthsWhenTimeCritical)
{
    for (int32_t priority : { 1, 5 }) {
        // The function set further down refers to locals of one round, so it must not outlive
        // them.
        net.deliver = nullptr;
        P2PTestHost a(net, uint16_t(46050 + 2 * priority));
        P2PTestHost b(net, uint16_t(46051 + 2 * priority));
        P2PSendFlow* flow = attached(a, b, priority);
        ASSERT_TRUE(flow);
        P2PSession* session = onlySession(a);
        const Bytes bytes = message(1000, 1);
        // Settling after each write has every message acknowledged before the next, which lets the
        // window grow before the loss.
        for (int i = 0; i < 200; ++i) {
            flow->write(bytes.data(), 1000);
            net.settle();
        }
        // One data packet lost; later acknowledgements pass it three times.
        bool dropped = false;
        uint32_t previousB = 0;
        // A change of the threshold is how the test notices that the session reacted to a loss.
        uint32_t threshold = session->slowStartThreshold();
        std::vector<std::pair<uint32_t, uint32_t>> losses;
        // Runs before a datagram is received. A changed threshold therefore comes from an
        // acknowledgement handled earlier, and previousB still holds the bytes in flight from just
        // before that one.
        net.deliver = [&](const P2PDatagram& d) {
            if (d.to.sin_port == a.address().sin_port) {
                if (session->slowStartThreshold() != threshold) {
                    threshold = session->slowStartThreshold();
                    losses.emplace_back(previousB, session->congestionWindow());
                }
                previousB = session->bytesInFlight();
                return true;
            }
            // The size picks out a data packet: the messages have 1000 bytes, and a small packet
            // must not be the one lost.
            if (!dropped && d.bytes.size() > 500) {
                dropped = true;
                return false;
            }
            return true;
        };
        // Written without settling between, so that later packets are on their way when the lost
        // one is missed.
        for (int i = 0; i < 20; ++i)
            flow->write(bytes.data(), 1000);
        net.settle();
        net.advance(1000, 10);
        ASSERT_TRUE(dropped);
        ASSERT_EQ(losses.size(), 1u) << priority;
        const uint32_t before = losses[0].first;
        // With 20000 bytes in flight, priority 1 leaves 10000 and priority 5 leaves 17500. From
        // 67201 bytes on, seven eighths apply to both. Results below 3072 are raised to it: 5000
        // halved gives 2500, so 3072. The 64-bit product cannot overflow.
        uint32_t expected = priority > 3 || before >= 67201 ? uint32_t(uint64_t(before) * 7 / 8) : before / 2;
        expected = expected < 3072 ? 3072 : expected;
        EXPECT_EQ(losses[0].second, expected) << priority;
        // The 200 messages before and the 20 after: the lost one was sent again.
        EXPECT_EQ(b.delegate().messages.size(), 220u);
        flow->release();
        net.deliver = nullptr;
    }
}

TEST_F(P2PTransferTest, DuplicatesAreStoredOnceAndTheForwardSequenceNumberSkipsGaps)
{
    P2PTestHost a(net, 46061);
    P2PTestHost b(net, 46062);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes options = signature();
    const Bytes m[] = { message(3, 1), message(3, 2), message(3, 3), message(3, 4) };
    // The first chunk of a flow brings the options; the receiver needs the signature to offer the
    // flow to its delegate.
    sendAsSession(a, b, userData(0, 9, 1, 0, m[0], &options));
    net.inFlight.clear();
    P2PRecvFlow* in = b.delegate().lastFlow;
    ASSERT_TRUE(in && in->isOpen());
    // A duplicate is acknowledged at once; a packet in order waits.
    const struct {
        uint64_t seq;
        bool acknowledgedAtOnce;
    } cases[] = { { 1, true }, { 2, false } };
    for (const auto& c : cases) {
        const size_t from = b.sent.size();
        sendAsSession(a, b, userData(0, 9, c.seq, 0, m[c.seq - 1]));
        EXPECT_EQ(b.sent.size() > from, c.acknowledgedAtOnce) << c.seq;
        net.inFlight.clear();
    }
    EXPECT_EQ(b.delegate().messages.size(), 2u);
    // 4 after a gap at 3 waits in order; 5 says 3 was given up.
    sendAsSession(a, b, userData(0, 9, 4, 0, m[2]));
    EXPECT_EQ(b.delegate().messages.size(), 2u);
    EXPECT_EQ(in->heldFragments(), 1u);
    // Forward number 3 closes the gap, so the held message 4 is delivered before 5 and the
    // cumulative number goes straight to 5.
    sendAsSession(a, b, userData(0, 9, 5, 3, m[3]));
    EXPECT_EQ(b.delegate().messages, (std::vector<Bytes> { m[0], m[1], m[2], m[3] }));
    EXPECT_EQ(in->cumulative(), 5u);
    // Number 3 never arrived, so the share delivered must be below one.
    EXPECT_LT(in->deliveryRatioAt(net.time), 1.0);
    net.inFlight.clear();
    flow->release();
}

TEST_F(P2PTransferTest, DeliveryModesAndTheAdvertisedBuffer)
{
    P2PTestHost a(net, 46071);
    P2PTestHost b(net, 46072);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes options = signature();
    const Bytes whole = message(1100, 1);
    // Two whole messages of 1100 bytes after a gap at 1.
    const struct {
        uint64_t capacity;
        int32_t mode;
        size_t delivered;
        uint64_t advertised;
    } cases[] = {
        { 1 << 20, 0, 0, 1024 - 3 },
        { 1 << 20, 1, 2, 1024 },
        { 2048, 0, 0, 1 },
        { 2048, 2, 0, 0 },
        { 0, 0, 0, 0 },
    };
    // A fresh identifier per case opens a new flow, because the delegate passes capacity and mode
    // when it accepts one.
    uint64_t id = 20;
    for (const auto& c : cases) {
        b.delegate().capacity = c.capacity;
        b.delegate().mode = c.mode;
        b.delegate().messages.clear();
        // Both chunks travel in one packet, so the advertised value checked below accounts for
        // both.
        sendAsSession(a, b, userData(0, id, 2, 0, whole, &options) + userData(0, id, 3, 0, whole));
        P2PRecvFlow* in = b.delegate().lastFlow;
        ASSERT_TRUE(in && in->peerFlowId() == id);
        EXPECT_EQ(b.delegate().messages.size(), c.delivered) << c.mode << " " << c.capacity;
        EXPECT_EQ(in->lastAdvertised(), c.advertised) << c.mode << " " << c.capacity;
        net.inFlight.clear();
        // Held messages go once the mode allows them.
        if (c.mode == 2) {
            sendAsSession(a, b, userData(0, id, 1, 0, whole));
            // Number 1 fills the gap, but mode 2 still holds back all three; changing to mode 0
            // and turning the host releases them.
            EXPECT_EQ(b.delegate().messages.size(), 0u);
            in->setDeliveryMode(0);
            b.turn();
            EXPECT_EQ(b.delegate().messages.size(), 3u);
            net.inFlight.clear();
        }
        ++id;
    }
    flow->release();
}

TEST_F(P2PTransferTest, AnAcknowledgementOfThreeHundredRangesCarriesWhatFits)
{
    P2PTestHost a(net, 46081);
    P2PTestHost b(net, 46082);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const Bytes options = signature();
    Bytes chunks;
    // Starting at 2 and stepping by 20000 makes each fragment a range of its own and leaves number
    // 1 missing, so the cumulative number stays 0. Only the first chunk needs the options.
    for (uint64_t k = 0; k < 300; ++k)
        chunks += userData(0, 30, 2 + k * 20000, 0, Bytes { 1 }, k ? nullptr : &options);
    const size_t from = b.sent.size();
    sendAsSession(a, b, chunks);
    ASSERT_GT(b.sent.size(), from);
    const Bytes plain = open(a.crypto(), onlySession(a)->keys(), b.sent[from].bytes);
    uint8_t type = 0;
    Bytes body;
    ASSERT_TRUE(firstChunk(plain, &type, &body));
    ASSERT_EQ(type, P2PChunk::kRangeAcknowledgement);
    P2PAcknowledgement ack;
    P2PRangeSet ranges;
    ASSERT_TRUE(p2pReadAcknowledgement(type, body.data(), uint32_t(body.size()), &ack, &ranges));
    EXPECT_EQ(ack.cumulative, 0u);
    EXPECT_LT(ranges.rangeCount(), 300u);
    EXPECT_GT(ranges.rangeCount(), 280u);
    // One flag byte, at most 4 bytes for the two optional header fields, and 1195 for the chunks.
    EXPECT_LE(plain.size(), 1u + 4u + 1195u);
    EXPECT_EQ(ranges.lowestValue(), 2u);
    // With n ranges, the highest value is that of fragment n - 1 counted from 0. So the lowest
    // ranges are kept without gaps, and what does not fit is cut from the top.
    EXPECT_EQ(ranges.highestValue(), 2 + uint64_t(ranges.rangeCount() - 1) * 20000);
    net.inFlight.clear();
    flow->release();
}

TEST_F(P2PTransferTest, UnknownMandatoryOptionsRefuseTheFlowWithExceptions)
{
    P2PTestHost a(net, 46091);
    P2PTestHost b(net, 46092);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    const struct {
        uint64_t type;
        Bytes value;
        bool refused;
    } cases[] = {
        { 0x01, { 1 }, true },
        { 0x0b, {}, true },
        { 0x1fff, { 2, 3 }, true },
        { 0x0a, { 99 }, true },
        { 0x2000, { 4 }, false },
    };
    uint64_t id = 40;
    for (const auto& c : cases) {
        // The signature is the same in each case, so a refusal can only come from the option added
        // to it.
        const Bytes options = signature() + option(c.type, c.value);
        const int offered = b.delegate().incomingFlows;
        const size_t from = b.sent.size();
        sendAsSession(a, b, userData(0, id, 1, 0, message(4, 1), &options));
        EXPECT_EQ(b.delegate().incomingFlows - offered, c.refused ? 0 : 1) << c.type;
        EXPECT_EQ(countChunks(b, onlySession(a)->keys(), from, P2PChunk::kFlowException), c.refused ? 1 : 0)
            << c.type;
        net.inFlight.clear();
        ++id;
    }
    flow->release();
}

TEST_F(P2PTransferTest, AnAbortQueuesOneCloseAcknowledgementAndWrongModePacketsDoNothing)
{
    P2PTestHost a(net, 46101);
    P2PTestHost b(net, 46102);
    P2PSendFlow* flow = attached(a, b);
    ASSERT_TRUE(flow);
    P2PSession* near = onlySession(a);
    P2PSession* far = onlySession(b);
    // The sessions leave their instances when they close, but their state and keys are read after
    // that.
    near->retain();
    far->retain();
    // A packet marked with the receiver's own mode is never read.
    net.time += 1000;
    const uint32_t heard = far->lastReceive();
    const size_t quiet = b.sent.size();
    sendAsSession(a, b, chunk(P2PChunk::kPing, {}), 2);
    EXPECT_EQ(far->lastReceive(), heard);
    EXPECT_EQ(b.sent.size(), quiet);
    const size_t from = a.sent.size();
    near->close(P2PSession::kCloseAbort);
    // An abort closes this end at once, without waiting for the far end to answer.
    EXPECT_EQ(near->state(), P2PSession::kClosed);
    EXPECT_EQ(flow->write(Bytes { 1 }.data(), 1), 0);
    EXPECT_EQ(a.delegate().closedCodes, std::vector<uint32_t> { 0 });
    net.settle();
    // Counted with the far session's keys, which remain usable after it has closed because the
    // test retained it.
    EXPECT_EQ(countChunks(a, far->keys(), from, P2PChunk::kCloseAcknowledgement), 1);
    EXPECT_EQ(far->state(), P2PSession::kClosed);
    EXPECT_EQ(b.instance().sessionCount(), 0u);
    near->release();
    far->release();
    flow->release();
}

} // namespace
} // namespace p2p
