// media/stream/tests/StreamCommandsTest.cpp: the command messages a
// stream receives and what it answers the in-tree media-server peer (the
// commands as the peer logged them, with their transaction numbers):
// client calls, the server's status, a subscribing peer's pause, play and
// receiveAudio; the local publish paths of direct and group publishers;
// the server seek, pause and transmit commands; the frame rate and the
// summary line; a server play's resource name on the telemetry stream.
#include "legacy/objects/LegacyMemberRecord.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "media/stream/netstream/StreamController.h"
#include "media/stream/tests/StreamFixture.h"
#include "media/stream/tests/StreamZmf0Bytes.h"
#include "player/core/platform/LogFiles.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <memory>

namespace tvmplus::player_vm_test {
namespace {

using namespace streamzmf;

// A stream's owner as the command path sees it: statuses and client calls
// logged, the peer-connect answer and the encoding as set.
class CommandOwner final : public NetStreamOwner {
public:
    explicit CommandOwner(CorePlayer* player)
        : m_player(player)
    {
    }
    void forgetStreamMetadata() override { }
    bool deliverStatus(const char* code, const char*, const char* description, const char*,
        const ScriptAtom* info, bool, const char* const*, const ScriptAtom*) override
    {
        std::string text = code ? code : "";
        if (info && info->resolved().isObject()) {
            LegacyMemberRecord* member = info->resolved().objectValue()->findMemberByName("code");
            text = member ? legacyText(m_player, member->value.resolved()) : "{}";
        }
        statuses.push_back(description ? text + " " + description : text);
        return false;
    }
    bool callClientHandler(const char*, const ScriptAtom*, int32_t) override { return false; }
    bool callClientMethod(const char* name, const ScriptAtom*, int32_t count, ScriptAtom* result) override
    {
        calls.push_back(std::string(name) + "/" + std::to_string(count));
        if (std::string(name) != "known")
            return false;
        result->setNumber(m_player, 7);
        return true;
    }
    void dispatchDataEvent(const char*, const ScriptAtom*, int32_t, double) override { }
    bool askPeerConnect(NetStreamOwner*) override { return acceptPeers; }
    int ownerContentVersion() override { return 16; }
    void streamGone() override { }
    uint32_t ownerObjectEncoding() override { return encoding; }
    tvmplus::ScriptObject* scriptContext() override { return nullptr; }
    bool deliverResponderResult(bool isResult, LegacyScriptObject*, ScriptAtom value) override
    {
        responses.push_back(std::string(isResult ? "result " : "status ")
            + (value.resolved().isObject() ? "{}" : legacyText(m_player, value)));
        return isResult;
    }

    std::vector<std::string> statuses;
    std::vector<std::string> calls;
    std::vector<std::string> responses;
    bool acceptPeers = true;
    uint32_t encoding = 0;

private:
    CorePlayer* m_player;
};

class StreamCommandsTest : public StreamFixture {
protected:
    // A native stream with a recording owner on session, with stream id.
    ::NetStream* nativeOn(::NetConnection* session, uint32_t id)
    {
        m_owners.push_back(std::make_unique<CommandOwner>(player()));
        m_natives.emplace_back(::NetStream::create(player(), session, m_owners.back().get(), nullptr));
        ::NetStream* stream = m_natives.back().get();
        {
            std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
            stream->linkIntoConnection();
        }
        stream->setStreamIndex(id);
        for (int k = 0; k < ::NetStream::kChannelCount; ++k)
            if (MediaMessageQueue* queue = stream->channel(k))
                queue->assignStreamId();
        stream->ensureController();
        return stream;
    }
    CommandOwner& owner(size_t index) { return *m_owners[index]; }
    void receive(::NetStream* stream, const Bytes& payload, uint8_t type = 20)
    {
        std::unique_ptr<MediaMessageBuffer> m(message(payload, 0, type));
        stream->onCommandMessage(*m);
    }
    // A command through the stream's controller as the dispatcher hands
    // it; what the controller leaves goes to the server as the dispatcher
    // sends it.
    bool control(::NetStream* stream, const char* name, std::vector<ScriptAtom> arguments)
    {
        std::vector<ScriptAtom> args = { ScriptAtom::undefined(), legacyText(name), ScriptAtom::null() };
        args.insert(args.end(), arguments.begin(), arguments.end());
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(args.size());
        record.arguments = args.data();
        record.thisValue = ScriptAtom::undefined();
        StreamController* controller = stream->controller();
        const std::string command = name;
        const bool handled = command == "publish" ? controller->publish(record)
            : command == "play"                   ? controller->play(record)
            : command == "seek"                   ? controller->seek(record)
                                                  : controller->pause(record);
        if (!handled)
            stream->sendCommand(name, 0, args.data() + 3, int32_t(args.size()) - 3);
        return handled;
    }
    // "name transaction arguments" of each command the peer received on
    // stream id, once count of them came (or the wait ran out).
    std::vector<std::string> commandsOn(mediaserver_peer::PeerProcess& server, uint32_t id, size_t count)
    {
        std::vector<std::string> found;
        const std::string tag = " stream=" + std::to_string(id);
        mediaserver_peer::waitFor([&] {
            tick();
            found.clear();
            const std::vector<std::string> lines = server.logLines();
            for (size_t i = 0; i + 2 < lines.size(); ++i) {
                if (lines[i].rfind("command ", 0) != 0 || lines[i].find(tag) == std::string::npos)
                    continue;
                const std::string head = lines[i].substr(8, lines[i].find(" csid=") - 8);
                found.push_back(head + " " + lines[i + 2].substr(10));
            }
            return found.size() >= count;
        });
        return found;
    }
    void TearDown() override
    {
        m_natives.clear();
        m_owners.clear();
        StreamFixture::TearDown();
    }

