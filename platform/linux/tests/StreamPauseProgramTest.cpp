// A recorded stream paused, resumed and seeked back inside the buffer, end
// to end: the ffmpeg CLI writes four seconds of Sorenson pictures and
// Nellymoser sound (a 440 Hz tone), which the test copies into a VQV file
// with the movie writer; the media-server peer (a process of its own on
// 127.0.0.1) plays it as a recorded stream, all of it at once, then tells
// the stream's end, and its connect answer tells the client that the
// server allows seeking in the client's buffer. The main program plays it
// with a buffer of 2 s (HostStreamPause, tests/script/HostScript.decl),
// pauses for five frames, resumes, and once the stream's time reached 3 s
// seeks 1.5 s back, which what the client kept of the played stream
// covers: the server hears only the raw pause and seek and sends nothing
// again, and the file `--wav` writes holds our own decoder's sound of the
// packets from the start to the pause, from there on after the pause, and
// from the seek's point to the end after it.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"
#include "tools/movie/VqvWriter.h"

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

namespace linuxhost::streampauseprogram {
namespace {

using programmedia::nellymoserDecodeOf;
using programmedia::Tag;
using programmedia::tagsOf;

TEST(StreamPauseProgramTest, ARecordedStreamPausedResumedAndSeekedInsideItsBuffer)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-pause-" + std::to_string(getpid());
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
    ASSERT_GT(tags.size(), 60u);
    qmvwriter::VqvWriter vqv(5);
    for (const Tag& tag : tags)
        vqv.tag(tag.type, tag.time, tag.body);
    std::ofstream(dir + "/scoops.vqv", std::ios::binary)
        .write(reinterpret_cast<const char*>(vqv.bytes().data()), std::streamsize(vqv.bytes().size()));

    std::vector<std::string> lines;
    ProgramRun run;
    const std::string wav = dir + "/out.wav";
    {
        mediaserver_peer::PeerProcess peer(
            "", { "--recorded", dir + "/scoops.vqv", "--lead", "100000", "--capabilities", "64" });
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_PAUSE_MOVIE, dir + "/stream-pause.qmv");
        std::ofstream(dir + "/stream-pause-port.txt") << peer.port();
        run = runProgramAt(VH_PARLOUR, "--frames 250 --wav " + wav + " " + dir + "/stream-pause.qmv");
        lines = peer.logLines();
    }
    ASSERT_EQ(run.status, 0) << run.output;

