// A live sound-only stream without a buffer time across the server's stream
// begins, end to end: the ffmpeg CLI writes two runs of Nellymoser sound, a
// 440 Hz tone and then a 660 Hz one; the media-server peer (a process of its
// own on 127.0.0.1) begins the stream when the movie plays it (never saying
// it is recorded, so the stream keeps its buffer time of 0) and sends the
// first run, then, once the movie marks a frame of its play near the first
// run's end, begins the stream again and sends the second run with its
// times from 0, as a live source that started over.
// The main program plays it (HostStreamVideo, tests/script/HostScript.decl,
// at half volume): the file `--wav` writes holds the first tone after the
// first begin and the second, without a gap, after the second begin. Such a
// stream has no picture or data message that would turn its direct queue on
// again, so a begin that left the queue off silenced it for good.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::streambeginprogram {
namespace {

using programmedia::hex;
using programmedia::nellymoserDecodeOf;
using programmedia::Tag;
using programmedia::tagsOf;

constexpr int kFrames = 90;
// The frame of the play at which the second run begins: about 2 s into
// the first.
constexpr int kMarkFrame = 15;

// The ffmpeg CLI's command for seconds of Nellymoser sound of a tone, the
// output file to follow.
std::string toneCommand(int hz, int seconds)
{
    return "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(hz)
        + ":sample_rate=22050 -t " + std::to_string(seconds) + " -c:a nellymoser -ar 22050 -ac 1 ";
}

std::string sendLinesOf(const std::vector<Tag>& tags)
{
    std::ostringstream lines;
    for (const Tag& tag : tags)
        lines << "send 8 1 " << hex(tag.body) << " " << tag.time << "\n";
    return lines.str();
}

// The strength of the tone in our own decoder's sound of the tags at half
// volume, read at the mix's rate (each sample twice).
double halfVolumeLevelOf(const std::vector<Tag>& tags, double hz)
{
    std::vector<int16_t> doubled;
    for (int16_t s : nellymoserDecodeOf(tags)) {
        doubled.push_back(s);
        doubled.push_back(s);
    }
    return toneLevel(doubled, hz, 500, 600) * 0.5;
}

TEST(StreamBeginProgramTest, ALiveSoundOnlyStreamWithoutABufferTimeSoundsOnAfterEachBegin)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-begin-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(std::system((toneCommand(440, 2) + dir + "/first.flv").c_str()), 0);
    ASSERT_EQ(std::system((toneCommand(660, 3) + dir + "/second.flv").c_str()), 0);
    const std::vector<Tag> first = tagsOf(dir + "/first.flv"), second = tagsOf(dir + "/second.flv");
    ASSERT_GT(first.size(), 100u);
    ASSERT_GT(second.size(), 150u);
    const double firstLevel = halfVolumeLevelOf(first, 440), secondLevel = halfVolumeLevelOf(second, 660);
    ASSERT_GT(firstLevel, 0.025);
    ASSERT_GT(secondLevel, 0.025);

    // The peer begins the second run when the movie marks the frame of its
    // play that it names (the port file's fourth number): a step of the
    // run itself, where the wall clock would set it anywhere in a headless
    // run, which steps on as fast as the machine goes.
    const std::string script = "await-command play\nusercontrol 0 1\n" + sendLinesOf(first)
        + "await-command mark\nusercontrol 0 1\n" + sendLinesOf(second) + "sleep 10000\n";
    mediaserver_peer::PeerProcess peer(script);
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, dir + "/stream-video.qmv");
    std::ofstream(dir + "/stream-video-port.txt") << peer.port() << " 0 -1 " << kMarkFrame;
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --out " + dir + "/frames --wav " + wav + " " + dir
            + "/stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;

    // Each 100 ms of the mix: "a" where it holds the first tone at its
    // strength, "b" the second, "." neither.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    const double playedMs = 1000.0 * double(left.size()) / kWavRate;
    std::string heard;
    for (double from = 0; from + 100 <= playedMs; from += 100) {
        const double a = toneLevel(left, 440, from, from + 100), b = toneLevel(left, 660, from, from + 100);
        heard += std::fabs(a - firstLevel) < firstLevel * 0.25 ? 'a'
            : std::fabs(b - secondLevel) < secondLevel * 0.25  ? 'b'
                                                               : '.';
    }
    // The first tone for a second at least after the first begin, then the
    // second from where it sets in, for 2.5 s of its 3 or to the run's end.
    const size_t firstFrom = heard.find('a');
    ASSERT_NE(firstFrom, std::string::npos) << heard << "\n" << run.output;
    EXPECT_GE(std::min(heard.find_first_not_of('a', firstFrom), heard.size()) - firstFrom, 10u) << heard;
    const size_t secondFrom = heard.find('b', firstFrom);
    ASSERT_NE(secondFrom, std::string::npos) << heard << "\n" << run.output;
    const size_t secondTo = std::min(heard.find_first_not_of('b', secondFrom), heard.size());
    EXPECT_TRUE(secondTo - secondFrom >= 25 || secondTo == heard.size()) << heard;
    EXPECT_GE(secondTo - secondFrom, 10u) << heard;
    // Kept for a look when something failed.
    if (!HasFailure() && !std::getenv("VH_KEEP"))
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streambeginprogram
