// The glyph atlas on the system's driver: which glyphs it takes, where they
// are placed, sealing and trimming, merging small pages, a page without
// storage, one draw call per page, and glyph runs drawn beside the same
// coverage blended on the CPU.
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"
#include "player/display/GlyphAtlasTrimHook.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "text/classic/base/CoverageBitmap.h"

#include <cmath>
#include <random>
#include <vector>

namespace rendertest {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

// A coverage bitmap the test holds one reference on.
struct Glyph {
    Glyph(uint32_t width, uint32_t height, uint8_t fill = 255)
        : bitmap(CoverageBitmap::create(CoverageBitmap::kCoverage, width, height, 0))
    {
        if (bitmap)
            std::fill(bitmap->pixels, bitmap->pixels + size_t(width) * height, fill);
    }
    ~Glyph() { CoverageBitmap::release(bitmap); }
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;
    CoverageBitmap* bitmap;
};

SRECT at(int32_t x, int32_t y, const CoverageBitmap* glyph)
{
    return SRECT { x, x + glyph->width, y, y + glyph->height };
}

// A GL table whose texture names run out: storage cannot be had.
class NoTextureNames {
public:
    NoTextureNames()
        : m_table(gl())
    {
        m_table.glGenTextures = [](GLsizei n, GLuint* names) {
            for (GLsizei i = 0; i < n; ++i)
                names[i] = 0;
        };
        m_previous = setGLEntryPoints(&m_table);
    }
    ~NoTextureNames() { setGLEntryPoints(m_previous); }

private:
    GLEntryPoints m_table;
    const GLEntryPoints* m_previous;
};

class GlyphAtlasCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        installGlyphCaches();
        target = std::make_unique<PixelTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->complete);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
        cache = renderer->getAtlasCache();
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override
    {
        renderer.reset();
        target.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    void beginFrame(uint32_t background = 0)
    {
        const SRECT all { 0, kWidth, 0, kHeight };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, background));
    }
    // A frame that adds the glyphs at the origin and flushes once.
    void frame(std::initializer_list<const Glyph*> glyphs)
    {
        beginFrame();
        for (const Glyph* g : glyphs)
            cache->addGlyph(g->bitmap, at(0, 0, g->bitmap), 0xFFFFFFFF);
        cache->flush(*renderer);
        renderer->endFrame(nullptr);
    }
    AtlasPage* pageOf(const Glyph& g) const
    {
        AtlasItem* item = cache->itemOf(g.bitmap);
        return item ? item->page : nullptr;
    }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
    GlyphAtlasCache* cache = nullptr;
};

TEST_F(GlyphAtlasCacheTest, OversizedGlyphsAreIgnoredAndAFullPageGlyphGetsAPageOfItsOwn)
{
    Glyph tooHigh(10, 513), tooWide(513, 10), empty(0, 5), full(512, 512), small(10, 10);
    ASSERT_NE(tooHigh.bitmap, nullptr);
    for (const Glyph* g : { &tooHigh, &tooWide, &empty })
        cache->addGlyph(g->bitmap, at(0, 0, g->bitmap), 0xFFFFFFFF);
    EXPECT_FALSE(cache->workPending());
    EXPECT_EQ(tooHigh.bitmap->refCount, 1);

    frame({ &small, &full });
    ASSERT_NE(pageOf(full), nullptr);
    ASSERT_NE(pageOf(small), nullptr);
    EXPECT_NE(pageOf(full), pageOf(small));
    EXPECT_EQ(pageOf(full)->items, cache->itemOf(full.bitmap));
    EXPECT_EQ(pageOf(full)->items->next, nullptr);
    EXPECT_EQ(cache->pageCount(), 2);
    // The cache holds a reference on each glyph it keeps.
    EXPECT_EQ(full.bitmap->refCount, 2);
}

TEST_F(GlyphAtlasCacheTest, OneGlyphAddedTwiceBeforeAFlushIsOneItemWithTwoQuads)
{
    Glyph g(12, 16);
    beginFrame();
    cache->addGlyph(g.bitmap, at(0, 0, g.bitmap), 0xFFFF0000);
    cache->addGlyph(g.bitmap, at(20, 0, g.bitmap), 0xFF00FF00);
    ASSERT_NE(cache->firstPending(), nullptr);
    EXPECT_EQ(cache->firstPending()->item, cache->itemOf(g.bitmap));
    ASSERT_NE(cache->firstPending()->next, nullptr);
    EXPECT_EQ(cache->firstPending()->next->item, cache->itemOf(g.bitmap));
    EXPECT_EQ(g.bitmap->refCount, 2);
    GLCallLog log;
    cache->flush(*renderer);
    renderer->endFrame(nullptr);
    const std::vector<GLEvent> draws = log.of(GLCall::glDrawElements);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[1], 12); // two quads of six indices
    EXPECT_EQ(cache->firstPending(), nullptr);
}

