// A stream on a Video end to end: the ffmpeg CLI writes a tagged-media
// file of Sorenson 320 x 240 pictures and Nellymoser sound (a 440 Hz
// tone); the media-server peer (a process of its own on 127.0.0.1) sends
// its tags on the stream the movie plays (HostStreamVideo,
// tests/script/HostScript.decl), with their timestamps. The main program
// draws the stream's pictures on the Video: late in the run the Video's
// rectangle shows one of libavcodec's pictures of the same bytes through
// our colour conversion, within the decoders' bound; every frame equals
// its whole repaint. The file `--wav` writes holds the stream's tone at
// half the strength libavcodec's decode of the same packets has (the movie
// gives the stream a sound transform of half volume), without a gap
// from where it sets in to the end of the run, although the headless run's
// stepped clock takes a whole frame's sound at once; sample by sample it
// is our own decoder's sound of the packets at that volume. The same with
// AVC pictures and AAC sound, which the host's stand-in for the device's
// decoder takes: its pictures are libavcodec's through our conversion and
// its sound carries the tone as libavcodec decodes it, at half volume.
// With the host's setting turning the stand-in off, AVC pictures show
// nothing while the stream's time runs.
#include "media/sound/NellyCodec.h"
#include "media/video/YuvToRgbConverter.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::streamvideoprogram {
namespace {

using programmedia::AvDecoder;
using programmedia::Bytes;
using programmedia::nellymoserDecodeOf;
using programmedia::playScriptOf;
using programmedia::Tag;
using programmedia::tagsOf;

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kLeft = 10, kTop = 10;
constexpr int kFrames = 50;
constexpr double kToneHz = 440;

// The Video's rectangle in a frame against a picture.
double rectanglePsnr(const std::string& png, const std::vector<uint32_t>& picture)
{
    return ::rectanglePsnr(png, kLeft, kTop, kWidth, kHeight, picture);
}

// The ffmpeg CLI's command for six seconds of Sorenson pictures and
// Nellymoser sound of the tone, the output file to follow.
const std::string kSorensonAndNelly
    = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -f lavfi -i "
      "sine=frequency=440:sample_rate=22050 -t 6 -c:v flv1 -g 10 -q:v 3 -c:a nellymoser "
      "-ar 22050 -ac 1 ";

TEST(StreamVideoProgramTest, AStreamsPicturesShowOnAVideoAndItsSoundIsMixed)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-video-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make = kSorensonAndNelly + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = tagsOf(media);
    ASSERT_GT(tags.size(), 60u);

    // What libavcodec makes of the same packets: every picture through our
    // colour conversion, and the sound's tone strength.
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<int16_t> sound;
    {
        AvDecoder video(AV_CODEC_ID_FLV1);
        AvDecoder audio(AV_CODEC_ID_NELLYMOSER, 22050);
        YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
        for (const Tag& tag : tags) {
            const Bytes payload(tag.body.begin() + 1, tag.body.end());
            if (tag.type == 9) {
                const AVFrame* f = video.decode(payload);
                ASSERT_TRUE(f && f->width == kWidth && f->height == kHeight);
                std::vector<uint32_t> picture(size_t(kWidth * kHeight));
                converter->convertPicture(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                    f->linesize[2], kWidth, kHeight, picture.data(), kWidth);
                pictures.push_back(std::move(picture));
            } else if (const AVFrame* f = audio.decode(payload)) {
                const auto* samples = reinterpret_cast<const float*>(f->data[0]);
                for (int i = 0; i < f->nb_samples; ++i)
                    sound.push_back(int16_t(std::clamp(samples[i] * 32767.0f, -32768.0f, 32767.0f)));
            }
        }
        YuvToRgbConverter::destroy(converter);
    }
    ASSERT_GT(pictures.size(), 40u);
    ASSERT_GT(sound.size(), 22050u);

