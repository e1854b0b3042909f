// Timeline video end to end: a movie with a timeline stream of one codec
// (Sorenson and both screen-video versions from fixtures the ffmpeg CLI
// made, VP6 plain and with alpha from the VP6 tests' encoder), placed
// twice, upright at its own size and turned, each placement naming the
// next frame by its ratio, played by the main program. The upright
// placement shows on the stage the pictures libavcodec decodes from the
// same bytes (converted to RGB by our own colour conversion where the
// codec is YUV): from the node's bitmap (a picture smaller than the stage)
// and sampled straight from the decoded planes (one larger than the
// stage); with alpha, over the stage's colour. The turned one shows the
// picture too; every frame equals the same run repainted whole. A stream
// whose application goes to the background stops with the player and,
// back in the foreground, waits for its next key frame.
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"
#include "media/video/frames/VideoDecoders.h"
#include "media/video/tests/VideoTagFile.h"
#include "media/video/vp6/tests/Vp6Oracle.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "tools/movie/Container.h"
#include "tools/movie/MediaTags.h"
#include "tools/movie/Tags.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::videostreamprogram {
namespace {

constexpr int kFrames = 3;
constexpr int32_t kStageWidth = 320, kStageHeight = 160;
constexpr int32_t kLeft = 10, kTop = 10;
constexpr uint32_t kBackground = 0x336699;

using Bytes = std::vector<uint8_t>;

struct Stream {
    const char* name;
    int codec;
    // The fixture of the ffmpeg CLI, or none for VP6 (the tests' encoder).
    const char* fixture;
    int32_t width, height;
};

// A picture as the stage should show it: 0xAARRGGBB, alpha premultiplied.
using Picture = std::vector<uint32_t>;

// The stream's first frames as timeline payloads (no video byte), and
// what libavcodec decodes from each.
struct Frames {
    std::vector<Bytes> payloads;
    std::vector<Picture> pictures;
    // Sorenson: the least peak signal-to-noise ratio of a plane of our
    // decoder's pictures against libavcodec's, whose transform differs
    // from ours in its last bits; the pictures are our decoder's then.
    double leastPlanePsnr = 99;
};

// libavcodec's decoder of one codec, fed one packet at a time.
class AvDecoder {
public:
    explicit AvDecoder(AVCodecID id)
        : m_codec(avcodec_find_decoder(id))
        , m_context(avcodec_alloc_context3(m_codec))
    {
        m_ready = m_codec && m_context && avcodec_open2(m_context, m_codec, nullptr) == 0;
    }
    ~AvDecoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }
    const AVFrame* decode(const Bytes& bytes, bool key)
    {
        Bytes padded = bytes;
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_packet->data = padded.data();
        m_packet->size = int(bytes.size());
        m_packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        if (!m_ready || avcodec_send_packet(m_context, m_packet) != 0
            || avcodec_receive_frame(m_context, m_frame) != 0)
            return nullptr;
        return m_frame;
    }

private:
    const AVCodec* m_codec;
    AVCodecContext* m_context;
    AVPacket* m_packet = av_packet_alloc();
    AVFrame* m_frame = av_frame_alloc();
    bool m_ready = false;
};

// The peak signal-to-noise ratio of a sum of squared differences over
// samples.
double psnr(double squares, int64_t samples)
{
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
}

// The same of two planes of width x height samples.
double planePsnr(
    const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t width, int32_t height)
{
    double squares = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int d = int(a[int64_t(y) * aStride + x]) - int(b[int64_t(y) * bStride + x]);
            squares += double(d * d);
        }
    return psnr(squares, int64_t(width) * height);
}

// 4:2:0 planes through our colour conversion (matrix 0, video range).
Picture converted(int32_t width, int32_t height, const uint8_t* y, int32_t lumaStride, const uint8_t* u,
    const uint8_t* v, int32_t chromaStride, const uint8_t* alpha)
{
    PicturePlanes planes;
    planes.y = const_cast<uint8_t*>(y);
    planes.u = const_cast<uint8_t*>(u);
    planes.v = const_cast<uint8_t*>(v);
    planes.alpha = const_cast<uint8_t*>(alpha);
    VideoCodecContext handle;
    handle.converter = YuvToRgbConverter::create(0, false);
    handle.width = width;
    handle.height = height;
    handle.planes = &planes;
    handle.lumaStride = lumaStride;
    handle.chromaStride = chromaStride;
    handle.alphaStride = alpha ? width : 0;
    Picture out(size_t(width) * size_t(height));
    PixelTarget target;
    target.width = uint32_t(width);
    target.rows = uint32_t(height);
    target.rowBytes = width * 4;
    target.pixels = reinterpret_cast<uint8_t*>(out.data());
    codecConvertPicture(&handle, &target);
    YuvToRgbConverter::destroy(handle.converter);
    return out;
}

