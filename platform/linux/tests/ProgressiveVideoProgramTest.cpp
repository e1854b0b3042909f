// A progressive stream on a Video end to end: the ffmpeg CLI encodes
// Sorenson 320 x 240 pictures and MP3 sound (a 440 Hz tone, mono at
// 22.05 kHz); the movie tool's VQV writer puts its tags into a VQV file.
// The main program plays that file on a stream of a null connection
// (HostProgressiveVideo, tests/script/HostScript.decl) three ways: from
// the movie's folder, from an HTTP server on 127.0.0.1, and appended as
// bytes. Each time frame 30 shows one of libavcodec's pictures of the same
// packets through our colour conversion in the Video's rectangle, every
// frame equals its whole repaint, the file `--wav` writes holds the tone
// as strong as libavcodec's decode of the same packets where the stream
// sounds, and the stream reports its start, its full buffer and its stop.
#include "media/video/YuvToRgbConverter.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "platform/linux/tests/ProgramFrames.h"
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

namespace linuxhost::progressivevideoprogram {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kLeft = 10, kTop = 10;
// The clip is 2 s long; the stream's clock runs slower than the movie's
// while its sound has gaps under the stepped clock, so the 7 s of the run
// leave room for its end.
constexpr int kFrames = 70;
constexpr int kShownFrame = 30;
constexpr int kToneHz = 440;

using programmedia::AvDecoder;
using programmedia::Tag;
using programmedia::tagsOf;

// The Video's rectangle in a frame against a picture.
double rectanglePsnr(const std::string& png, const std::vector<uint32_t>& picture)
{
    return ::rectanglePsnr(png, kLeft, kTop, kWidth, kHeight, picture);
}

// The stream's status codes in the order the run traced them.
std::vector<std::string> statusCodes(const std::string& output)
{
    std::vector<std::string> codes;
    const std::string mark = "HostProgressiveVideo status ";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        codes.push_back(output.substr(from, output.find('\n', from) - from));
    }
    return codes;
}

class ProgressiveVideoProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir
            = std::filesystem::temp_directory_path().string() + "/vh-progressive-" + std::to_string(getpid());
        std::filesystem::create_directories(s_dir);
        const std::string media = s_dir + "/encoded.flv";
        const std::string make
            = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -f lavfi -i "
              "sine=frequency=440:sample_rate=22050 -t 2 -c:v flv1 -g 10 -q:v 3 -c:a libmp3lame "
              "-ar 22050 -ac 1 -b:a 32k "
            + media;
        ASSERT_EQ(std::system(make.c_str()), 0);
        const std::vector<Tag> tags = tagsOf(media);
        ASSERT_GT(tags.size(), 30u);
        qmvwriter::VqvWriter writer;
        writer.metaData({ { "duration", 2 }, { "width", kWidth }, { "height", kHeight } });
        // The same pictures without the sound: a stream whose time runs on
        // its clock.
        qmvwriter::VqvWriter pictures;
        pictures.metaData({ { "duration", 2 }, { "width", kWidth }, { "height", kHeight } });
        // And the tags of those pictures from 1 s on, as script code appends
        // them after a seek there.
        size_t tailStart = 0;
        for (const Tag& tag : tags)
            if (tag.type == 9) {
                pictures.tag(tag.type, tag.time, tag.body);
                if (tag.time >= 1000 && tailStart == 0)
                    tailStart = pictures.tagStarts().back();
            }
        ASSERT_GT(tailStart, 0u);
        std::ofstream(s_dir + "/pictures.vqv", std::ios::binary)
            << std::string(pictures.bytes().begin(), pictures.bytes().end());
        std::ofstream(s_dir + "/pictures-tail.tags", std::ios::binary)
            << std::string(pictures.bytes().begin() + std::ptrdiff_t(tailStart), pictures.bytes().end());
        AvDecoder video(AV_CODEC_ID_FLV1);
        AvDecoder audio(AV_CODEC_ID_MP3);
        YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
        for (const Tag& tag : tags) {
            writer.tag(tag.type, tag.time, tag.body);
            const Bytes payload(tag.body.begin() + 1, tag.body.end());
            if (tag.type == 9) {
                const AVFrame* f = video.decode(payload);
                ASSERT_TRUE(f && f->width == kWidth && f->height == kHeight);
                std::vector<uint32_t> picture(size_t(kWidth * kHeight));
                converter->convertPicture(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                    f->linesize[2], kWidth, kHeight, picture.data(), kWidth);
                s_pictures.push_back(std::move(picture));
            } else if (const AVFrame* f = audio.decode(payload)) {
                // Mono at 22.05 kHz, each sample twice: read at the mix's rate.
                ASSERT_EQ(f->format, AV_SAMPLE_FMT_FLTP);
                const auto* samples = reinterpret_cast<const float*>(f->data[0]);
                for (int i = 0; i < f->nb_samples; ++i)
                    s_sound.insert(
                        s_sound.end(), 2, int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767)));
            }
        }
        YuvToRgbConverter::destroy(converter);
        s_clip.assign(writer.bytes().begin(), writer.bytes().end());
        std::ofstream(s_dir + "/clip.vqv", std::ios::binary) << s_clip;
        std::filesystem::copy_file(VH_PROGRESSIVE_VIDEO_MOVIE, s_dir + "/progressive-video.qmv");
    }
    static void TearDownTestSuite()
    {
        if (!s_keep)
            std::filesystem::remove_all(s_dir);
    }

    // One run of the program playing source; frame 30 shows a picture of
    // the clip, every frame equals its whole repaint. Answers the stream's
    // statuses.
    std::vector<std::string> playAndCheck(const std::string& source, const std::string& name)
    {
        std::ofstream(s_dir + "/progressive-video-source.txt") << source;
        const std::string out = s_dir + "/" + name;
        const std::string wav = out + ".wav";
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + wholeBeside(out + "-whole") + " --out " + out + " --wav "
                + wav + " " + s_dir + "/progressive-video.qmv");
        EXPECT_EQ(run.status, 0) << run.output;
        double best = 0;
        for (const auto& picture : s_pictures)
            best = std::max(best, rectanglePsnr(framePath(out, kShownFrame), picture));
        EXPECT_GE(best, 36.0) << run.output;
        EXPECT_EQ(framesDifferingFromWhole(out, out + "-whole", kFrames), "");

        // The tone as strong in the mix as in libavcodec's decode, where
        // the stream sounds.
        const std::vector<int16_t> left = wavLeftChannel(wav);
        EXPECT_GT(left.size(), size_t(kWavRate)) << run.output;
        double heard = 0;
        for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
            heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
        const double decoded = toneLevel(s_sound, kToneHz, 1000, 1100);
        EXPECT_GT(decoded, 0.05);
        EXPECT_NEAR(heard, decoded, decoded * 0.25) << run.output;
        if (HasFailure())
            s_keep = true;
        m_loaded = loadedLine(run.output);
        m_output = run.output;
        return statusCodes(run.output);
    }

    // What the stream told at its Buffer.Full: its download's loaded and
    // total bytes, the seconds of pictures and of sound it held (in its
    // buffer or in its decoder: the decoder takes pictures ahead at its own
    // pace, so which of the two holds the last of them differs from run to
    // run); and at its Play.Stop the width its metadata gave.
    struct Loaded {
        bool seen = false;
        double bytesLoaded = -1, bytesTotal = -1, videoSeconds = -1, audioSeconds = -1, width = -1;
    };
    static std::istringstream tracedWords(const std::string& output, const std::string& mark)
    {
        const size_t at = output.find(mark);
        if (at == std::string::npos)
            return std::istringstream();
        return std::istringstream(output.substr(at + mark.size(), output.find('\n', at) - at - mark.size()));
    }
    static Loaded loadedLine(const std::string& output)
    {
        Loaded loaded;
        std::istringstream words = tracedWords(output, "HostProgressiveVideo loaded ");
        loaded.seen = bool(
            words >> loaded.bytesLoaded >> loaded.bytesTotal >> loaded.videoSeconds >> loaded.audioSeconds);
        tracedWords(output, "HostProgressiveVideo metadata ") >> loaded.width;
        return loaded;
    }
    // A buffer that is full holds pictures and sound; the clip's metadata
    // is the stream's once it played.
    void expectFullBuffer() const
    {
        ASSERT_TRUE(m_loaded.seen) << m_output;
        EXPECT_GT(m_loaded.videoSeconds, 0) << m_output;
        EXPECT_GT(m_loaded.audioSeconds, 0) << m_output;
        EXPECT_EQ(m_loaded.width, kWidth) << m_output;
    }

    Loaded m_loaded;
    std::string m_output;
    static inline std::string s_dir;
    static inline std::string s_clip;
    static inline std::vector<std::vector<uint32_t>> s_pictures;
    static inline std::vector<int16_t> s_sound;
    static inline bool s_keep = false;
};

// Play.Start, Buffer.Full and Play.Stop come in this order, whatever else
// comes between them.
void expectStartFullStop(const std::vector<std::string>& codes)
{
    const auto start = std::find(codes.begin(), codes.end(), "NetStream.Play.Start");
    const auto full = std::find(start, codes.end(), "NetStream.Buffer.Full");
    const auto stop = std::find(full, codes.end(), "NetStream.Play.Stop");
    EXPECT_NE(stop, codes.end()) << ::testing::PrintToString(codes);
}

TEST_F(ProgressiveVideoProgramTest, AVqvFileFromTheMoviesFolderPlaysOnAVideo)
{
    expectStartFullStop(playAndCheck("clip.vqv", "folder"));
    // A file is whole from the start.
    expectFullBuffer();
    EXPECT_EQ(m_loaded.bytesLoaded, double(s_clip.size()));
    EXPECT_EQ(m_loaded.bytesTotal, double(s_clip.size()));
}

TEST_F(ProgressiveVideoProgramTest, AVqvFileFromAnHttpServerPlaysOnAVideo)
{
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", s_clip); });
    expectStartFullStop(playAndCheck(server.url("/clip.vqv"), "http"));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().path, "/clip.vqv");
    // The download's announced length, and what of it came so far.
    expectFullBuffer();
    EXPECT_GT(m_loaded.bytesLoaded, 0);
    EXPECT_LE(m_loaded.bytesLoaded, double(s_clip.size()));
    EXPECT_EQ(m_loaded.bytesTotal, double(s_clip.size()));
}

