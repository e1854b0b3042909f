// Device-text run textures on the system's driver, with a drawer whose
// glyphs are boxes: reuse across colours, clipped runs, the text a run is
// keyed on, the texel budget, and the caches' life with their renderer.
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"

#include <string>
#include <vector>

namespace rendertest {
namespace {

constexpr int32_t kTargetWidth = 96;
constexpr int32_t kTargetHeight = 64;

// Each character is a box 5 pixels wide, ascent + descent high, on an
// advance of 6.
class BoxDrawer final : public GlyphTextureCache::Drawer {
public:
    // One pixel more than a box is wide, so a column of background stays between neighbouring
    // characters. The pixel test checks that gap, and widths follow from it: 20 characters measure
    // 120.
    static constexpr int32_t kAdvance = 6;
    static constexpr int32_t kAscent = 10;
    static constexpr int32_t kDescent = 3;

    int32_t measureRun(const uint16_t*, int32_t count, int32_t) override { return count * kAdvance; }
    void getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) override
    {
        *ascent = kAscent;
        *descent = kDescent;
        *middle = (kAscent + kDescent) / 2;
    }
    // Here y is the baseline, not the top: with y = 30 a box fills rows 20 to 32, as the lower
    // bound y + kDescent = 33 is exclusive. The counters let the tests tell a reused texture from
    // a fresh rendering.
    void renderRun(PixelSurface& surface, const uint16_t*, int32_t count, uint32_t colour, int32_t, int32_t x,
        int32_t y) override
    {
        ++renders;
        renderedColours.push_back(colour);
        // Copied in the middle of the call, because a transform changed only for the rendering
        // can't be seen once drawRun has returned.
        transformDuringRender = transform;
        for (int32_t i = 0; i < count; ++i)
            surface.fillRect(
                SurfaceRect { x + i * kAdvance, x + i * kAdvance + 5, y - kAscent, y + kDescent }, colour);
    }
    ColorTransform& colorTransform() override { return transform; }
    const GlyphFontSettings* fontSettings() override { return &font; }
    int32_t contentScale() override { return 1; }
    // Called when a cache goes, also when the renderer deletes it. Clearing the pointer keeps
    // TearDown from deleting that cache a second time.
    void glyphTextureCacheGone(GlyphTextureCache* gone) override
    {
        if (gone == cache)
            cache = nullptr;
    }

    int32_t renders = 0;
    std::vector<uint32_t> renderedColours;
    ColorTransform transform;
    ColorTransform transformDuringRender;
    // The cache gets a pointer to this member, so a test changes the font in place and then calls
    // clearCurrentFontKey.
    GlyphFontSettings font { "Serif8", "Serif", 0, 12 };
    GlyphTextureCache* cache = nullptr;
};

std::vector<uint16_t> chars(const std::u16string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

class GlyphTextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        installGlyphCaches();
        target = std::make_unique<PixelTarget>(kTargetWidth, kTargetHeight);
        ASSERT_TRUE(target->complete);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
        // Two tests depend on this size: runs are clipped at its 64 pixels of width, and its 64 x
        // 32 = 2048 pixels are the texel budget.
        surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, 64, 32, kSurface32Premultiplied);
        // Held by a plain pointer, since either TearDown or the renderer may be the one to delete
        // it.
        drawer.cache = new GlyphTextureCache(drawer, *renderer);
    }
    void TearDown() override
    {
        // Does nothing when a test has already destroyed the renderer, since glyphTextureCacheGone
        // has then set the pointer to null.
        delete drawer.cache;
        renderer.reset();
        target.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    // One run drawn in its own frame.
    void draw(const std::u16string& text, int32_t x, int32_t y, uint32_t colour = 0xFFFFFFFF,
        int32_t version = 10, uint32_t background = 0)
    {
        const SRECT all { 0, kTargetWidth, 0, kTargetHeight };
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, background));
        const std::vector<uint16_t> c = chars(text);
        // Wide enough to hold every run the tests draw, so a clipped run is never due to these
        // bounds.
        const SRECT bounds { -1000, 1000, -1000, 1000 };
        drawer.cache->drawRun(*surface, x, y, c.data(), int32_t(c.size()), colour, version, all, bounds);
        renderer->endFrame(nullptr);
    }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
    std::unique_ptr<MemoryPixelSurface> surface;
    BoxDrawer drawer;
};

