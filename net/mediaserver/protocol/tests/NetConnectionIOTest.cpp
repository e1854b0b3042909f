// net/mediaserver/protocol/tests/NetConnectionIOTest.cpp
//
// The connection's threads against the in-tree media-server peer, a
// process of its own on 127.0.0.1 (MediaServerPeerProcess.h).
#include "net/mediaserver/protocol/NetConnectionIO.h"

#include "net/mediaserver/protocol/MediaChunkWriter.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using mediaserver_peer::PeerProcess;
using mediaserver_peer::waitFor;

uint32_t steadyMilliseconds(void*)
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A command in the legacy serialisation: name, transaction id, then an
// object with one string member (long enough to take several chunks).
std::vector<uint8_t> command(const std::string& name, double transaction, size_t padding = 0)
{
    std::vector<uint8_t> out { 2, 0, uint8_t(name.size()) };
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    uint64_t bits;
    std::memcpy(&bits, &transaction, 8);
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(bits >> (8 * i)));
    out.insert(out.end(), { 3, 0, 3, 'a', 'p', 'p', 2, uint8_t(padding >> 8), uint8_t(padding) });
    out.insert(out.end(), padding, 'x');
    out.insert(out.end(), { 0, 0, 9 });
    return out;
}

MediaMessageBuffer* commandMessage(const std::string& name, double transaction, size_t padding = 0)
{
    const std::vector<uint8_t> bytes = command(name, transaction, padding);
    auto* message = new MediaMessageBuffer(0);
    message->append(bytes.data(), uint32_t(bytes.size()));
    message->setType(20);
    return message;
}

// A stream of the session as the stream layer would be, recording what the
// connection tells it.
class TestStream final : public NetStreamHooks {
public:
    explicit TestStream(NetConnection& session)
        : m_queue(&session, this)
    {
    }
    uint32_t streamId() const override { return m_id.load(); }
    MediaMessageQueue* mainQueue() override { return &m_queue; }
    void controlEvent(int type) override { record("event " + std::to_string(type)); }
    void valueEvent(uint32_t value, bool flag) override
    {
        record("value " + std::to_string(value) + (flag ? " flagged" : ""));
    }
    void clearValueEventMark() override { record("mark cleared"); }
    void takeAudio(MediaMessageBuffer* message) override
    {
        record("audio");
        NetStreamHooks::takeAudio(message);
    }

    void setId(uint32_t id) { m_id.store(id); }
    MediaMessageQueue& queue() { return m_queue; }
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_log;
    }

private:
    void record(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_log.push_back(line);
    }

    std::atomic<uint32_t> m_id { 0 };
    MediaMessageQueue m_queue;
    std::mutex m_lock;
    std::vector<std::string> m_log;
};

class ConnectionFixture : public ::testing::Test {
protected:
    // Connects to peer with a prepared connect command (which the connect
    // thread hands to the outbox once the socket is open).
    void connect(PeerProcess& peer, size_t padding = 0)
    {
        ASSERT_NE(peer.port(), 0);
        session.io().setPreparedConnectCommands(nullptr, commandMessage("connect", 1, padding));
        ASSERT_TRUE(session.io().connect("127.0.0.1", peer.port()));
    }
    // Waits for the peer's answer in the session's own queue and lets the
    // queues go on, as the session's command processing does.
    std::unique_ptr<MediaMessageBuffer> awaitAnswer()
    {
        std::unique_ptr<MediaMessageBuffer> answer;
        waitFor([&] {
            answer.reset(session.queue().takeIncoming(20));
            return answer != nullptr;
        });
        if (answer)
            session.postOutbox(nullptr);
        return answer;
    }

    NetConnection session { steadyMilliseconds, nullptr };
};

TEST_F(ConnectionFixture, PeerSeesTheHandshakeAndTheChunksOfTheConnectCommand)
{
    PeerProcess peer("");
    connect(peer, 300);
    ASSERT_TRUE(awaitAnswer());
    EXPECT_GE(peer.find("handshake c0=3 c1=1536"), 0);
    EXPECT_GE(peer.find("handshake c2=1536 echoes-s1=yes"), 0);
    // The command in chunks of 128 on the command chunk stream.
    const size_t size = command("connect", 1, 300).size();
    EXPECT_GE(peer.find("chunk csid=3 fmt=0 payload=128"), 0);
    EXPECT_GE(peer.find("chunk csid=3 fmt=3 payload=128"), 0);
    const int last = peer.find("chunk csid=3 fmt=3 payload=" + std::to_string(size % 128));
    EXPECT_GE(last, 0);
    EXPECT_EQ(peer.find("command connect 1 csid=3"), last + 1);
}