TEST_F(GlyphAtlasCacheTest, GlyphsAddedAfterTheirPageWasDrawnGoToAnotherPageUntilTrim)
{
    Glyph a(20, 20), b(20, 20), c(20, 20);
    beginFrame();
    cache->addGlyph(a.bitmap, at(0, 0, a.bitmap), 0xFFFFFFFF);
    cache->flush(*renderer);
    ASSERT_NE(pageOf(a), nullptr);
    EXPECT_TRUE(pageOf(a)->sealed);
    EXPECT_TRUE(cache->pagesSealed());
    // Same frame: a's page is sealed.
    cache->addGlyph(b.bitmap, at(30, 0, b.bitmap), 0xFFFFFFFF);
    cache->flush(*renderer);
    renderer->endFrame(nullptr);
    ASSERT_NE(pageOf(b), nullptr);
    EXPECT_NE(pageOf(b), pageOf(a));
    EXPECT_EQ(cache->pageCount(), 2);
    // The trim unseals them and merges the two small pages.
    cache->trim();
    EXPECT_FALSE(cache->pagesSealed());
    EXPECT_EQ(cache->pageCount(), 1);
    EXPECT_EQ(pageOf(a), pageOf(b));
    EXPECT_FALSE(pageOf(a)->sealed);
    frame({ &c });
    EXPECT_EQ(pageOf(c), pageOf(a));
    EXPECT_EQ(cache->pageCount(), 1);
    // The display list's trim after a GPU frame is this one.
    EXPECT_TRUE(pageOf(a)->sealed);
    ASSERT_NE(glyphAtlasTrim(), nullptr);
    glyphAtlasTrim()(renderer.get());
    EXPECT_FALSE(pageOf(a)->sealed);
}

TEST_F(GlyphAtlasCacheTest, SmallPagesMergeWhenBothSumsStayBelowThePageSize)
{
    struct Case {
        const char* name;
        uint32_t w1, h1, w2, h2;
        int32_t pages;
    };
    const Case cases[] = {
        { "200 x 100 twice", 200, 100, 200, 100, 1 },
        { "300 x 100 and 250 x 100: width sum 550", 300, 100, 250, 100, 2 },
        { "100 x 300 and 100 x 250: height sum 550", 100, 300, 100, 250, 2 },
        { "a smallest page of 400 x 400", 400, 400, 50, 450, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->releaseAllResources();
        cache = renderer->getAtlasCache();
        Glyph first(c.w1, c.h1), second(c.w2, c.h2);
        // One page each: the second comes after the first was drawn.
        beginFrame();
        cache->addGlyph(first.bitmap, at(0, 0, first.bitmap), 0xFFFFFFFF);
        cache->flush(*renderer);
        cache->addGlyph(second.bitmap, at(0, 0, second.bitmap), 0xFFFFFFFF);
        cache->flush(*renderer);
        renderer->endFrame(nullptr);
        ASSERT_EQ(cache->pageCount(), 2);
        cache->trim();
        EXPECT_EQ(cache->pageCount(), c.pages);
        EXPECT_FALSE(cache->pagesAdded());
        if (c.pages == 1) {
            // The merged page lost its texture; the next draw makes one
            // holding both glyphs.
            AtlasPage* page = pageOf(first);
            ASSERT_EQ(page, pageOf(second));
            EXPECT_FALSE(page->texture && page->texture->isReady());
            frame({ &first, &second });
            ASSERT_NE(page->texture, nullptr);
            EXPECT_TRUE(page->texture->isReady());
            EXPECT_EQ(page->textureWidth, page->packer.usedBounds().xmax);
        }
        // The cache lets go of every glyph when its resources go.
        renderer->releaseAllResources();
        EXPECT_EQ(first.bitmap->refCount, 1);
        EXPECT_EQ(second.bitmap->refCount, 1);
        cache = renderer->getAtlasCache();
    }
}

TEST_F(GlyphAtlasCacheTest, APageWithoutStorageDrawsNothingLosesItsTextureAndIsSealed)
{
    Glyph g(16, 16);
    {
        NoTextureNames refused;
        GLCallLog log;
        frame({ &g });
        EXPECT_EQ(log.count(GLCall::glDrawElements), 0);
    }
    AtlasPage* page = pageOf(g);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->texture, nullptr);
    EXPECT_TRUE(page->sealed);
    EXPECT_EQ(page->quadCount, 0);
    EXPECT_TRUE(page->indices.isEmpty());
    // With storage again, the next frame draws it.
    cache->trim();
    GLCallLog log;
    frame({ &g });
    EXPECT_EQ(log.count(GLCall::glDrawElements), 1);
    EXPECT_NE(page->texture, nullptr);
}