TEST_F(GlyphTextureCacheTest, ARunDrawnTwiceIsOneTextureInAnyColour)
{
    GLCallLog log;
    draw(u"Abc", 10, 20, 0xFFFF0000);
    draw(u"Abc", 40, 30, 0xFF0000FF);
    // Changed between the second and third draw: neither the colour nor the transform may be part
    // of the key, or renders would exceed one below.
    drawer.transform.redMultiplier = 128;
    drawer.transform.updateFlags();
    draw(u"Abc", 10, 40, 0xFF00FF00);
    EXPECT_EQ(drawer.renders, 1);
    EXPECT_EQ(drawer.cache->entryCount(), 1);
    EXPECT_EQ(log.count(GLCall::glDrawElements), 3);
    // Rendered once, in white, with the drawer's transform set aside and
    // given back afterwards.
    EXPECT_EQ(drawer.renderedColours, std::vector<uint32_t> { 0xFFFFFFFF });
    EXPECT_EQ(drawer.transformDuringRender, ColorTransform {});
    EXPECT_EQ(drawer.transform.redMultiplier, 128);
    // Another run, or the same text in another font, renders anew.
    draw(u"Abd", 10, 20);
    drawer.font.size = 14;
    // Needed after changing the size in place. The three renders are then "Abc" at 12, "Abd" at 12
    // and "Abc" at 14, each with its own entry.
    drawer.cache->clearCurrentFontKey();
    draw(u"Abc", 10, 20);
    EXPECT_EQ(drawer.renders, 3);
    EXPECT_EQ(drawer.cache->entryCount(), 3);
}

TEST_F(GlyphTextureCacheTest, TheRunIsDrawnWhereAndInTheColourItWasAskedFor)
{
    // "ab" at (20, 30): boxes over columns 20 to 24 and 26 to 30, rows 20
    // to 32.
    draw(u"ab", 20, 30, 0xFFFF8000, 10, 0xFF000000);
    const std::vector<uint32_t> pixels = target->pixels();
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kTargetWidth + size_t(x)]; };
    // The first four points lie on the boxes, at their outer corners or edges. The other four are
    // one pixel off: the gap column 25, the rows above and below, and the column after the second
    // box.
    const struct {
        int32_t x, y;
        uint32_t expected;
    } cases[] = {
        { 20, 20, 0xFFFF8000 },
        { 24, 32, 0xFFFF8000 },
        { 26, 25, 0xFFFF8000 },
        { 30, 32, 0xFFFF8000 },
        { 25, 25, 0xFF000000 },
        { 20, 19, 0xFF000000 },
        { 20, 33, 0xFF000000 },
        { 31, 25, 0xFF000000 },
    };
    for (const auto& c : cases) {
        const uint32_t p = at(c.x, c.y);
        // Compares all four channels, alpha included, and allows one level for rounding in the
        // blend.
        for (int s = 0; s < 32; s += 8)
            EXPECT_NEAR(int((p >> s) & 0xff), int((c.expected >> s) & 0xff), 1)
                << "(" << c.x << ", " << c.y << ") " << std::hex << p;
    }
}

TEST_F(GlyphTextureCacheTest, ARunWiderThanTheSurfaceIsClippedAndRenderedAgainAtAnotherClipOrigin)
{
    // 20 characters: 120 pixels, wider than the 64-pixel surface.
    const std::u16string run = u"abcdefghijklmnopqrst";
    draw(run, 0, 20);
    ASSERT_EQ(drawer.cache->entryCount(), 1);
    GlyphTextureEntry* entry = drawer.cache->mostRecent();
    EXPECT_TRUE(entry->clipped);
    EXPECT_EQ(entry->textureWidth, 64);
    EXPECT_EQ(drawer.renders, 1);
    // The same clip origin reuses it; another one renders the run again.
    draw(run, 0, 20);
    EXPECT_EQ(drawer.renders, 1);
    // Moving the run to -30 changes which part of it fits the surface. The entry count stays at
    // one, so the new rendering takes the place of the old one instead of joining it.
    draw(run, -30, 20);
    EXPECT_EQ(drawer.renders, 2);
    EXPECT_EQ(drawer.cache->entryCount(), 1);
    EXPECT_EQ(drawer.cache->mostRecent()->clipX, -30);
}