    std::vector<std::unique_ptr<CommandOwner>> m_owners;
    std::vector<std::unique_ptr<::NetStream>> m_natives;
};

TEST_F(StreamCommandsTest, ValuesReadToTheSixtyFourthAndClientCallsAnswered)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = nativeOn(connectTo(server)->mediaSession(), 5);
    // 70 arguments: the reader stops at 64 values, 61 of them arguments.
    Bytes many = values({ zstr("known"), num(0), null() });
    for (int i = 0; i < 70; ++i)
        many = values({ many, num(i) });
    receive(stream, many);
    receive(stream, values({ zstr("known"), num(5), null(), flag(true) }));
    receive(stream, values({ zstr("missing"), num(6), null() }));
    receive(stream, values({ zstr("missing"), num(0), null() }));
    // Too few values, a name that is no string, the newer form without
    // encoding 3: none is read.
    receive(stream, values({ zstr("known"), num(8) }));
    receive(stream, values({ num(1), num(9), null() }));
    receive(stream, values({ { 0 }, zstr("known"), num(10), null() }), 17);
    EXPECT_EQ(owner(0).calls, (std::vector<std::string> { "known/61", "known/1", "missing/0", "missing/0" }));
    const std::vector<std::string> expected
        = { "_result 5 null 7", "_error 6 {code: \"NetConnection.Call.Failed\", level: \"error\"}" };
    EXPECT_EQ(commandsOn(server, 5, expected.size()), expected);
}

TEST_F(StreamCommandsTest, ServerStatusAndAnswersToTheStreamsCalls)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetConnection* session = connectTo(server)->mediaSession();
    ::NetStream* stream = nativeOn(session, 1);
    // A recorded server stream that owes one pause notification.
    stream->setDirection(::NetStream::kPlaying);
    stream->setBufferTime(1000);
    stream->playBuffer().setRecorded(true);
    stream->queues().pauseNotifications = 1;
    auto status = [&](const char* code, Bytes extra = {}) {
        Bytes info = extra.empty() ? object({ { "code", zstr(code) } })
                                   : object({ { "code", zstr(code) }, { "details", extra } });
        receive(stream, values({ zstr("onStatus"), num(0), null(), info }));
    };
    status("NetStream.Pause.Notify");
    status("NetStream.Pause.Notify");
    status("NetStream.Unpause.Notify");
    status("NetStream.Play.Start", zstr("clip"));
    EXPECT_EQ(stream->resourceName(), "clip");
    EXPECT_TRUE(stream->hasStarted());
    status("NetStream.Play.Stop");
    EXPECT_TRUE(stream->playBuffer().playStopNotify());
    // Answers find their responder by transaction number; an error nobody
    // takes is the stream's status.
    LegacyScriptObject* responder = legacyObject({});
    responder->setKind(::NetStream::kKindResponder);
    const uint32_t first = session->addPendingCall(ScriptAtom::object(responder));
    const uint32_t second = session->addPendingCall(ScriptAtom::object(responder));
    receive(stream, values({ zstr("_result"), num(first), null(), num(3) }));
    receive(stream, values({ zstr("_result"), num(first), null(), num(4) }));
    receive(
        stream, values({ zstr("_error"), num(second), null(), object({ { "code", zstr("X.Failed") } }) }));
    EXPECT_EQ(owner(0).responses, (std::vector<std::string> { "result 3", "status {}" }));
    EXPECT_EQ(session->pendingCallCount(), 0u);
    status("NetStream.Publish.BadName");
    EXPECT_EQ(stream->direction(), ::NetStream::kIdle) << "a refused name closes the stream";
    EXPECT_EQ(owner(0).statuses,
        (std::vector<std::string> { "NetStream.Pause.Notify", "NetStream.Play.Start", "NetStream.Play.Stop",
            "X.Failed", "NetStream.Publish.BadName" }));
}

