// Texture container files end to end: the document class of the KTF loader
// movie traces the length of 16 secure random bytes and loads a texture
// file beside the movie into a Loader at (10, 10), played by the main
// program. The file is a code-0 texture whose level is a JPEG XR plane
// (made by the encoder tool of libjxr-tools): the load completes with the
// preview sheet's size (the level above, room for a mip chain below), the
// stage shows the level as the decoder tool decodes the plane, and every
// frame equals the same run repainted whole. A block texture's sheet shows
// its DXT and ETC1 columns as the system's GL driver decodes the same
// blocks.
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "render/3d/core/tests/DriverBlockDecode.h"
#include "render/3d/ktf/tests/KtfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>

namespace linuxhost::ktfbitmapsprogram {
namespace {

constexpr int kFrames = 6;
constexpr uint32_t kSide = 32;

TEST(KtfBitmapsProgramTest, ALoadedTextureFileCompletesWithItsPreviewSheetSize)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ktf-loader-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> plane
        = jxrtest::encodeWithTool(jxrtest::pattern(kSide, kSide, 3, 4), "-q 1 -s 3 -l 1 -f -c 0");
    ASSERT_FALSE(plane.empty()) << "the tools (libjxr-tools) must be installed";
    // The short form: the movie's version (16) is below the long form's.
    const jxrtest::Raster level = jxrtest::decodeWithTool(plane, 3);
    ASSERT_EQ(level.samples.size(), size_t(kSide) * kSide * 3);
    const std::vector<uint8_t> file = ktftest::KtfWriter(false, 0, 0, 5, 5, 1).section(plane).finish();
    const std::filesystem::path picture
        = std::filesystem::path(VH_KTF_LOADER_MOVIE).parent_path() / "ktf-loader.ktf";
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_KTF_LOADER_MOVIE);
    std::filesystem::remove(picture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader random 16\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader complete 32 48\n"), std::string::npos) << run.output;
    const std::string frames = dir + "/dirty";
    int mismatches = 0;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const int32_t* s = &level.samples[(y * kSide + x) * 3];
            const uint32_t want = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2]);
            const uint32_t got = rgbAt(frames, kFrames, 10 + int32_t(x), 10 + int32_t(y));
            if (got != want && mismatches++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want " << want;
        }
    EXPECT_EQ(mismatches, 0);
    // The room for the mip chain is opaque white; past the sheet, the stage.
    EXPECT_EQ(rgbAt(frames, kFrames, 10, 10 + 40), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(frames, kFrames, 10 + 33, 20), rgbAt(frames, kFrames, 5, 5));
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

constexpr GLenum kEtc1Rgb8 = 0x8D64;

TEST(KtfBitmapsProgramTest, ABlockTextureFilesColumnsShowAsTheGLDriverDecodesTheirBlocks)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ktf-blocks-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // A raw block texture (code 3): one level of DXT1, PVRTC and ETC1
    // blocks, random bytes each, beside a copy of the movie.
    std::mt19937 random(288);
    std::vector<std::vector<uint8_t>> families(3, std::vector<uint8_t>(size_t(kSide / 4) * (kSide / 4) * 8));
    for (auto& blocks : families)
        for (uint8_t& b : blocks)
            b = uint8_t(random());
    // An ETC1 block in the differential form whose second colour falls
    // outside five bits is no ETC1 block (decoders differ on it): such
    // blocks take the individual form.
    for (size_t at = 0; at < families[2].size(); at += 8) {
        uint8_t* block = &families[2][at];
        for (int c = 0; c < 3; ++c) {
            const int second = (block[c] >> 3) + (int(block[c] << 29) >> 29);
            if ((block[3] & 2) && (second < 0 || second > 31))
                block[3] &= uint8_t(~2);
        }
    }
    const std::vector<uint8_t> file = ktftest::KtfWriter(false, 0, 3, 5, 5, 1)
                                          .section(families[0])
                                          .section(families[1])
                                          .section(families[2])
                                          .finish();
    const std::string movie = dir + "/ktf-loader.qmv";
    std::filesystem::copy_file(VH_KTF_LOADER_MOVIE, movie);
    std::ofstream(dir + "/ktf-loader.ktf", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + movie);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader complete 96 48\n"), std::string::npos) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");

    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    const std::shared_ptr<const PngImage> frame = decodedPng(framePath(dir + "/dirty", kFrames));
    ASSERT_TRUE(frame);
    // Columns: DXT at the sheet's left, PVRTC beside it, ETC1 third. DXT1's
    // thirds between endpoints may round one level apart; ETC1 is exact.
    for (const auto& [column, format, blocks, within] :
        { std::tuple { 0u, GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), &families[0], 1 },
            std::tuple { 2u, kEtc1Rgb8, &families[2], 0 } }) {
        const std::vector<uint8_t> want = driverdecode::decodeBlocks(format, *blocks, kSide, kSide);
        ASSERT_FALSE(want.empty()) << "the GL driver decodes no blocks of format " << std::hex << format;
        int worst = 0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint32_t got = rgbAt(*frame, 10 + int32_t(column * kSide + x), 10 + int32_t(y));
                const uint8_t* w = &want[(y * kSide + x) * 4];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(uint8_t(got >> (16 - 8 * c))) - int(w[c])));
            }
        EXPECT_LE(worst, within) << "column " << column;
    }
    EAGLContext::setCurrentContext(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::ktfbitmapsprogram