TEST_F(ConnectionFixture, NoQueueGivesAMessageBetweenTheConnectCommandAndItsAnswer)
{
    PeerProcess peer("expect-command connect\nsleep 300\nanswer\n");
    TestStream stream(session);
    stream.setId(1);
    session.addStream(&stream);
    stream.queue().registerWith(session.io().writer(), 1, 1);
    connect(peer);
    ASSERT_TRUE(peer.waitForLine("command connect"));
    const std::vector<uint8_t> call = command("call", 2);
    session.queue().post(20, call.data(), uint32_t(call.size()), steadyMilliseconds(nullptr));
    const std::vector<uint8_t> data = command("onData", 0);
    stream.queue().post(18, data.data(), uint32_t(data.size()), steadyMilliseconds(nullptr));
    ASSERT_TRUE(awaitAnswer());
    ASSERT_TRUE(peer.waitForLine("command call 2"));
    ASSERT_TRUE(peer.waitForLine("message csid=4 type=18 stream=1"));
    EXPECT_LT(peer.find("answered connect"), peer.find("command call 2"));
    EXPECT_LT(peer.find("answered connect"), peer.find("message csid=4 type=18"));
    EXPECT_EQ(peer.find("unexpected command"), -1);
    stream.queue().close();
    session.removeStream(&stream);
}

TEST_F(ConnectionFixture, PingIsAnsweredWithItsTimestamp)
{
    PeerProcess peer("ping 305419896\n");
    connect(peer);
    ASSERT_TRUE(peer.waitForLine("usercontrol 000712345678"));
    // A network change leaves a connection whose local address is still
    // the device's (loopback here) as it was.
    session.io().onNetworkChange(nullptr);
    EXPECT_FALSE(session.io().isClosing());
}

TEST_F(ConnectionFixture, UserControlEventsReachTheirStreamOrAreIgnored)
{
    PeerProcess peer("usercontrol 46 1\nusercontrol 32768 1\nusercontrol 43 1\nusercontrol 45 1 99\n"
                     "usercontrol 0 2\nusercontrol 0 1\n");
    TestStream stream(session);
    stream.setId(1);
    session.addStream(&stream);
    connect(peer);
    // The begin of stream 1 comes last, so everything before it was seen.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> log = stream.log();
        return !log.empty() && log.back() == "event 0";
    }));
    // 46 and 0x8000 are ignored; 43 without a value only clears the mark;
    // the begin of stream 2 has no stream to go to.
    EXPECT_EQ(stream.log(), (std::vector<std::string> { "mark cleared", "value 99", "event 0" }));
    session.removeStream(&stream);
}

TEST_F(ConnectionFixture, MessagesForAStreamWithoutItsIdAreHeldAudioIsDropped)
{
    PeerProcess peer("send 18 1 0201\nsend 8 1 af01\nsend 9 1 1701\n");
    TestStream stream(session);
    session.addStream(&stream);
    connect(peer);
    ASSERT_TRUE(waitFor([&] { return session.io().heldCount() == 2; }));
    EXPECT_EQ(stream.queue().incomingCount(), 0u);
    stream.setId(1);
    stream.queue().assignStreamId();
    EXPECT_EQ(session.io().heldCount(), 0u);
    std::unique_ptr<MediaMessageBuffer> data(stream.queue().takeIncoming(18));
    std::unique_ptr<MediaMessageBuffer> video(stream.queue().takeIncoming(9));
    ASSERT_TRUE(data && video);
    EXPECT_EQ(video->codecId(), 7);
    EXPECT_EQ(stream.queue().incomingCount(), 0u);
    // With its id known, audio reaches the stream's audio intake.
    PeerProcess second("send 8 1 af01\n");
    NetConnection other(steadyMilliseconds, nullptr);
    TestStream known(other);
    known.setId(1);
    other.addStream(&known);
    other.io().setPreparedConnectCommands(nullptr, commandMessage("connect", 1));
    ASSERT_TRUE(other.io().connect("127.0.0.1", second.port()));
    ASSERT_TRUE(waitFor([&] { return known.queue().incomingCount() == 1; }));
    EXPECT_EQ(known.log(), std::vector<std::string> { "audio" });
    other.removeStream(&known);
    session.removeStream(&stream);
}