TEST_F(ProgressiveVideoProgramTest, AppendedVqvBytesPlayOnAVideo)
{
    const std::vector<std::string> codes = playAndCheck("append", "append");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "NetStream.Buffer.Full"), 1)
        << ::testing::PrintToString(codes);
    // Appended bytes are no download.
    expectFullBuffer();
    EXPECT_EQ(m_loaded.bytesLoaded, 0);
    EXPECT_EQ(m_loaded.bytesTotal, 0);
}

// Paused for 2 s (20 frames) and resumed, a file of pictures alone plays
// on from where it stopped: the pause takes no time out of the media.
TEST_F(ProgressiveVideoProgramTest, APausedFileOfPicturesPlaysOnFromWhereItStopped)
{
    std::ofstream(s_dir + "/progressive-video-source.txt") << "pictures.vqv pause";
    const std::string out = s_dir + "/paused";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 45 --out " + out + " " + s_dir + "/progressive-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    double paused = -1, resumed = -1, later = -1;
    tracedWords(run.output, "HostProgressiveVideo paused ") >> paused;
    tracedWords(run.output, "HostProgressiveVideo resumed ") >> resumed;
    tracedWords(run.output, "HostProgressiveVideo later ") >> later;
    // It played before the pause, stood still through it, and ran about
    // the 1 s of the ten frames after it.
    EXPECT_GT(paused, 0.1) << run.output;
    EXPECT_NEAR(resumed, paused, 0.15) << run.output;
    EXPECT_GT(later, resumed + 0.5) << run.output;
    EXPECT_LT(later, resumed + 1.5) << run.output;
    const std::vector<std::string> codes = statusCodes(run.output);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "NetStream.Unpause.Notify"), codes.end())
        << ::testing::PrintToString(codes);
}

// Sought from about 0.5 s to 1 s (the key frame there), a file of pictures
// shows the pictures from 1 s on: none of those before the seek, which the
// decoder held, comes back; script code hears the seek's notice and its
// completion at the picture of the key frame. Appended pictures, sought
// the same way and appended again from the tag at 1 s, show the pictures
// appended after the seek; their times start again at 0 and the seek
// hears no completion.
TEST_F(ProgressiveVideoProgramTest, ASoughtStreamOfPicturesShowsThePicturesFromTheNewTime)
{
    struct Case {
        const char* source;
        bool completes;
    } cases[] = { { "pictures.vqv seek", true }, { "append seek", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::ofstream(s_dir + "/progressive-video-source.txt") << c.source;
        const std::string out = s_dir + "/sought-" + std::string(c.source).substr(0, 6);
        const ProgramRun run
            = runProgramAt(VH_PARLOUR, "--frames 30 --out " + out + " " + s_dir + "/progressive-video.qmv");
        ASSERT_EQ(run.status, 0) << run.output;
        double sought = -1, later = -1;
        tracedWords(run.output, "HostProgressiveVideo sought ") >> sought;
        tracedWords(run.output, "HostProgressiveVideo later ") >> later;
        EXPECT_GT(sought, 0.0) << run.output;
        EXPECT_LT(sought, 0.9) << run.output;
        if (c.completes) {
            EXPECT_GE(later, 1.0) << run.output;
        } else {
            EXPECT_GE(later, 0.0) << run.output;
            EXPECT_LT(later, 1.0) << run.output;
        }
        // The clip's picture each frame shows best (10 pictures a second).
        auto shownPicture = [&](int frame) {
            size_t best = 0;
            double bestPsnr = -1;
            for (size_t i = 0; i < s_pictures.size(); ++i)
                if (const double psnr = rectanglePsnr(framePath(out, frame), s_pictures[i]);
                    psnr > bestPsnr) {
                    best = i;
                    bestPsnr = psnr;
                }
            EXPECT_GE(bestPsnr, 36.0) << "frame " << frame;
            return best;
        };
        EXPECT_LT(shownPicture(5), 10u);
        for (int frame = 12; frame <= 20; ++frame)
            EXPECT_GE(shownPicture(frame), 10u) << "frame " << frame << "\n" << run.output;
        const std::vector<std::string> codes = statusCodes(run.output);
        EXPECT_NE(std::find(codes.begin(), codes.end(), "NetStream.Seek.Notify"), codes.end())
            << ::testing::PrintToString(codes);
        const auto notice = std::find(codes.begin(), codes.end(), "NetStream.Seek.Notify");
        EXPECT_EQ(std::count(notice, codes.end(), "NetStream.Seek.Complete"), c.completes ? 1 : 0)
            << ::testing::PrintToString(codes);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "NetStream.Seek.Complete"), c.completes ? 1 : 0)
            << ::testing::PrintToString(codes);
        if (HasFailure())
            s_keep = true;
    }
}

} // namespace
} // namespace linuxhost::progressivevideoprogram
