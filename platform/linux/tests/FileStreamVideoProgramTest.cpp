// An MP4 file on a Video end to end: the main program plays a movie whose
// document class (HostFileStreamVideo, tests/script/HostScript.decl) plays
// the faststart fixture (H.264, AAC and a timed-text track, written by the
// ffmpeg CLI) from the movie's folder on a NetStream of a connection to
// null. An XMP box is put between its movie box and its media data (the
// chunk offsets moved by its size). The trace shows onMetaData's duration
// and size, the subtitles and the XMP packet; frame 30 shows, in the
// Video's rectangle, one of libavcodec's pictures of the same file through
// our colour conversion, and equals its whole repaint; the file `--wav`
// writes holds the AAC tone at the strength libavcodec's decode has, where
// the stream sounds (the headless run's stepped clock leaves gaps).
#include "media/video/YuvToRgbConverter.h"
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

// libavformat demuxing the file and libavcodec decoding it: the pictures
// in display order through our colour conversion, and the sound's first
// channel.
struct Decoded {
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<int16_t> sound;
};

Decoded decodeWithLibav(const std::string& path)
{
    Decoded out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    std::vector<AVCodecContext*> contexts(format->nb_streams, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        contexts[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(contexts[i], par);
        avcodec_open2(contexts[i], codec, nullptr);
    }
    YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
    AVFrame* frame = av_frame_alloc();
    auto take = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, frame) == 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO && frame->width == kWidth && frame->height == kHeight) {
                std::vector<uint32_t> picture(size_t(kWidth * kHeight));
                converter->convertPicture(frame->data[0], frame->linesize[0], frame->data[1],
                    frame->linesize[1], frame->data[2], frame->linesize[2], kWidth, kHeight, picture.data(),
                    kWidth);
                out.pictures.push_back(std::move(picture));
            } else if (c->codec_type == AVMEDIA_TYPE_AUDIO) {
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                for (int i = 0; i < frame->nb_samples; ++i)
                    out.sound.push_back(int16_t(std::clamp(samples[i] * 32767.0f, -32768.0f, 32767.0f)));
            }
        }
    };
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) == 0) {
        AVCodecContext* c = contexts[size_t(packet->stream_index)];
        if (c && avcodec_send_packet(c, packet) == 0)
            take(c);
        av_packet_unref(packet);
    }
    for (AVCodecContext* c : contexts)
        if (c) {
            avcodec_send_packet(c, nullptr);
            take(c);
            avcodec_free_context(&c);
        }
    av_packet_free(&packet);
    av_frame_free(&frame);
    YuvToRgbConverter::destroy(converter);
    avformat_close_input(&format);
    return out;
}

double rectanglePsnr(const std::string& png, const std::vector<uint32_t>& picture)
{
    const auto image = decodedPng(png);
    if (!image)
        return 0;
    const std::vector<uint32_t> shown = pixelsIn(*image, kLeft, kTop, kWidth, kHeight);
    if (shown.size() != picture.size())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int shift : { 0, 8, 16 }) {
            const int d = int((shown[i] >> shift) & 0xFF) - int((picture[i] >> shift) & 0xFF);
            squares += double(d * d);
        }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 3.0 * double(shown.size()) / squares);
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

TEST(FileStreamVideoProgramTest, AnMp4FilesPicturesSoundAndDataPlayOnAVideo)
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
    const Decoded decoded = decodeWithLibav(media);
    ASSERT_EQ(decoded.pictures.size(), 30u);
    ASSERT_GT(decoded.sound.size(), 44100u);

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
    EXPECT_EQ(traced(run.output, "HostFileStreamVideo onTextData "), "first line") << run.output;
    EXPECT_EQ(traced(run.output, "HostFileStreamVideo onXMPData "), "true") << run.output;

    // Frame 30 shows one of libavcodec's pictures, within the bound of the
    // decoders' last bits and our conversion; every frame is its whole
    // repaint.
    const std::string png = framePath(dir + "/dirty", 30);
    double best = 0;
    for (const auto& picture : decoded.pictures)
        best = std::max(best, rectanglePsnr(png, picture));
    EXPECT_GE(best, 36.0) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");

    // The AAC tone as strong in the mix as in libavcodec's decode, where
    // the stream sounds.
    const std::vector<int16_t> left = wavLeftChannel(wav);
    ASSERT_GT(left.size(), size_t(kWavRate));
    double heard = 0;
    for (double from = 0; from + 100 < 1000.0 * double(left.size()) / kWavRate; from += 25)
        heard = std::max(heard, toneLevel(left, kToneHz, from, from + 100));
    const double expected = toneLevel(decoded.sound, kToneHz, 1000, 1100);
    EXPECT_GT(expected, 0.05);
    EXPECT_NEAR(heard, expected, expected * 0.25) << run.output;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::filestreamvideoprogram