TEST_F(StreamCommandsTest, ASubscribingPeersPlayPauseAndReceiveAudio)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetConnection* session = connectTo(server)->mediaSession();
    ::NetStream* publisher = nativeOn(session, 1);
    publisher->setDirectPublisher(true);
    ::NetStream* peer = nativeOn(session, 2);
    EXPECT_TRUE(control(publisher, "publish", { legacyText("cam") }));
    auto play = [&](std::initializer_list<Bytes> extra) {
        Bytes payload = values({ zstr("play"), num(0), null() });
        for (const Bytes& part : extra)
            payload = values({ payload, part });
        receive(peer, payload);
    };
    // Only live play with 4 to 7 values is served.
    play({ zstr("cam"), num(0) });
    play({ zstr("cam"), num(-2), num(-1), flag(true), num(1) });
    EXPECT_EQ(publisher->peerStreamCount(), 0);
    play({ zstr("cam"), num(-2) });
    EXPECT_EQ(peer->playedName(), "/cam");
    EXPECT_EQ(publisher->peerStreamCount(), 1);
    play({ zstr("/cam") });
    EXPECT_EQ(publisher->peerStreamCount(), 1) << "attached to one publisher once";
    // Paused, toggled back, then a number repeats the notices.
    receive(peer, values({ zstr("pause"), num(0), null(), flag(true) }));
    receive(peer, values({ zstr("pauseRaw"), num(0), null(), undefinedValue() }));
    receive(peer, values({ zstr("pause"), num(0), null(), num(3) }));
    EXPECT_FALSE(peer->pausedByPeer());
    // One empty audio message when audio stops, none after.
    receive(peer, values({ zstr("receiveAudio"), num(0), null(), flag(false) }));
    receive(peer, values({ zstr("receiveAudio"), num(0), null(), flag(false) }));
    EXPECT_FALSE(peer->receivesAudio());
    play({ flag(false) });
    EXPECT_EQ(publisher->peerStreamCount(), 0);
    EXPECT_EQ(peer->playedName(), "");
    const std::vector<std::string> expected = {
        "onStatus 0 null {level: \"error\", code: \"NetConnection.Call.BadValue\"}",
        "onStatus 0 null {level: \"error\", code: \"NetConnection.Call.BadValue\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Reset\", description: \"Playing and "
        "resetting cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Start\", description: \"Started playing "
        "cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Reset\", description: \"Playing and "
        "resetting cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Start\", description: \"Started playing "
        "cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Pause.Notify\", description: \"Pausing cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Unpause.Notify\", description: \"Unpausing "
        "cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Start\", description: \"Started playing "
        "cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Unpause.Notify\", description: \"Unpausing "
        "cam\"}",
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.Start\", description: \"Started playing "
        "cam\"}",
    };
    EXPECT_EQ(commandsOn(server, 2, expected.size()), expected);
    size_t emptyAudio = 0;
    mediaserver_peer::waitFor([&] {
        tick();
        emptyAudio = 0;
        for (const std::string& line : server.logLines())
            if (line.find("type=8 stream=2 length=0") != std::string::npos)
                ++emptyAudio;
        return emptyAudio >= 1;
    });
    EXPECT_EQ(emptyAudio, 1u);
    EXPECT_EQ(owner(0).statuses,
        (std::vector<std::string> { "NetStream.Publish.Start /cam is now published.",
            "NetStream.Play.Reset Playing and resetting cam", "NetStream.Play.Start Started playing cam",
            "NetStream.Play.Reset Playing and resetting cam", "NetStream.Play.Start Started playing cam",
            "NetStream.Play.Stop Stopped playing cam" }));
    EXPECT_EQ(owner(1).statuses, (std::vector<std::string> { "NetStream.Play.Stop Stopped playing cam" }));
}