Frames framesOf(const Stream& stream, int count = kFrames)
{
    Frames out;
    if (stream.codec == 4 || stream.codec == 5) {
        const auto colour = vp6TestStream(stream.width, stream.height, count, 11, 0, true, false);
        const auto alpha = vp6TestStream(stream.width, stream.height, count, 12, 2, false, false);
        Vp6Oracle oracle(stream.codec == 5);
        for (int f = 0; f < count; ++f) {
            const Bytes& c = colour[size_t(f)];
            Bytes payload;
            if (stream.codec == 5) {
                // The colour frame's length, the colour frame, the alpha frame.
                payload = { uint8_t(c.size() >> 16), uint8_t(c.size() >> 8), uint8_t(c.size()) };
                payload.insert(payload.end(), c.begin(), c.end());
                payload.insert(payload.end(), alpha[size_t(f)].begin(), alpha[size_t(f)].end());
            } else {
                payload = c;
            }
            Vp6OraclePicture p;
            if (!oracle.decode(c, stream.codec == 5 ? &alpha[size_t(f)] : nullptr, &p))
                return {};
            out.payloads.push_back(payload);
            out.pictures.push_back(converted(p.width, p.height, p.y.data(), p.width, p.u.data(), p.v.data(),
                p.width / 2, stream.codec == 5 ? p.alpha.data() : nullptr));
        }
        return out;
    }
    const bool screen = stream.codec == 3 || stream.codec == 6;
    const std::string path = screen
        ? std::string(VH_SCREEN_VIDEO_FIXTURES) + "/" + stream.fixture
        : std::string(VH_SOURCE_ROOT) + "/media/video/h263/tests/fixtures/" + stream.fixture;
    AvDecoder oracle(stream.codec == 2 ? AV_CODEC_ID_FLV1
            : stream.codec == 3        ? AV_CODEC_ID_FLASHSV
                                       : AV_CODEC_ID_FLASHSV2);
    SorensonVideoDecoder ours;
    for (const Bytes& tag : videotest::videoTagPayloads(path, stream.codec)) {
        if (int(out.payloads.size()) == count)
            break;
        const Bytes payload(tag.begin() + 1, tag.end());
        const AVFrame* frame = oracle.decode(payload, (tag[0] >> 4) == 1);
        if (!frame || frame->width != stream.width || frame->height != stream.height)
            return {};
        Picture picture(size_t(stream.width) * size_t(stream.height));
        if (screen) {
            // Blue, green, red bytes a pixel.
            for (int32_t y = 0; y < stream.height; ++y)
                for (int32_t x = 0; x < stream.width; ++x) {
                    const uint8_t* p = frame->data[0] + int64_t(y) * frame->linesize[0] + x * 3;
                    picture[size_t(y) * size_t(stream.width) + size_t(x)]
                        = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
        } else {
            VideoDefinition off;
            off.deblocking = 1;
            if (!ours.decodeData(nullptr, &off, payload.data(), int32_t(payload.size())))
                return {};
            PicturePlanes planes;
            int32_t luma = 0, chroma = 0, alpha = 0;
            codecGetPlanes(ours.codecContext(), &planes, &luma, &chroma, &alpha);
            const int32_t w = stream.width, h = stream.height;
            out.leastPlanePsnr = std::min(
                { out.leastPlanePsnr, planePsnr(planes.y, luma, frame->data[0], frame->linesize[0], w, h),
                    planePsnr(planes.u, chroma, frame->data[1], frame->linesize[1], w / 2, h / 2),
                    planePsnr(planes.v, chroma, frame->data[2], frame->linesize[2], w / 2, h / 2) });
            picture = converted(w, h, planes.y, luma, planes.u, planes.v, chroma, nullptr);
        }
        out.payloads.push_back(payload);
        out.pictures.push_back(std::move(picture));
    }
    return out;
}

std::vector<uint8_t> movieWith(const Stream& stream, const std::vector<Bytes>& frames, bool turned = true)
{
    const int count = int(frames.size());
    qmvwriter::TagStream tags;
    qmvwriter::appendSetBackgroundColor(tags, { 0x33, 0x66, 0x99, 255 });
    qmvwriter::appendDefineVideoStream(tags,
        qmvwriter::VideoStream { 1, uint16_t(count), uint16_t(stream.width), uint16_t(stream.height),
            // Sorenson's deblocking off (1, in bits 1 to 3), as libavcodec
            // decodes the fixtures.
            uint8_t(stream.codec == 2 ? 1 << 1 : 0), uint8_t(stream.codec) });
    for (int i = 0; i < count; ++i) {
        qmvwriter::appendVideoFrame(tags, 1, uint16_t(i), frames[size_t(i)]);
        // The turned placement only beside a picture that leaves room.
        for (const uint16_t depth : { 1, 2 }) {
            if (depth == 2 && !(turned && stream.width < kStageWidth / 2))
                continue;
            qmvwriter::Placement place;
            place.version = 2;
            place.depth = depth;
            place.move = i > 0;
            if (i == 0) {
                place.characterId = 1;
                qmvwriter::Matrix at;
                if (depth == 1) {
                    at.tx = kLeft * 20;
                    at.ty = kTop * 20;
                } else {
                    // Turned by about 30 degrees, right of the upright one.
                    at.a = at.d = 56756;
                    at.b = 32768;
                    at.c = -32768;
                    at.tx = 190 * 20;
                    at.ty = 20 * 20;
                }
                place.matrix = at;
            }
            place.ratio = uint16_t(i);
            qmvwriter::appendPlaceObject(tags, place);
        }
        tags.showFrame();
    }
    tags.end();
    qmvwriter::MovieHeader header;
    header.version = 10;
    header.frame = { 0, kStageWidth * 20, 0, kStageHeight * 20 };
    header.rate = 12 * 256;
    header.frameCount = uint32_t(count);
    return qmvwriter::writeMovie(header, tags.bytes());
}

std::string writeMovie(const std::string& dir, const std::vector<uint8_t>& movie)
{
    const std::string path = dir + "/video-stream.qmv";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    return path;
}

// The stage's pixel where picture shows (premultiplied) over the stage's
// colour.
uint32_t over(uint32_t picture)
{
    const uint32_t alpha = picture >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t under = kBackground >> shift & 0xFF;
        out |= std::min(255u, (picture >> shift & 0xFF) + (under * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// A stream's placed-stream movie played once by the main program: its
// decoded pictures, the run and its frames' folder, kept for every test of
// the stream in this process (the folder goes when the process ends).
// renderMode: the descriptor's render mode ("gpu"), or none for software.
struct PlacedRun {
    explicit PlacedRun(const Stream& stream, const char* renderMode = nullptr)
        : frames(framesOf(stream))
        , dir(std::filesystem::temp_directory_path().string() + "/vh-video-stream-" + stream.name + "-"
              + (renderMode ? renderMode : "cpu") + "-" + std::to_string(getpid()))
    {
        if (int(frames.payloads.size()) != kFrames)
            return;
        std::filesystem::create_directories(dir);
        const std::string moviePath = writeMovie(dir, movieWith(stream, frames.payloads));
        std::string descriptor;
        if (renderMode) {
            std::ofstream(dir + "/mode.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                             << "  <initialWindow><renderMode>" << renderMode
                                             << "</renderMode></initialWindow>\n</application>\n";
            descriptor = " --descriptor " + dir + "/mode.xml";
        }
        run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + descriptor + wholeBeside(dir + "/whole") + " --out " + dir
                + "/dirty " + moviePath);
    }
    ~PlacedRun() { std::filesystem::remove_all(dir); }

    Frames frames;
    std::string dir;
    ProgramRun run;
};

const PlacedRun& placedRun(const Stream& stream, const char* renderMode = nullptr)
{
    static std::map<std::string, std::unique_ptr<PlacedRun>> runs;
    std::unique_ptr<PlacedRun>& kept = runs[std::string(stream.name) + (renderMode ? renderMode : "")];
    if (!kept)
        kept = std::make_unique<PlacedRun>(stream, renderMode);
    return *kept;
}

// Every frame of the stream placed on the stage shows the picture the
// fixture decodes to at its place over the stage's colour, and equals its
// whole repaint.
void expectPlacedStreamShowsItsPictures(const Stream& stream)
{
    const PlacedRun& placed = placedRun(stream);
    const Frames& frames = placed.frames;
    ASSERT_EQ(int(frames.payloads.size()), kFrames) << "the fixture was not read or not decoded";
    EXPECT_GE(frames.leastPlanePsnr, 48.0);
    const std::string& dir = placed.dir;
    const ProgramRun& run = placed.run;
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string shots = dir + "/dirty";

    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Picture& picture = frames.pictures[size_t(frame)];
        // Decoded once for the frame's pixels.
        const std::shared_ptr<const PngImage> shot = decodedPng(framePath(shots, frame + 1));
        ASSERT_TRUE(shot);
        // The part of the picture inside the stage.
        const int32_t width = std::min(stream.width, kStageWidth - kLeft);
        const int32_t height = std::min(stream.height, kStageHeight - kTop);
        // With alpha the blend over the stage may round a level apart. A
        // 15-bit colour of screen video is widened by a shift here, and
        // libavcodec also repeats its high bits in the three low ones.
        const int tolerance = stream.codec == 5 ? 1 : 0;
        int mismatches = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t want = over(picture[size_t(y) * size_t(stream.width) + size_t(x)]);
                const uint32_t got = rgbAt(*shot, kLeft + x, kTop + y);
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
                    same &= std::abs(g - w) <= tolerance
                        || (stream.codec == 6 && (g & 7) == 0 && w == (g | g >> 5));
                }
                if (!same && mismatches++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want "
                                  << want;
            }
        EXPECT_EQ(rgbAt(*shot, kLeft - 1, kTop), kBackground);
        if (stream.width < kStageWidth / 2) {
            EXPECT_EQ(rgbAt(*shot, kLeft + stream.width, kTop + stream.height), kBackground);
            // The turned placement's centre shows the picture, not the stage.
            EXPECT_NE(rgbAt(*shot, 215, 77), kBackground);
        }
    }
    EXPECT_EQ(framesDifferingFromWhole(shots, dir + "/whole", kFrames), "");
}

class VideoStreamProgramTest : public ::testing::TestWithParam<Stream> { };

TEST_P(VideoStreamProgramTest, PlacedStreamsShowLibavcodecsPicturesFrameByFrame)
{
    expectPlacedStreamShowsItsPictures(GetParam());
}

// The same run and checks, under the name the test had before.
TEST_P(VideoStreamProgramTest, PlacedStreamsShowTheDecodersPicturesFrameByFrame)
{
    expectPlacedStreamShowsItsPictures(GetParam());
}

// 100 x 75 Sorenson and the small screen video go into the node's bitmap;
// 352 x 288 and the plain VP6 stream cover more than the stage's pixels and
// a tenth, so the rasteriser samples them directly; a picture with alpha
// always has a bitmap.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoStreamProgramTest,
    ::testing::Values(Stream { "sorenson100x75", 2, "sor_100x75.flv", 100, 75 },
        Stream { "sorenson352x288", 2, "sor_352x288.flv", 352, 288 },
        Stream { "screen1", 3, "sv1_100x70.flv", 100, 70 },
        Stream { "screen2", 6, "sv2_100x70.flv", 100, 70 }, Stream { "vp6", 4, nullptr, 320, 240 },
        Stream { "vp6alpha", 5, nullptr, 96, 80 }),
    [](const auto& info) { return std::string(info.param.name); });

// In GPU mode the stage's frames show what software shows, both placements
// and the stage around them, and each equals its whole repaint: the node's
// picture drawn as a texture, 100 x 75 and larger than the stage (352 x
// 288, which software samples straight from the planes) alike. Pictures go
// to the GPU as their planes, converted as they are drawn, and one with
// alpha shows the stage through its transparent parts; the VP6 encoder's
// noise leaves the colour gamut, where the GPU clamps after its matrix and
// the decoder's conversion before it: the clamped pixels land up to 30
// levels apart.
TEST(VideoStreamGpuMode, TheFramesShowWhatSoftwareShows)
{
    const struct {
        Stream stream;
        double uprightPsnr;
    } cases[] = { { Stream { "sorenson100x75", 2, "sor_100x75.flv", 100, 75 }, 45.0 },
        { Stream { "sorenson352x288", 2, "sor_352x288.flv", 352, 288 }, 45.0 },
        { Stream { "vp6", 4, nullptr, 320, 240 }, 32.0 },
        { Stream { "vp6alpha", 5, nullptr, 96, 80 }, 32.0 } };
    for (const auto& [stream, uprightPsnr] : cases) {
        SCOPED_TRACE(stream.name);
        const PlacedRun& software = placedRun(stream);
        const PlacedRun& gpu = placedRun(stream, "gpu");
        ASSERT_EQ(software.run.status, 0) << software.run.output;
        ASSERT_EQ(gpu.run.status, 0) << gpu.run.output;
        for (int frame = 1; frame <= kFrames; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const auto cpu = decodedPng(framePath(software.dir + "/dirty", frame));
            ASSERT_TRUE(cpu);
            const std::string shown = framePath(gpu.dir + "/dirty", frame);
            // The upright picture is sampled pixel for pixel in both: at most
            // a level apart here and there.
            const int32_t width = std::min(stream.width, kStageWidth - kLeft);
            const int32_t height = std::min(stream.height, kStageHeight - kTop);
            EXPECT_GE(
                rectanglePsnr(shown, kLeft, kTop, width, height, pixelsIn(*cpu, kLeft, kTop, width, height)),
                uprightPsnr);
            // The turned one is sampled at the GPU's own positions and its edges
            // are not smoothed: the whole stage stays within 25 dB.
            EXPECT_GE(rectanglePsnr(shown, 0, 0, kStageWidth, kStageHeight,
                          pixelsIn(*cpu, 0, 0, kStageWidth, kStageHeight)),
                25.0);
        }
        EXPECT_EQ(framesDifferingFromWhole(gpu.dir + "/dirty", gpu.dir + "/whole", kFrames), "");
    }
}

// Which of pictures the upright placement shows in a frame of a run, or -1.
int shownPicture(
    const std::string& shots, int frame, const Stream& stream, const std::vector<Picture>& pictures)
{
    for (size_t i = 0; i < pictures.size(); ++i) {
        double squares = 0;
        for (int32_t y = 0; y < stream.height; y += 2)
            for (int32_t x = 0; x < stream.width; x += 2) {
                const uint32_t want = pictures[i][size_t(y) * size_t(stream.width) + size_t(x)];
                const uint32_t got = rgbAt(shots, frame, kLeft + x, kTop + y);
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = int(got >> shift & 0xFF) - int(want >> shift & 0xFF);
                    squares += double(d * d);
                }
            }
        if (psnr(squares, int64_t(stream.width / 2) * (stream.height / 2) * 3) >= 40.0)
            return int(i);
    }
    return -1;
}

