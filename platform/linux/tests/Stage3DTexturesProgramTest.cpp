// Textures through a Stage3D end to end: the main program in GPU mode on
// the system's GL driver plays the GPU textures movie, whose document class
// draws four quadrants into a 64 x 64 back buffer (a quad textured from a
// BitmapData, one from an embedded texture file uploaded asynchronously,
// a cube-mapped box turned 45 degrees, a rectangle texture), copies the
// back buffer into the BitmapData a Bitmap covering the stage shows, and
// traces one copy row by row. The copy agrees with a reference the test
// works out on the processor from the same textures and corners; the
// frames equal the same frames repainted whole; the file's quad is drawn
// only after its "textureReady" was traced.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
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

namespace linuxhost::stage3dtexturesprogram {
namespace {

constexpr int kFrames = 12;
constexpr int32_t kSide = 64;
constexpr uint32_t kClear = 0x1A1A1A;

// What a pixel of the back buffer shows, as the movie's textures and
// corners give it: one colour, or, for pixels that a box edge crosses,
// anything between two (the surface is multisampled).
struct Expected {
    uint32_t colour;
    uint32_t other;
};

Expected expectedAt(int32_t x, int32_t y, bool withFile)
{
    const double u = (x % 32 + 0.5) / 32, v = (y % 32 + 0.5) / 32;
    if (x < 32 && y < 32) {
        // The picture: 4 x 4 pixels, each its own colour.
        const auto i = uint32_t(u * 4), j = uint32_t(v * 4);
        const uint32_t c = (20 + 60 * i) << 16 | (20 + 60 * j) << 8 | 0x80;
        return { c, c };
    }
    if (y < 32) {
        // The file's red block (DXT1 exact, ETC1 within 2), or nothing yet.
        const uint32_t c = withFile ? 0xFF0000 : kClear;
        return { c, c };
    }
    if (x >= 32) {
        // The rectangle texture, 3 x 2.
        const auto i = uint32_t(u * 3), j = uint32_t(v * 2);
        const uint32_t c = (40 + 80 * i) << 16 | (200 - 100 * j) << 8 | 0x30;
        return { c, c };
    }
    // The box: its -Z side left of the near edge, its +X side right of it,
    // 0.6 of the quadrant's half size per unit.
    const double across = ((x + 0.5) / 32 - 1 + 0.5) / 0.6;
    const double up = (1.5 - (y + 0.5) / 32) / 0.6;
    const double half = 0.70710678, pixel = 1.0 / 32 / 0.6;
    const uint32_t minusZ = 0xE020E0, plusX = 0xE04020;
    const bool inside = std::abs(across) < half && std::abs(up) < 0.5;
    const uint32_t c = !inside ? kClear : across < 0 ? minusZ : plusX;
    const bool nearOutline
        = std::abs(std::abs(across) - half) < pixel || std::abs(std::abs(up) - 0.5) < pixel;
    if (nearOutline && std::abs(up) < 0.5 + pixel && std::abs(across) < half + pixel)
        return { c, kClear };
    if (inside && std::abs(across) < pixel)
        return { minusZ, plusX };
    return { c, c };
}

TEST(Stage3DTexturesProgramTest, TexturedQuadsABoxAndARectangleAgreeWithTheProcessorsReference)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-stage3d-textures-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/gpu.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                       "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                       "    <depthAndStencil>true</depthAndStencil>\n"
                                       "  </initialWindow>\n</application>\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --descriptor " + dir + "/gpu.xml"
            + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty " + VH_STAGE3D_TEXTURES_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("HostStage3DTextures program"), std::string::npos) << run.output;
    const size_t ready = run.output.find("HostStage3DTextures textureReady\n");
    const size_t drawn = run.output.find("HostStage3DTextures draws the file\n");
    ASSERT_NE(ready, std::string::npos) << run.output;
    ASSERT_NE(drawn, std::string::npos) << run.output;
    EXPECT_LT(ready, drawn);

    // The traced copy, rows top first.
    std::vector<std::vector<uint32_t>> copy;
    for (const std::string& line : linesStarting(run.output, "HostStage3DTextures row ")) {
        std::istringstream in(line.substr(std::string("HostStage3DTextures row ").size()));
        size_t y = 0;
        in >> y;
        std::vector<uint32_t> row;
        for (uint32_t pixel = 0; in >> std::hex >> pixel;)
            row.push_back(pixel);
        EXPECT_EQ(y, copy.size());
        copy.push_back(row);
    }
    ASSERT_EQ(copy.size(), size_t(kSide)) << run.output;
    auto between = [](uint32_t got, uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int g = int((got >> shift) & 0xFF), x = int((a >> shift) & 0xFF),
                      y = int((b >> shift) & 0xFF);
            if (g < std::min(x, y) - 2 || g > std::max(x, y) + 2)
                return false;
        }
        return true;
    };
    int mismatches = 0;
    for (int32_t y = 0; y < kSide; ++y) {
        ASSERT_EQ(copy[size_t(y)].size(), size_t(kSide)) << y;
        for (int32_t x = 0; x < kSide; ++x) {
            const Expected want = expectedAt(x, y, true);
            const uint32_t got = copy[size_t(y)][size_t(x)];
            if (!between(got, want.colour, want.other) && mismatches++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want "
                              << want.colour << " or " << want.other;
        }
    }
    EXPECT_EQ(mismatches, 0);
    const std::string frames = dir + "/dirty";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::stage3dtexturesprogram