    mediaserver_peer::PeerProcess peer(playScriptOf(tags));
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, dir + "/stream-video.qmv");
    std::ofstream(dir + "/stream-video-port.txt") << peer.port();
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostStreamVideo connection NetConnection.Connect.Success"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("HostStreamVideo volume 0.5"), std::string::npos) << run.output;

    // From the first frame that shows a picture of the stream (by frame
    // 30: the connection, the play and half a second of buffer come
    // first) to the last, every frame shows one: each the one of
    // libavcodec's it is nearest to, well within the bound of the decoders'
    // last bits.
    // The pictures play in order: each frame's is looked for from the
    // last frame's on. The movie and the stream both run at ten a second:
    // each frame shows the picture after the last frame's, however fast
    // the machine decoded them.
    int firstShown = 0;
    size_t shown = 0, lastShown = 0;
    std::string unshown, unpaced;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const std::string png = framePath(dir + "/dirty", frame);
        double best = 0;
        for (size_t i = 0; i < pictures.size() && best < 36.0; ++i) {
            const size_t at = (shown + i) % pictures.size();
            best = rectanglePsnr(png, pictures[at]);
            if (best >= 36.0)
                shown = at;
        }
        if (best >= 36.0 && firstShown && shown != lastShown + 1)
            unpaced += " " + std::to_string(frame) + ":" + std::to_string(shown);
        if (best >= 36.0 && !firstShown)
            firstShown = frame;
        else if (best < 36.0 && firstShown)
            unshown += " " + std::to_string(frame);
        if (best >= 36.0)
            lastShown = shown;
    }
    EXPECT_GT(firstShown, 0) << run.output;
    EXPECT_LE(firstShown, 30) << run.output;
    EXPECT_EQ(unshown, "") << run.output;
    EXPECT_EQ(unpaced, "") << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");

    // The tone half as strong in the mix as in libavcodec's decode (mono
    // at 22.05 kHz: read at its own rate), where the stream sounds.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    ASSERT_GT(left.size(), size_t(kWavRate));
    double heard = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
    std::vector<int16_t> doubled;
    for (int16_t s : sound) {
        doubled.push_back(s);
        doubled.push_back(s);
    }
    const double decoded = toneLevel(doubled, kToneHz, 1000, 1100) * 0.5;
    EXPECT_GT(decoded, 0.025);
    EXPECT_NEAR(heard, decoded, decoded * 0.25) << run.output;
    // No gap: from the first 10 ms that sound to the file's end, every 10 ms
    // is at least half as loud as the decode at that volume, and every
    // 100 ms holds the tone at its strength.
    const double loudness = rmsLevel(doubled, 1000, 1100) * 0.5;
    const double playedMs = 1000.0 * double(left.size()) / kWavRate;
    double setIn = -1;
    for (double from = 0; setIn < 0 && from + 10 <= playedMs; from += 10)
        if (rmsLevel(left, from, from + 10) >= loudness / 2)
            setIn = from;
    ASSERT_GE(setIn, 0) << run.output;
    EXPECT_GT(playedMs - setIn, 1500) << run.output;
    std::string quiet, toneless;
    for (double from = setIn; from + 10 <= playedMs; from += 10)
        if (rmsLevel(left, from, from + 10) < loudness / 2)
            quiet += " " + std::to_string(int(from));
    for (double from = setIn; from + 100 <= playedMs; from += 100)
        if (std::fabs(toneLevel(left, kToneHz, from, from + 100) - decoded) > decoded * 0.25)
            toneless += " " + std::to_string(int(from));
    EXPECT_EQ(quiet, "") << run.output;
    EXPECT_EQ(toneless, "") << run.output;

    // Sample by sample, the mix is our own decoder's sound of the packets
    // at half volume: where the stream's first sound lies in the decode is
    // found once, then each 100 ms from there to the end matches the decode
    // at the place the last one matched (a little either side, for the
    // playout's trimming of its delay).
    const std::vector<int16_t> ours = nellymoserDecodeOf(tags);
    ASSERT_GT(ours.size(), 22050u * 5);
    const size_t chunk = kWavRate / 10;
    size_t mixAt = size_t((setIn + 100) * kWavRate / 1000), place = 0;
    double best = -1;
    for (size_t from = 0; from < 2 * size_t(kWavRate); ++from) {
        const double db = matchDb(left, mixAt, ours, from, chunk / 5, 0.5);
        if (db > best)
            best = db, place = from;
    }
    std::string unmatched;
    for (; mixAt + chunk <= left.size() && (place + chunk + 64) / 2 + 1 < ours.size();
         mixAt += chunk, place += chunk) {
        size_t matched = place;
        best = -1;
        for (size_t from = place > 64 ? place - 64 : 0; from <= place + 64; ++from) {
            const double db = matchDb(left, mixAt, ours, from, chunk, 0.5);
            if (db > best)
                best = db, matched = from;
        }
        place = matched;
        if (best < 50)
            unmatched
                += " " + std::to_string(int(mixAt * 1000 / kWavRate)) + "ms:" + std::to_string(int(best));
    }
    EXPECT_EQ(unmatched, "") << run.output;
    // Kept for a look when something failed.
    if (!HasFailure() && !std::getenv("VH_KEEP"))
        std::filesystem::remove_all(dir);
}

