// platform/linux/tests/LegacySoundLoadProgramTest.cpp: a legacy Sound's URL
// load end to end. Only legacy bytecode would call the Sound, so a session
// on the main program's set-up calls it the way that code would: through
// TXconstructor and TXnative of the legacy global object, with a version-8
// movie playing. The Sound loads an MP3 the ffmpeg CLI made (a 440 Hz tone
// with a title in its tags) from an HTTP server on 127.0.0.1, hears its
// tags and "onLoad", reads its duration and title and starts it: the WAV
// holds the tone as strong as libavcodec's decode of the same file. A file
// the server does not have gives "onLoad" false.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include "legacy/objects/LegacyNativeCall.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/LegacySession.h"
#include "platform/linux/tests/ProgramSound.h"
#include "player/core/SecurityContextScope.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linuxhost::legacysoundload {
namespace {

constexpr double kSoundClass = 500;
constexpr double kToneHz = 440;
std::vector<std::string> g_events;

void recordOnId3(LegacyNativeCall&)
{
    g_events.push_back("onID3");
}

void recordOnLoad(LegacyNativeCall& call)
{
    const bool success = call.argumentCount >= 1 && call.player->valueToBoolean(call.arguments[0].resolved());
    g_events.push_back(success ? "onLoad true" : "onLoad false");
}

// libavcodec's decode of a whole MP3 file, its parser cutting the frames:
// the left channel at the file's rate, and the number of frames.
struct Decoded {
    std::vector<int16_t> left;
    int rate = 0;
    // The frames the parser cut, an encoder's leading info frame among them.
    int frames = 0;
};

Decoded decodeWithLibavcodec(const std::vector<uint8_t>& file)
{
    Decoded out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MP3);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (codec && parser && context && packet && frame && avcodec_open2(context, codec, nullptr) == 0) {
        std::vector<uint8_t> padded = file;
        padded.resize(file.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* at = padded.data();
        int left = int(file.size());
        while (left >= 0) {
            uint8_t* data = nullptr;
            int size = 0;
            const int used = av_parser_parse2(
                parser, context, &data, &size, at, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                break;
            at += used;
            left -= used;
            if (size > 0) {
                ++out.frames;
                packet->data = data;
                packet->size = size;
                if (avcodec_send_packet(context, packet) == 0)
                    while (avcodec_receive_frame(context, frame) == 0) {
                        out.rate = frame->sample_rate;
                        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                        for (int i = 0; i < frame->nb_samples && frame->format == AV_SAMPLE_FMT_FLTP; ++i)
                            out.left.push_back(
                                int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767)));
                    }
            }
            if (left == 0 && size == 0)
                break;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (parser)
        av_parser_close(parser);
    return out;
}

class LegacySoundLoadProgramTest : public linuxhost::legacysession::LegacySessionTest {
protected:
    // function on receiver as code of the root timeline calls it: paths
    // start there, and the root movie's sandbox asks.
    ScriptAtom callOnRoot(ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver)
    {
        SecurityContextScope scope(player(), player()->rootMovie()->securityContext());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver.objectValue(), player()->rootMovie(), ScriptAtom::undefined(),
            int32_t(arguments.size()), false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // Frames run until "onLoad" arrived (or the bound).
    void runUntilLoaded()
    {
        for (int frame = 0; frame < 400; ++frame) {
            m_session.runFrame();
            if (!g_events.empty() && g_events.back().rfind("onLoad", 0) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(LegacySoundLoadProgramTest, AServedMp3LoadsIntoASoundThatPlaysItAtItsDecodedStrength)
{
    const std::string dir = "/tmp/vh-legacy-sound-load-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/served");
    const std::string mp3 = dir + "/served/tone.mp3";
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 "
          "-af volume=4 -c:a libmp3lame -ar 44100 -ac 1 -b:a 96k -metadata title=ParlourTone "
          "-write_id3v1 1 "
        + mp3;
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream in(mp3, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Decoded reference = decodeWithLibavcodec(file);
    ASSERT_EQ(reference.rate, 44100);
    ASSERT_GT(reference.frames, 30);

    folderserver::FolderServer server(dir + "/served");
    ASSERT_GT(server.port(), 0);
    const std::string wav = dir + "/out.wav";
    ASSERT_TRUE(m_session.open(VH_LEGACY_SOUND_MOVIE, nullptr)) << m_session.error();
    ASSERT_TRUE(m_session.writeWav(wav)) << m_session.error();
    m_session.runFrame();
    ASSERT_EQ(player()->rootMovie()->version(), 8);

    // new Sound("_level0.box"), its handlers as the content's code sets them.
    g_events.clear();
    // Made by the root's code: the Sound and its prototype are in the
    // root's sandbox, where its own calls find them.
    ScriptAtom made = ScriptAtom::undefined();
    {
        SecurityContextScope scope(player(), player()->rootMovie()->securityContext());
        made = call(native(kSoundClass, 17, true), { string("_level0.box") }, {}, true);
    }
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* sound = made.objectValue();
    sound->incrementRef();
    LegacyScriptObject* onLoad = player()->newLegacyObject(0);
    onLoad->setNativeFunction(recordOnLoad);
    sound->setMemberByName("onLoad", ScriptAtom::object(onLoad), 0);
    LegacyScriptObject* onId3 = player()->newLegacyObject(0);
    onId3->setNativeFunction(recordOnId3);
    sound->setMemberByName("onID3", ScriptAtom::object(onId3), 0);

    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    callOnRoot(native(kSoundClass, 13), { string((base + "/tone.mp3").c_str()) }, made);
    runUntilLoaded();
    ASSERT_FALSE(g_events.empty()) << server.requests();
    EXPECT_EQ(g_events.back(), "onLoad true") << server.requests();
    // Its tags were heard before the end of the load.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "onID3"), 1);
    EXPECT_NE(server.requests().find("GET /tone.mp3"), std::string::npos) << server.requests();

    // The duration counts every frame at 44.1 kHz: as many as libavcodec's
    // parser cut, 1152 samples each.
    EXPECT_EQ(numberOf(call(native(kSoundClass, 9), {}, made)),
        std::trunc(reference.frames * 1152 * 1000.0 / 44100 + 0.5));
    const ScriptAtom tags = call(native(kSoundClass, 32), {}, made);
    ASSERT_TRUE(tags.isObject());
    EXPECT_EQ(text(member(tags.objectValue(), "songname")), "ParlourTone");

    callOnRoot(native(kSoundClass, 8), {}, made);
    for (int frame = 0; frame < 20; ++frame)
        m_session.runFrame();

    // A file the server does not have: "onLoad" false.
    g_events.clear();
    callOnRoot(native(kSoundClass, 13), { string((base + "/missing.mp3").c_str()) }, made);
    runUntilLoaded();
    EXPECT_EQ(g_events, std::vector<std::string> { "onLoad false" }) << server.requests();
    sound->decrementRef();
    // The mixer's output goes on into another file: the first is complete.
    ASSERT_TRUE(m_session.writeWav(dir + "/after.wav"));

    // The tone in the mix as strong as in libavcodec's decode.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    double heard = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
    const double decoded = toneLevel(reference.left, kToneHz, 300, 400);
    EXPECT_GT(decoded, 0.3);
    EXPECT_NEAR(heard, decoded, decoded * 0.1);
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::legacysoundload