TEST_F(GlyphAtlasCacheTest, EachPageMakesOneDrawCallPerFrame)
{
    // Three glyphs that cannot share a page, and small ones between them.
    Glyph big1(300, 300), big2(300, 300), big3(300, 300);
    std::vector<std::unique_ptr<Glyph>> small;
    for (int i = 0; i < 40; ++i)
        small.push_back(std::make_unique<Glyph>(8 + i % 5, 10 + i % 7));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GLCallLog log;
        beginFrame();
        for (const Glyph* g : { &big1, &big2, &big3 })
            for (int k = 0; k < 3; ++k)
                cache->addGlyph(g->bitmap, at(k, 0, g->bitmap), 0xFFFFFFFF);
        for (auto& g : small)
            cache->addGlyph(g->bitmap, at(0, 0, g->bitmap), 0x80FF8040);
        cache->flush(*renderer);
        renderer->endFrame(nullptr);
        cache->trim();
        EXPECT_EQ(cache->pageCount(), 3);
        EXPECT_EQ(log.count(GLCall::glDrawElements), 3);
        // Uploads only in the first frame: one per glyph.
        EXPECT_EQ(log.count(GLCall::glTexSubImage2D) + log.count(GLCall::glTexImage2D) > 0, round == 0);
    }
}

TEST_F(GlyphAtlasCacheTest, GlyphRunsInSeveralColoursMatchTheCoverageBlendedOnTheCPU)
{
    // Coverage of every level, drawn at whole pixels over an opaque
    // background, in straight colours of several alphas.
    std::mt19937 random(5);
    struct Placed {
        std::unique_ptr<Glyph> glyph;
        int32_t x, y;
        uint32_t colour;
    };
    std::vector<Placed> run;
    const uint32_t colours[] = { 0xFFFF0000, 0xFF20C040, 0x802060FF, 0xC0FFFFFF, 0x40000000 };
    for (int i = 0; i < 18; ++i) {
        const auto w = uint32_t(4 + random() % 12), h = uint32_t(6 + random() % 14);
        auto glyph = std::make_unique<Glyph>(w, h);
        for (uint32_t p = 0; p < w * h; ++p)
            glyph->bitmap->pixels[p] = uint8_t(random());
        // Cells of 16 x 21 pixels: glyphs never overlap, so the order the
        // page draws its quads in does not matter.
        run.push_back({ std::move(glyph), (i % 6) * 16 + int32_t(random() % (17 - w)),
            (i / 6) * 21 + int32_t(random() % (22 - h)), colours[i % 5] });
    }
    const uint32_t background = 0xFF304050;
    beginFrame(background);
    for (const Placed& p : run)
        cache->addGlyph(p.glyph->bitmap, at(p.x, p.y, p.glyph->bitmap), p.colour);
    cache->flush(*renderer);
    renderer->endFrame(nullptr);
    const std::vector<uint32_t> gpu = target->pixels();

    // The CPU: source-over of the colour scaled by coverage, whose rows are
    // stored bottom row first.
    std::vector<double> cpu(size_t(kWidth) * kHeight * 3);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i)
        for (int c = 0; c < 3; ++c)
            cpu[i * 3 + c] = double((background >> (16 - 8 * c)) & 0xff);
    for (const Placed& placed : run) {
        const Placed* p = &placed;
        const CoverageBitmap* g = p->glyph->bitmap;
        for (int32_t y = 0; y < g->height; ++y)
            for (int32_t x = 0; x < g->width; ++x) {
                const double a
                    = double(p->colour >> 24) / 255.0 * double(g->pixels[y * g->width + x]) / 255.0;
                const size_t i = size_t(p->y + g->height - 1 - y) * kWidth + size_t(p->x + x);
                for (int c = 0; c < 3; ++c)
                    cpu[i * 3 + c]
                        = double((p->colour >> (16 - 8 * c)) & 0xff) * a + cpu[i * 3 + c] * (1 - a);
            }
    }
    int worst = 0;
    std::string where;
    for (size_t i = 0; i < gpu.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int((gpu[i] >> (16 - 8 * c)) & 0xff) - int(std::lround(cpu[i * 3 + c])));
            if (d > worst) {
                worst = d;
                where = "(" + std::to_string(i % kWidth) + ", " + std::to_string(i / kWidth) + ") gpu "
                    + std::to_string((gpu[i] >> (16 - 8 * c)) & 0xff) + " cpu "
                    + std::to_string(std::lround(cpu[i * 3 + c])) + " channel " + std::to_string(c);
            }
        }
    EXPECT_LE(worst, 1) << where;
}

} // namespace
} // namespace rendertest
