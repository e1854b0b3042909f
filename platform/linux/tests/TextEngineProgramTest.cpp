// The text engine's value classes end to end: the text-engine movie
// (HostTextFormats, tests/textscript/HostText.decl) played by the main
// program builds element formats and font descriptions, clones them, meets
// a locked format and description, asks for font metrics at two sizes and
// for font compatibility, makes both kinds of justifier, and breaks a text
// block of inline graphics into lines it adds to the stage (on the next
// frame it lays the middle line out again, narrower, and moves it), then
// shows a line of text whose glyphs are drawn; a tap on that word reaches the event mirror of its
// element; a line of an embedded font draws as FreeType draws the same
// font file; a line with a 3D property draws as the same line in 2D; on
// the GPU path the lines draw as in software, an embedded glyph too large
// for the cached bitmaps as its outline. What it traces
// is compared line by line with tests/movies/text-engine.trace; its frames
// equal the same run repainted whole.
#include "platform/linux/tests/FrameTestSupport.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::textengineprogram {
namespace {

constexpr int kFrames = 2;

// The text-engine movie played in one render mode (its descriptor written
// beside the frames): the frames' folder, the run in `run`.
std::string playInRenderMode(const std::string& dir, const char* renderMode, int frames, ProgramRun& run)
{
    const std::string descriptor = dir + "/" + renderMode + ".xml";
    std::ofstream(descriptor) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                              << "  <initialWindow>\n    <renderMode>" << renderMode
                              << "</renderMode>\n  </initialWindow>\n</application>\n";
    const std::string out = dir + "/" + renderMode;
    run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(frames) + " --descriptor " + descriptor + " --out " + out + " "
            + VH_TEXT_ENGINE_MOVIE);
    return out;
}

// The first column of a width x height picture holding ink over the stage's
// #336699, or -1.
int32_t firstInkColumn(const std::vector<uint32_t>& image, int32_t width, int32_t height)
{
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            if (channelDistance(image[size_t(y) * width + size_t(x)], 0x336699) > 64)
                return x;
    return -1;
}