// Sent to the background, the player pauses with its video, which shows
// the same picture; back in the foreground the video waits for its next
// key frame (one in three) before it shows a new picture.
TEST(VideoStreamLifecycle, AVideoInTheBackgroundStopsAndResumesAtAKeyFrame)
{
    const Stream stream { "sorenson176x144", 2, "sor_176x144.flv", 176, 144 };
    constexpr int kPictures = 6, kRun = 12;
    const Frames frames = framesOf(stream, kPictures);
    ASSERT_EQ(int(frames.payloads.size()), kPictures);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-video-lifecycle-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string moviePath = writeMovie(dir, movieWith(stream, frames.payloads, false));
    std::ofstream(dir + "/input.txt") << "2 background\n5 foreground\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kRun) + " --input " + dir + "/input.txt" + wholeBeside(dir + "/whole")
            + " --out " + dir + "/dirty " + moviePath);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Player paused [video-stream.qmv]"), std::string::npos) << run.output;
    std::vector<int> shown;
    for (int frame = 1; frame <= kRun; ++frame)
        shown.push_back(shownPicture(dir + "/dirty", frame, stream, frames.pictures));
    // Paused from the second frame to the fifth; then the stream's frames
    // 1 and 2 are passed over, 3 is a key frame.
    EXPECT_EQ(shown, (std::vector<int> { 0, 0, 0, 0, 0, 0, 0, 3, 4, 5, 0, 1 })) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kRun), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::videostreamprogram
