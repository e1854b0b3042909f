// Stage video end to end: the main program plays the stage-video movie
// (HostStageVideo, tests/stagevideoscript/HostStageVideo.decl), whose
// StageVideo shows a stream of an H.264 clip beside the movie (made by the
// ffmpeg CLI) on the stand-in device player's plane, behind the stage and
// its half-transparent bar. The script pauses the clip at 1.2 seconds,
// its frame 30: the screen shows libavcodec's picture of that frame (in
// our own colour conversion) in the viewport, under the stage's shapes;
// the stage's frame equals its whole repaint; the trace holds the status
// codes and "renderState" in order. In the GL modes too the stage is
// transparent over the playing video.
#include "media/video/PixelTarget.h"
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::stagevideoprogram {
namespace {

constexpr int kFrame = 30;
constexpr int32_t kVideoX = 40, kVideoY = 20, kVideoWidth = 160, kVideoHeight = 120;
// The bar: 200 x 40 at (20, 60), red at alpha 0x80.
constexpr int32_t kBarY = 60, kBarHeight = 40;
// Our conversion of libavcodec's planes against the player's of the same
// planes: the same code, so only the screen's nearest-pixel sampling and
// the bar's blend may round apart.
constexpr int kTolerance = 3;

// libavcodec's picture of frame index of a file, converted to 0xAARRGGBB.
std::vector<uint32_t> referencePicture(const std::string& path, int index, int32_t& width, int32_t& height)
{
    std::vector<uint32_t> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder
        = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0
        && avcodec_open2(codec, decoder, nullptr) == 0) {
        int seen = 0;
        const auto take = [&] {
            while (out.empty() && avcodec_receive_frame(codec, frame) == 0) {
                if (seen++ == index) {
                    width = frame->width;
                    height = frame->height;
                    out.resize(size_t(width) * size_t(height));
                    PicturePlanes planes;
                    planes.y = frame->data[0];
                    planes.u = frame->data[1];
                    planes.v = frame->data[2];
                    VideoCodecContext handle;
                    handle.converter = YuvToRgbConverter::create(0, false);
                    handle.width = width;
                    handle.height = height;
                    handle.planes = &planes;
                    handle.lumaStride = frame->linesize[0];
                    handle.chromaStride = frame->linesize[1];
                    PixelTarget target;
                    target.width = uint32_t(width);
                    target.rows = uint32_t(height);
                    target.rowBytes = width * 4;
                    target.pixels = reinterpret_cast<uint8_t*>(out.data());
                    codecConvertPicture(&handle, &target);
                    YuvToRgbConverter::destroy(handle.converter);
                }
                av_frame_unref(frame);
            }
        };
        while (out.empty() && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0)
                take();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

int channelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : { 0, 8, 16 })
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

// The red bar at alpha 0x80 over an opaque colour.
uint32_t underBar(uint32_t colour)
{
    const uint32_t alpha = 0x80;
    uint32_t out = 0;
    for (int shift : { 0, 8, 16 }) {
        const uint32_t bar = shift == 16 ? 0xFF : 0;
        const uint32_t below = colour >> shift & 0xFF;
        out |= ((bar * alpha + below * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

std::string traceLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
        for (const char* prefix :
            { "stageVideos", "colorSpaces", "status", "renderState", "video", "availability" })
            if (line.rfind(prefix, 0) == 0) {
                out += line + "\n";
                break;
            }
    return out;
}

// Plays the movie in renderMode (none: the software default) and checks
// the trace, the stage's frames against their whole repaints (when the
// mode can paint one beside) and the screen's picture.
void playsUnderTheStage(const char* renderMode, bool wholeRepaints = true)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-stage-video-"
        + (renderMode ? renderMode : "cpu") + "-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string descriptor;
    if (renderMode) {
        std::ofstream(dir + "/mode.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                         << "  <initialWindow><renderMode>" << renderMode
                                         << "</renderMode></initialWindow>\n</application>\n";
        descriptor = " --descriptor " + dir + "/mode.xml";
    }
    // The movie and its clip, side by side: "app:/" is the movie's folder.
    std::filesystem::copy_file(VH_STAGE_VIDEO_MOVIE, dir + "/stage-video.qmv");
    const std::string clip = dir + "/clip.mp4";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 2 -c:v libx264 "
                             "-preset fast -pix_fmt yuv420p "
        + clip;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrame) + descriptor + " --out " + dir + "/out --screen-png " + dir
            + "/screen" + (wholeRepaints ? wholeBeside(dir + "/whole") : "") + " " + dir
            + "/stage-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    // A file the application lacks is not found; the clip's size comes,
    // then its start; a seek past its end is refused, the pause and then a
    // seek inside it told.
    EXPECT_EQ(traceLines(run.output),
        "stageVideos 1\n"
        "colorSpaces 9 true\n"
        "status NetStream.Play.StreamNotFound error\n"
        "availability available\n"
        "status NetStream.Video.DimensionChange status\n"
        "renderState accelerated Unknown null\n"
        "status NetStream.Play.Start status\n"
        "video 160 120\n"
        "status NetStream.Seek.InvalidTime error\n"
        "status NetStream.Pause.Notify status\n"
        "status NetStream.Seek.Notify status\n"
        "status NetStream.Buffer.Full status\n")
        << run.output;
    // The stage, with its hole for the video, equals its whole repaint.
    if (wholeRepaints) {
        EXPECT_EQ(framesDifferingFromWhole(dir + "/out", dir + "/whole", kFrame), "");
    }
    // The screen: frame 30 of the clip in the viewport, under the bar.
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> picture = referencePicture(clip, kFrame, width, height);
    ASSERT_EQ(width, kVideoWidth);
    ASSERT_EQ(height, kVideoHeight);
    char name[32];
    std::snprintf(name, sizeof name, "/screen-%04d.png", kFrame);
    const std::shared_ptr<const PngImage> screen = decodedPng(dir + "/screen" + name);
    ASSERT_TRUE(screen);
    int worst = 0;
    std::string worstAt;
    for (int32_t y = 0; y < kVideoHeight; ++y)
        for (int32_t x = 0; x < kVideoWidth; ++x) {
            const uint32_t video = picture[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
            const int32_t row = kVideoY + y;
            const bool barred = row >= kBarY && row < kBarY + kBarHeight;
            const uint32_t expected = barred ? underBar(video) : video;
            const int d = channelDifference(rgbAt(*screen, kVideoX + x, kVideoY + y), expected);
            if (d > worst) {
                worst = d;
                worstAt = std::to_string(x) + "," + std::to_string(y);
            }
        }
    EXPECT_LE(worst, kTolerance) << worstAt;
    // Outside the viewport the stage's own colours: white, the blue square.
    EXPECT_EQ(rgbAt(*screen, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(*screen, 220, 140), 0x003366u);
    std::filesystem::remove_all(dir);
}

TEST(StageVideoProgramTest, AStreamOnTheStageVideoShowsItsPictureUnderTheStage)
{
    playsUnderTheStage(nullptr);
}

// The GPU frame clears the video's part of what it paints back to
// transparent before the stage's shapes draw over it; direct mode's screen
// keeps the holes of its software frame (it paints no whole repaint
// beside).
TEST(StageVideoProgramTest, OnTheGLModesTooTheStageIsTransparentOverThePlayingVideo)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    {
        SCOPED_TRACE("gpu");
        playsUnderTheStage("gpu");
    }
    SCOPED_TRACE("direct");
    playsUnderTheStage("direct", false);
}

// The camera on the StageVideo: the Sorenson loopback's frame source shows
// the node the StageVideo presents on a plane of its own, which the stage
// draws under its content in the viewport, and the StageVideo hears that
// the picture is shown in software (no hardware decoder). In software the
// plane is a bitmap the raster fills the hole with; in GPU mode it is the
// GL context's plane, whose YUV textures the GPU frame draws into the hole
// before the tree; in direct mode that plane is drawn on the screen under
// the back buffer, whose hole is transparent: the same picture, converted
// by the GPU's programs. Either way the node draws nothing itself.
TEST(StageVideoProgramTest, TheCameraOnTheStageVideoShowsInTheViewportUnderTheStage)
{
    constexpr int kFrames = 24;
    std::shared_ptr<const PngImage> software;
    for (const char* renderMode : { static_cast<const char*>(nullptr), "gpu", "direct" }) {
        SCOPED_TRACE(renderMode ? renderMode : "cpu");
        if (renderMode && !EAGLContext::create(EAGLContext::kAPI2))
            continue;
        const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-stage-video-camera-"
            + (renderMode ? renderMode : "cpu") + "-" + std::to_string(getpid());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/input.txt") << "3 permission camera granted\n";
        std::string descriptor;
        if (renderMode) {
            std::ofstream(dir + "/mode.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                             << "  <initialWindow><renderMode>" << renderMode
                                             << "</renderMode></initialWindow>\n</application>\n";
            descriptor = " --descriptor " + dir + "/mode.xml";
        }
        // Direct mode keeps its back buffer, so it paints no whole repaint
        // beside its frames: a second run repaints every frame whole.
        const bool direct = renderMode && std::string(renderMode) == "direct";
        const std::string played
            = "--frames " + std::to_string(kFrames) + descriptor + " --input " + dir + "/input.txt ";
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            played + (direct ? "" : wholeBeside(dir + "/whole")) + " --out " + dir + "/out "
                + VH_STAGE_VIDEO_CAMERA_MOVIE);
        ASSERT_EQ(run.status, 0) << run.output;
        if (direct) {
            const ProgramRun whole = runProgramAt(VH_PARLOUR,
                played + "--repaint-whole --out " + dir + "/whole " + VH_STAGE_VIDEO_CAMERA_MOVIE);
            ASSERT_EQ(whole.status, 0) << whole.output;
        }
        EXPECT_NE(run.output.find("camera found\n"
                                  "stageVideos 1\n"
                                  "availability available\n"
                                  "permission granted\n"
                                  "renderState software BT.601 null\n"),
            std::string::npos)
            << run.output;
        EXPECT_EQ(framesDifferingFromWhole(dir + "/out", dir + "/whole", kFrames), "");
        const std::shared_ptr<const PngImage> last = decodedPng(framePath(dir + "/out", kFrames));
        ASSERT_TRUE(last);
        // The bars above the red bar, in the viewport.
        int yellow = 0, cyan = 0, magenta = 0;
        for (uint32_t rgb : pixelsIn(*last, kVideoX, kVideoY, kVideoWidth, kBarY - kVideoY)) {
            const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
            yellow += r > 200 && g > 200 && b < 60;
            cyan += r < 60 && g > 200 && b > 200;
            magenta += r > 200 && g < 60 && b > 200;
        }
        EXPECT_GT(yellow, 200) << "a band of a bar at least";
        EXPECT_GT(cyan, 200);
        EXPECT_GT(magenta, 200);
        // The whole viewport, under the bar too, as software shows it: the
        // same picture sampled at the same pixels, its conversion and the
        // bar's blend rounded apart at most.
        if (renderMode && software) {
            int worst = 0;
            std::string worstAt;
            for (int32_t y = kVideoY; y < kVideoY + kVideoHeight; ++y)
                for (int32_t x = kVideoX; x < kVideoX + kVideoWidth; ++x) {
                    const int d = channelDifference(rgbAt(*last, x, y), rgbAt(*software, x, y));
                    if (d > worst) {
                        worst = d;
                        worstAt = std::to_string(x) + "," + std::to_string(y);
                    }
                }
            EXPECT_LE(worst, kTolerance) << worstAt;
        }
        // Outside the viewport the stage's own colours: white, the blue square.
        EXPECT_EQ(rgbAt(*last, 5, 5), 0xFFFFFFu);
        EXPECT_EQ(rgbAt(*last, 30, 10), 0xFFFFFFu);
        EXPECT_EQ(rgbAt(*last, 220, 140), 0x003366u);
        if (!renderMode)
            software = last;
        if (!HasFailure())
            std::filesystem::remove_all(dir);
    }
}

} // namespace
} // namespace linuxhost::stagevideoprogram