TEST_F(StreamCommandsTest, DirectAndGroupPublishNames)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetConnection* session = connectTo(server)->mediaSession();
    ::NetStream* first = nativeOn(session, 1);
    ::NetStream* second = nativeOn(session, 2);
    ::NetStream* waiting = nativeOn(session, 3);
    ::NetStream* group = nativeOn(session, 4);
    first->setDirectPublisher(true);
    second->setDirectPublisher(true);
    group->setFarPeerId("G:0101");
    // Unpublishing what never was published names NULL.
    EXPECT_TRUE(control(first, "publish", { ScriptAtom::boolean(false) }));
    EXPECT_TRUE(control(first, "publish", { legacyText("") }));
    // A subscriber waits for /cam from clock 4 s; the publisher's comes at 9 s.
    for (::NetStream* publisher : { first, second }) {
        publisher->publishClock().setElapsedSource([] { return 0u; });
        publisher->publishClock().setBase(4000, 0);
    }
    receive(waiting, values({ zstr("play"), num(0), null(), zstr("cam") }));
    EXPECT_EQ(waiting->publishStartTime(), 4);
    first->publishClock().setBase(9000, 0);
    EXPECT_TRUE(control(first, "publish", { legacyText("cam") }));
    EXPECT_EQ(first->publishedName(), "/cam");
    EXPECT_EQ(waiting->publishStartTime(), 9) << "the time it waited is left out";
    EXPECT_EQ(first->peerStreamCount(), 1);
    // A second publisher of /cam takes the name over.
    EXPECT_TRUE(control(second, "publish", { legacyText("/cam") }));
    EXPECT_EQ(first->direction(), ::NetStream::kIdle);
    EXPECT_EQ(second->publishedName(), "/cam");
    EXPECT_EQ(owner(0).statuses,
        (std::vector<std::string> { "NetStream.Unpublish.Success NULL is now unpublished.",
            "NetStream.Publish.BadName", "NetStream.Publish.Start /cam is now published.",
            "NetStream.Unpublish.Success /cam is now unpublished." }));
    // A group stream publishes through its connection's group service: without
    // its group's handle, or with one but no service (this session has no
    // peer-to-peer transport), the name is refused.
    EXPECT_TRUE(control(group, "publish", { legacyText("cam") }));
    group->setMulticastHandle(1);
    EXPECT_TRUE(control(group, "publish", { legacyText("/cam") }));
    EXPECT_EQ(group->publishedName(), "");
    EXPECT_EQ(owner(3).statuses,
        (std::vector<std::string> { "NetStream.Publish.BadName", "NetStream.Publish.BadName" }));
    // An ordinary stream leaves the publish to the server.
    EXPECT_FALSE(control(nativeOn(session, 5), "publish", { legacyText("") }));
    const std::vector<std::string> toWaiting = {
        "onStatus 0 null {level: \"status\", code: \"NetStream.Play.PublishNotify\", description: \"/cam is "
        "now published.\"}",
    };
    EXPECT_EQ(commandsOn(server, 3, toWaiting.size()), toWaiting);
}

// A server play names its resource: a recording telemetry session hears
// the name, once per play that gives one (a stop or an empty name gives
// none), and the stream keeps it.
TEST_F(StreamCommandsTest, AServerPlaysResourceNameIsATelemetryText)
{
    struct Texts final : VHgc::TelemetrySession {
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char*, uint64_t, uint64_t) override { }
        void emitText(const char* name, const char* text) override
        {
            lines.push_back(std::string(name) + " " + text);
        }
        std::vector<std::string> lines;
    } texts;
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = nativeOn(connectTo(server)->mediaSession(), 1);
    VHgc::TelemetrySession* previous = player()->gc()->telemetry();
    player()->gc()->setTelemetry(&texts);
    EXPECT_FALSE(control(stream, "play", { legacyText("mp4:clip") }));
    EXPECT_FALSE(control(stream, "play", { legacyText("") }));
    EXPECT_FALSE(control(stream, "play", { ScriptAtom::boolean(false) }));
    player()->gc()->setTelemetry(previous);
    EXPECT_EQ(texts.lines, std::vector<std::string> { ".network.rtmp.play mp4:clip" });
    EXPECT_EQ(stream->resourceName(), "mp4:clip");
}

