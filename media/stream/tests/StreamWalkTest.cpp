// media/stream/tests/StreamWalkTest.cpp: the player's walk of its streams
// over real sessions to the in-tree media-server peer: every stream of
// every connection in their lists' order, a connection the filter refuses
// skipped, the walk ended by an action, the objects it keeps alive while
// it runs; the player-wide operations reaching every stream; and the
// bytes they hold, summed for the player's telemetry.
#include "media/stream/tests/StreamFixture.h"

#include "media/stream/decode/tests/StreamTestMessages.h"

#include "player/core/PlayerStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

class StreamWalkTest : public StreamFixture {
protected:
    StreamWalkTest() { ::NetStream::installStreamOperations(); }
};

struct WalkRecorder final : StreamVisitor {
    CorePlayer* player = nullptr;
    NetConnection* refused = nullptr;
    NetStreamHooks* last = nullptr;
    std::vector<NetConnection*> connections;
    std::vector<NetStreamHooks*> streams;
    size_t heldDuringWalk = 0;

    bool visitConnection(NetConnection* connection) override
    {
        connections.push_back(connection);
        return connection != refused;
    }
    bool visitStream(NetStreamHooks* stream) override
    {
        streams.push_back(stream);
        if (StreamWalkKeepAlive* keep = player->streamWalkKeepAlive())
            heldDuringWalk = keep->size();
        return stream == last;
    }
};

