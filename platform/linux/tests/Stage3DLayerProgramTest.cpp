// The Stage3D layer end to end: the main program in GPU mode and in
// direct mode on the system's GL driver plays a movie whose document class draws a triangle
// through its Stage3D into a 64 x 48 back buffer at the stage's top left,
// under a red rectangle of the timeline's that lies over the layer's right
// edge and the stage beside it. The window's frames show the layer where
// the stage's content leaves it uncovered, the rectangle over it and the
// stage's colour beside it; each frame equals its whole repaint, and the
// layer's pixels are those drawToBitmapData copies. In software the
// Stage3D's request ends in its "error" event and the 2D content shows.
// Beside the triangle the layer's scene has a quad behind it (depth test),
// a half-transparent one cut by a scissor box (blending) and a quad that
// samples a texture drawn into in the same frame; two quads a matrix
// constant moves 8 pixels right (one given transposed, one transposed
// beforehand) in colours that constants from bytes give, and a wide quad
// that a stencil mark cuts; every frame the layer shows holds the colours
// computed here for them.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace linuxhost::stage3dlayerprogram {
namespace {

constexpr int kFrames = 14;
constexpr uint32_t kClear = 0x1A661A;
constexpr uint32_t kTriangle = 0xFFFF00;
constexpr uint32_t kRectangle = 0xFF0000;
constexpr uint32_t kStage = 0x336699;

constexpr uint32_t kBehind = 0x00FFFF;
constexpr uint32_t kRendered = 0x00FF00;
constexpr uint32_t kRenderedClear = 0xFF00FF;
constexpr uint32_t kMoved = 0xFF8000;
constexpr uint32_t kMovedTransposed = 0x8000FF;
constexpr uint32_t kStencilled = 0x0000FF;

// Half-transparent white blended over an opaque colour leaves the layer's
// pixel at alpha 0.75. A direct-mode window shows the layer's colour as it
// is; a GPU-mode frame draws the layer over the stage's background
// colour, which shows through by the quarter the alpha leaves.
uint32_t veiled(uint32_t under, bool overStage)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double c = 0.5 * 255 + 0.5 * double((under >> shift) & 0xFF);
        if (overStage)
            c += 0.25 * double((kStage >> shift) & 0xFF);
        out |= uint32_t(std::lround(c)) << shift;
    }
    return out;
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -2 || d > 2)
            return false;
    }
    return true;
}

struct LayerRun {
    std::string dir;
    ProgramRun result;
};

LayerRun play(const char* tag, const char* mode, bool whole)
{
    LayerRun run;
    run.dir = std::filesystem::temp_directory_path().string() + "/vh-stage3d-layer-" + tag + "-"
        + std::to_string(getpid());
    std::filesystem::create_directories(run.dir);
    std::ofstream(run.dir + "/app.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                           "  <initialWindow>\n    <renderMode>"
                                        << mode
                                        << "</renderMode>\n"
                                           "    <depthAndStencil>true</depthAndStencil>\n"
                                           "  </initialWindow>\n</application>\n";
    run.result = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --descriptor " + run.dir + "/app.xml"
            + (whole ? wholeBeside(run.dir + "/whole") : std::string()) + " --out " + run.dir + "/dirty "
            + VH_STAGE3D_LAYER_MOVIE);
    return run;
}