TEST_F(StreamCommandsTest, ServerSeekPauseAndTransmit)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = nativeOn(connectTo(server)->mediaSession(), 1);
    // Before playing, and while publishing, the seek is the server's.
    EXPECT_FALSE(control(stream, "seek", { number(500) }));
    EXPECT_EQ(stream->direction(), ::NetStream::kPlaying);
    stream->setDirection(::NetStream::kPublishing);
    EXPECT_FALSE(control(stream, "seek", { number(500) }));
    // A recorded stream with 0..4000 ms buffered, at 1 s.
    stream->setDirection(::NetStream::kPlaying);
    stream->setBufferTime(1000);
    stream->playBuffer().setRecorded(true);
    for (uint32_t t : { 0u, 2000u, 4000u })
        stream->bufferMessage(streamtests::message(9, t, { 0x22, 0 }), false);
    stream->setTime(1);
    EXPECT_FALSE(control(stream, "seek", { number(8000) })) << "past the newest buffered time";
    EXPECT_FALSE(stream->playBuffer().hasMedia());
    // Paused with little buffered: "pauseRaw" at whole seconds.
    stream->setTime(12.9);
    EXPECT_TRUE(control(stream, "pause", { ScriptAtom::boolean(true), number(12900) }));
    // The periodic check at 20000 ms buffer time and 90000 maximum: the
    // real pause goes at 60000 ms.
    stream->setBufferTime(20000);
    stream->setMaxPauseBufferTime(90000);
    stream->queues().playBufferLength = 59999;
    stream->controller()->checkPausedBuffer();
    stream->queues().playBufferLength = 60000;
    stream->controller()->checkPausedBuffer();
    // Resumed, then paused with more than 600000 ms: "pause", flushed.
    EXPECT_TRUE(control(stream, "pause", { ScriptAtom::boolean(false), number(12900) }));
    stream->queues().playBufferLength = 700000;
    EXPECT_TRUE(control(stream, "pause", { ScriptAtom::boolean(true), number(13000) }));
    EXPECT_EQ(stream->queues().playBufferLength, 0u);
    stream->controller()->setTransmit(false);
    stream->controller()->setTransmit(false);
    const std::vector<std::string> expected = { "seek 0 null 500", "seek 0 null 500", "seek 0 null 8000",
        "pauseRaw 0 null true 12000", "pause 0 null true 8000", "pause 0 null false 8000",
        "pause 0 null true 13000", "stopTransmit 0 null true 8000" };
    std::vector<std::string> sent;
    for (const std::string& line : commandsOn(server, 1, expected.size()))
        if (line.rfind("seek", 0) == 0 || line.rfind("pause", 0) == 0 || line.rfind("stopTransmit", 0) == 0
            || line.rfind("startTransmit", 0) == 0)
            sent.push_back(line);
    EXPECT_EQ(sent, expected);
}

// A script send is a data message only while the stream publishes (or
// plays from a peer): the handler's name and values in order.
TEST_F(StreamCommandsTest, SendGoesOnlyWhilePublishing)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = nativeOn(connectTo(server)->mediaSession(), 1);
    const ScriptAtom early[2] = { legacyText("ping"), number(0) };
    EXPECT_FALSE(stream->sendData(early, 2)) << "playing, not publishing";
    stream->setDirection(::NetStream::kPublishing);
    EXPECT_FALSE(stream->sendData(early, 0)) << "no handler name";
    for (int n : { 1, 2 }) {
        const ScriptAtom values[2] = { legacyText("ping"), number(n) };
        EXPECT_TRUE(stream->sendData(values, 2));
    }
    std::vector<std::string> data;
    mediaserver_peer::waitFor([&] {
        tick();
        data.clear();
        for (const std::string& line : server.logLines())
            if (line.rfind("data stream=1 ", 0) == 0)
                data.push_back(line.substr(line.find(" arguments ") + 11));
        return data.size() >= 2;
    });
    EXPECT_EQ(data, (std::vector<std::string> { R"("ping" 1)", R"("ping" 2)" }));
}

// A microphone or camera as the stream sees it: the subscriptions it was
// told of.
class RecordingSource final : public StreamPublishSource {
public:
    void addSubscriber(::NetStream* stream) override { calls.push_back(stream ? "add" : "add null"); }
    void removeSubscriber(::NetStream* stream) override
    {
        calls.push_back(stream ? "remove" : "remove null");
    }
    std::vector<std::string> calls;
};

RecordingSource g_microphoneA, g_microphoneB, g_camera;
LegacyScriptObject* g_microphoneAObject = nullptr;
LegacyScriptObject* g_microphoneBObject = nullptr;
LegacyScriptObject* g_cameraObject = nullptr;

StreamPublishSource* sourceOf(
    ScriptAtom value, std::initializer_list<std::pair<LegacyScriptObject*, RecordingSource*>> known)
{
    value = value.resolved();
    for (const auto& [object, source] : known)
        if (value.isObject() && value.objectValue() == object)
            return source;
    return nullptr;
}