TEST_F(StreamWalkTest, EveryStreamOfEveryConnectionInTheirOrder)
{
    // A peer for each connection: each answers one connect.
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    mediaserver_peer::PeerProcess other("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(other.port(), 0);
    NetConnectionObject* first = connectTo(server);
    NetConnectionObject* second = connectTo(other);
    std::vector<::NetStream*> natives;
    for (NetConnectionObject* connection : { first, second, first }) {
        NetStreamObject* object = streamOn(connection);
        ASSERT_NE(object->stream(), nullptr);
        natives.push_back(object->stream());
    }
    NetConnection* a = natives[0]->connection();
    NetConnection* b = natives[1]->connection();
    ASSERT_TRUE(a && b && a != b);

    WalkRecorder all;
    all.player = player();
    EXPECT_FALSE(player()->forEachStream(all));
    EXPECT_EQ(std::set<NetConnection*>(all.connections.begin(), all.connections.end()),
        (std::set<NetConnection*> { a, b }));
    // Each connection's streams follow it, in the connection's order.
    std::vector<NetStreamHooks*> expected;
    for (NetConnection* connection : all.connections)
        expected.insert(expected.end(), connection->streams().begin(), connection->streams().end());
    EXPECT_EQ(all.streams, expected);
    EXPECT_EQ(all.streams.size(), 3u);
    // Both sessions' objects and each stream's script and legacy objects.
    EXPECT_EQ(all.heldDuringWalk, 8u);
    EXPECT_EQ(player()->streamWalkKeepAlive(), nullptr) << "published only while the walk runs";

    WalkRecorder filtered;
    filtered.player = player();
    filtered.refused = a;
    player()->forEachStream(filtered);
    EXPECT_EQ(filtered.streams, (std::vector<NetStreamHooks*> { natives[1] }));

    WalkRecorder ended;
    ended.player = player();
    ended.last = all.streams.front();
    EXPECT_TRUE(player()->forEachStream(ended));
    EXPECT_EQ(ended.streams.size(), 1u) << "the action that answers true ends the walk";
}

TEST_F(StreamWalkTest, ThePlayerWideOperationsReachEveryStream)
{
    // A peer for each connection: each answers one connect.
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    mediaserver_peer::PeerProcess other("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(other.port(), 0);
    NetConnectionObject* first = connectTo(server);
    NetConnectionObject* second = connectTo(other);
    std::vector<NetStreamObject*> objects { streamOn(first), streamOn(second) };
    for (NetStreamObject* object : objects) {
        ASSERT_NE(object->stream(), nullptr);
        object->stream()->setDecodeOptions(
            object->stream()->decodeOptions() | ::NetStream::kExclusiveHardware);
        const int32_t rect[4] = { 5, 6, 7, 8 };
        object->stream()->setDisplayRect(rect);
    }

    player()->suspendOutputOfAllStreams();
    for (NetStreamObject* object : objects)
        EXPECT_TRUE(object->stream()->suspended());
    player()->restoreOutputOfAllStreams();
    for (NetStreamObject* object : objects)
        EXPECT_FALSE(object->stream()->suspended());

    // Neither stream decodes yet: resuming their output asks for decoding.
    for (NetStreamObject* object : objects)
        ASSERT_FALSE(object->stream()->decoderStartPending());
    player()->resumePlaybackOfAllStreams();
    for (NetStreamObject* object : objects)
        EXPECT_TRUE(object->stream()->decoderStartPending());

    player()->resetAllStreams();
    for (NetStreamObject* object : objects)
        EXPECT_EQ(object->stream()->displayRect()[0], 0);

    ArrayObject* array = newArray();
    player()->collectAllStreams(array);
    ASSERT_EQ(array->getLength(), 2u);
    std::set<Atom> collected { array->getUintProperty(0), array->getUintProperty(1) };
    EXPECT_EQ(collected, (std::set<Atom> { objects[0]->toAtom(), objects[1]->toAtom() }));
}

// A decoder that takes the device for itself tells its stream's client
// (from its own thread); at that stream's next update every other stream
// of the player gives its hardware playback up, the stream itself keeps
// what it has.
TEST_F(StreamWalkTest, ADecoderTakingTheDeviceMakesTheOtherStreamsGiveItUp)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    mediaserver_peer::PeerProcess other("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(other.port(), 0);
    NetConnectionObject* first = connectTo(server);
    NetConnectionObject* second = connectTo(other);
    std::vector<::NetStream*> streams;
    for (NetConnectionObject* connection : { first, second, first }) {
        NetStreamObject* object = streamOn(connection);
        ASSERT_NE(object->stream(), nullptr);
        ::NetStream* stream = object->stream();
        streams.push_back(stream);
        stream->setDecodeOptions(stream->decodeOptions() | ::NetStream::kExclusiveHardware);
        // A stream with video (a Sorenson keyframe queued): one without
        // holds no hardware.
        stream->playBuffer().push(streamtests::message(9, 0, { 0x12, 0, 0 }));
        ASSERT_EQ(stream->readCodecsFromQueues(), 1);
    }
    // None decodes yet: each waits to start decoding, which giving the
    // hardware up cancels.
    player()->resumePlaybackOfAllStreams();
    for (::NetStream* stream : streams)
        ASSERT_TRUE(stream->decoderStartPending());

    streams[1]->decoderClient().exclusivePlaybackStarted();
    // Nothing happens on the decoder's thread.
    for (::NetStream* stream : streams)
        EXPECT_TRUE(stream->decoderStartPending());
    streams[1]->update();
    EXPECT_FALSE(streams[0]->decoderStartPending());
    EXPECT_FALSE(streams[2]->decoderStartPending());
    // The stream itself went on to start decoding.
    EXPECT_TRUE(streams[1]->decoderStartPending() || streams[1]->decoder());

    // Told once: a later update asks nothing more of the others.
    player()->resumePlaybackOfAllStreams();
    streams[1]->update();
    EXPECT_TRUE(streams[0]->decoderStartPending());
    EXPECT_TRUE(streams[2]->decoderStartPending());
}

// The network memory of the player's figures: what each stream holds
// buffered, summed over every stream and truncated to KiB. Streams that
// play nothing hold nothing.
TEST_F(StreamWalkTest, ThePlayersNetworkMemoryIsWhatItsStreamsHoldBuffered)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    NetConnectionObject* connection = connectTo(server);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(streamOn(connection)->stream(), nullptr);
    ASSERT_NE(streamOperations().bufferedBytes, nullptr);
    EXPECT_EQ(networkMemoryKiB(*player()), 0u);

    const StreamOperations real = streamOperations();
    StreamOperations counted = real;
    counted.bufferedBytes = [](NetStreamHooks*) -> uint64_t { return 700; };
    setStreamOperations(counted);
    EXPECT_EQ(networkMemoryKiB(*player()), 2u); // 2100 bytes
    setStreamOperations(real);
}

} // namespace
} // namespace tvmplus::player_vm_test
