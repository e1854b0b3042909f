// Texture container files end to end: the document class of the KTF loader
// movie traces the length of 16 secure random bytes and loads a texture
// file beside the movie into a Loader at (10, 10), played by the main
// program. The file is a code-0 texture whose level is a JPEG XR plane
// (made by the encoder tool of libjxr-tools): the load completes with the
// preview sheet's size (the level above, room for a mip chain below), the
// stage shows the level as the decoder tool decodes the plane, and every
// frame equals the same run repainted whole.
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "render/3d/ktf/tests/KtfWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace
} // namespace linuxhost::ktfbitmapsprogram