// A message a peer-to-peer flow brings names its stream: the stream takes
// it under its own id; a stream that left the session since, or that has
// no id, gets nothing (and nothing is held for it).
TEST_F(ConnectionFixture, AMessageGivenForAStreamReachesItOnlyWhileItIsTheSessions)
{
    const auto given = [](uint32_t streamId) {
        auto* message = new MediaMessageBuffer(2);
        const uint8_t body[2] = { 2, 0 };
        message->append(body, 2);
        message->setType(20);
        message->setStreamId(streamId);
        return message;
    };
    TestStream stream(session);
    stream.setId(3);
    session.addStream(&stream);
    session.io().dispatch(given(7), &stream);
    std::unique_ptr<MediaMessageBuffer> taken(stream.queue().takeIncoming(20));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->streamId(), 3u);

    TestStream unnamed(session);
    session.addStream(&unnamed);
    session.io().dispatch(given(3), &unnamed);
    session.removeStream(&stream);
    session.io().dispatch(given(3), &stream);
    EXPECT_EQ(stream.queue().incomingCount(), 0u);
    EXPECT_EQ(unnamed.queue().incomingCount(), 0u);
    EXPECT_EQ(session.io().heldCount(), 0u);
    session.removeStream(&unnamed);
}

// A peer-to-peer glue standing in for the real one: its loop runs the
// test's calls on the connect thread; it records what each send pass hands
// it and the streams whose flows it is told to close, and answers whether
// a stream's flow can take more as the test sets.
class StandInGlue final : public PeerToPeerTransport {
public:
    bool connectAndRun(const std::string&, uint16_t, const std::string&) override
    {
        while (!m_stop) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                call.swap(m_call);
            }
            if (call) {
                call();
                m_ran = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void requestClose() override { m_stop = true; }
    std::string nearId() override { return {}; }
    std::string farId() override { return {}; }
    std::string nearNonce() override { return {}; }
    std::string farNonce() override { return {}; }
    bool sendMediaMessage(const MediaMessageBuffer& message, NetStreamHooks* stream) override
    {
        handed.push_back(std::string(stream ? "stream " : "session ") + std::to_string(message.type()));
        return true;
    }
    bool streamCanSend(NetStreamHooks*) override { return canSend; }
    void closeStreamFlows(NetStreamHooks* stream) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        closed.push_back(stream);
    }
    // Runs call on the loop's thread and waits for it.
    void onLoop(std::function<void()> call)
    {
        m_ran = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_call = std::move(call);
        }
        waitFor([&] { return m_ran.load(); });
    }

    std::atomic<bool> canSend { false };
    std::vector<std::string> handed;
    std::vector<NetStreamHooks*> closed;

private:
    std::mutex m_lock;
    std::function<void()> m_call;
    std::atomic<bool> m_ran { false };
    std::atomic<bool> m_stop { false };
};

StandInGlue* g_standIn = nullptr;

PeerToPeerTransport* makeStandInGlue(NetConnectionIO*, CorePlayer*)
{
    return g_standIn = new StandInGlue;
}