// attachAudio and attachCamera through the dispatcher: only what the
// registry knows attaches; replacing or detaching the microphone ends
// the sound with one empty audio message; the stream's end lets both go.
// The published blocks keep the capture's spacing and never go back.
TEST_F(StreamCommandsTest, AttachedSourcesFollowTheRegistryAndTheSoundKeepsItsSpacing)
{
    g_microphoneA.calls.clear();
    g_microphoneB.calls.clear();
    g_camera.calls.clear();
    g_microphoneAObject = legacyObject({});
    g_microphoneBObject = legacyObject({});
    g_cameraObject = legacyObject({});
    const PublishSourceFinders saved = publishSourceFinders();
    PublishSourceFinders finders;
    finders.microphone = [](CorePlayer*, ScriptAtom value) {
        return sourceOf(
            value, { { g_microphoneAObject, &g_microphoneA }, { g_microphoneBObject, &g_microphoneB } });
    };
    finders.camera = [](CorePlayer*, ScriptAtom value) {
        return sourceOf(value, { { g_cameraObject, &g_camera } });
    };
    setPublishSourceFinders(finders);

    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    NetStreamObject* script = streamOn(connectTo(server));
    ::NetStream* stream = script->stream();
    ASSERT_TRUE(stream && stream->legacyPeer());
    const auto attach = [&](uint32_t code, std::vector<ScriptAtom> arguments) {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.thisValue = ScriptAtom::object(stream->legacyPeer());
        record.methodId = code;
        netstreamnatives::dispatch(record);
    };
    const ScriptAtom a = ScriptAtom::object(g_microphoneAObject), b = ScriptAtom::object(g_microphoneBObject),
                     camera = ScriptAtom::object(g_cameraObject);
    attach(netstreamnatives::kAttachAudio, { a });
    attach(netstreamnatives::kAttachAudio, { a });
    attach(netstreamnatives::kAttachAudio, { camera });
    EXPECT_EQ(stream->attachedMicrophone(), &g_microphoneA) << "the same one again, or one it does not know";
    attach(netstreamnatives::kAttachAudio, { b });
    attach(netstreamnatives::kAttachAudio, { ScriptAtom::null() });
    EXPECT_EQ(stream->attachedMicrophone(), nullptr);
    EXPECT_EQ(g_microphoneA.calls, (std::vector<std::string> { "add", "remove" }));
    EXPECT_EQ(g_microphoneB.calls, (std::vector<std::string> { "add", "remove" }));

    attach(netstreamnatives::kAttachVideo, { camera, number(500) });
    EXPECT_EQ(stream->attachedCamera(), &g_camera);
    EXPECT_TRUE(stream->cameraSnapshot());
    EXPECT_EQ(stream->cameraSnapshotTime(), 500);
    attach(netstreamnatives::kAttachVideo, { a });
    EXPECT_EQ(stream->attachedCamera(), &g_camera);
    attach(netstreamnatives::kAttachAudio, { a });

    // Three blocks 32 ms apart in the capture's time, then a capture that
    // started its time over.
    const uint8_t block[3] = { 0x52, 1, 2 };
    EXPECT_FALSE(stream->publishAudio(block, 3, 1000, 1064)) << "not publishing";
    stream->setDirection(::NetStream::kPublishing);
    for (uint32_t at : { 1000u, 1032u, 1064u, 10u })
        EXPECT_TRUE(stream->publishAudio(block, 3, at, at));
    std::vector<std::pair<uint32_t, uint32_t>> audio;
    const std::string tag = " type=8 stream=" + std::to_string(stream->streamId()) + " ";
    mediaserver_peer::waitFor([&] {
        tick();
        audio.clear();
        for (const std::string& line : server.logLines())
            if (line.rfind("message ", 0) == 0 && line.find(tag) != std::string::npos)
                audio.push_back({ uint32_t(std::stoul(line.substr(line.find("length=") + 7))),
                    uint32_t(std::stoul(line.substr(line.find("timestamp=") + 10))) });
        return audio.size() >= 6;
    });
    ASSERT_EQ(audio.size(), 6u);
    EXPECT_EQ(audio[0].first, 0u) << "A replaced: the sound ends";
    EXPECT_EQ(audio[1].first, 0u) << "B detached: the sound ends";
    EXPECT_EQ(audio[2].first, 3u);
    EXPECT_EQ(audio[3].second - audio[2].second, 32u);
    EXPECT_EQ(audio[4].second - audio[3].second, 32u);
    EXPECT_GE(audio[5].second, audio[4].second) << "time never runs back";

    // The stream's end (its peer let go) tells both sources.
    ::NetStream::releasePeer(stream->legacyPeer(), stream);
    EXPECT_EQ(g_camera.calls, (std::vector<std::string> { "add", "remove" }));
    EXPECT_EQ(g_microphoneA.calls, (std::vector<std::string> { "add", "remove", "add", "remove" }));
    setPublishSourceFinders(saved);
}