TEST(TextEngineProgramTest, TheScriptTracesWhatFormatsAndJustifiersAnswer)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-engine-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_TEXT_ENGINE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream file(std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/movies/text-engine.trace");
    const std::vector<std::string> expected = linesOf(file);
    ASSERT_FALSE(expected.empty());
    // The trace is what the program prints before its closing summary.
    std::istringstream output(run.output);
    std::vector<std::string> traced;
    for (const std::string& line : linesOf(output)) {
        if (line.rfind("parlour: ", 0) == 0)
            break;
        traced.push_back(line);
    }
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(i < traced.size() ? traced[i] : "(no line)", expected[i]) << "line " << i + 1;
    EXPECT_EQ(traced.size(), expected.size()) << run.output;

    EXPECT_EQ(rgbAt(dir + "/dirty", 1, 60, 40), 0x336699u) << "the stage's background";
    // "Scoops" at 16 pixels stands on the baseline at (40, 30): its glyphs
    // darken the box above the baseline and nothing left of the line.
    for (int frame = 1; frame <= kFrames; ++frame) {
        EXPECT_GT(darkPixelsIn(dir + "/dirty", frame, 40, 16, 60, 16), 40) << "frame " << frame;
        EXPECT_EQ(darkPixelsIn(dir + "/dirty", frame, 32, 16, 8, 16), 0) << "frame " << frame;
    }
    // The middle line's gold box stands at (0, 28) on the first frame and,
    // laid out again and moved, at (6, 32) on the second.
    constexpr uint32_t kGold = 0xFFCC00, kStage = 0x336699;
    EXPECT_EQ(rgbAt(dir + "/dirty", 1, 2, 30), kGold);
    EXPECT_EQ(rgbAt(dir + "/dirty", 1, 33, 42), kStage);
    EXPECT_EQ(rgbAt(dir + "/dirty", 2, 2, 30), kStage);
    EXPECT_EQ(rgbAt(dir + "/dirty", 2, 33, 42), kGold);
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// A person taps the shown word, whose element has an event mirror, and
// then the stage below every line: the mirror hears the first press, as
// the line's own event at the point in the line, and only that one.
TEST(TextEngineProgramTest, ATapOnAMirroredWordReachesItsEventMirror)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-mirror-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 4 --png-every 0 --input " + std::string(VH_SOURCE_ROOT)
            + "/platform/linux/tests/movies/text-engine-taps.txt --out " + dir + " " + VH_TEXT_ENGINE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t first = run.output.find("mirror ");
    EXPECT_NE(run.output.find("\nmirror mouseDown 12 -5 [object TextLine] true\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("mirror ", first + 1), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

// "Dip" stands on (4, 82) as a plain line and on (4, 104) as a line with a
// 3D property at z 0, drawn through its own projected surface: in software
// and in direct mode the two agree within 1 per channel (the projection's
// rounding), and on the GPU path the 3D line shows its glyphs.
TEST(TextEngineProgramTest, ALineWithA3DPropertyDrawsAsTheSameLineIn2D)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-3d-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    constexpr int32_t kX = 0, kTop = 66, kWidth = 40, kHeight = 22, kBelow = 22;
    for (const char* renderMode : { "cpu", "direct", "gpu" }) {
        SCOPED_TRACE(renderMode);
        ProgramRun run;
        const std::string out = playInRenderMode(dir, renderMode, 1, run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_GT(darkPixelsIn(out, 1, kX, kTop + kBelow, kWidth, kHeight), 20) << "the 3D line shows";
        if (std::string(renderMode) == "gpu")
            continue;
        const auto image = decodedPng(framePath(out, 1));
        ASSERT_TRUE(image);
        const std::vector<uint32_t> flat = pixelsIn(*image, kX, kTop, kWidth, kHeight);
        const std::vector<uint32_t> projected = pixelsIn(*image, kX, kTop + kBelow, kWidth, kHeight);
        int32_t worst = 0;
        for (size_t i = 0; i < flat.size(); ++i)
            worst = std::max(worst, channelDistance(flat[i], projected[i]));
        EXPECT_LE(worst, 1);
        EXPECT_GT(darkPixelsIn(out, 1, kX, kTop, kWidth, kHeight), 20) << "the 2D line shows";
    }
    std::filesystem::remove_all(dir);
}

// The same movie in software and on the GPU path (the host's GL, Mesa's
// software GL here): the lines' glyphs agree within 2 per channel away
// from their outlines, where the two anti-aliasings round apart, and the
// word's rectangle agrees to 25 dB of signal-to-noise.
TEST(TextEngineProgramTest, TheGPUFrameAgreesWithSoftware)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-gpu-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const auto play = [&](const char* renderMode) {
        ProgramRun run;
        const std::string out = playInRenderMode(dir, renderMode, kFrames, run);
        EXPECT_EQ(run.status, 0) << run.output;
        return out;
    };
    const std::string software = play("cpu");
    const std::string gpu = play("gpu");
    const auto softwareImage = decodedPng(framePath(software, kFrames));
    const auto gpuImage = decodedPng(framePath(gpu, kFrames));
    ASSERT_TRUE(softwareImage && gpuImage);
    ASSERT_EQ(softwareImage->width, gpuImage->width);
    ASSERT_EQ(softwareImage->height, gpuImage->height);
    const int32_t width = softwareImage->width, height = softwareImage->height;
    const std::vector<uint32_t> a = pixelsIn(*softwareImage, 0, 0, width, height);
    const std::vector<uint32_t> b = pixelsIn(*gpuImage, 0, 0, width, height);
    int32_t differing = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            if (channelDistance(a[at], b[at]) > 2 && !nearOutline(a, width, height, x, y, 2))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(darkPixelsIn(gpu, kFrames, 40, 16, 60, 16), 40) << "the word shows on the GPU path";
    // The full stop at 110 pixels is an outline of the embedded font, the
    // character's glyph shape in both: a block of about 11 x 14 pixels.
    for (const std::string& frames : { software, gpu })
        EXPECT_GT(darkPixelsIn(frames, kFrames, 12, 121, 10, 12), 110) << frames << ": the full stop shows";
    const double psnr
        = rgbPsnr(pixelsIn(*gpuImage, 40, 14, 60, 22), pixelsIn(*softwareImage, 40, 14, 60, 22));
    EXPECT_GT(psnr, 25.0);
    std::filesystem::remove_all(dir);
}

// The reference: "Cone" in DejaVu Sans at 20 pixels, unhinted, each glyph
// where HarfBuzz places it from the pen at (penX, baseline), drawn by
// FreeType in black over the stage's #336699 (the rectangle at (x0, y0),
// row by row).
std::vector<uint32_t> referenceCone(
    int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t baseline = 64, int32_t penX = 50)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<double> cover(size_t(width) * size_t(height), 0.0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path, 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(hbFace);
    hb_font_set_scale(font, 20 * 64, 20 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, "Cone", -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    int64_t pen = int64_t(penX) * 64; // 26.6 pixels
    for (unsigned i = 0; i < count; ++i) {
        const int64_t at = pen + positions[i].x_offset;
        EXPECT_EQ(FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        // The pen's fraction moves the outline; the whole pixels place it.
        FT_Outline_Translate(&face->glyph->outline, FT_Pos(at & 63), 0);
        EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int32_t left = int32_t(at >> 6) + face->glyph->bitmap_left;
        const int32_t top = baseline - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int32_t x = left + int32_t(column) - x0, y = top + int32_t(row) - y0;
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                double& c = cover[size_t(y) * size_t(width) + size_t(x)];
                c = std::min(1.0, c + bitmap.buffer[row * unsigned(bitmap.pitch) + column] / 255.0);
            }
        pen += positions[i].x_advance;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::vector<uint32_t> picture;
    for (double c : cover) {
        const auto over = [c](uint32_t channel) { return uint32_t(std::lround(channel * (1 - c))); };
        picture.push_back(over(0x33) << 16 | over(0x66) << 8 | over(0x99));
    }
    return picture;
}

// The lines of the embedded font, drawn in software, against FreeType
// drawing the same font file at the same size where HarfBuzz places the
// glyphs: each word's rectangle agrees to 25 dB of signal-to-noise, and
// its ink starts within a pixel of where FreeType's does.
TEST(TextEngineProgramTest, AnEmbeddedFontLineDrawsAsAReferenceRasteriserDrawsIt)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-embedded-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR, "--frames 1 --out " + dir + " " + VH_TEXT_ENGINE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    constexpr int32_t kX = 46, kWidth = 64, kHeight = 28;
    const auto shown = decodedPng(framePath(dir, 1));
    ASSERT_TRUE(shown);
    const auto firstInk
        = [&](const std::vector<uint32_t>& image) { return firstInkColumn(image, kWidth, kHeight); };
    // The advanced anti-aliased line on 64, the cached bitmaps' line of the
    // normal rendering mode on 96.
    for (const int32_t baseline : { 64, 96 }) {
        SCOPED_TRACE(baseline);
        const int32_t top = baseline - 22;
        const std::vector<uint32_t> picture = referenceCone(kX, top, kWidth, kHeight, baseline);
        const std::vector<uint32_t> drawn = pixelsIn(*shown, kX, top, kWidth, kHeight);
        ASSERT_GE(firstInk(picture), 0);
        EXPECT_NEAR(firstInk(drawn), firstInk(picture), 1);
        EXPECT_GT(rgbPsnr(drawn, picture), 25.0);
    }
    // The line of the compact mode turned upside down about its pen at
    // (110, 116), its glyphs drawn by the advanced renderer of that turn:
    // the reference turned about the same point (the rectangle's turned
    // image, its pixels reversed).
    {
        SCOPED_TRACE("turned");
        constexpr int32_t kPenX = 110, kBaseline = 116, kLeft = 52, kTop = 108;
        std::vector<uint32_t> picture = referenceCone(
            2 * kPenX - kLeft - kWidth, 2 * kBaseline - kTop - kHeight, kWidth, kHeight, kBaseline, kPenX);
        std::reverse(picture.begin(), picture.end());
        const std::vector<uint32_t> drawn = pixelsIn(*shown, kLeft, kTop, kWidth, kHeight);
        ASSERT_GE(firstInk(picture), 0);
        EXPECT_NEAR(firstInk(drawn), firstInk(picture), 1);
        EXPECT_GT(rgbPsnr(drawn, picture), 25.0);
    }
    std::filesystem::remove_all(dir);
}

// The line of the installed DejaVu Sans as a device font, its glyphs drawn
// by the platform's text renderer into the line's own surface, against
// FreeType drawing the same font at the same size where HarfBuzz places the
// glyphs: in software and in direct mode the word's rectangle agrees to
// 25 dB of signal-to-noise and its ink starts within a pixel of the
// reference's; on the GPU path (Mesa's software GL here), where the surface
// is drawn as a texture, it agrees with software within 2 per channel.
TEST(TextEngineProgramTest, ADeviceFontLineDrawsWhereAReferenceShaperPlacesItsGlyphs)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-device-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    constexpr int32_t kX = 46, kBaseline = 160, kTop = kBaseline - 22, kWidth = 64, kHeight = 28;
    const std::vector<uint32_t> picture = referenceCone(kX, kTop, kWidth, kHeight, kBaseline);
    const auto firstInk
        = [&](const std::vector<uint32_t>& image) { return firstInkColumn(image, kWidth, kHeight); };
    ASSERT_GE(firstInk(picture), 0);
    std::vector<uint32_t> software;
    for (const char* renderMode : { "cpu", "direct", "gpu" }) {
        SCOPED_TRACE(renderMode);
        ProgramRun run;
        const std::string out = playInRenderMode(dir, renderMode, 1, run);
        ASSERT_EQ(run.status, 0) << run.output;
        const auto shown = decodedPng(framePath(out, 1));
        ASSERT_TRUE(shown);
        const std::vector<uint32_t> drawn = pixelsIn(*shown, kX, kTop, kWidth, kHeight);
        if (std::string(renderMode) == "gpu") {
            ASSERT_EQ(software.size(), drawn.size());
            int32_t worst = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                worst = std::max(worst, channelDistance(drawn[i], software[i]));
            EXPECT_LE(worst, 2);
            continue;
        }
        EXPECT_NEAR(firstInk(drawn), firstInk(picture), 1);
        EXPECT_GT(rgbPsnr(drawn, picture), 25.0);
        if (software.empty())
            software = drawn;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::textengineprogram
