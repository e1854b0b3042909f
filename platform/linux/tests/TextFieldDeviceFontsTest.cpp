// Device-font fields end to end (movies/device-fonts.qmvd): "_sans" at 20
// pixels, a bold italic "Helvetica" input field, and a right-aligned input
// field the document class makes by new TextField() and an --input "text"
// step types into, played by the main program in software, direct and GPU
// mode (the software text against FreeType drawing the same host font), and
// by the host session to compare a repaint with a whole redraw and to see
// each field paint through a surface of its own.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"
#include "render/software/surfaces/DisplayContext.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "text/classic/RichEdit.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Named: the test sources build as one unit with the other frame tests.
namespace devicefontframes {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// The three fields' places in pixels.
constexpr Box kSans { 10, 10, 180, 34 };
constexpr Box kBoldItalic { 10, 54, 180, 34 };
constexpr Box kMade { 10, 100, 180, 34 };

using Image = std::vector<uint32_t>; // 0xRRGGBB

bool dark(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
}

struct Ink {
    int64_t count = 0;
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};

Ink inkOf(const Image& image, const Box& box)
{
    Ink ink;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
        for (int32_t x = box.x; x < box.x + box.width; ++x)
            if (dark(image[size_t(y) * kWidth + size_t(x)])) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

Image imageOf(const PngImage& png)
{
    Image pixels(size_t(png.width) * size_t(png.height));
    for (size_t p = 0; p < pixels.size(); ++p) {
        const uint8_t* c = &png.pixels[p * size_t(png.channels)];
        pixels[p] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    return pixels;
}

class DeviceFontFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-device-fonts-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir + "/input.txt") << "2 text Mint\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The main program's last of four frames in a render mode; its trace.
    Image play(const char* renderMode, std::string* trace)
    {
        const std::string descriptor = m_dir + "/" + renderMode + ".xml";
        std::ofstream(descriptor) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                  << "  <initialWindow>\n    <renderMode>" << renderMode
                                  << "</renderMode>\n  </initialWindow>\n</application>\n";
        const std::string out = m_dir + "/" + renderMode;
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames 4 --descriptor " + descriptor + " --input " + m_dir + "/input.txt --out " + out + " "
                + VH_DEVICE_FONTS_MOVIE);
        EXPECT_EQ(run.status, 0) << run.output;
        *trace = run.output;
        PngImage png;
        EXPECT_TRUE(readPng(out + "/frame-0004.png", png));
        EXPECT_EQ(png.width, kWidth);
        EXPECT_EQ(png.height, kHeight);
        return png.width == kWidth && png.height == kHeight ? imageOf(png) : Image();
    }

    std::string m_dir;
};

TEST_F(DeviceFontFramesTest, EachFieldShowsItsTextInsideItsBoxOnly)
{
    std::string trace;
    const Image frame = play("cpu", &trace);
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));
    EXPECT_NE(trace.find("HostDeviceFields made dynamic 100 100 0 0"), std::string::npos) << trace;
    int64_t outside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            outside += dark(frame[size_t(y) * kWidth + size_t(x)]) && !kSans.contains(x, y)
                && !kBoldItalic.contains(x, y) && !kMade.contains(x, y);
    EXPECT_EQ(outside, 0);
    const Ink sans = inkOf(frame, kSans), boldItalic = inkOf(frame, kBoldItalic), made = inkOf(frame, kMade);
    for (const Ink* ink : { &sans, &boldItalic, &made }) {
        EXPECT_GT(ink->count, 60);
        // Text 20 pixels high: capitals about 14 tall, inside the 2-pixel inset.
        EXPECT_NEAR(ink->bottom - ink->top + 1, 15, 4);
    }
    EXPECT_GE(sans.left, kSans.x + 2);
    EXPECT_LT(sans.left, kSans.x + 6) << "left-aligned";
    // The typed field is right-aligned: its text ends at the right inset.
    EXPECT_GT(made.left, kMade.x + 100);
    EXPECT_GE(made.right, kMade.x + kMade.width - 8);
    EXPECT_LE(made.right, kMade.x + kMade.width - 3);
    // Bold: "Cone" has more ink per letter than "Sundae" (four letters to six).
    EXPECT_GT(boldItalic.count * 6, sans.count * 4);
}

