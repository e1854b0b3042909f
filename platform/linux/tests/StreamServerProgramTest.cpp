// A recorded stream from the media-server peer end to end: the ffmpeg CLI
// writes Sorenson 320 x 240 pictures, two a second for 20 s, each a
// keyframe; the test copies them into a VQV file with the movie writer,
// which the peer (a process of its own on 127.0.0.1) plays as a recorded
// stream by timestamp. The main program plays it on a Video
// (HostStreamServer, tests/script/HostScript.decl), seeks to 15 s, which
// nothing buffered covers, so the seek goes to the server, pauses once
// the seek completed,
// then publishes "ping" data messages on a second stream. The peer's log
// holds the commands with their transaction numbers and the published
// messages in order; the frames after the pause show the file's picture
// at 15 s (libavcodec's decode of the same bytes through our colour
// conversion) and equal their whole repaints; the trace holds the
// statuses.
#include "media/video/YuvToRgbConverter.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"
#include "tools/movie/VqvWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::streamserverprogram {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kLeft = 10, kTop = 10;
constexpr uint32_t kSeekPoint = 15000;

struct Tag {
    uint32_t time;
    Bytes body;
};

// The video tags of a tagged-media file, in file order.
std::vector<Tag> videoTagsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Tag> tags;
    for (size_t at = 13; at + 11 <= all.size();) {
        const size_t size = size_t(all[at + 1]) << 16 | size_t(all[at + 2]) << 8 | all[at + 3];
        if (at + 11 + size > all.size())
            break;
        const uint32_t time = uint32_t(all[at + 4]) << 16 | uint32_t(all[at + 5]) << 8 | all[at + 6]
            | uint32_t(all[at + 7]) << 24;
        if (all[at] == 9 && size > 1)
            tags.push_back({ time, Bytes(all.begin() + long(at + 11), all.begin() + long(at + 11 + size)) });
        at += 11 + size + 4;
    }
    return tags;
}

// Each picture decoded by libavcodec and converted by our conversion.
std::vector<std::vector<uint32_t>> picturesOf(const std::vector<Tag>& tags)
{
    std::vector<std::vector<uint32_t>> pictures;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
    if (codec && context && avcodec_open2(context, codec, nullptr) == 0)
        for (const Tag& tag : tags) {
            Bytes padded(tag.body.begin() + 1, tag.body.end());
            const int size = int(padded.size());
            padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = size;
            std::vector<uint32_t> picture;
            if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0
                && frame->width == kWidth && frame->height == kHeight) {
                picture.resize(size_t(kWidth * kHeight));
                converter->convertPicture(frame->data[0], frame->linesize[0], frame->data[1],
                    frame->linesize[1], frame->data[2], frame->linesize[2], kWidth, kHeight, picture.data(),
                    kWidth);
            }
            pictures.push_back(std::move(picture));
        }
    YuvToRgbConverter::destroy(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// The Video's rectangle in a frame against a picture.
double rectanglePsnr(const std::string& png, const std::vector<uint32_t>& picture)
{
    return ::rectanglePsnr(png, kLeft, kTop, kWidth, kHeight, picture);
}

// What the peer's log has on stream id (0: the connection's own), in
// order: "NAME TRANSACTION" of each command, "data" of each data message.
// Messages of different streams go on chunk streams of their own, so
// their order across streams is the sender's choice.
std::vector<std::string> loggedOn(const std::vector<std::string>& lines, uint32_t id)
{
    const std::string tag = "stream=" + std::to_string(id);
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind("data " + tag + " ", 0) == 0)
            out.push_back("data");
        const size_t at = line.find(" csid=");
        if (line.rfind("command ", 0) == 0 && at != std::string::npos
            && line.find(" " + tag, at) != std::string::npos
            && line.size() == line.find(" " + tag, at) + 1 + tag.size())
            out.push_back(line.substr(8, at - 8));
    }
    return out;
}

