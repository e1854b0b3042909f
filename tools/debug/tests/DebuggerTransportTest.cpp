// tools/debug/tests/DebuggerTransportTest.cpp: the connection's frames, its
// thread and the isolate numbers it inserts.
#include "tools/debug/DebuggerSocket.h"
#include "tools/debug/DebuggerSocketEventQueue.h"
#include "tools/debug/RemoteDebugger.h"
#include "tools/debug/tests/DebuggerTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using debugtest::frameBytes;

std::vector<std::vector<uint8_t>> dataEvents(DebuggerSocketEventQueue& queue)
{
    std::vector<std::vector<uint8_t>> out;
    while (std::unique_ptr<DebuggerEvent> event = queue.pop())
        if (event->kind == DebuggerEvent::kData)
            out.push_back(event->data);
    return out;
}

TEST(DebuggerFrames, ChunksBecomeOneEventPerCompleteFrame)
{
    const std::vector<uint8_t> a = frameBytes(23);
    const std::vector<uint8_t> b = frameBytes(17, { 1, 2, 3, 4, 5 });
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<size_t> cuts; // chunk ends
        std::vector<size_t> eventsAfterChunk;
        std::vector<std::vector<uint8_t>> events;
    };
    const Case cases[] = {
        { "two frames in one chunk", both, { both.size() }, { 2 },
            { { 23, 0, 0, 0 }, { 17, 0, 0, 0, 1, 2, 3, 4, 5 } } },
        { "one frame over three chunks", b, { 3, 9, b.size() }, { 0, 0, 1 },
            { { 17, 0, 0, 0, 1, 2, 3, 4, 5 } } },
        { "a length of 0: the type alone", a, { a.size() }, { 1 }, { { 23, 0, 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebuggerSocketEventQueue queue;
        DebuggerSocket socket;
        socket.setQueue(&queue);
        std::vector<std::vector<uint8_t>> events;
        size_t from = 0;
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            socket.received(c.bytes.data() + from, c.cuts[i] - from);
            from = c.cuts[i];
            for (auto& event : dataEvents(queue))
                events.push_back(event);
            EXPECT_EQ(events.size(), c.eventsAfterChunk[i]) << "after chunk " << i;
        }
        EXPECT_EQ(events, c.events);
    }
}

TEST(DebuggerFrames, CommandFiftyFourChoosesTheQueueOfItselfAndWhatFollows)
{
    DebuggerSocketEventQueue main;
    DebuggerSocketEventQueue worker;
    DebuggerSocket socket;
    socket.setQueue(&main);
    std::vector<uint32_t> asked;
    socket.setIsolateSelector([&](uint32_t isolate) {
        asked.push_back(isolate);
        if (isolate == 2)
            socket.setQueue(&worker);
    });
    std::vector<uint8_t> bytes = frameBytes(15);
    for (const auto& f : { frameBytes(54, { 2, 0, 0, 0 }), frameBytes(16), frameBytes(54, { 7, 0, 0, 0 }) })
        bytes.insert(bytes.end(), f.begin(), f.end());
    socket.received(bytes.data(), bytes.size());
    EXPECT_EQ(asked, (std::vector<uint32_t> { 2, 7 }));
    EXPECT_EQ(dataEvents(main).size(), 1u);
    // An unknown isolate leaves the worker current.
    EXPECT_EQ(dataEvents(worker).size(), 3u);
}

class RemoteDebuggerTest : public ::testing::Test {
protected:
    // A connected pair: the remote's end around the player's descriptor.
    void connectPair()
    {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        host = pair[1];
        ASSERT_TRUE(remote.start(&queue, pair[0]));
    }
    ~RemoteDebuggerTest() override
    {
        if (host >= 0)
            ::close(host);
    }
    // The queue outlives the remote whose thread posts to it.
    DebuggerSocketEventQueue queue;
    RemoteDebugger remote;
    int host = -1;
};

TEST_F(RemoteDebuggerTest, AGivenDescriptorIsConnectedAtOnceAndItsCloseEndsTheThread)
{
    connectPair();
    // start returned with the socket made; its first event says connected.
    EXPECT_EQ(remote.socketState(), DebuggerSocket::kConnected);
    std::unique_ptr<DebuggerEvent> first = queue.pop();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, DebuggerEvent::kConnectResult);
    EXPECT_EQ(first->status, 0);

    // The thread pumps the socket: the host's command arrives as an event.
    debugtest::writeFrame(host, 23);
    std::unique_ptr<DebuggerEvent> command;
    for (int i = 0; i < 5000 && !command; ++i) {
        command = queue.pop();
        if (!command)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->data, (std::vector<uint8_t> { 23, 0, 0, 0 }));

    // The host's end: a closed event, and the thread leaves its loop.
    ::close(host);
    host = -1;
    for (int i = 0; i < 5000 && remote.threadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(remote.threadRunning());
    EXPECT_EQ(remote.socketState(), DebuggerSocket::kClosed);
    std::unique_ptr<DebuggerEvent> closed = queue.pop();
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->kind, DebuggerEvent::kClosed);
}

TEST_F(RemoteDebuggerTest, IsolateNumbersAreInsertedAtEachChangeOnly)
{
    connectPair();
    const std::vector<uint8_t> opening = frameBytes(26, { 10, 0, 0, 0, 8 });
    const std::vector<uint8_t> trace = frameBytes(5, { 'x', 0 });
    // The main isolate opens; then main, worker, worker, main; a 0 (no
    // isolate) never inserts.
    remote.send(1, opening.data(), opening.size());
    for (uint32_t isolate : { 1u, 2u, 2u, 1u, 0u })
        remote.send(isolate, trace.data(), trace.size());
    remote.flushSocket();
    std::vector<std::pair<uint32_t, uint32_t>> seen; // type, isolate for 62
    for (int i = 0; i < 9; ++i) {
        const debugtest::Frame f = debugtest::readFrame(host);
        ASSERT_TRUE(f.read) << i;
        seen.emplace_back(f.type, f.type == 62 ? debugtest::wordOf(f.payload.data()) : 0);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected
        = { { 62, 1 }, { 26, 0 }, { 5, 0 }, { 62, 2 }, { 5, 0 }, { 5, 0 }, { 62, 1 }, { 5, 0 }, { 5, 0 } };
    EXPECT_EQ(seen, expected);

    // A new connection keeps the last number sent: the main isolate's
    // first message comes without 62.
    ::close(host);
    connectPair();
    remote.send(1, trace.data(), trace.size());
    remote.flushSocket();
    EXPECT_EQ(debugtest::readFrame(host).type, 5u);
}

} // namespace
