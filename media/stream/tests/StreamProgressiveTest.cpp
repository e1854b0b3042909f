// media/stream/tests/StreamProgressiveTest.cpp: a stream on a null
// connection playing a local VQV file, appended bytes and its seeks.
#include "media/stream/tests/StreamFixture.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "media/stream/decode/AppendState.h"
#include "media/stream/decode/tests/VqvTestFile.h"
#include "media/stream/file/FilePlayback.h"
#include "media/stream/netstream/NetStreamProgressive.h"
#include "media/stream/netstream/StreamController.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "player/movie/MovieConsumers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

using streamtests::VqvFile;

std::vector<std::string> g_codes;

void recordStatus(LegacyNativeCall& call)
{
    if (call.argumentCount < 1 || !call.arguments[0].resolved().isObject())
        return;
    LegacyScriptObject* info = call.arguments[0].resolved().objectValue();
    if (LegacyMemberRecord* code = info ? info->findMemberByName("code") : nullptr)
        g_codes.push_back(legacyText(call.player, code->value.resolved()));
}

class StreamProgressiveTest : public StreamFixture {
protected:
    StreamProgressiveTest() { g_codes.clear(); }
    // A legacy stream (no script owner) on a null connection of its own,
    // whose "onStatus" records the codes.
    ::NetStream* localStream()
    {
        m_sessions.push_back(std::make_unique<NetConnection>(player()));
        m_sessions.back()->setLocal(true);
        auto* stream = new ::NetStream(player(), m_sessions.back().get(), nullptr);
        LegacyScriptObject* peer = legacyObject({});
        peer->setNativeData(stream);
        peer->setNativeReleaseFunction(&::NetStream::releasePeer);
        peer->setKind(::NetStream::kKindStream);
        LegacyScriptObject* function = player()->newLegacyObject(0);
        function->setNativeFunction(&recordStatus);
        peer->setMemberByName("onStatus", ScriptAtom::object(function), 0);
        stream->setLegacyPeer(peer);
        stream->linkIntoConnection();
        stream->ensureController();
        return stream;
    }
    void TearDown() override
    {
        for (LegacyScriptObject* object : m_objects)
            if (::NetStream* stream = netstreamnatives::streamOf(object))
                ::NetStream::releasePeer(object, stream);
        StreamFixture::TearDown();
        m_sessions.clear();
    }
    // The call record of a play, for its result.
    ScriptAtom play(::NetStream* stream, std::vector<ScriptAtom> arguments)
    {
        std::vector<ScriptAtom> args
            = { ScriptAtom::object(stream->legacyPeer()), legacyText("play"), ScriptAtom::null() };
        args.insert(args.end(), arguments.begin(), arguments.end());
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(args.size());
        record.arguments = args.data();
        stream->controller()->play(record);
        return record.result;
    }
    void pump(::NetStream* stream, int passes)
    {
        for (int i = 0; i < passes; ++i) {
            stream->tickFilePlayback();
            stream->connection()->deliverQueuedEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string writeFile(const std::vector<uint8_t>& bytes)
    {
        const std::string path = ::testing::TempDir() + "progressive.vqv";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    int count(const char* code) const { return int(std::count(g_codes.begin(), g_codes.end(), code)); }
    // The player's URL road for a step: the queue, its streams' reports, then
    // the stream's own tick.
    void pumpNetwork(::NetStream* stream)
    {
        player()->doURLRequests(false);
        player()->dispatchURLStreams(false);
        player()->processMessageQueue(100);
        pump(stream, 1);
    }
    // Code of a movie served from url runs the plays.
    void runAsMovieAt(const std::string& url)
    {
        SecurityContext* context
            = player()->securityTable().getContextForMovie(UrlResolution(url.c_str()), 11, true, 1, nullptr);
        ASSERT_NE(context, nullptr);
        player()->setCurrentSecurityContext(context);
    }

    std::vector<std::unique_ptr<NetConnection>> m_sessions;
};

TEST(ProgressiveNamesTest, NativeVideoNamesIgnoreTheQueryAndTheCase)
{
    const std::pair<const char*, bool> cases[] = { { "clip.MP4?x=1", true }, { "a.m4v", true },
        { "movie.3G2", true }, { "list.m3u8", true }, { "clip.vqv", false }, { "clip.mp4x", false },
        { ".mp4", false }, { "http://h/clip.mov?a.vqv", true } };
    for (const auto& [name, native] : cases)
        EXPECT_EQ(ProgressiveStreamController::isNativeVideoName(name), native) << name;
    for (const char* url : { "asfunction:f", "  ASFunction:f", "\tasFUNCTION:x,y" })
        EXPECT_TRUE(ProgressiveStreamController::isScriptFunctionUrl(url)) << url;
    EXPECT_FALSE(ProgressiveStreamController::isScriptFunctionUrl("file:///asfunction:"));
}

TEST_F(StreamProgressiveTest, PlayOfNullEntersDataGenerationFromVersionTen)
{
    for (int version : { 9, 10 }) {
        player()->setRootMovieVersion(version);
        ::NetStream* stream = localStream();
        play(stream, { ScriptAtom::null() });
        EXPECT_EQ(stream->appendMode(), version >= 10) << version;
        EXPECT_EQ(stream->direction() == ::NetStream::kPlaying, version >= 10) << version;
    }
}

TEST_F(StreamProgressiveTest, AScriptFunctionUrlLoadsNothingAndAnswersFalse)
{
    player()->setRootMovieVersion(11);
    ::NetStream* stream = localStream();
    const ScriptAtom result = play(stream, { legacyText("  AsFunction:doIt") });
    EXPECT_EQ(result.word, ScriptAtom::boolean(false).word);
    EXPECT_EQ(stream->filePlayback(), nullptr);
}

TEST_F(StreamProgressiveTest, AUrlTheContentsSandboxRefusesLoadsNothingAndAnswersFalse)
{
    player()->setRootMovieVersion(11);
    VqvFile file;
    for (int i = 0; i < 5; ++i)
        file.audio(uint32_t(i * 40)).video(uint32_t(i * 40), i == 0);
    const std::string local = "file://" + writeFile(file.bytes);
    // A movie from the network may not read local files; it may load from
    // the network.
    runAsMovieAt("http://127.0.0.1:8080/game.qmv");
    ::NetStream* stream = localStream();
    EXPECT_EQ(play(stream, { legacyText(local.c_str()) }).word, ScriptAtom::boolean(false).word);
    EXPECT_TRUE(stream->playRefused());
    pump(stream, 20);
    EXPECT_EQ(count("NetStream.Play.Start"), 0);
    EXPECT_EQ(count("NetStream.Play.StreamNotFound"), 0);
    EXPECT_EQ(
        play(stream, { legacyText("http://127.0.0.1:8080/clip.vqv") }).word, ScriptAtom::boolean(true).word);
    EXPECT_FALSE(stream->playRefused());
    stream->cancelLoads();
    player()->setCurrentSecurityContext(nullptr);
}

TEST_F(StreamProgressiveTest, ALocalVqvFilePlaysAndTheEleventhSeekOfAFrameFails)
{
    player()->setRootMovieVersion(11);
    ::NetStream* stream = localStream();
    VqvFile file;
    for (int i = 0; i < 20; ++i)
        file.audio(uint32_t(i * 40)).video(uint32_t(i * 40), i % 5 == 0);
    const ScriptAtom result = play(stream, { legacyText(("file://" + writeFile(file.bytes)).c_str()) });
    EXPECT_EQ(result.word, ScriptAtom::boolean(true).word);
    ASSERT_NE(stream->filePlayback(), nullptr);
    for (int i = 0; i < 200 && !count("NetStream.Play.Start"); ++i)
        pump(stream, 1);
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    EXPECT_TRUE(stream->playBuffer().hasMedia());
    for (int i = 0; i < 11; ++i)
        command(stream, "seek", { number(100) });
    EXPECT_EQ(count("NetStream.Seek.Failed"), 1);
    // The stream's update lets the next frame's seeks come.
    stream->controller()->checkPausedBuffer();
    command(stream, "seek", { number(100) });
    EXPECT_EQ(count("NetStream.Seek.Failed"), 1);
}

TEST_F(StreamProgressiveTest, AppendedBytesFillThePlayBufferAndADataSeekNotifiesAtThePump)
{
    player()->setRootMovieVersion(11);
    ::NetStream* stream = localStream();
    play(stream, { ScriptAtom::null() });
    ASSERT_TRUE(stream->appendMode());
    VqvFile file;
    file.audio(0).video(0, true).audio(40).video(40, false);
    stream->appendBytes(file.bytes.data(), file.bytes.size());
    EXPECT_TRUE(stream->playBuffer().hasQueued(NetStreamBuffer::kVideo));
    EXPECT_EQ(stream->playBuffer().queuedCount(NetStreamBuffer::kVideo), 2u);
    command(stream, "seek", { number(5000) });
    EXPECT_EQ(count("NetStream.Seek.Notify"), 0) << "never inside the seek itself";
    EXPECT_TRUE(stream->appendState()->seeking());
    stream->connection()->deliverQueuedEvents();
    EXPECT_EQ(count("NetStream.Seek.Notify"), 1);
}

// The download of an http play comes through the player's URL queue into the
// stream's file player, with or without the stream's policy check; a second
// play cancels the first play's download under way.
TEST_F(StreamProgressiveTest, AnHttpPlayDownloadsIntoTheFilePlayerAndAReplayCancelsTheFirst)
{
    ProgressiveVideoLoader::setSinkFactory(&progressiveVideoSinkFor);
    player()->setRootMovieVersion(11);
    VqvFile file;
    for (int i = 0; i < 20; ++i)
        file.audio(uint32_t(i * 40)).video(uint32_t(i * 40), i % 5 == 0);
    const std::string body(file.bytes.begin(), file.bytes.end());
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", body); });
    runAsMovieAt(server.url("/game.qmv"));
    for (bool checkPolicy : { false, true }) {
        SCOPED_TRACE(checkPolicy ? "policy check" : "no check");
        g_codes.clear();
        ::NetStream* stream = localStream();
        stream->setCheckPolicyFile(checkPolicy);
        const std::string url = server.url(checkPolicy ? "/checked.vqv" : "/clip.vqv");
        EXPECT_EQ(play(stream, { legacyText(url.c_str()) }).word, ScriptAtom::boolean(true).word);
        FilePlayback* playback = stream->filePlayback();
        ASSERT_NE(playback, nullptr);
        for (int i = 0; i < 400 && !(playback->flags() & FilePlayback::kEndOfData); ++i)
            pumpNetwork(stream);
        EXPECT_TRUE(playback->flags() & FilePlayback::kEndOfData);
        EXPECT_EQ(playback->expectedLength(), int64_t(body.size()));
        for (int i = 0; i < 200 && !count("NetStream.Play.Start"); ++i)
            pumpNetwork(stream);
        EXPECT_EQ(count("NetStream.Play.Start"), 1);
        // The file player moves what was downloaded into the play buffer
        // at its own pace, which the start need not wait for.
        for (int i = 0; i < 200 && !stream->playBuffer().hasMedia(); ++i)
            pumpNetwork(stream);
        EXPECT_TRUE(stream->playBuffer().hasMedia());
        const std::vector<HttpRequestSeen> seen = server.requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().path, checkPolicy ? "/checked.vqv" : "/clip.vqv");
    }

    // The first play's download is sent, then the stream plays another.
    ::NetStream* stream = localStream();
    play(stream, { legacyText(server.url("/first.vqv").c_str()) });
    player()->doURLRequests(false);
    const auto first = [&]() -> const URLStream* {
        for (const std::unique_ptr<URLStream>& open : player()->urlStreams())
            if (open->url.find("/first.vqv") != std::string::npos)
                return open.get();
        return nullptr;
    };
    ASSERT_NE(first(), nullptr);
    play(stream, { legacyText(server.url("/second.vqv").c_str()) });
    EXPECT_TRUE(first()->completed() && first()->failed);
    EXPECT_EQ(first()->consumer, nullptr);
    // A play queued and replaced before the queue ran never goes out.
    play(stream, { legacyText(server.url("/never.vqv").c_str()) });
    play(stream, { legacyText(server.url("/third.vqv").c_str()) });
    g_codes.clear();
    for (int i = 0; i < 400 && !count("NetStream.Play.Start"); ++i)
        pumpNetwork(stream);
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    for (const HttpRequestSeen& request : server.requests())
        EXPECT_NE(request.path, "/never.vqv");
    player()->setCurrentSecurityContext(nullptr);
}

// A stream whose peer lets it go while its download runs: what still comes
// of the download reaches no reader, and the load ends with the stream.
TEST_F(StreamProgressiveTest, AStreamReleasedDuringItsDownloadTakesTheDownloadAlong)
{
    ProgressiveVideoLoader::setSinkFactory(&progressiveVideoSinkFor);
    player()->setRootMovieVersion(11);
    VqvFile file;
    for (int i = 0; i < 200; ++i)
        file.audio(uint32_t(i * 40)).video(uint32_t(i * 40), i % 5 == 0);
    // Long enough to arrive over many steps: the stream goes between them.
    std::string body(file.bytes.begin(), file.bytes.end());
    body.resize(body.size() + (16u << 20), '\0');
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", body); });
    runAsMovieAt(server.url("/game.qmv"));
    ::NetStream* stream = localStream();
    play(stream, { legacyText(server.url("/clip.vqv").c_str()) });
    const auto download = [&]() -> const URLStream* {
        for (const std::unique_ptr<URLStream>& open : player()->urlStreams())
            if (open->url.find("/clip.vqv") != std::string::npos)
                return open.get();
        return nullptr;
    };
    // Until the response is in and its consumer feeds the stream.
    for (int i = 0; i < 400 && !(download() && download()->consumer); ++i)
        pumpNetwork(stream);
    ASSERT_NE(download(), nullptr);
    // Over loopback the whole body may be in before the stream can be
    // released during it: then there is no download left to take along.
    if (download()->completed() && !download()->failed && !download()->consumer)
        GTEST_SKIP() << "the download finished within one network step";
    ASSERT_NE(download()->consumer, nullptr);
    ASSERT_FALSE(download()->completed());
    LegacyScriptObject* peer = stream->legacyPeer();
    ::NetStream::releasePeer(peer, stream);
    EXPECT_EQ(peer->kind(), 0);
    // The download ended with the stream: failed, and feeding nothing.
    const URLStream* left = download();
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->completed() && left->failed);
    EXPECT_EQ(left->consumer, nullptr);
    for (int i = 0; i < 50; ++i) {
        player()->doURLRequests(false);
        player()->dispatchURLStreams(false);
        player()->processMessageQueue(100);
    }
    player()->setCurrentSecurityContext(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
