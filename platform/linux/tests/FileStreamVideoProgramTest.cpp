// An MP4 file on a Video end to end: the main program plays a movie whose
// document class (HostFileStreamVideo, tests/script/HostScript.decl) plays
// the faststart fixture (H.264, AAC and a timed-text track, written by the
// ffmpeg CLI) by a name relative to the movie, from the movie's folder, on
// a NetStream of a connection to null. An XMP box is put between its movie
// box and its media data (the chunk offsets moved by its size). The trace
// shows the stream starting, then onMetaData's duration and size, the
// timed text and the XMP packet; every frame equals its whole repaint.
// The Video shows the H.264 pictures as libavcodec decodes the same file
// (through our colour conversion), and the file `--wav` writes holds the
// AAC's tone at the strength libavcodec's decode of it has; the same holds
// for the file downloaded from an HTTP server on 127.0.0.1.
#include "media/video/YuvToRgbConverter.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::filestreamvideoprogram {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 160, kHeight = 120;
constexpr int32_t kLeft = 10, kTop = 10;
constexpr int kFrames = 40;
constexpr double kToneHz = 440;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The file with an XMP box right after its top-level movie box; every
// 32-bit chunk offset in the movie box moves by the box's size.
Bytes withXmpAfterMovie(Bytes file)
{
    static const uint8_t kUuid[16]
        = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };
    const std::string xml = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    Bytes box(8);
    putBe32(box.data(), uint32_t(8 + sizeof kUuid + xml.size()));
    std::copy_n("uuid", 4, box.begin() + 4);
    box.insert(box.end(), kUuid, kUuid + sizeof kUuid);
    box.insert(box.end(), xml.begin(), xml.end());
    size_t at = 0;
    while (at + 8 <= file.size()
        && std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) != "moov")
        at += be32(&file[at]);
    if (at + 8 > file.size())
        return {};
    const size_t end = at + be32(&file[at]);
    for (size_t p = at + 8; p + 12 <= end; ++p) {
        if (std::string(file.begin() + long(p), file.begin() + long(p) + 4) != "stco")
            continue;
        const uint32_t count = be32(&file[p + 8]);
        for (uint32_t i = 0; i < count && p + 16 + 4 * size_t(i) <= end; ++i)
            putBe32(&file[p + 12 + 4 * i], be32(&file[p + 12 + 4 * i]) + uint32_t(box.size()));
    }
    file.insert(file.begin() + long(end), box.begin(), box.end());
    return file;
}

// The first trace line that starts with prefix, without it.
std::string traced(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "<none>";
}

// What libavformat and libavcodec make of a file: every picture through
// our colour conversion, in presentation order, and the first audio
// channel at its own rate.
struct Decoded {
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<int16_t> sound;
    int rate = 0;
};

Decoded decodedByLibav(const std::string& path)
{
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    AVCodecContext* contexts[2] = {};
    int indexes[2] = { -1, -1 };
    const AVMediaType kinds[2] = { AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO };
    for (int k = 0; k < 2; ++k) {
        indexes[k] = av_find_best_stream(format, kinds[k], -1, -1, nullptr, 0);
        if (indexes[k] < 0)
            continue;
        const AVCodecParameters* parameters = format->streams[indexes[k]]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        contexts[k] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(contexts[k], parameters);
        avcodec_open2(contexts[k], codec, nullptr);
    }
    YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](int k) {
        while (avcodec_receive_frame(contexts[k], frame) == 0) {
            const AVFrame& f = *frame;
            if (k == 0 && f.width == kWidth && f.height == kHeight) {
                std::vector<uint32_t> picture(size_t(kWidth * kHeight));
                converter->convertPicture(f.data[0], f.linesize[0], f.data[1], f.linesize[1], f.data[2],
                    f.linesize[2], kWidth, kHeight, picture.data(), kWidth);
                out.pictures.push_back(std::move(picture));
            } else if (k == 1 && f.format == AV_SAMPLE_FMT_FLTP) {
                out.rate = f.sample_rate;
                const auto* samples = reinterpret_cast<const float*>(f.extended_data[0]);
                for (int i = 0; i < f.nb_samples; ++i)
                    out.sound.push_back(int16_t(std::clamp(samples[i] * 32767.0f, -32768.0f, 32767.0f)));
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) == 0) {
        for (int k = 0; k < 2; ++k)
            if (contexts[k] && packet->stream_index == indexes[k]
                && avcodec_send_packet(contexts[k], packet) == 0)
                receive(k);
        av_packet_unref(packet);
    }
    for (int k = 0; k < 2; ++k)
        if (contexts[k] && avcodec_send_packet(contexts[k], nullptr) == 0)
            receive(k);
    av_frame_free(&frame);
    av_packet_free(&packet);
    YuvToRgbConverter::destroy(converter);
    for (AVCodecContext*& context : contexts)
        avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

// The peak signal-to-noise ratio of the Video's rectangle in a frame
// against a picture, over the three colour channels. A Video scale times
// the picture's size shows it stretched without smoothing: every pixel
// of the picture is a square of scale x scale, read at its corner.
double rectanglePsnr(const std::string& png, const std::vector<uint32_t>& picture, int32_t scale = 1)
{
    const auto image = decodedPng(png);
    if (!image)
        return 0;
    const std::vector<uint32_t> shown = pixelsIn(*image, kLeft, kTop, kWidth * scale, kHeight * scale);
    if (shown.size() != picture.size() * size_t(scale * scale))
        return 0;
    double squares = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t a = shown[size_t(y * scale) * size_t(kWidth * scale) + size_t(x * scale)];
            const uint32_t b = picture[size_t(y) * kWidth + size_t(x)];
            for (int shift : { 0, 8, 16 }) {
                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                squares += double(d * d);
            }
        }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 3.0 * double(picture.size()) / squares);
}