// The layer in one of the GL render modes.
void expectTheLayerIn(const char* mode)
{
    SCOPED_TRACE(mode);
    // Painted only where something changed: the layer's presents must
    // bring its area into the frame's paint (a whole repaint beside the run
    // paints everything of each frame it writes).
    const LayerRun run = play(mode, mode, false);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    EXPECT_EQ(run.result.output.find("HostStage3DLayer error"), std::string::npos) << run.result.output;
    const std::string frames = run.dir + "/dirty";
    // What each place shows in the last frame.
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    } places[] = {
        { "the triangle", 16, 12, kTriangle },
        { "the layer's clear colour", 60, 44, kClear },
        { "the layer's clear colour at its top left", 1, 1, kClear },
        { "the rectangle over the layer", 50, 30, kRectangle },
        { "the rectangle beside the layer", 70, 20, kRectangle },
        { "the stage right of the layer", 80, 50, kStage },
        { "the stage below the layer", 10, 56, kStage },
    };
    for (const auto& place : places)
        EXPECT_PRED2(near, rgbAt(frames, kFrames, place.x, place.y), place.colour)
            << place.what << " (" << place.x << ", " << place.y << ")";
    // The scene, in every frame that shows the layer: the CPU's colours.
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    } scene[] = {
        { "the quad behind the triangle", 4, 28, kBehind },
        { "the triangle in front of it", 10, 28, kTriangle },
        { "the veil inside the scissor box", 46, 44, veiled(kClear, std::string(mode) == "gpu") },
        { "the clear colour right of the scissor box", 56, 44, kClear },
        { "the texture's drawn quarter", 4, 41, kRendered },
        { "the texture's clear right of it", 12, 41, kRenderedClear },
        { "the texture's clear below it", 4, 46, kRenderedClear },
        { "the quad its matrix moved", 26, 44, kMoved },
        { "where that quad was given", 18, 44, kClear },
        { "the quad its transposed matrix moved", 30, 44, kMovedTransposed },
        { "where that quad was given", 22, 44, kClear },
        { "the wide quad where the stencil mark lies", 20, 3, kStencilled },
        { "the wide quad beyond the mark", 32, 3, kClear },
    };
    int32_t shown = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (!near(rgbAt(frames, frame, 1, 1), kClear))
            continue;
        ++shown;
        for (const auto& place : scene)
            EXPECT_PRED2(near, rgbAt(frames, frame, place.x, place.y), place.colour)
                << place.what << " (" << place.x << ", " << place.y << ") in frame " << frame;
    }
    EXPECT_GE(shown, kFrames / 2);
    // The copy of the layer's tenth draw: where the stage leaves the layer
    // uncovered the window shows those very pixels; under the rectangle
    // the copy holds the layer alone.
    std::map<std::pair<int32_t, int32_t>, uint32_t> copy;
    for (const std::string& line : linesStarting(run.result.output, "HostStage3DLayer copy ")) {
        std::istringstream in(line.substr(std::string("HostStage3DLayer copy ").size()));
        int32_t x = 0, y = 0;
        uint32_t pixel = 0;
        in >> x >> y >> std::hex >> pixel;
        copy[{ x, y }] = pixel;
    }
    ASSERT_EQ(copy.size(), 3u) << run.result.output;
    const std::pair<int32_t, int32_t> triangle { 16, 12 }, clear { 60, 44 }, covered { 50, 30 };
    EXPECT_EQ(copy[triangle], rgbAt(frames, kFrames, 16, 12));
    EXPECT_EQ(copy[clear], rgbAt(frames, kFrames, 60, 44));
    EXPECT_PRED2(near, copy[covered], kClear);
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(run.dir);
    // A direct-mode display keeps its back buffer: the main program paints
    // no whole repaint beside it.
    if (std::string(mode) == "direct")
        return;
    const LayerRun beside = play((std::string(mode) + "-whole").c_str(), mode, true);
    ASSERT_EQ(beside.result.status, 0) << beside.result.output;
    EXPECT_EQ(framesDifferingFromWhole(beside.dir + "/dirty", beside.dir + "/whole", kFrames), "");
    EXPECT_PRED2(near, rgbAt(beside.dir + "/dirty", kFrames, 16, 12), kTriangle);
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(beside.dir);
}

// A GPU-mode display draws the layer under its frame's content; a
// direct-mode one presents the layer itself, its painted frame over it
// with a hole where the stage leaves the layer uncovered.
TEST(Stage3DLayerProgramTest, TheLayerShowsUnderTheStagesContentAndEqualsItsCopy)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (const char* mode : { "gpu", "direct" })
        expectTheLayerIn(mode);
}

TEST(Stage3DLayerProgramTest, InSoftwareTheRequestFailsAndTheStagesContentShows)
{
    const LayerRun run = play("cpu", "cpu", false);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    EXPECT_NE(run.result.output.find("HostStage3DLayer error 3702\n"), std::string::npos)
        << run.result.output;
    const std::string frames = run.dir + "/dirty";
    EXPECT_PRED2(near, rgbAt(frames, kFrames, 50, 30), kRectangle);
    EXPECT_PRED2(near, rgbAt(frames, kFrames, 16, 12), kStage);
    if (!HasFailure())
        std::filesystem::remove_all(run.dir);
}

} // namespace
} // namespace linuxhost::stage3dlayerprogram