TEST_F(DeviceFontFramesTest, TheGPUFrameAgreesWithSoftware)
{
    std::string trace;
    const Image software = play("cpu", &trace);
    const Image gpu = play("gpu", &trace);
    ASSERT_EQ(software.size(), gpu.size());
    ASSERT_FALSE(software.empty());
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            if (channelDistance(software[at], gpu[at]) > 2
                && !::nearOutline(software, kWidth, kHeight, x, y, 2))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// Direct mode paints with the software raster into its own back buffer:
// the same fields through the same surfaces, pixel for pixel.
TEST_F(DeviceFontFramesTest, TheDirectFrameEqualsSoftware)
{
    std::string trace;
    const Image software = play("cpu", &trace);
    const Image direct = play("direct", &trace);
    ASSERT_FALSE(software.empty());
    EXPECT_TRUE(direct == software) << "direct mode differs from software";
}

// The "_sans" field's "Sundae" against FreeType drawing the host font the
// platform gives for it (Liberation Sans) unhinted at 20 pixels from the
// same pen: the field's text is the font's own coverage, at its place,
// not blurred or moved by the surface it is painted through.
TEST_F(DeviceFontFramesTest, TheSansFieldsGlyphsAreTheHostFontsCoverage)
{
    std::string trace;
    const Image frame = play("cpu", &trace);
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(
        FT_New_Face(library, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face),
        0);
    FT_Set_Pixel_Sizes(face, 0, 20);
    // The text starts at the 2-pixel inset, its baseline the font's
    // typographic ascent (whole pixels) below it.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    const double ascent = std::trunc(os2->sTypoAscender * 20.0 / face->units_per_EM);
    std::vector<double> reference(size_t(kWidth * kHeight), 0.0);
    double pen = kSans.x + 2;
    const double baseline = kSans.y + 2 + ascent;
    for (char c : std::string("Sundae")) {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        const double whole = std::floor(pen);
        FT_Outline_Translate(&face->glyph->outline, FT_Pos(std::lround((pen - whole) * 64)), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int32_t x = int32_t(whole) + face->glyph->bitmap_left + int32_t(column);
                const int32_t y = int32_t(baseline) - face->glyph->bitmap_top + int32_t(row);
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                double& at = reference[size_t(y) * kWidth + size_t(x)];
                const double cover = bitmap.buffer[row * unsigned(bitmap.pitch) + column] / 255.0;
                at = 1 - (1 - at) * (1 - cover);
            }
        pen += face->glyph->linearHoriAdvance / 65536.0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Black on white: the ink is how far a pixel is from white.
    double inked = 0, differing = 0, worst = 0;
    for (int32_t y = kSans.y; y < kSans.y + kSans.height; ++y)
        for (int32_t x = kSans.x; x < kSans.x + kSans.width; ++x) {
            const double shown = 1 - double(frame[size_t(y) * kWidth + size_t(x)] & 0xFF) / 255;
            const double expected = reference[size_t(y) * kWidth + size_t(x)];
            inked += expected;
            differing += std::fabs(shown - expected);
            worst = std::max(worst, std::fabs(shown - expected));
        }
    ASSERT_GT(inked, 60);
    EXPECT_LT(differing / inked, 0.08) << "the field's ink departs from the font's coverage";
    EXPECT_LT(worst, 0.6) << "no pixel far from the font's";
}

// Each device-font field paints through a surface of its own, the size of
// its text's pixels, kept from frame to frame; freeing the list's render
// caches frees it, and the next paint makes it again with the same pixels.
TEST(DeviceFontSurfaceTest, EachFieldKeepsItsSurfaceUntilTheRenderCachesAreFreed)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_DEVICE_FONTS_MOVIE, nullptr)) << session.error();
        session.runFrame();
        session.runFrame();
        DisplayList* list = session.player()->mainDisplayList();
        std::vector<RichEdit*> fields;
        std::vector<SObject*> pending { list->top() };
        while (!pending.empty()) {
            SObject* node = pending.back();
            pending.pop_back();
            if (node->editText())
                fields.push_back(node->editText());
            for (SObject* child = node->firstChild(); child; child = child->nextSibling())
                pending.push_back(child);
        }
        ASSERT_EQ(fields.size(), 3u);
        std::vector<PixelSurface*> surfaces;
        for (RichEdit* field : fields) {
            ASSERT_NE(field->surface, nullptr);
            EXPECT_TRUE(field->surfaceLocked);
            EXPECT_NE(field->surfaceEdges, nullptr);
            // 180 x 34 pixels less the 2-pixel inset on each side.
            EXPECT_EQ(field->surface->width(), 176);
            EXPECT_EQ(field->surface->height(), 30);
            surfaces.push_back(field->surface);
        }
        const std::string dir = "/tmp/vh-device-surfaces-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/first.png"));
        list->invalidateAll();
        list->render();
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i]->surface, surfaces[i]) << "a redraw reuses the surface";
        list->freeRenderCaches();
        for (RichEdit* field : fields) {
            EXPECT_EQ(field->surface, nullptr);
            EXPECT_EQ(field->surfaceFill, nullptr);
            EXPECT_EQ(field->surfaceBitmap, nullptr);
        }
        list->invalidateAll();
        list->render();
        ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/again.png"));
        PngImage first, again;
        ASSERT_TRUE(readPng(dir + "/first.png", first));
        ASSERT_TRUE(readPng(dir + "/again.png", again));
        std::filesystem::remove_all(dir);
        for (RichEdit* field : fields)
            EXPECT_NE(field->surface, nullptr);
        EXPECT_TRUE(first.pixels == again.pixels) << "a surface made again paints the same";
        EXPECT_GT(inkOf(imageOf(again), kSans).count, 60);
    }
    tvmplus::installCompiledBlockTable(nullptr);
}

