// A movie file on a video texture through the device's movie player, end
// to end: the ffmpeg CLI writes an H.264 MP4 file beside the movie
// (HostStage3DMovie, tests/script/HostScript.decl), which plays it as
// "app:/clip.mp4" on a stream of a null connection that feeds a
// VideoTexture. The main program in GPU mode on the system's GL driver runs
// the device's 3D context: its video texture plays the file with the host
// movie player and uploads each picture through the texture cache, and a
// quad over the whole back buffer samples it texel for texel. The traced
// copy of a draw's back buffer is one of libavcodec's pictures of the same
// file through our colour conversion. The stage shows the texture on a
// turned cube drawn after the quad: its front face shows the traced
// draw's picture in one of the frames, and every frame equals its whole
// repaint.
// A file the application lacks ends in the play's failure.
#include "media/video/PixelTarget.h"
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/script/VideoCube.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::stage3dmovieprogram {
namespace {

constexpr int32_t kWidth = 160, kHeight = 120;
constexpr int kFrames = 60;

// Every picture libavcodec decodes from the file's video track, through
// our colour conversion, without alpha.
std::vector<std::vector<uint32_t>> referencePictures(const std::string& path)
{
    std::vector<std::vector<uint32_t>> out;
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
        const auto take = [&] {
            while (avcodec_receive_frame(codec, frame) == 0) {
                std::vector<uint32_t> picture(size_t(frame->width) * size_t(frame->height));
                PicturePlanes planes;
                planes.y = frame->data[0];
                planes.u = frame->data[1];
                planes.v = frame->data[2];
                VideoCodecContext handle;
                handle.converter = YuvToRgbConverter::create(0, false);
                handle.width = frame->width;
                handle.height = frame->height;
                handle.planes = &planes;
                handle.lumaStride = frame->linesize[0];
                handle.chromaStride = frame->linesize[1];
                PixelTarget target;
                target.width = uint32_t(frame->width);
                target.rows = uint32_t(frame->height);
                target.rowBytes = frame->width * 4;
                target.pixels = reinterpret_cast<uint8_t*>(picture.data());
                codecConvertPicture(&handle, &target);
                YuvToRgbConverter::destroy(handle.converter);
                for (uint32_t& p : picture)
                    p &= 0xFFFFFF;
                out.push_back(std::move(picture));
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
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

// How well the cube's front face in frame shows picture (the quad's copy
// of a draw): the rgbPsnr of each pixel well inside the face against the
// texel it maps to (turned: the texel of the picture turned half round);
// 0 when the face covers too little of the frame.
double frontFacePsnr(const PngImage& frame, const std::vector<uint32_t>& picture, bool turned = false)
{
    using videocube::corner;
    const videocube::Point o = corner(videocube::kFront, 0, 0);
    const videocube::Point pu = corner(videocube::kFront, 1, 0);
    const videocube::Point pv = corner(videocube::kFront, 0, 1);
    const float ux = pu.x - o.x, uy = pu.y - o.y, vx = pv.x - o.x, vy = pv.y - o.y;
    const float det = ux * vy - uy * vx;
    std::vector<uint32_t> shown, expected;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // The pixel's centre in clip space, then on the face.
            const float dx = (float(x) + 0.5f) / (kWidth / 2.0f) - 1 - o.x;
            const float dy = 1 - (float(y) + 0.5f) / (kHeight / 2.0f) - o.y;
            float u = (dx * vy - dy * vx) / det;
            float v = (ux * dy - uy * dx) / det;
            if (u < 0.05f || u > 0.95f || v < 0.05f || v > 0.95f)
                continue;
            if (turned) {
                u = 1 - u;
                v = 1 - v;
            }
            shown.push_back(rgbAt(frame, x, y));
            expected.push_back(picture[size_t(int32_t(v * kHeight)) * kWidth + size_t(int32_t(u * kWidth))]);
        }
    return shown.size() < size_t(kWidth * kHeight / 16) ? 0 : rgbPsnr(shown, expected);
}

struct MovieRun {
    std::string dir;
    ProgramRun run;
};

// The movie plays source in GPU mode beside the clip.
MovieRun runWith(const std::string& name, const std::string& source)
{
    MovieRun made;
    made.dir = std::filesystem::temp_directory_path().string() + "/vh-stage3d-movie-" + name + "-"
        + std::to_string(getpid());
    const std::string& dir = made.dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 8 -c:v libx264 "
                             "-preset fast -pix_fmt yuv420p "
        + dir + "/clip.mp4";
    if (std::system(make.c_str()) != 0)
        return made;
    std::filesystem::copy_file(VH_STAGE3D_MOVIE_MOVIE, dir + "/stage3d-movie.qmv");
    std::ofstream(dir + "/stage3d-movie-source.txt") << source;
    std::ofstream(dir + "/gpu.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                       "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                       "    <depthAndStencil>true</depthAndStencil>\n"
                                       "  </initialWindow>\n</application>\n";
    made.run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --descriptor " + dir + "/gpu.xml"
            + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty " + dir + "/stage3d-movie.qmv");
    return made;
}

TEST(Stage3DMovieProgramTest, AMovieFileOnTheDevicesVideoTextureMatchesLibavcodecsPictures)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const MovieRun made = runWith("clip", "app:/clip.mp4");
    const ProgramRun& run = made.run;
    ASSERT_EQ(run.status, 0) << run.output;
    std::ofstream(made.dir + "/output.txt") << run.output;
    // Before the play the texture knows no size; the device's player then
    // reports its pictures as its own uploads, of the clip's size.
    EXPECT_NE(run.output.find("HostStage3DMovie width before play 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostStage3DMovie status NetStream.Play.Start\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("HostStage3DMovie renderState accelerated RGB\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("HostStage3DMovie textureReady 160 120\n"), std::string::npos) << run.output;

    std::vector<uint32_t> copy;
    size_t rows = 0;
    for (const std::string& line : linesStarting(run.output, "HostStage3DMovie row ")) {
        std::istringstream in(line.substr(std::string("HostStage3DMovie row ").size()));
        size_t y = 0;
        in >> y;
        EXPECT_EQ(y, rows++);
        for (uint32_t pixel = 0; in >> std::hex >> pixel;)
            copy.push_back(pixel);
    }
    ASSERT_EQ(copy.size(), size_t(kWidth * kHeight)) << run.output;
    const std::vector<std::vector<uint32_t>> pictures = referencePictures(made.dir + "/clip.mp4");
    ASSERT_GT(pictures.size(), 20u);
    double best = 0;
    for (const std::vector<uint32_t>& picture : pictures)
        best = std::max(best, rgbPsnr(copy, picture));
    EXPECT_GE(best, 36.0);
    // The cube: outside it the cleared black, and one frame shows the
    // traced picture on its front face.
    double cube = 0, turned = 0;
    int32_t outside = 0;
    for (int frame = 1; frame <= kFrames; ++frame)
        if (const auto image = decodedPng(framePath(made.dir + "/dirty", frame))) {
            cube = std::max(cube, frontFacePsnr(*image, copy));
            turned = std::max(turned, frontFacePsnr(*image, copy, true));
            outside += rgbAt(*image, 0, 0) == 0 && rgbAt(*image, kWidth - 1, kHeight - 1) == 0 ? 1 : 0;
        }
    // The face is drawn smaller than the picture, each pixel its nearest
    // texel: the edges of the picture's bars fall a texel either way here
    // and there. The picture turned half round is nothing like it.
    EXPECT_GE(cube, 20.0);
    EXPECT_LT(turned, 10.0);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(framesDifferingFromWhole(made.dir + "/dirty", made.dir + "/whole", kFrames), "");
    if (!HasFailure())
        std::filesystem::remove_all(made.dir);
}

TEST(Stage3DMovieProgramTest, AFileTheApplicationLacksEndsInTheFailedPlay)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const MovieRun made = runWith("missing", "app:/missing.mp4");
    ASSERT_EQ(made.run.status, 0) << made.run.output;
    EXPECT_NE(made.run.output.find("HostStage3DMovie status NetStream.Play.Failed\n"), std::string::npos)
        << made.run.output;
    EXPECT_EQ(made.run.output.find("HostStage3DMovie textureReady"), std::string::npos) << made.run.output;
    EXPECT_EQ(made.run.output.find("HostStage3DMovie row"), std::string::npos) << made.run.output;
    if (!HasFailure())
        std::filesystem::remove_all(made.dir);
}

} // namespace
} // namespace linuxhost::stage3dmovieprogram
