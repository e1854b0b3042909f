// media/stream/tests/StreamPlayRequestsTest.cpp: what a media-server
// stream's play and play2 requests send the in-tree peer (the command
// and its arguments as the peer logged them) and what they leave in the
// stream: the rewriting of play2 into play, resume and switch offsets, the
// refused switch, the kept resource name and the pipeline a play keeps.
#include "media/stream/tests/StreamFixture.h"

namespace tvmplus::player_vm_test {
namespace {

class StreamPlayRequestsTest : public StreamFixture { };

TEST_F(StreamPlayRequestsTest, Play2OptionsBecomeThePlayCommandsTheServerGets)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* native = streamOn(connectTo(server))->stream();
    ASSERT_NE(native, nullptr);
    const ScriptAtom a = legacyText("a");
    const struct {
        std::vector<std::pair<const char*, ScriptAtom>> options;
        const char* sent;
    } cases[] = {
        { { { "streamName", a }, { "transition", legacyText("append") }, { "start", number(5) } },
            "play null \"a\" 5000 -1 false" },
        { { { "streamName", a } }, "play null \"a\"" },
        { { { "streamName", a }, { "len", number(10) } }, "play null \"a\" -2 10000" },
        { { { "streamName", a }, { "start", number(1.5) } }, "play null \"a\" 1500" },
        { { { "streamName", a }, { "transition", legacyText("Reset") } }, "play null \"a\"" },
        { { { "streamName", a }, { "transition", legacyText("STOP") } }, "play null false" },
        { { { "transition", legacyText("append") } }, "play null false" },
        // Nothing has played: a resume is a plain play.
        { { { "streamName", a }, { "transition", legacyText("resume") } }, "play null \"a\"" },
        { { { "streamName", a }, { "transition", legacyText("swap") } },
            "play2 null {streamName: \"a\", transition: \"swap\"}" },
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        native->setTime(0);
        native->queues().playBufferLength = 0;
        command(native, "play2", { ScriptAtom::object(legacyObject(c.options)) });
        expected.push_back(c.sent);
    }
    EXPECT_EQ(streamCommands(server, expected.size()), expected);
}

TEST_F(StreamPlayRequestsTest, ResumeAndSwitchSendTheOffsetsTheStreamAllows)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    NetStreamObject* stream = streamOn(connectTo(server));
    ::NetStream* native = stream->stream();
    ASSERT_NE(native, nullptr);
    watch(stream, "netStatus");
    command(native, "play", { legacyText("a") });
    // After media arrived: the last video timestamp is where it resumes.
    native->setTime(3);
    native->queues().writeLastVideoTime(2500);
    command(native, "play2",
        { ScriptAtom::object(
            legacyObject({ { "streamName", legacyText("a") }, { "transition", legacyText("resume") } })) });
    EXPECT_TRUE(native->resumeAfterFlush());
    // At 12.0 s with 2 s buffered and 12500 ms decoded, the earliest switch
    // is 14.5 s.
    native->setTime(12);
    native->queues().playBufferTime = 1000;
    native->queues().playBufferLength = 2000;
    native->setLastTaken(12000, 12500);
    auto switchTo = [&](double offset) {
        command(native, "play2",
            { ScriptAtom::object(legacyObject({ { "streamName", legacyText("b") },
                { "transition", legacyText("switch") }, { "offset", number(offset) } })) });
    };
    switchTo(-1);
    EXPECT_TRUE(native->queues().switching);
    // The stream's own time is no switch point; a millisecond later is.
    switchTo(12);
    EXPECT_EQ(log, "netStatus;");
    const Atom info = get(m_lastEvent, "info");
    ASSERT_TRUE(atomIsObject(info));
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(info), "code")), "NetStream.Play.Failed");
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(info), "level")), "error");
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(info), "description")),
        "Switch offset is earlier than current stream time");
    switchTo(12.001);
    const std::vector<std::string> expected
        = { "play null \"a\"", "play2 null {streamName: \"a\", transition: \"resume\", offset: 2.5}",
              "play2 null {streamName: \"b\", transition: \"switch\", offset: 14.5}",
              "play2 null {streamName: \"b\", transition: \"switch\", offset: 12.001}" };
    EXPECT_EQ(streamCommands(server, expected.size()), expected);
}

TEST_F(StreamPlayRequestsTest, APlayResetsThePipelineUnlessItKeepsAPlayingStreamGoing)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* native = streamOn(connectTo(server))->stream();
    ASSERT_NE(native, nullptr);
    // An idle stream resets even when asked not to.
    native->setDecodeOptions(0x01);
    command(native, "play", { legacyText("a"), number(-2000), number(-1000), ScriptAtom::boolean(false) });
    EXPECT_EQ(native->decodeOptions(), 0x80u);
    EXPECT_TRUE(native->decoderRestartPending());
    EXPECT_EQ(native->direction(), ::NetStream::kPlaying);
    EXPECT_EQ(native->resourceName(), "a");
    // Playing, reset false keeps what it decodes.
    native->setDecodeOptions(0x01);
    command(native, "play", { legacyText("b"), number(0), number(-1000), ScriptAtom::boolean(false) });
    EXPECT_EQ(native->decodeOptions(), 0x01u);
    // An empty name still goes to the server but names no resource.
    command(native, "play", { legacyText("") });
    EXPECT_EQ(native->resourceName(), "b");
    // A stop: time 0, the direct queue not started, paused cleared.
    native->setPaused(true);
    native->setTime(4);
    command(native, "play", { ScriptAtom::boolean(false) });
    EXPECT_EQ(native->time(), 0);
    EXPECT_FALSE(native->paused());
    EXPECT_FALSE(native->queues().directStarted);
    const std::vector<std::string> expected = { "play null \"a\" -2000 -1000 false",
        "play null \"b\" 0 -1000 false", "play null \"\"", "play null false" };
    EXPECT_EQ(streamCommands(server, expected.size()), expected);
}

TEST_F(StreamPlayRequestsTest, ADirectConnectionsPublisherRefusesToPlay)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    NetStreamObject* stream = streamOn(connectTo(server));
    ::NetStream* native = stream->stream();
    ASSERT_NE(native, nullptr);
    watch(stream, "netStatus");
    native->setDirectPublisher(true);
    command(native, "play", { legacyText("a") });
    EXPECT_EQ(log, "netStatus;");
    EXPECT_EQ(
        text(get(atomPointer<ScriptObject>(get(m_lastEvent, "info")), "code")), "NetStream.Play.Failed");
    EXPECT_EQ(native->direction(), ::NetStream::kIdle);
}

} // namespace
} // namespace tvmplus::player_vm_test