// Over a peer-to-peer glue each send pass hands over one message; a stream
// whose own flow can take no more gives nothing until it can, while its
// messages wait in its queue. A stream leaving the session closes its
// flows.
TEST_F(ConnectionFixture, AStreamWhoseFlowIsFullWaitsAndItsFlowsCloseWhenItLeaves)
{
    const PeerToPeerTransportFactory before = peerToPeerTransportFactory();
    setPeerToPeerTransportFactory(&makeStandInGlue);
    TestStream stream(session);
    stream.setId(1);
    session.addStream(&stream);
    stream.queue().registerWith(session.io().writer(), 1, 1);
    ASSERT_TRUE(session.io().connectPeerToPeer("", 0, "rtmfp:", nullptr));
    ASSERT_NE(g_standIn, nullptr);
    const std::vector<uint8_t> call = command("call", 2);
    session.queue().post(20, call.data(), uint32_t(call.size()), steadyMilliseconds(nullptr));
    const std::vector<uint8_t> data = command("onData", 0);
    stream.queue().post(18, data.data(), uint32_t(data.size()), steadyMilliseconds(nullptr));
    const auto pass = [&] {
        bool handed = false;
        g_standIn->onLoop([&] { handed = session.io().sendLoop(NetConnectionIO::kMessageMode); });
        return handed;
    };
    EXPECT_TRUE(pass());
    EXPECT_FALSE(pass());
    EXPECT_EQ(stream.queue().outgoingCount(), 1u);
    g_standIn->canSend = true;
    EXPECT_TRUE(pass());
    EXPECT_FALSE(pass());
    EXPECT_EQ(g_standIn->handed, (std::vector<std::string> { "session 20", "stream 18" }));
    stream.queue().close();
    session.removeStream(&stream);
    EXPECT_EQ(g_standIn->closed, std::vector<NetStreamHooks*> { &stream });
    session.io().close(1);
    EXPECT_TRUE(waitFor([&] { return session.io().isIdle(); }));
    setPeerToPeerTransportFactory(before);
    g_standIn = nullptr;
}

// A stream whose audio intake holds the receive thread until the test
// lets it go: the thread has read what came but not yet routed it.
class GatedStream final : public NetStreamHooks {
public:
    explicit GatedStream(NetConnection& session)
        : m_queue(&session, this)
    {
    }
    uint32_t streamId() const override { return 1; }
    MediaMessageQueue* mainQueue() override { return &m_queue; }
    void takeAudio(MediaMessageBuffer* message) override
    {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            ++m_entered;
            m_changed.wait(hold, [&] { return m_open; });
            ++m_taken;
        }
        NetStreamHooks::takeAudio(message);
    }
    void open()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int taken()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_taken;
    }
    int entered()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_entered;
    }

private:
    MediaMessageQueue m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_taken = 0;
    int m_entered = 0;
};

// The connection is caught up with the server only once everything the
// server sent is routed: not while the receive thread holds bytes it read,
// yes while a server that stalls sends nothing (the same wait, however
// long), and with a new wait once more came and was routed.
TEST_F(ConnectionFixture, TheIntakeIsCaughtUpOnceAllTheServerSentIsRouted)
{
    EXPECT_EQ(session.io().intakeCaughtUp(), NetConnectionIO::kIntakeUntold);
    NetConnectionIO::setIntakeWatched(true);
    PeerProcess peer("send 8 1 af01\nsend 8 1 af02\nsleep 600\nsend 8 1 af03\nsleep 20000\n");
    GatedStream stream(session);
    session.addStream(&stream);
    // However the test ends, the receive thread is let go before the
    // stream it waits in goes.
    struct Release {
        NetConnection& session;
        GatedStream& stream;
        ~Release()
        {
            stream.open();
            session.removeStream(&stream);
            NetConnectionIO::setIntakeWatched(false);
        }
    } release { session, stream };
    connect(peer);
    // Both messages came in one piece: the thread has read the second
    // while it waits on the first, with nothing left in the socket.
    ASSERT_TRUE(waitFor([&] { return stream.entered() == 1; }));
    for (int look = 0; look < 50; ++look) {
        ASSERT_EQ(session.io().intakeCaughtUp(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stream.open();
    uint64_t first = 0;
    ASSERT_TRUE(waitFor([&] { return (first = session.io().intakeCaughtUp()) != 0; }));
    EXPECT_GE(stream.taken(), 2);
    EXPECT_NE(first, NetConnectionIO::kIntakeUntold);
    // The third comes after the server's pause: caught up throughout the
    // pause and again after it, each time with all that was sent routed.
    uint64_t later = 0;
    ASSERT_TRUE(waitFor([&] {
        const uint64_t now = session.io().intakeCaughtUp();
        if (now == 0)
            return false;
        EXPECT_TRUE(now == first || stream.taken() == 3) << now << " " << stream.taken();
        later = now;
        return now != first;
    }));
    EXPECT_EQ(stream.taken(), 3);
    EXPECT_NE(later, NetConnectionIO::kIntakeUntold);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session.io().intakeCaughtUp(), later);
}

// A host on a virtual clock waits for the connect's answer to be routed
// to the session's queue, however slowly the server gives it; a server
// that never answers ends the wait once it has been quiet (or the
// deadline passed), and a later look at the same quiet returns at once.
TEST_F(ConnectionFixture, TheAnswersOwedAreWaitedForUntilRoutedOrTheServerIsQuiet)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        const char* script;
        milliseconds budget;
        bool settled;
        uint64_t routed;
        milliseconds atLeast;
    };
    const Case cases[] = {
        { "answered late", "expect-command connect\nsleep 150\nanswer\nsleep 20000\n", milliseconds(5000),
            true, 1, milliseconds(100) },
        { "never answered", "expect-command connect\nsleep 20000\n", milliseconds(5000), true, 0,
            NetConnectionIO::kAnswerQuiet },
        { "never answered, short budget", "expect-command connect\nsleep 20000\n", milliseconds(100), false,
            0, milliseconds(100) },
    };
    NetConnectionIO::setIntakeWatched(true);
    struct Unwatch {
        ~Unwatch() { NetConnectionIO::setIntakeWatched(false); }
    } unwatch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection { steadyMilliseconds, nullptr };
        PeerProcess peer(c.script);
        ASSERT_NE(peer.port(), 0);
        connection.io().setPreparedConnectCommands(nullptr, commandMessage("connect", 1));
        ASSERT_TRUE(connection.io().connect("127.0.0.1", peer.port()));
        ASSERT_TRUE(peer.waitForLine("command connect"));
        ASSERT_TRUE(
            waitFor([&] { return connection.io().intakeCaughtUp() != NetConnectionIO::kIntakeUntold; }));
        EXPECT_EQ(connection.answersOwed(), 1u);
        const auto start = Clock::now();
        EXPECT_EQ(connection.settleAnswers(start + c.budget), c.settled);
        const auto spent = Clock::now() - start;
        EXPECT_EQ(connection.io().answersRouted(), c.routed);
        EXPECT_GE(spent, c.atLeast);
        EXPECT_LT(spent, c.budget + milliseconds(1000));
        if (c.settled) {
            // Nothing new since: at once.
            const auto again = Clock::now();
            EXPECT_TRUE(connection.settleAnswers(again + c.budget));
            EXPECT_LT(Clock::now() - again, milliseconds(50));
        }
        connection.io().close(1);
    }
}