// Every output of libavcodec's decoder of id, opened with config, for the
// packets (drained at the end).
template <typename Each>
void decodeAll(AVCodecID id, const Bytes& config, const std::vector<Bytes>& packets, Each each)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    ASSERT_TRUE(codec && context);
    context->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, config.data(), config.size());
    context->extradata_size = int(config.size());
    ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0)
            each(*frame);
    };
    for (const Bytes& bytes : packets) {
        Bytes padded = bytes;
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = int(bytes.size());
        if (avcodec_send_packet(context, packet) == 0)
            receive();
    }
    avcodec_send_packet(context, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

// The ffmpeg CLI's command for six seconds of AVC pictures and AAC sound
// of the tone, the output file to follow.
const std::string kAvcAndAac
    = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -f lavfi -i "
      "sine=frequency=440:sample_rate=44100 -t 6 -c:v libx264 -profile:v baseline -bf 0 -g 10 "
      "-pix_fmt yuv420p -c:a aac -ar 44100 -ac 2 -b:a 128k ";

TEST(StreamVideoProgramTest, AnAvcAndAacStreamShowsTheStandInsPicturesAndSoundsItsTone)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-avc-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make = kAvcAndAac + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = tagsOf(media);
    ASSERT_GT(tags.size(), 60u);

    // libavcodec's decode of the same packets: each picture through our
    // colour conversion, and the left channel of the sound.
    Bytes avcConfig, aacConfig;
    std::vector<Bytes> videoPackets, audioPackets;
    for (const Tag& tag : tags) {
        if (tag.body.size() < 2)
            continue;
        // Video: codec byte, packet type, a 24-bit composition offset; audio:
        // format byte, packet type.
        const size_t head = tag.type == 9 ? 5 : 2;
        if (tag.body.size() < head)
            continue;
        const Bytes body(tag.body.begin() + long(head), tag.body.end());
        if (tag.body[1] == 0)
            (tag.type == 9 ? avcConfig : aacConfig) = body;
        else if (tag.body[1] == 1)
            (tag.type == 9 ? videoPackets : audioPackets).push_back(body);
    }
    ASSERT_FALSE(avcConfig.empty());
    ASSERT_FALSE(aacConfig.empty());
    std::vector<std::vector<uint32_t>> pictures;
    YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
    decodeAll(AV_CODEC_ID_H264, avcConfig, videoPackets, [&](const AVFrame& f) {
        if (f.width != kWidth || f.height != kHeight)
            return;
        std::vector<uint32_t> picture(size_t(kWidth * kHeight));
        converter->convertPicture(f.data[0], f.linesize[0], f.data[1], f.linesize[1], f.data[2],
            f.linesize[2], kWidth, kHeight, picture.data(), kWidth);
        pictures.push_back(std::move(picture));
    });
    YuvToRgbConverter::destroy(converter);
    std::vector<int16_t> sound;
    decodeAll(AV_CODEC_ID_AAC, aacConfig, audioPackets, [&](const AVFrame& f) {
        const auto* left = reinterpret_cast<const float*>(f.extended_data[0]);
        for (int i = 0; i < f.nb_samples; ++i)
            sound.push_back(int16_t(std::lrintf(std::clamp(left[i] * 32768.0f, -32768.0f, 32767.0f))));
    });
    ASSERT_GT(pictures.size(), 50u);
    ASSERT_GT(sound.size(), 44100u * 5);

    mediaserver_peer::PeerProcess peer(playScriptOf(tags));
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, dir + "/stream-video.qmv");
    std::ofstream(dir + "/stream-video-port.txt") << peer.port();
    const std::string wav = dir + "/out.wav";
    // Frames enough for the decoder's thread to have pictures ready however
    // far the stepped clock runs ahead of it.
    constexpr int kAvcFrames = 60;
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kAvcFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostStreamVideo connection NetConnection.Connect.Success"), std::string::npos)
        << run.output;

    // The last frames show one of libavcodec's pictures, within the bound
    // of the decoders' last bits; every frame is its whole repaint.
    for (int frame : { kAvcFrames - 10, kAvcFrames }) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string png = framePath(dir + "/dirty", frame);
        double best = 0;
        for (const auto& picture : pictures)
            best = std::max(best, rectanglePsnr(png, picture));
        EXPECT_GE(best, 36.0) << run.output;
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kAvcFrames), "");

    // The tone at half the strength of libavcodec's decode in the mix
    // (stereo at 44.1 kHz, the mix's own rate; the movie's transform halves
    // the volume), where the stream sounds.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    ASSERT_GT(left.size(), size_t(kWavRate));
    double heard = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
    const double decoded = toneLevel(sound, kToneHz, 1000, 1100);
    EXPECT_GT(decoded, 0.05);
    EXPECT_NEAR(heard, decoded * 0.5, decoded * 0.5 * 0.25) << run.output;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// With the host's setting turning the stand-in off nothing decodes AVC:
// the stream of AVC pictures goes on without them, its time running as
// the movie traces it, and the Video shows the stage behind it.
TEST(StreamVideoProgramTest, WithTheStandInOffAnAvcStreamsTimeRunsWithoutAPicture)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-avc-off-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -t 6 -c:v libx264 "
          "-profile:v baseline -bf 0 -g 10 -pix_fmt yuv420p -an "
        + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = tagsOf(media);
    ASSERT_GE(tags.size(), 60u);
    mediaserver_peer::PeerProcess peer(playScriptOf(tags));
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, dir + "/stream-video.qmv");
    std::ofstream(dir + "/stream-video-port.txt") << peer.port();
    constexpr int kOffFrames = 60;
    setenv("VH_HOST_MEDIA_DECODER", "0", 1);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kOffFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + dir + "/stream-video.qmv");
    unsetenv("VH_HOST_MEDIA_DECODER");
    ASSERT_EQ(run.status, 0) << run.output;

    // The times the movie traced every tenth frame run on.
    std::vector<double> times;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("HostStreamVideo time ", 0) == 0)
            times.push_back(std::strtod(line.c_str() + 21, nullptr));
    ASSERT_GE(times.size(), 3u) << run.output;
    EXPECT_GT(times.back(), times.front() + 1) << run.output;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << run.output;

    // No picture: the Video's rectangle is the stage's background.
    const auto last = decodedPng(framePath(dir + "/dirty", kOffFrames));
    ASSERT_NE(last, nullptr);
    std::string painted;
    for (int32_t y = kTop; y < kTop + kHeight; y += 8)
        for (int32_t x = kLeft; x < kLeft + kWidth; x += 8)
            if (rgbAt(*last, x, y) != 0x336699 && painted.size() < 200)
                painted += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(painted, "") << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kOffFrames), "");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// A stream closed while a Video shows it leaves its last picture there,