TEST(StreamServerProgramTest, ARecordedStreamSeekedAndPausedAtTheServerThenPublished)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-server-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=2 -t 20 -c:v flv1 "
          "-g 1 -q:v 3 -an "
        + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<Tag> tags = videoTagsOf(media);
    ASSERT_EQ(tags.size(), 40u);
    // From the seek point on the file holds that one picture, so the
    // picture shown after the seek is the file's at the point however
    // far the stream ran on before the pause held it.
    size_t atSeekPoint = tags.size();
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].time == kSeekPoint)
            atSeekPoint = i;
    ASSERT_LT(atSeekPoint, tags.size());
    qmvwriter::VqvWriter vqv(1);
    vqv.metaData({ { "duration", 20 }, { "width", kWidth }, { "height", kHeight } });
    for (size_t i = 0; i < tags.size(); ++i)
        vqv.tag(9, tags[i].time, tags[std::min(i, atSeekPoint)].body);
    std::ofstream(dir + "/scoops.vqv", std::ios::binary)
        .write(reinterpret_cast<const char*>(vqv.bytes().data()), std::streamsize(vqv.bytes().size()));
    const std::vector<std::vector<uint32_t>> pictures
        = picturesOf(std::vector<Tag>(tags.begin(), tags.begin() + long(atSeekPoint) + 1));
    ASSERT_EQ(pictures.size(), atSeekPoint + 1);

    std::vector<std::string> lines;
    ProgramRun run;
    {
        mediaserver_peer::PeerProcess peer("", { "--recorded", dir + "/scoops.vqv" });
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_SERVER_MOVIE, dir + "/stream-server.qmv");
        std::ofstream(dir + "/stream-server-port.txt") << peer.port();
        run = runProgramAt(VH_PARLOUR,
            "--frames 1500" + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty " + dir
                + "/stream-server.qmv");
        lines = peer.logLines();
    }
    ASSERT_EQ(run.status, 0) << run.output;

    // The commands of each stream in order with their transaction numbers
    // (the stream's own commands, sent without a responder, carry 0), then
    // the publisher's messages.
    EXPECT_EQ(loggedOn(lines, 0),
        (std::vector<std::string> { "connect 1", "createStream 2", "echo 3", "createStream 4", "echo 5" }));
    EXPECT_EQ(loggedOn(lines, 1), (std::vector<std::string> { "play 0", "seek 0", "pauseRaw 0" }));
    EXPECT_EQ(loggedOn(lines, 2), (std::vector<std::string> { "publish 0", "data", "data", "data" }));
    std::vector<std::string> published;
    for (const std::string& line : lines)
        if (line.rfind("data ", 0) == 0)
            published.push_back(line.substr(line.find(" arguments ")));
    EXPECT_EQ(published,
        (std::vector<std::string> {
            R"( arguments "ping" 1)", R"( arguments "ping" 2)", R"( arguments "ping" 3)" }));

    // The statuses, in the order each stream had them.
    for (const char* status :
        { "HostStreamServer connection NetConnection.Connect.Success",
            "HostStreamServer status NetStream.Play.Reset", "HostStreamServer status NetStream.Play.Start",
            "HostStreamServer status NetStream.Seek.Notify", "HostStreamServer status NetStream.Pause.Notify",
            "HostStreamServer publisher NetStream.Publish.Start" })
        EXPECT_NE(run.output.find(status), std::string::npos) << status << "\n" << run.output;

    // The last frame shows the picture at the seek point, nearer to it
    // than to any other picture of the file, within the decoders' bound.
    int last = 0;
    while (std::filesystem::exists(framePath(dir + "/dirty", last + 1)))
        ++last;
    ASSERT_GT(last, 0);
    const std::string png = framePath(dir + "/dirty", last);
    const double atPoint = rectanglePsnr(png, pictures[atSeekPoint]);
    EXPECT_GE(atPoint, 36.0) << run.output;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (i != atSeekPoint) {
            EXPECT_LT(rectanglePsnr(png, pictures[i]), atPoint) << "picture " << i;
        }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", last), "");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// The audio tags of a tagged-media file, in file order.
std::vector<Tag> audioTagsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Tag> tags;
    for (size_t at = 13; at + 11 <= all.size();) {
        const size_t size = size_t(all[at + 1]) << 16 | size_t(all[at + 2]) << 8 | all[at + 3];
        if (at + 11 + size > all.size())
            break;
        const uint32_t time = uint32_t(all[at + 4]) << 16 | uint32_t(all[at + 5]) << 8 | all[at + 6]
            | uint32_t(all[at + 7]) << 24;
        if (all[at] == 8)
            tags.push_back({ time, Bytes(all.begin() + long(at + 11), all.begin() + long(at + 11 + size)) });
        at += 11 + size + 4;
    }
    return tags;
}