TEST_F(ConnectionFixture, AReadFailureEndsTheLoopsAndAVersionMismatchCloses)
{
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        { "the peer closes", "close\n", {} },
        { "version 2", "", { "--version", "2" } },
        { "a chunk size of zero", "chunksize 0\n", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess peer(c.script, c.options);
        NetConnection closing(steadyMilliseconds, nullptr);
        closing.io().setPreparedConnectCommands(nullptr, commandMessage("connect", 1));
        ASSERT_TRUE(closing.io().connect("127.0.0.1", peer.port()));
        EXPECT_TRUE(waitFor([&] { return closing.io().isClosing(); }));
        // Both threads end: the receive loop on its failure, the send
        // thread because it was woken.
        EXPECT_TRUE(waitFor([&] { return closing.io().isIdle(); }));
    }
}

TEST(MediaMessageQueue, AFullQueueDropsItsOldest)
{
    NetConnection session(steadyMilliseconds, nullptr);
    MediaMessageQueue& queue = session.queue();
    queue.setLengthLimit(2);
    for (uint8_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(queue.post(20, &i, 1, 0));
    EXPECT_EQ(queue.outgoingCount(), 2u);
    uint32_t streamId = 0, timestamp = 0;
    std::unique_ptr<MediaMessageBuffer> first(
        MediaMessageQueue::nextMessage(&queue, queue.record(), &streamId, &timestamp));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->payload()[0], 2);
    // Media for no stream is never sent.
    const uint8_t byte = 0;
    EXPECT_FALSE(queue.post(8, &byte, 1, 0));
    EXPECT_FALSE(queue.post(41, &byte, 1, 0));
    // The newer command forms are taken with their older types.
    auto* newer = new MediaMessageBuffer(0);
    newer->setType(17);
    queue.appendIncoming(newer);
    std::unique_ptr<MediaMessageBuffer> taken(queue.takeIncoming(20));
    EXPECT_EQ(taken.get(), newer);
}