    // The steps and statuses in the order they came: the pause and resume
    // after the buffer filled, then the seek, served from the buffer (its
    // Seek.Notify and Play.Start are the client's own), which fills again.
    size_t at = 0;
    for (const char* line :
        { "HostStreamPause inBufferSeek true", "HostStreamPause status NetStream.Buffer.Full",
            "HostStreamPause pause", "HostStreamPause status NetStream.Pause.Notify",
            "HostStreamPause resume", "HostStreamPause status NetStream.Unpause.Notify",
            "HostStreamPause seek", "HostStreamPause status NetStream.SeekStart.Notify",
            "HostStreamPause status NetStream.Seek.Notify", "HostStreamPause status NetStream.Play.Start",
            "HostStreamPause status NetStream.Buffer.Full", "HostStreamPause status NetStream.Seek.Complete",
            "HostStreamPause end" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // The server heard of the pause and the seek but served neither: the
    // client's raw commands tell it, and nothing was sent again.
    std::vector<std::string> commands;
    size_t sent = 0;
    for (const std::string& line : lines) {
        if (line.rfind("command ", 0) == 0 && line.size() > 9
            && line.compare(line.size() - 9, 9, " stream=1") == 0)
            commands.push_back(line.substr(8, line.find(" csid=") - 8));
        if (line.rfind("status NetStream.Play.Start", 0) == 0)
            ++sent;
    }
    EXPECT_EQ(commands, (std::vector<std::string> { "play 0", "pauseRaw 0", "pauseRaw 0", "seekRaw 0" }));
    EXPECT_EQ(sent, 1u);

    // Where the seek went from and to, as the movie traced them.
    const size_t seekLine = run.output.find("HostStreamPause seek ");
    std::istringstream seekWords(run.output.substr(seekLine + 21));
    double seekFrom = 0, seekTo = 0;
    seekWords >> seekFrom >> seekTo;
    ASSERT_GT(seekFrom - seekTo, 1.4) << run.output;

    // The sound: three runs of the stream's tone, apart by the pause and
    // by the seek. Each 100 ms of them is our own decoder's sound of the
    // packets (a little either side from one to the next, for the
    // playout's trimming of its delay); the run after the pause goes on
    // where the first stopped, the one after the seek starts at its point.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    const std::vector<int16_t> ours = nellymoserDecodeOf(tags);
    ASSERT_GT(ours.size(), 22050u * 3);
    // Sounding: at least half as loud as the decode's second second.
    double power = 0;
    for (size_t i = 22050; i < 44100; ++i)
        power += double(ours[i]) * ours[i];
    const double loudness = std::sqrt(power / 22050) / 32768 / 2;
    struct Stretch {
        double from, to;
    };
    std::vector<Stretch> runs;
    const double playedMs = 1000.0 * double(left.size()) / kWavRate;
    for (double from = 0; from + 10 <= playedMs; from += 10) {
        if (rmsLevel(left, from, from + 10) < loudness)
            continue;
        if (!runs.empty() && from - runs.back().to <= 20)
            runs.back().to = from + 10;
        else
            runs.push_back({ from, from + 10 });
    }
    std::string stretches;
    for (const Stretch& r : runs)
        stretches += " " + std::to_string(int(r.from)) + "-" + std::to_string(int(r.to));
    ASSERT_EQ(runs.size(), 3u) << stretches << "\n" << run.output;
    const size_t chunk = kWavRate / 10;
    // Where in the decode (at the mix's rate) the mix's sound from ms on
    // lies: searched over all of it, or near a guess.
    auto placeOf = [&](double ms, size_t guess, size_t reach, double* db) {
        const size_t mixAt = size_t(ms * kWavRate / 1000);
        size_t place = guess;
        *db = -1;
        for (size_t from = guess > reach ? guess - reach : 0;
             from <= guess + reach && from / 2 + 1 < ours.size(); ++from) {
            const double d = matchDb(left, mixAt, ours, from, reach > 64 ? chunk / 5 : chunk, 1.0);
            if (d > *db)
                *db = d, place = from;
        }
        return place;
    };
    // Where each run is looked for first: the stream's start, where the
    // first run ended, the seek's point (200 ms either side).
    const size_t reach = size_t(kWavRate / 5);
    std::vector<size_t> starts, ends;
    std::string unmatched;
    for (const Stretch& r : runs) {
        double db = 0;
        const double first = r.from + 20;
        const size_t guess = starts.empty() ? reach
            : starts.size() == 1            ? ends[0]
                                            : size_t(seekTo * kWavRate);
        size_t place = placeOf(first, guess, reach, &db);
        starts.push_back(place - size_t(20 * kWavRate / 1000));
        double ms = first;
        for (; ms + 100 + 20 <= r.to; ms += 100) {
            place = placeOf(ms, place, 64, &db);
            if (db < 50)
                unmatched += " " + std::to_string(int(ms)) + "ms:" + std::to_string(int(db));
            place += chunk;
        }
        ends.push_back(place + size_t((r.to - ms) * kWavRate / 1000));
    }
    EXPECT_EQ(unmatched, "") << stretches;
    auto ms = [](size_t samples) { return 1000.0 * double(samples) / kWavRate; };
    // The stream's sound starts at its start and goes on after the pause
    // where it stopped.
    EXPECT_LT(ms(starts[0]), 30) << stretches;
    EXPECT_NEAR(ms(starts[1]), ms(ends[0]), 30) << stretches;
    // Five frames paused: half a second without sound, and the frame the
    // sound takes to set in again.
    EXPECT_GE(runs[1].from - runs[0].to, 450) << stretches;
    EXPECT_LE(runs[1].from - runs[0].to, 700) << stretches;
    // The seek goes on at its point, after no more than the empty marker's
    // frame of silence.
    EXPECT_NEAR(ms(starts[2]), seekTo * 1000, 30) << stretches;
    EXPECT_NEAR(ms(ends[1]), seekFrom * 1000, 150) << stretches;
    EXPECT_LE(runs[2].from - runs[1].to, 150) << stretches;
    // And plays to the end of the stream.
    EXPECT_NEAR(ms(ends[2]), ms(ours.size() * 2), 60) << stretches;
    // Kept for a look when something failed.
    if (!HasFailure() && !std::getenv("VH_KEEP"))
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streampauseprogram