// The samples libavcodec's Nellymoser decoder makes of the blocks (each
// after its format byte), at full scale 32768.
std::vector<float> nellymoserSamplesOf(const std::vector<Tag>& tags, int rate)
{
    std::vector<float> samples;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (codec && context) {
        context->sample_rate = rate;
        av_channel_layout_default(&context->ch_layout, 1);
    }
    if (codec && context && avcodec_open2(context, codec, nullptr) == 0)
        for (const Tag& tag : tags) {
            if (tag.body.size() < 2)
                continue;
            Bytes padded(tag.body.begin() + 1, tag.body.end());
            const int size = int(padded.size());
            padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = size;
            if (avcodec_send_packet(context, packet) != 0)
                continue;
            while (avcodec_receive_frame(context, frame) == 0) {
                const auto* data = reinterpret_cast<const float*>(frame->extended_data[0]);
                for (int i = 0; i < frame->nb_samples; ++i)
                    samples.push_back(data[i] * 32768.0f);
            }
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return samples;
}

// The power of samples at frequency (Goertzel), as a share of their whole
// power.
double shareAt(const std::vector<float>& samples, double frequency, int rate)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0, total = 0;
    for (float sample : samples) {
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(sample) * sample;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return total > 0 ? 2 * power / (double(samples.size()) * total) : 0;
}

// The stand-in microphone's input at path: one second of a tone at
// frequency and amplitude, mono 16-bit at rate, which it plays over and
// over (a whole number of periods, so without a seam).
void writeToneWav(const std::string& path, int rate, double frequency, double amplitude)
{
    std::vector<int16_t> tone(static_cast<size_t>(rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate)));
    writeMonoWav(path, tone, rate);
}

