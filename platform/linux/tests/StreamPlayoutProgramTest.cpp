// A live stream without a buffer time sounds through its own stream audio
// player, end to end: the ffmpeg CLI writes four seconds of Sorenson
// pictures and Nellymoser sound (a 440 Hz tone); the media-server peer (a
// process of its own on 127.0.0.1) sends them on the stream the movie
// plays (HostStreamVideo, tests/script/HostScript.decl, at half volume),
// never saying the stream is recorded, so it keeps its buffer time of 0.
// The main program plays the sound through the stream's playout, on the
// player's clock: the file `--wav` writes holds the tone at the strength
// of our own decoder's sound at half volume, from where it sets in to its
// end without a gap, as long as the same stream played with a buffer time
// (its sound through the decoder and the mixer) holds it; and every frame
// equals its whole repaint.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::streamplayoutprogram {
namespace {

using programmedia::nellymoserDecodeOf;
using programmedia::playScriptOf;
using programmedia::Tag;
using programmedia::tagsOf;

constexpr int kFrames = 70;
constexpr double kToneHz = 440;

// Each 100 ms of the mix: "a" where it holds the tone at level, "." not.
std::string heardOf(const std::string& wav, double level)
{
    const std::vector<int16_t> left = wavLeftChannel(wav);
    const double playedMs = 1000.0 * double(left.size()) / kWavRate;
    std::string heard;
    for (double from = 0; from + 100 <= playedMs; from += 100)
        heard += std::fabs(toneLevel(left, kToneHz, from, from + 100) - level) < level * 0.25 ? 'a' : '.';
    return heard;
}

// The windows of the tone from where it first sets in to the first that
// lacks it.
size_t toneRunOf(const std::string& heard)
{
    const size_t first = heard.find('a');
    if (first == std::string::npos)
        return 0;
    return std::min(heard.find_first_not_of('a', first), heard.size()) - first;
}

TEST(StreamPlayoutProgramTest, ALiveStreamWithoutABufferTimeSoundsThroughItsPlayoutWithoutAGap)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-playout-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -f lavfi -i "
          "sine=frequency=440:sample_rate=22050 -t 4 -c:v flv1 -g 10 -q:v 3 -c:a nellymoser "
          "-ar 22050 -ac 1 "
        + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = tagsOf(media);
    std::vector<Tag> sound;
    for (const Tag& tag : tags)
        if (tag.type == 8)
            sound.push_back(tag);
    ASSERT_GT(sound.size(), 100u);
    // Our own decoder's sound of the packets at half volume, read at the
    // mix's rate (each sample twice).
    std::vector<int16_t> doubled;
    for (int16_t s : nellymoserDecodeOf(sound)) {
        doubled.push_back(s);
        doubled.push_back(s);
    }
    const double level = toneLevel(doubled, kToneHz, 500, 1500) * 0.5;
    ASSERT_GT(level, 0.025);

    // With a buffer time the server says the stream is recorded and its
    // sound goes through the decoder; live, without one, through the
    // stream's playout.
    struct Run {
        const char* name;
        int32_t bufferMs;
        std::string heard;
    } runs[] = { { "decoder", 500, "" }, { "playout", 0, "" } };
    for (Run& r : runs) {
        SCOPED_TRACE(r.name);
        const std::string runDir = dir + "/" + r.name;
        std::filesystem::create_directories(runDir);
        std::string script = playScriptOf(tags);
        const std::string recorded = "usercontrol 4 1\n";
        ASSERT_NE(script.find(recorded), std::string::npos);
        if (r.bufferMs == 0)
            script.erase(script.find(recorded), recorded.size());
        mediaserver_peer::PeerProcess peer(script);
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, runDir + "/stream-video.qmv");
        std::ofstream(runDir + "/stream-video-port.txt") << peer.port() << " " << r.bufferMs;
        const std::string wav = runDir + "/out.wav";
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + wholeBeside(runDir + "/whole") + " --out " + runDir
                + "/dirty --wav " + wav + " " + runDir + "/stream-video.qmv");
        ASSERT_EQ(run.status, 0) << run.output;
        r.heard = heardOf(wav, level);
        EXPECT_EQ(framesDifferingFromWhole(runDir + "/dirty", runDir + "/whole", kFrames), "");
    }
    const Run& decoder = runs[0];
    const Run& playout = runs[1];
    // The decoder's tone: nearly all of the four seconds, unbroken.
    ASSERT_GE(toneRunOf(decoder.heard), 35u) << decoder.heard;
    // The playout's, from its first sound on, as long (a window either way
    // for where the runs cut the 100 ms), and nothing of it after a gap.
    const size_t run = toneRunOf(playout.heard);
    EXPECT_GE(run + 1, toneRunOf(decoder.heard)) << playout.heard << "\n" << decoder.heard;
    EXPECT_EQ(playout.heard.find('a', playout.heard.find('a') + run), std::string::npos) << playout.heard;
    if (!HasFailure() && !std::getenv("VH_KEEP"))
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streamplayoutprogram