// unchanged to the end of the run: the picture of the stream's time at the
// close, not one the decoders still held (a buffer of three seconds keeps
// two in the decoder). Before the close the pictures play in pace, one a
// frame, also for a live stream (the server never says it is recorded)
// played without a buffer time, whose messages wait in the stream's
// direct queue and go to the decoder as they fall due.
TEST(StreamVideoProgramTest, AClosedStreamsLastPictureStaysOnItsVideoAlsoWithoutABufferTime)
{
    constexpr int kRunFrames = 70;
    constexpr int kCloseAtPlayFrame = 25;
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-close-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make = kSorensonAndNelly + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = tagsOf(media);
    std::vector<std::vector<uint32_t>> pictures;
    {
        AvDecoder video(AV_CODEC_ID_FLV1);
        YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
        for (const Tag& tag : tags) {
            if (tag.type != 9)
                continue;
            const AVFrame* f = video.decode(Bytes(tag.body.begin() + 1, tag.body.end()));
            ASSERT_TRUE(f && f->width == kWidth && f->height == kHeight);
            std::vector<uint32_t> picture(size_t(kWidth * kHeight));
            converter->convertPicture(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                f->linesize[2], kWidth, kHeight, picture.data(), kWidth);
            pictures.push_back(std::move(picture));
        }
        YuvToRgbConverter::destroy(converter);
    }
    ASSERT_GT(pictures.size(), 50u);

    const struct {
        int32_t bufferMs;
        bool live;
    } cases[] = { { 0, true }, { 3000, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bufferMs);
        const std::string run_dir = dir + "/" + std::to_string(c.bufferMs);
        std::filesystem::create_directories(run_dir);
        // A live stream's script lacks the stream-is-recorded event, so the
        // stream keeps the buffer time of 0 it was given.
        std::string script = playScriptOf(tags);
        const std::string recorded = "usercontrol 4 1\n";
        ASSERT_NE(script.find(recorded), std::string::npos);
        if (c.live)
            script.erase(script.find(recorded), recorded.size());
        mediaserver_peer::PeerProcess peer(script);
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_VIDEO_MOVIE, run_dir + "/stream-video.qmv");
        std::ofstream(run_dir + "/stream-video-port.txt")
            << peer.port() << " " << c.bufferMs << " " << kCloseAtPlayFrame;
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kRunFrames) + wholeBeside(run_dir + "/whole") + " --out " + run_dir
                + "/dirty " + run_dir + "/stream-video.qmv");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(
            run.output.find("HostStreamVideo connection NetConnection.Connect.Success"), std::string::npos)
            << run.output;
        const size_t closed = run.output.find("HostStreamVideo closed at ");
        ASSERT_NE(closed, std::string::npos) << run.output;
        const double closedAt = std::stod(run.output.substr(closed + 26));

        // Each frame's picture: the one of libavcodec's it matches, or -1.
        std::vector<int> shown(kRunFrames + 1, -1);
        for (int frame = 1; frame <= kRunFrames; ++frame) {
            const auto image = decodedPng(framePath(run_dir + "/dirty", frame));
            if (!image)
                continue;
            const std::vector<uint32_t> rectangle = pixelsIn(*image, kLeft, kTop, kWidth, kHeight);
            // Looked for from the last frame's picture on: the pictures
            // differ far more than the decoders' bound, so the first match
            // is the one.
            const size_t from = size_t(std::max(shown[size_t(frame - 1)], 0));
            for (size_t n = 0; n < pictures.size(); ++n)
                if (const size_t i = (from + n) % pictures.size(); rgbPsnr(rectangle, pictures[i]) >= 36.0) {
                    shown[size_t(frame)] = int(i);
                    break;
                }
        }
        int first = 1;
        while (first <= kRunFrames && shown[size_t(first)] < 0)
            ++first;
        ASSERT_LE(first, kRunFrames) << "no picture shown\n" << run.output;
        // From where the picture stops changing to the end, the one picture.
        int stillFrom = kRunFrames;
        while (stillFrom > first && shown[size_t(stillFrom - 1)] == shown[size_t(kRunFrames)])
            --stillFrom;
        std::string unshown, paced;
        int steps = 0;
        for (int frame = first; frame <= kRunFrames; ++frame) {
            if (frame < stillFrom && shown[size_t(frame)] < 0)
                unshown += " " + std::to_string(frame);
            else if (frame > first && frame < stillFrom
                && shown[size_t(frame)] == shown[size_t(frame - 1)] + 1)
                ++steps;
            paced += " " + std::to_string(shown[size_t(frame)]);
        }
        EXPECT_EQ(unshown, "") << run.output;
        EXPECT_GE(steps, kCloseAtPlayFrame / 2) << "pictures shown:" << paced;
        // The pictures are 100 ms apart: the one at the close's time stays.
        EXPECT_NEAR(shown[size_t(kRunFrames)], closedAt * 10, 1.0) << "pictures shown:" << paced;
        EXPECT_GE(kRunFrames - stillFrom, 20) << "pictures shown:" << paced;
        EXPECT_EQ(framesDifferingFromWhole(run_dir + "/dirty", run_dir + "/whole", kRunFrames), "");
    }
    if (!HasFailure() && !std::getenv("VH_KEEP"))
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streamvideoprogram
