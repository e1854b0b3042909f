// media/stream/tests/StreamProgressiveTest.cpp: a stream on a null
// connection playing a local VQV file, appended bytes and its seeks.
#include "media/stream/tests/StreamFixture.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "media/stream/decode/AppendState.h"
#include "media/stream/decode/tests/VqvTestFile.h"
#include "media/stream/file/FilePlayback.h"
#include "media/stream/netstream/StreamController.h"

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

} // namespace
} // namespace tvmplus::player_vm_test