TEST_F(GlyphTextureCacheTest, RunsKeyOnEightBitTextForOldMoviesAndAsciiOtherwiseOnUTF16)
{
    struct Case {
        const char* name;
        std::u16string text;
        int32_t version;
        bool eightBit;
        std::string key8;
    };
    // For version 5 a code above 255 becomes two bytes, high byte first: 0x4E2D gives 4E 2D, three
    // bytes with the "a". Codes up to 255 stay one byte, as 0xE9 does. In version 10 a single
    // character outside ASCII puts the whole run on its 16-bit text.
    const Case cases[] = {
        { "version 5, codes above 255", u"a\u4E2D", 5, true, std::string("a\x4E\x2D", 3) },
        { "version 5, Latin-1", u"\u00E9t\u00E9", 5, true, "\xE9t\xE9" },
        { "version 10, ASCII", u"plain", 10, true, "plain" },
        { "version 10, not ASCII", u"caf\u00E9", 10, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(c.text, 4, 20, 0xFFFFFFFF, c.version);
        // The run just drawn is at the head of the list, so this is the entry for the current
        // case.
        GlyphTextureEntry* entry = drawer.cache->mostRecent();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->hasText8, c.eightBit);
        if (c.eightBit)
            EXPECT_EQ(entry->text8, c.key8);
        else
            EXPECT_EQ(entry->text16, c.text);
    }
}

TEST_F(GlyphTextureCacheTest, WhenTheBudgetIsExhaustedTheLeastRecentlyDrawnRunsGoFirst)
{
    // Two characters: 12 + 13 / 4 = 15 by 10 + 3 + 8 = 21 pixels, 315
    // texels; the 64 x 32 surface holds 2048, six runs.
    const std::u16string runs[] = { u"aa", u"bb", u"cc", u"dd", u"ee", u"ff", u"gg" };
    for (int i = 0; i < 6; ++i)
        draw(runs[i], 4, 20);
    EXPECT_EQ(drawer.cache->entryCount(), 6);
    // 6 x 315 = 1890 leaves 158 texels of the 2048, too few for a seventh run of 315.
    EXPECT_EQ(drawer.cache->totalTexels(), 6 * 315);
    // "aa" drawn again is the most recent: "bb" is the one that goes.
    draw(runs[0], 4, 20);
    draw(runs[6], 4, 20);
    EXPECT_EQ(drawer.cache->entryCount(), 6);
    std::vector<std::string> left;
    // Walks from the most to the least recently drawn. "gg" leads, "aa" follows because of its
    // second draw, and "bb" is missing.
    for (GlyphTextureEntry* e = drawer.cache->mostRecent(); e; e = e->next)
        left.push_back(e->text8);
    EXPECT_EQ(left, (std::vector<std::string> { "gg", "aa", "ff", "ee", "dd", "cc" }));
    // Six first draws and "gg"; the second "aa" came from its texture.
    EXPECT_EQ(drawer.renders, 7);
}

TEST_F(GlyphTextureCacheTest, TheRendererReleasesEntriesAndDeletesTheCachesItOutlives)
{
    draw(u"abc", 4, 20);
    GlyphTextureEntry* entry = drawer.cache->mostRecent();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(renderer->isTextureRegistered(entry));
    // A release of the GPU resources empties the cache; the next draw
    // renders again.
    renderer->releaseAllResources();
    // Only the entries went. The cache object itself survives and serves the next draw.
    EXPECT_EQ(drawer.cache->entryCount(), 0);
    draw(u"abc", 4, 20);
    EXPECT_EQ(drawer.renders, 2);
    // Two caches on the list; the renderer deletes both and tells the
    // drawers.
    BoxDrawer second;
    // A new cache goes to the head of the renderer's list and links to the earlier one. Its drawer
    // must live until the renderer is gone, because it is called back then.
    second.cache = new GlyphTextureCache(second, *renderer);
    EXPECT_EQ(*renderer->getGlyphTextureCache(), second.cache);
    EXPECT_EQ(second.cache->nextCache(), drawer.cache);
    renderer.reset();
    EXPECT_EQ(drawer.cache, nullptr);
    EXPECT_EQ(second.cache, nullptr);
}

TEST_F(GlyphTextureCacheTest, SurfacesOtherThanThirtyTwoBitsDrawNothing)
{
    // Same size as the fixture's surface, so only the pixel format differs.
    MemoryPixelSurface sixteen(nullptr, nullptr, 64, 32, kSurface16Opaque);
    const std::vector<uint16_t> c = chars(u"ab");
    const SRECT all { 0, kTargetWidth, 0, kTargetHeight };
    // No frame is begun here, unlike in draw(): the run is expected to be turned away before it is
    // rendered or given an entry.
    drawer.cache->drawRun(sixteen, 4, 20, c.data(), 2, 0xFFFFFFFF, 10, all, all);
    EXPECT_EQ(drawer.renders, 0);
    EXPECT_EQ(drawer.cache->entryCount(), 0);
}

} // namespace
} // namespace rendertest