TEST(StreamServerProgramTest, APublishedMicrophoneAndCameraReachThePeerAsTheirCodecsSoundAndPictures)
{
    constexpr int kRate = 8000;
    // (A tone on a band edge, such as 500 Hz, the codec itself codes
    // weaker; 440 Hz is inside a band.)
    constexpr double kTone = 440, kAmplitude = 8000;
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-stream-microphone-"
        + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeToneWav(dir + "/tone.wav", kRate, kTone, kAmplitude);
    setenv("VH_MICROPHONE_WAV", (dir + "/tone.wav").c_str(), 1);
    std::ofstream(dir + "/input.txt") << "3 permission microphone granted\n3 permission camera granted\n";

    std::vector<std::string> lines;
    ProgramRun run;
    {
        mediaserver_peer::PeerProcess peer("", { "--record-to", dir + "/received.vqv" });
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_MICROPHONE_MOVIE, dir + "/stream-microphone.qmv");
        std::ofstream(dir + "/stream-microphone-port.txt") << peer.port();
        run = runProgramAt(
            VH_PARLOUR, "--frames 600 --input " + dir + "/input.txt " + dir + "/stream-microphone.qmv");
        lines = peer.logLines();
    }
    unsetenv("VH_MICROPHONE_WAV");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* status : { "HostStreamMicrophone connection NetConnection.Connect.Success",
             "HostStreamMicrophone publisher NetStream.Publish.Start", "HostStreamMicrophone closed" })
        EXPECT_NE(run.output.find(status), std::string::npos) << status << "\n" << run.output;
    EXPECT_EQ(loggedOn(lines, 1), (std::vector<std::string> { "publish 0" }));

    // The peer's log: the stream's audio messages in timestamp order, the
    // last one empty (the microphone detached).
    std::vector<std::pair<uint32_t, size_t>> audio;
    for (const std::string& line : lines)
        if (line.rfind("message ", 0) == 0 && line.find(" type=8 stream=1 ") != std::string::npos) {
            const size_t length = std::stoul(line.substr(line.find("length=") + 7));
            audio.push_back({ uint32_t(std::stoul(line.substr(line.find("timestamp=") + 10))), length });
        }
    ASSERT_GE(audio.size(), 60u) << "three seconds of 32 ms blocks";
    for (size_t i = 1; i < audio.size(); ++i)
        EXPECT_LE(audio[i - 1].first, audio[i].first) << "message " << i;
    EXPECT_EQ(audio.back().second, 0u);

    // What the peer recorded: Nellymoser at 8 kHz (the Microphone's
    // default), a format byte and one 64-byte frame of 256 samples a
    // block, stamped 32 ms apart by the capture.
    std::vector<Tag> tags = audioTagsOf(dir + "/received.vqv");
    ASSERT_EQ(tags.size(), audio.size());
    for (size_t i = 0; i + 1 < tags.size(); ++i) {
        ASSERT_EQ(tags[i].body.size(), 65u) << "block " << i;
        EXPECT_EQ(tags[i].body[0], 0x52) << "block " << i;
    }
    for (size_t i = 1; i + 1 < tags.size(); ++i) {
        EXPECT_GE(tags[i].time - tags[i - 1].time, 32u) << "the capture's spacing, block " << i;
        EXPECT_LE(tags[i].time - tags[i - 1].time, 40u) << "block " << i;
    }
    // Decoded by libavcodec: the tone at its strength. The first blocks
    // are the decoder's ramp; the tone's power stands at its frequency.
    const std::vector<float> decoded = nellymoserSamplesOf(tags, kRate);
    ASSERT_GT(decoded.size(), size_t(kRate));
    const std::vector<float> steady(decoded.begin() + 1024, decoded.end() - 512);
    double squares = 0;
    for (float sample : steady)
        squares += double(sample) * sample;
    const double rms = std::sqrt(squares / double(steady.size()));
    EXPECT_NEAR(rms, kAmplitude / std::sqrt(2.0), kAmplitude / std::sqrt(2.0) * 0.15);
    EXPECT_GT(shareAt(steady, kTone, kRate), 0.9);

    // The camera's pictures on the same stream: Sorenson, a key picture
    // first, in timestamp order, each decoding (libavcodec) at the
    // capture's size.
    const std::vector<Tag> pictures = videoTagsOf(dir + "/received.vqv");
    ASSERT_GE(pictures.size(), 10u) << "three seconds at the player's ten frames a second";
    EXPECT_EQ(pictures.front().body[0], 0x12) << "a key picture of codec 2";
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
    int decodedPictures = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].body[0] & 0x0F, 2) << "picture " << i;
        if (i > 0) {
            EXPECT_LE(pictures[i - 1].time, pictures[i].time) << "picture " << i;
        }
        Bytes padded(pictures[i].body.begin() + 1, pictures[i].body.end());
        const int size = int(padded.size());
        padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = size;
        ASSERT_EQ(avcodec_send_packet(context, packet), 0) << "picture " << i;
        if (avcodec_receive_frame(context, frame) == 0) {
            EXPECT_EQ(frame->width, 160) << "picture " << i;
            EXPECT_EQ(frame->height, 120) << "picture " << i;
            ++decodedPictures;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    // libavcodec skips a disposable inter picture while it holds no
    // earlier reference than the one key picture (so a disposable picture
    // right after the stream's first); every other picture comes out.
    EXPECT_GE(decodedPictures, int(pictures.size()) - 1);
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// The same publisher given a buffer time of a second: its sound and
// pictures wait in its publish queue, from which the connection's sending
// thread takes them, and the peer still gets every block in timestamp
// order and the camera's pictures from a key picture on.
TEST(StreamServerProgramTest, ABufferedPublishersSoundAndPicturesReachThePeerFromItsPublishQueue)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-buffered-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    writeToneWav(dir + "/tone.wav", 8000, 440, 8000);
    setenv("VH_MICROPHONE_WAV", (dir + "/tone.wav").c_str(), 1);
    std::ofstream(dir + "/input.txt") << "3 permission microphone granted\n3 permission camera granted\n";
    std::vector<std::string> lines;
    ProgramRun run;
    {
        mediaserver_peer::PeerProcess peer("", { "--record-to", dir + "/received.vqv" });
        ASSERT_NE(peer.port(), 0);
        std::filesystem::copy_file(VH_STREAM_MICROPHONE_MOVIE, dir + "/stream-microphone.qmv");
        std::ofstream(dir + "/stream-microphone-port.txt") << peer.port() << " 1000";
        run = runProgramAt(
            VH_PARLOUR, "--frames 600 --input " + dir + "/input.txt " + dir + "/stream-microphone.qmv");
        lines = peer.logLines();
    }
    unsetenv("VH_MICROPHONE_WAV");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* status :
        { "HostStreamMicrophone publisher NetStream.Publish.Start", "HostStreamMicrophone closed" })
        EXPECT_NE(run.output.find(status), std::string::npos) << status << "\n" << run.output;
    std::vector<uint32_t> audio;
    for (const std::string& line : lines)
        if (line.rfind("message ", 0) == 0 && line.find(" type=8 stream=1 ") != std::string::npos)
            audio.push_back(uint32_t(std::stoul(line.substr(line.find("timestamp=") + 10))));
    ASSERT_GE(audio.size(), 60u) << "three seconds of 32 ms blocks";
    for (size_t i = 1; i < audio.size(); ++i)
        EXPECT_LE(audio[i - 1], audio[i]) << "message " << i;
    const std::vector<Tag> pictures = videoTagsOf(dir + "/received.vqv");
    ASSERT_GE(pictures.size(), 10u) << "three seconds at the player's ten frames a second";
    EXPECT_EQ(pictures.front().body[0], 0x12) << "a key picture of codec 2";
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_LE(pictures[i - 1].time, pictures[i].time) << "picture " << i;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streamserverprogram