// A publisher with a buffer time keeps its sound and pictures in its
// publish queue, which the connection's sending thread drains onto the
// stream's chunk streams: the server gets each of them, in order.
TEST_F(StreamCommandsTest, ABufferedPublishersMediaReachesTheServerFromItsPublishQueue)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = streamOn(connectTo(server))->stream();
    ASSERT_TRUE(stream);
    stream->setDirection(::NetStream::kPublishing);
    stream->setQueueBufferTimes(1000, true);
    ASSERT_TRUE(stream->publishQueue().isBuffered());
    const uint8_t block[3] = { 0x52, 1, 2 }, key[3] = { 0x12, 0, 0 }, inter[3] = { 0x22, 0, 0 };
    for (uint32_t at : { 1000u, 1032u, 1064u })
        EXPECT_TRUE(stream->publishAudio(block, 3, at, at));
    EXPECT_TRUE(stream->publishVideo(key, 3));
    EXPECT_TRUE(stream->publishVideo(inter, 3));
    const std::string id = " stream=" + std::to_string(stream->streamId()) + " ";
    std::vector<std::string> types;
    mediaserver_peer::waitFor([&] {
        tick();
        types.clear();
        for (const std::string& line : server.logLines())
            if (line.rfind("message ", 0) == 0 && line.find(id) != std::string::npos)
                for (const char* type : { "type=8", "type=9" })
                    if (line.find(std::string(" ") + type + id) != std::string::npos)
                        types.push_back(type);
        return types.size() >= 5;
    });
    std::vector<std::string> audio, video;
    for (const std::string& type : types)
        (type == "type=8" ? audio : video).push_back(type);
    EXPECT_EQ(audio.size(), 3u);
    EXPECT_EQ(video.size(), 2u);
    EXPECT_EQ(stream->publishQueue().length(), 0u) << "nothing left behind";
}

// The script class's step hands the stream, the name, the responder's
// place and then the frame count: the count is the fourth value, and the
// target found is written back there.
TEST_F(StreamCommandsTest, StepTakesItsFrameCountFromTheFourthValue)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    NetConnectionObject* connection = connectTo(server);
    ::NetStream* stream = streamOn(connection)->stream();
    ASSERT_TRUE(stream && stream->legacyPeer());
    connection->mediaSession()->setCapabilities(connection->mediaSession()->capabilities() | 0x40);
    stream->setInBufferSeek(true);
    stream->setBufferTime(3000);
    ASSERT_TRUE(stream->inBufferSeekActive());
    stream->playBuffer().keepPlayed(*streamtests::message(8, 0, { 0xAF, 1, 0x21 }));
    stream->playBuffer().keepPlayed(*streamtests::message(8, 40, { 0xAF, 1, 0x21 }));
    stream->playBuffer().push(streamtests::message(8, 80, { 0xAF, 1, 0x21 }));
    stream->setTime(0.04);
    std::vector<ScriptAtom> args
        = { ScriptAtom::object(stream->legacyPeer()), legacyText("step"), ScriptAtom::null(), number(1) };
    LegacyNativeCall record;
    record.player = player();
    record.argumentCount = int32_t(args.size());
    record.arguments = args.data();
    record.thisValue = ScriptAtom::object(stream->legacyPeer());
    record.methodId = netstreamnatives::kStep;
    netstreamnatives::dispatch(record);
    EXPECT_EQ(stream->stepTarget(), 80);
    EXPECT_EQ(player()->valueToNumber(args[3], false), 80);
    stream->stopFeeder();
}

