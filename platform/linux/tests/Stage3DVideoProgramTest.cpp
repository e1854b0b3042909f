// A video texture end to end: the ffmpeg CLI writes a tagged-media file of
// Sorenson 160 x 120 pictures; the media-server peer (a process of its own
// on 127.0.0.1) sends its tags on the stream the video texture movie plays
// (HostStage3DVideo, tests/script/HostScript.decl). The main program in
// GPU mode on the system's GL driver hands each shown picture to the
// movie's VideoTexture, which a quad over the whole back buffer samples
// texel for texel; the traced copy of a draw's back buffer is one of
// libavcodec's pictures of the same bytes through our colour conversion,
// within the decoders' bound. The texture reports "renderState" and its
// video size; every frame equals its whole repaint.
#include "media/video/YuvToRgbConverter.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"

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

namespace linuxhost::stage3dvideoprogram {
namespace {

constexpr int32_t kWidth = 160, kHeight = 120;
// Long enough for the stream's first pictures to arrive on a loaded
// machine: the headless frames run as fast as they can while the peer and
// the decoder keep their own pace.
constexpr int kFrames = 300;

TEST(Stage3DVideoProgramTest, AStreamsPicturesOnAVideoTextureMatchLibavcodecsInTheBackBuffer)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stage3d-video-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string media = dir + "/scoops.flv";
    // With a tone: the run keeps pace with the stream's sound as it plays.
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i "
          "sine=frequency=440:sample_rate=22050 -t 6 -c:v flv1 -g 10 -q:v 3 -c:a nellymoser "
          "-ar 22050 -ac 1 "
        + media;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<programmedia::Tag> tags = programmedia::tagsOf(media);
    ASSERT_GT(tags.size(), 50u);

    // What libavcodec makes of the same packets, through our colour
    // conversion.
    std::vector<std::vector<uint32_t>> pictures;
    {
        programmedia::AvDecoder video(AV_CODEC_ID_FLV1);
        YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
        for (const programmedia::Tag& tag : tags) {
            if (tag.type != 9)
                continue;
            const programmedia::Bytes payload(tag.body.begin() + 1, tag.body.end());
            const AVFrame* f = video.decode(payload);
            ASSERT_TRUE(f && f->width == kWidth && f->height == kHeight);
            std::vector<uint32_t> picture(size_t(kWidth * kHeight));
            converter->convertPicture(f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2],
                f->linesize[2], kWidth, kHeight, picture.data(), kWidth);
            for (uint32_t& p : picture)
                p &= 0xFFFFFF;
            pictures.push_back(std::move(picture));
        }
        YuvToRgbConverter::destroy(converter);
    }

    mediaserver_peer::PeerProcess peer(programmedia::playScriptOf(tags));
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STAGE3D_VIDEO_MOVIE, dir + "/stage3d-video.qmv");
    std::ofstream(dir + "/stage3d-video-port.txt") << peer.port();
    std::ofstream(dir + "/gpu.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                       "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                       "    <depthAndStencil>true</depthAndStencil>\n"
                                       "  </initialWindow>\n</application>\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --descriptor " + dir + "/gpu.xml"
            + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty --wav " + dir + "/out.wav " + dir
            + "/stage3d-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ofstream(dir + "/output.txt") << run.output;
    EXPECT_NE(
        run.output.find("HostStage3DVideo connection NetConnection.Connect.Success\n"), std::string::npos)
        << run.output;
    // The first picture tells how it is decoded and what size it has.
    const size_t state = run.output.find("HostStage3DVideo renderState software BT.601\n");
    const size_t ready = run.output.find("HostStage3DVideo textureReady 160 120\n");
    EXPECT_NE(state, std::string::npos) << run.output;
    EXPECT_NE(ready, std::string::npos) << run.output;

    // The traced copy, rows top first.
    std::vector<uint32_t> copy;
    size_t rows = 0;
    for (const std::string& line : linesStarting(run.output, "HostStage3DVideo row ")) {
        std::istringstream in(line.substr(std::string("HostStage3DVideo row ").size()));
        size_t y = 0;
        in >> y;
        EXPECT_EQ(y, rows++);
        for (uint32_t pixel = 0; in >> std::hex >> pixel;)
            copy.push_back(pixel);
    }
    ASSERT_EQ(copy.size(), size_t(kWidth * kHeight)) << run.output;
    // One of libavcodec's pictures, well within the bound of the decoders'
    // last bits.
    double best = 0;
    for (const std::vector<uint32_t>& picture : pictures)
        best = std::max(best, rgbPsnr(copy, picture));
    EXPECT_GE(best, 36.0);
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    // Kept for a look when something failed.
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::stage3dvideoprogram