// The strongest the tone sounds over any 100 ms of a `--wav` file.
double heardTone(const std::string& wav)
{
    const std::vector<int16_t> left = wavLeftChannel(wav);
    double heard = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
    return heard;
}

// How many trace lines start with prefix.
size_t tracedCount(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

TEST(FileStreamVideoProgramTest, AnMp4FilesStatusesAndDataMessagesReachItsClientOnAVideo)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-file-stream-video-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ifstream in(std::string(VH_MP4_FIXTURES) + "/faststart.mp4", std::ios::binary);
    const Bytes file = withXmpAfterMovie(Bytes(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(file.empty());
    const std::string media = dir + "/faststart.mp4";
    std::ofstream(media, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));

    std::filesystem::copy_file(VH_FILE_STREAM_VIDEO_MOVIE, dir + "/file-stream-video.qmv");
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/file-stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;

    // The data messages reach the client; the stream starts once, and the
    // metadata (sent only once the movie box is parsed) follows it.
    const size_t start = run.output.find("HostFileStreamVideo status NetStream.Play.Start");
    const size_t meta = run.output.find("HostFileStreamVideo onMetaData");
    ASSERT_NE(start, std::string::npos) << run.output;
    ASSERT_NE(meta, std::string::npos) << run.output;
    EXPECT_LT(start, meta);
    std::istringstream metaData(traced(run.output, "HostFileStreamVideo onMetaData "));
    double duration = 0;
    int width = 0, height = 0;
    metaData >> duration >> width >> height;
    EXPECT_NEAR(duration, 3.0, 0.1) << run.output;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // The first timed-text sample is the empty one before the first line.
    EXPECT_NE(traced(run.output, "HostFileStreamVideo onTextData"), "<none>") << run.output;
    EXPECT_EQ(traced(run.output, "HostFileStreamVideo onXMPData "), "true") << run.output;

    // Every frame, the stream's pictures in it, is its whole repaint.
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

TEST(FileStreamVideoProgramTest, AnMp4FilesPicturesShowOnAVideoAndItsSoundIsMixed)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-file-stream-picture-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/faststart.mp4";
    std::filesystem::copy_file(std::string(VH_MP4_FIXTURES) + "/faststart.mp4", media);
    const Decoded decoded = decodedByLibav(media);
    ASSERT_GE(decoded.pictures.size(), 25u);
    ASSERT_GT(decoded.sound.size(), size_t(decoded.rate));
    ASSERT_EQ(decoded.rate, kWavRate);

    std::filesystem::copy_file(VH_FILE_STREAM_VIDEO_MOVIE, dir + "/file-stream-video.qmv");
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/file-stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("NetStream.Play.Failed"), std::string::npos) << run.output;

    // The stream's clock runs: the empty sample at 0 and the first line
    // at 0.2 s both reach the client.
    EXPECT_GE(tracedCount(run.output, "HostFileStreamVideo onTextData"), 2u) << run.output;
    EXPECT_NE(run.output.find("HostFileStreamVideo onTextData first line"), std::string::npos) << run.output;

    // The last frames show a picture of the stream, each the one of
    // libavcodec's it is nearest to, within the bound of the conversion's
    // last bits.
    for (int frame : { kFrames - 5, kFrames }) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string png = framePath(dir + "/dirty", frame);
        double best = 0;
        for (const auto& picture : decoded.pictures)
            best = std::max(best, rectanglePsnr(png, picture));
        EXPECT_GE(best, 36.0) << run.output;
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");

    // The tone as strong in the mix as in libavcodec's decode, where the
    // stream sounds (the stepped clock leaves gaps between the stretches
    // the decoder had ready).
    ASSERT_GT(wavLeftChannel(wav).size(), size_t(kWavRate));
    const double expected = toneLevel(decoded.sound, kToneHz, 1000, 1100);
    EXPECT_GT(expected, 0.05);
    EXPECT_NEAR(heardTone(wav), expected, expected * 0.25) << run.output;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// The same file from an HTTP server on 127.0.0.1, through the file player
// as it downloads, on the progressive test's movie (HostProgressiveVideo:
// a Video twice the picture's size at the same place).
TEST(FileStreamVideoProgramTest, AnMp4FileFromAnHttpServerPlaysOnAVideo)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-http-mp4-video-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = std::string(VH_MP4_FIXTURES) + "/faststart.mp4";
    std::ifstream in(media, std::ios::binary);
    const std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(clip.empty());
    const Decoded decoded = decodedByLibav(media);
    ASSERT_GE(decoded.pictures.size(), 25u);
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", clip); });
    std::ofstream(dir + "/progressive-video-source.txt") << server.url("/faststart.mp4");
    std::filesystem::copy_file(VH_PROGRESSIVE_VIDEO_MOVIE, dir + "/progressive-video.qmv");
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/progressive-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostProgressiveVideo status NetStream.Play.Start"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("NetStream.Play.Failed"), std::string::npos) << run.output;
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().path, "/faststart.mp4");

    for (int frame : { kFrames - 5, kFrames }) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::string png = framePath(dir + "/dirty", frame);
        double best = 0;
        for (const auto& picture : decoded.pictures)
            best = std::max(best, rectanglePsnr(png, picture, 2));
        EXPECT_GE(best, 36.0) << run.output;
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    const double expected = toneLevel(decoded.sound, kToneHz, 1000, 1100);
    EXPECT_NEAR(heardTone(wav), expected, expected * 0.25) << run.output;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::filestreamvideoprogram