TEST(DeviceFontRepaintTest, ARepaintAfterTypingEqualsAWholeRedraw)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_DEVICE_FONTS_MOVIE, nullptr)) << session.error();
        session.runFrame();
        session.typeText("Mint");
        session.runFrame();
        session.runFrame();
        ASSERT_NE(session.surface(), nullptr);
        const std::string dir = "/tmp/vh-device-repaint-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        PngImage repainted, whole;
        ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/repainted.png"));
        DisplayList* list = session.player()->mainDisplayList();
        list->invalidateAll();
        list->render();
        ASSERT_TRUE(writeSurfacePng(*session.surface(), dir + "/whole.png"));
        ASSERT_TRUE(readPng(dir + "/repainted.png", repainted));
        ASSERT_TRUE(readPng(dir + "/whole.png", whole));
        std::filesystem::remove_all(dir);
        EXPECT_TRUE(repainted.pixels == whole.pixels) << "the repaint differs from a whole redraw";
        EXPECT_GT(inkOf(imageOf(repainted), kMade).count, 60) << "the typed text shows";
    }
    tvmplus::installCompiledBlockTable(nullptr);
}

// In GPU mode each device-font field draws its runs as textures of its
// own device-text cache on the stage's renderer, made once: a redraw of
// the whole stage renders none anew.
TEST(DeviceFontGpuTest, EachFieldsRunsAreTexturesOfItsDeviceTextCache)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    tvmplus::installCompiledBlockTable(programBlocks());
    {
        HostSession session;
        CTAppDescriptor descriptor;
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", "gpu");
        CTAppDescriptor::setActive(&descriptor);
        const bool opened = session.open(VH_DEVICE_FONTS_MOVIE, nullptr);
        CTAppDescriptor::setActive(nullptr);
        ASSERT_TRUE(opened) << session.error();
        session.runFrame();
        session.runFrame();
        DisplayContext* context = session.view().displayContext();
        GPURenderer2D* renderer = context ? context->getGPURenderer() : nullptr;
        ASSERT_NE(renderer, nullptr);
        auto census = [renderer] {
            std::vector<const GlyphTextureEntry*> entries;
            int32_t caches = 0;
            for (GlyphTextureCache* cache = *renderer->getGlyphTextureCache(); cache;
                 cache = cache->nextCache()) {
                ++caches;
                for (const GlyphTextureEntry* e = cache->mostRecent(); e; e = e->next)
                    entries.push_back(e);
            }
            return std::make_pair(caches, entries);
        };
        const auto [caches, entries] = census();
        // The three fields (one may be empty until typed into).
        EXPECT_GE(caches, 2);
        EXPECT_GE(entries.size(), size_t(2));
        for (const GlyphTextureEntry* e : entries)
            EXPECT_TRUE(e->isValid() && e->textureWidth > 0 && e->textureHeight > 0);
        View::resize(*session.player()->mainDisplayList(), View::kScheduleRedraw);
        session.runFrame();
        EXPECT_EQ(census().second, entries) << "a redraw reuses every run's texture";
    }
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace devicefontframes