// What the writer sent goes back to the queue it came from and is released
// on the owner's side, at its next post, take or count, or when it closes;
// past a mebibyte waiting, the writer's caller releases the rest itself.
TEST(MediaMessageQueue, SentMessagesAreReleasedOnTheOwnersSide)
{
    uint32_t ticks = 0;
    MediaChunkWriter writer([](void* t) { return *static_cast<uint32_t*>(t); }, &ticks);
    std::vector<uint8_t> out;
    writer.setWriteCallback(
        [](void* bytes, const uint8_t* source, uint32_t length) {
            static_cast<std::vector<uint8_t>*>(bytes)->insert(
                static_cast<std::vector<uint8_t>*>(bytes)->end(), source, source + length);
            return length;
        },
        &out);
    bool wrote = false;
    writer.writeStep(&wrote);
    std::vector<uint8_t> s1(1536, 0x33);
    ASSERT_TRUE(writer.handleReaderEvent(ChunkReaderEvent::ServerBlock1Received, s1.data(), 0));
    writer.writeStep(&wrote);
    ASSERT_EQ(writer.handshakeState(), 3);
    auto drain = [&] { return writer.writeSteps([](void*) { return true; }, nullptr); };

    const int64_t before = MediaMessageBuffer::heldBytes();
    MediaMessageQueue queue(nullptr, nullptr);
    queue.registerWith(writer, 1, 1);
    const std::vector<uint8_t> payload(300000, 7);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(queue.post(20, payload.data(), uint32_t(payload.size()), uint32_t(i)));
    MediaMessageBuffer* mine = drain();
    // Three fit under the limit and wait; the fourth is the caller's.
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->next, nullptr);
    EXPECT_EQ(mine->timestamp(), 3u);
    releaseMessageChain(mine);
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before + 900000);
    EXPECT_EQ(queue.outgoingCount(), 0u);
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before);
    // Every byte of the four went out, in order.
    EXPECT_GT(out.size(), 1537u + 1536u + 1200000u);

    // A post releases what waits before it makes its own message, and so
    // does the close.
    ASSERT_TRUE(queue.post(20, payload.data(), 100, 0));
    EXPECT_EQ(drain(), nullptr);
    ASSERT_TRUE(queue.post(20, payload.data(), 200, 0));
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before + 200);
    EXPECT_EQ(drain(), nullptr);
    queue.close();
    EXPECT_EQ(MediaMessageBuffer::heldBytes(), before);
}

// The writer passes over a queue whose source found nothing, until whatever
// may give it something again marks it: a post, the stream id that frees
// the messages posted before it, a connect command in the outbox.
TEST(MediaMessageQueue, ADrainedQueueIsAskedAgainWhenItMayGiveSomething)
{
    NetConnection session(steadyMilliseconds, nullptr);
    MediaChunkWriter& writer = session.io().writer();
    TestStream stream(session);
    stream.queue().registerWith(writer, 1, 1);
    auto next = [&](void** producer) {
        uint32_t tag = 0;
        std::unique_ptr<MediaMessageBuffer> message(writer.takeNextMessage(producer, &tag));
        writer.clearQueues();
        return message ? int(message->type()) : -1;
    };
    void* producer = nullptr;
    EXPECT_EQ(next(&producer), -1);
    EXPECT_TRUE(session.queue().record()->isDrained());
    EXPECT_TRUE(stream.queue().record()->isDrained());

    const uint8_t byte = 1;
    session.queue().post(20, &byte, 1, 0);
    EXPECT_EQ(next(&producer), 20);
    EXPECT_EQ(producer, &session.queue());

    // Data posted before the stream has its id waits, and the queue is
    // drained meanwhile.
    stream.queue().post(18, &byte, 1, 0);
    EXPECT_EQ(next(&producer), -1);
    EXPECT_TRUE(stream.queue().record()->isDrained());
    stream.setId(1);
    stream.queue().assignStreamId();
    EXPECT_EQ(next(&producer), 18);
    EXPECT_EQ(producer, &stream.queue());

    // Every queue is drained: the command goes all the same, and nothing
    // else until its answer.
    EXPECT_EQ(next(&producer), -1);
    session.postOutbox(commandMessage("connect", 1));
    EXPECT_EQ(next(&producer), 20);
    stream.queue().post(18, &byte, 1, 0);
    EXPECT_EQ(next(&producer), -1);
    session.postOutbox(nullptr);
    EXPECT_EQ(next(&producer), 18);
}

} // namespace
