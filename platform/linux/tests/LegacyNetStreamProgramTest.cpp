// platform/linux/tests/LegacyNetStreamProgramTest.cpp: a legacy NetStream's
// download end to end. Only legacy bytecode would make the stream, so a
// session on the main program's set-up does it the way that code would,
// with a version-8 movie playing: new NetConnection() connected to null,
// new NetStream(connection) through the legacy global object, and its play
// through the stream family's native (class 2101, method 202). The stream
// plays a VQV file of MP3 sound (a 440 Hz tone the ffmpeg CLI made) from an
// HTTP server on 127.0.0.1: the WAV holds the tone as strong as libavcodec's
// decode of the same packets, the stream reports its start and its stop, and
// the properties its prototype gained read the stream. Garbage served under
// a media name ends in a status of its own, never a crash or a hang.
#include "legacy/objects/LegacyNativeCall.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/LegacySession.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramSound.h"
#include "player/core/SecurityContextScope.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/movie/VqvWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linuxhost::legacynetstream {
namespace {

using programmedia::AvDecoder;
using programmedia::Tag;
using programmedia::tagsOf;

constexpr double kNetConnectionClass = 2100;
constexpr double kNetStreamClass = 2101;
constexpr double kConnect = 0;
constexpr double kSetBufferTime = 4;
constexpr double kStreamCall = 202;
constexpr int kToneHz = 440;
std::vector<std::string> g_codes;

// The info object's "code", found by walking its members as a handler of
// the content sees them.
void recordStatus(LegacyNativeCall& call)
{
    if (call.argumentCount < 1 || !call.arguments[0].resolved().isObject())
        return;
    LegacyScriptObject::Iterator members;
    LegacyScriptObject::beginIteration(members, call.arguments[0].resolved().objectValue(), false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(members)) {
        if (member->getName().stringValue()->utf8() != "code")
            continue;
        char* text = call.player->valueToNewCString(member->value.resolved());
        g_codes.push_back(text ? text : "");
        VHgc::systemFree(text);
    }
}

bool heard(const char* code)
{
    return std::find(g_codes.begin(), g_codes.end(), code) != g_codes.end();
}

class LegacyNetStreamProgramTest : public linuxhost::legacysession::LegacySessionTest {
protected:
    static void SetUpTestSuite()
    {
        s_dir = "/tmp/vh-legacy-netstream-" + std::to_string(getpid());
        std::filesystem::create_directories(s_dir + "/served");
        const std::string flv = s_dir + "/encoded.flv";
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=22050 "
                                 "-t 2 -af volume=4 -c:a libmp3lame -ar 22050 -ac 1 -b:a 32k "
            + flv;
        ASSERT_EQ(std::system(make.c_str()), 0);
        const std::vector<Tag> tags = tagsOf(flv);
        ASSERT_GT(tags.size(), 30u);
        qmvwriter::VqvWriter writer;
        writer.metaData({ { "duration", 2 } });
        AvDecoder audio(AV_CODEC_ID_MP3);
        for (const Tag& tag : tags) {
            writer.tag(tag.type, tag.time, tag.body);
            if (tag.type != 8)
                continue;
            const std::vector<uint8_t> payload(tag.body.begin() + 1, tag.body.end());
            if (const AVFrame* f = audio.decode(payload)) {
                // Mono at 22.05 kHz, each sample twice: read at the mix's rate.
                ASSERT_EQ(f->format, AV_SAMPLE_FMT_FLTP);
                const auto* samples = reinterpret_cast<const float*>(f->data[0]);
                for (int i = 0; i < f->nb_samples; ++i)
                    s_sound.insert(
                        s_sound.end(), 2, int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767)));
            }
        }
        const std::vector<uint8_t>& clip = writer.bytes();
        std::ofstream(s_dir + "/served/tone.vqv", std::ios::binary)
            .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
        // Half of the file, cut inside a tag; and bytes of no container.
        std::ofstream(s_dir + "/served/cut.vqv", std::ios::binary)
            .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size() / 2 + 3));
        std::string garbage;
        for (int i = 0; i < 4000; ++i)
            garbage.push_back(char((i * 131 + 7) & 0xFF));
        std::ofstream(s_dir + "/served/garbage.vqv", std::ios::binary) << garbage;
    }
    static void TearDownTestSuite()
    {
        if (!s_keep)
            std::filesystem::remove_all(s_dir);
    }
    void TearDown() override
    {
        if (HasFailure())
            s_keep = true;
    }

    // function on receiver as code of the root timeline calls it: paths
    // start there, and the root movie's sandbox asks.
    ScriptAtom callOnRoot(
        ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver, bool construct = false)
    {
        SecurityContextScope scope(player(), player()->rootMovie()->securityContext());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver.isObject() ? receiver.objectValue() : nullptr,
            player()->rootMovie(), ScriptAtom::undefined(), int32_t(arguments.size()), construct,
            function.objectValue(), 0, 0);
        return stack.pop();
    }
    // new NetStream(connection) of a new NetConnection connected to null,
    // held as a variable of the content would hold it, its "onStatus"
    // recording the codes.
    LegacyScriptObject* newStream()
    {
        const ScriptAtom connection = callOnRoot(member(global(), "NetConnection"), {}, {}, true);
        EXPECT_TRUE(connection.isObject());
        callOnRoot(native(kNetConnectionClass, kConnect), { ScriptAtom::null() }, connection);
        const ScriptAtom stream = callOnRoot(member(global(), "NetStream"), { connection }, {}, true);
        EXPECT_TRUE(stream.isObject());
        if (!stream.isObject())
            return nullptr;
        LegacyScriptObject* object = stream.objectValue();
        object->incrementRef();
        LegacyScriptObject* onStatus = player()->newLegacyObject(0);
        onStatus->setNativeFunction(recordStatus);
        object->setMemberByName("onStatus", ScriptAtom::object(onStatus), 0);
        return object;
    }
    void play(LegacyScriptObject* stream, const std::string& url)
    {
        callOnRoot(native(kNetStreamClass, kStreamCall),
            { ScriptAtom::object(stream), string("play"), ScriptAtom::null(), string(url.c_str()) },
            ScriptAtom::object(stream));
    }
    // Frames run until code was heard (or the bound).
    void runUntil(const char* code)
    {
        for (int frame = 0; frame < 600 && !heard(code); ++frame) {
            m_session.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // A member as legacy code reads it (a property runs its getter).
    double property(LegacyScriptObject* object, const char* name)
    {
        ScriptAtom value = ScriptAtom::undefined();
        EXPECT_TRUE(player()->getPropertyByName(object, name, &value)) << name;
        return numberOf(value);
    }

    static inline std::string s_dir;
    static inline std::vector<int16_t> s_sound;
    static inline bool s_keep = false;
};

TEST_F(LegacyNetStreamProgramTest, AServedFileDownloadsIntoALegacyStreamThatSoundsIt)
{
    folderserver::FolderServer server(s_dir + "/served");
    ASSERT_GT(server.port(), 0);
    const std::string wav = s_dir + "/out.wav";
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    ASSERT_TRUE(m_session.writeWav(wav)) << m_session.error();
    m_session.runFrame();
    ASSERT_EQ(player()->rootMovie()->version(), 8);
    // Everything below runs as the root's code: its version's name rules
    // find the members the global object's set-up made for it.
    SecurityContextScope root(player(), player()->rootMovie()->securityContext());

    g_codes.clear();
    LegacyScriptObject* stream = newStream();
    ASSERT_NE(stream, nullptr);
    // A stream (kind 16) whose prototype, the global class's, now reads it.
    EXPECT_EQ(stream->kind(), 16);
    LegacyScriptObject* prototype = stream->getProtoObject();
    ASSERT_NE(prototype, nullptr);
    const ScriptAtom streamClass = member(global(), "NetStream");
    ASSERT_TRUE(streamClass.isObject());
    EXPECT_EQ(member(streamClass.objectValue(), "prototype").word, ScriptAtom::object(prototype).word);
    for (const char* name : { "time", "currentFps", "bufferTime", "bufferLength", "liveDelay", "bytesLoaded",
             "bytesTotal", "decodedFrames", "videocodec", "audiocodec" })
        EXPECT_NE(prototype->findMemberByName(name), nullptr) << name;
    callOnRoot(native(kNetStreamClass, kSetBufferTime), { number(3) }, ScriptAtom::object(stream));
    EXPECT_EQ(property(stream, "bufferTime"), 3);
    EXPECT_EQ(property(stream, "time"), 0);

    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    play(stream, base + "/tone.vqv");
    runUntil("NetStream.Play.Stop");
    EXPECT_NE(server.requests().find("GET /tone.vqv"), std::string::npos) << server.requests();
    EXPECT_TRUE(heard("NetStream.Play.Start")) << ::testing::PrintToString(g_codes);
    EXPECT_TRUE(heard("NetStream.Play.Stop")) << ::testing::PrintToString(g_codes);
    // At the stop the whole download is in; a buffered stream has no
    // live media waiting.
    const double served = double(std::filesystem::file_size(s_dir + "/served/tone.vqv"));
    EXPECT_EQ(property(stream, "bytesLoaded"), served);
    EXPECT_EQ(property(stream, "bytesTotal"), served);
    EXPECT_EQ(property(stream, "liveDelay"), 0);
    for (int frame = 0; frame < 12; ++frame)
        m_session.runFrame();
    // The mixer's output goes on into another file: the first is complete.
    ASSERT_TRUE(m_session.writeWav(s_dir + "/after.wav"));

    // The tone in the mix as strong as in libavcodec's decode, where the
    // stream sounds.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    double loudest = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        loudest = std::max(loudest, toneLevel(left, kToneHz, from, from + 100));
    const double decoded = toneLevel(s_sound, kToneHz, 1000, 1100);
    EXPECT_GT(decoded, 0.05);
    EXPECT_NEAR(loudest, decoded, decoded * 0.25);
    stream->decrementRef();
}

// A file cut inside a tag plays what it holds and stops; bytes of no
// container end in "NetStream.Play.StreamNotFound". Neither crashes nor
// hangs the player, which plays on.
TEST_F(LegacyNetStreamProgramTest, ACutOrGarbageFileEndsInAStatus)
{
    folderserver::FolderServer server(s_dir + "/served");
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    SecurityContextScope root(player(), player()->rootMovie()->securityContext());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const struct {
        const char* file;
        const char* end;
    } cases[] = {
        { "/cut.vqv", "NetStream.Play.Stop" },
        { "/garbage.vqv", "NetStream.Play.StreamNotFound" },
        { "/missing.vqv", "NetStream.Play.StreamNotFound" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        g_codes.clear();
        LegacyScriptObject* stream = newStream();
        ASSERT_NE(stream, nullptr);
        play(stream, base + c.file);
        runUntil(c.end);
        EXPECT_TRUE(heard(c.end)) << ::testing::PrintToString(g_codes);
        stream->decrementRef();
    }
    const int64_t before = m_session.framesRun();
    m_session.runFrame();
    EXPECT_EQ(m_session.framesRun(), before + 1);
}

} // namespace
} // namespace linuxhost::legacynetstream