TEST_F(StreamCommandsTest, FrameRateWindowSummaryLineAndLossRates)
{
    static int32_t now = 0;
    NetStreamDecoderFactory factory;
    factory.clock = [](::NetStream*) { return now; };
    setNetStreamDecoderFactory(factory);
    auto* session = new ::NetConnection(player());
    std::unique_ptr<::NetConnection> hold(session);
    ::NetStream* stream = nativeOn(session, 1);
    // 15 frames leave the rate as it was; the 16th in 500 ms gives 30.
    for (int i = 0; i < 15; ++i) {
        now = i * 500 / 15;
        stream->noteFrame(true);
    }
    EXPECT_EQ(stream->currentFps(), 0);
    now = 500;
    stream->noteFrame(true);
    EXPECT_DOUBLE_EQ(stream->currentFps(), 30);
    now = 1600;
    stream->noteFrame(false);
    EXPECT_DOUBLE_EQ(stream->currentFps(), 10) << "the rate falls while no picture comes";
    now = 4501;
    stream->noteFrame(false);
    EXPECT_EQ(stream->currentFps(), 0);
    // The summary needs the log mask's bit 2 and a rendering rate.
    const uint32_t mask = logCategoryMask();
    setLogCategoryMask(0);
    EXPECT_FALSE(stream->logQoSSummary());
    setLogCategoryMask(2);
    EXPECT_FALSE(stream->logQoSSummary()) << "no rendering rate was noted";
    for (int i = 0; i < 17; ++i) {
        now = 10000 + i * 40;
        stream->noteFrame(true);
    }
    const std::string line = stream->qosSummary();
    EXPECT_EQ(line.rfind("encodedFPS=0.000000,droppedFrames=0,hardwareDecode=no,render=Video,url=", 0), 0u)
        << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_TRUE(stream->logQoSSummary());
    EXPECT_EQ(stream->qosSummary(), "") << "the rendering rate starts over";
    setLogCategoryMask(mask);
    const struct {
        int32_t codec;
        const char* name;
    } codecs[] = { { 2, "sorenson" }, { 3, "homebrew" }, { 4, "vp6" }, { 5, "???" }, { 7, "h264" } };
    for (const auto& c : codecs)
        EXPECT_STREQ(::NetStream::qosCodecName(c.codec), c.name);
    stream->setLossRate(8, 0.25);
    stream->setLossRate(18, 0.5);
    EXPECT_EQ(stream->lossRate(8), 0.25);
    EXPECT_EQ(stream->lossRate(9), 0);
    EXPECT_EQ(stream->lossRate(18), 0);
    m_natives.clear();
    setNetStreamDecoderFactory({});
}

// The transport hands a stream-begin event and the media behind it before
// the main thread's network step takes the event: the begin's flush takes
// only what came before it (a second begin, what came before that one).
TEST_F(StreamCommandsTest, MediaBehindAStreamBeginSurvivesTheBeginsFlush)
{
    ::NetConnection session(player());
    session.setLocal(true);
    ::NetStream* stream = nativeOn(&session, 1);
    stream->setDirection(::NetStream::kPlaying);
    stream->setBufferTime(1000);
    // A keyframe, as the transport hands it over (the stream owns it).
    auto keyframe = [](uint32_t time) {
        auto* message = new MediaMessageBuffer(2);
        const uint8_t bytes[2] = { 0x12, 0 };
        message->setType(9);
        message->setTimestamp(time);
        message->append(bytes, 2);
        message->setSizeField(2);
        return message;
    };
    stream->takeVideo(keyframe(0));
    stream->controlEvent(0);
    stream->takeVideo(keyframe(40));
    stream->controlEvent(0);
    stream->takeVideo(keyframe(80));
    stream->takeVideo(keyframe(120));
    stream->pumpDataMessages();
    NetStreamBuffer& buffer = stream->playBuffer();
    for (uint32_t time : { 80u, 120u }) {
        ASSERT_NE(buffer.peek(NetStreamBuffer::kVideo), nullptr) << time;
        EXPECT_EQ(buffer.peek(NetStreamBuffer::kVideo)->timestamp(), time);
        buffer.removeHead(NetStreamBuffer::kVideo);
    }
    EXPECT_EQ(buffer.peek(NetStreamBuffer::kVideo), nullptr);
    // Once taken, media goes straight in again.
    stream->takeVideo(keyframe(160));
    ASSERT_NE(buffer.peek(NetStreamBuffer::kVideo), nullptr);
    EXPECT_EQ(buffer.peek(NetStreamBuffer::kVideo)->timestamp(), 160u);
}

// The session's network tick runs its streams' media step: a stream of a
// connected session starts decoding what it took in at the next tick, and
// the tick tells that media is still to play.
TEST_F(StreamCommandsTest, TheSessionsTickRunsItsStreamsMediaStep)
{
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n");
    ASSERT_GT(server.port(), 0);
    ::NetStream* stream = streamOn(connectTo(server))->stream();
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->updatedBySession());
    stream->setDirection(::NetStream::kPlaying);
    for (uint32_t time : { 0u, 100u }) {
        auto message = std::make_shared<MediaMessageBuffer>(2);
        const uint8_t bytes[2] = { 0x12, 0 };
        message->setType(9);
        message->setTimestamp(time);
        message->append(bytes, 2);
        message->setSizeField(2);
        stream->directMessage(std::move(message));
    }
    stream->requestDecoderStart();
    ASSERT_EQ(stream->decoder(), nullptr);
    auto& sessions = player()->networkServices().mediaSessions();
    ASSERT_TRUE(sessions);
    EXPECT_TRUE(sessions->serviceAll(*player())) << "media still to play";
    EXPECT_NE(stream->decoder(), nullptr) << "its update ran";
    stream->stopFeeder();
}

} // namespace
} // namespace tvmplus::player_vm_test
