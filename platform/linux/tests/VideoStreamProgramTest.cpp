// Timeline video end to end: a movie whose Sorenson stream (the first
// pictures of a fixture made by the ffmpeg CLI) is placed twice, upright at
// its own size and turned, each placement naming the next frame by its
// ratio, played by the main program. The upright placement shows on the
// stage exactly the pictures the decoder gives for the same bytes, both
// from the node's bitmap (a picture smaller than the stage) and sampled
// straight from the decoded planes (one larger than the stage); the
// turned one shows the picture too; every frame equals the same run
// repainted whole.
#include "media/video/frames/VideoDecoders.h"
#include "media/video/tests/VideoTagFile.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "tools/movie/Container.h"
#include "tools/movie/MediaTags.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::videostreamprogram {
namespace {

constexpr int kFrames = 3;
constexpr int32_t kStageWidth = 320, kStageHeight = 160;
constexpr int32_t kLeft = 10, kTop = 10;
constexpr uint32_t kBackground = 0x336699;

struct Stream {
    const char* fixture;
    int32_t width, height;
};

// The first kFrames pictures of the fixture, without their video bytes.
std::vector<std::vector<uint8_t>> pictures(const Stream& stream)
{
    std::vector<std::vector<uint8_t>> out;
    for (auto& payload : videotest::videoTagPayloads(
             std::string(VH_SOURCE_ROOT) + "/media/video/h263/tests/fixtures/" + stream.fixture, 2)) {
        if (int(out.size()) == kFrames)
            break;
        out.emplace_back(payload.begin() + 1, payload.end());
    }
    return out;
}

std::vector<uint8_t> movieWith(const Stream& stream, const std::vector<std::vector<uint8_t>>& frames)
{
    qmvwriter::TagStream tags;
    qmvwriter::appendSetBackgroundColor(tags, { 0x33, 0x66, 0x99, 255 });
    qmvwriter::appendDefineVideoStream(tags,
        qmvwriter::VideoStream {
            1, uint16_t(kFrames), uint16_t(stream.width), uint16_t(stream.height), 0, 2 });
    for (int i = 0; i < kFrames; ++i) {
        qmvwriter::appendVideoFrame(tags, 1, uint16_t(i), frames[size_t(i)]);
        // The turned placement only beside a picture that leaves room.
        const bool turned = stream.width < kStageWidth / 2;
        for (const uint16_t depth : { 1, 2 }) {
            if (depth == 2 && !turned)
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
    header.frameCount = uint32_t(kFrames);
    return qmvwriter::writeMovie(header, tags.bytes());
}

class VideoStreamProgramTest : public ::testing::TestWithParam<Stream> { };

TEST_P(VideoStreamProgramTest, PlacedStreamsShowTheDecodersPicturesFrameByFrame)
{
    const Stream& stream = GetParam();
    const std::vector<std::vector<uint8_t>> frames = pictures(stream);
    ASSERT_EQ(int(frames.size()), kFrames) << "the fixture was not read";
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-video-stream-"
        + std::to_string(stream.width) + "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> movie = movieWith(stream, frames);
    const std::string moviePath = dir + "/video-stream.qmv";
    std::ofstream(moviePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + moviePath);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string shots = dir + "/dirty";

    // The decoder's own pictures of the same bytes.
    SorensonVideoDecoder decoder;
    SBitmapCore core;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(decoder.decodeData(
            &core, nullptr, frames[size_t(frame)].data(), int32_t(frames[size_t(frame)].size())));
        core.lockBits(false);
        const uint8_t* pixels = core.getPixelBuffer();
        int mismatches = 0;
        // The part of the picture inside the stage.
        const int32_t width = std::min(stream.width, kStageWidth - kLeft);
        const int32_t height = std::min(stream.height, kStageHeight - kTop);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t want
                    = reinterpret_cast<const uint32_t*>(pixels + int64_t(y) * core.rowBytes())[x] & 0xFFFFFF;
                const uint32_t got = rgbAt(shots, frame + 1, kLeft + x, kTop + y);
                if (got != want && mismatches++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want "
                                  << want;
            }
        core.unlockBits();
        EXPECT_EQ(rgbAt(shots, frame + 1, kLeft - 1, kTop), kBackground);
        if (stream.width < kStageWidth / 2) {
            EXPECT_EQ(rgbAt(shots, frame + 1, kLeft + stream.width, kTop + stream.height), kBackground);
            // The turned placement's centre shows the picture, not the stage.
            EXPECT_NE(rgbAt(shots, frame + 1, 215, 77), kBackground);
        }
    }
    EXPECT_EQ(framesDifferingFromWhole(shots, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// 100 x 75 goes into the node's bitmap; 352 x 288 covers more than the
// stage's pixels and a tenth, so the rasteriser samples it directly.
INSTANTIATE_TEST_SUITE_P(Sizes, VideoStreamProgramTest,
    ::testing::Values(Stream { "sor_100x75.flv", 100, 75 }, Stream { "sor_352x288.flv", 352, 288 }),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

} // namespace
} // namespace linuxhost::videostreamprogram
