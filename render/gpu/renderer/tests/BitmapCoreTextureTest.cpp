// Bitmap cores as textures of the renderer on the system's driver: the
// level a bind asks for, the levels tried when storage is refused, the
// flags a core reports, and what a renderer going away leaves behind.
#include "render/bitmap/core/BitmapTextureHooks.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/BitmapCoreTextures.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <cstring>
#include <set>
#include <vector>

namespace rendertest {
namespace {

// The renderer's hooks, refusing storage of the widths a test names and
// noting every width asked for.
class RefusingHooks final : public BitmapTextureHooks {
public:
    // inner is borrowed, not owned. It is the table of hooks the fixture found installed, so it
    // has to outlive this wrapper, and the destructor leaves it alone.
    explicit RefusingHooks(BitmapTextureHooks* inner)
        : m_inner(inner)
    {
    }
    GPUTextureSource* makeFace(SBitmapCore& core) override { return m_inner->makeFace(core); }
    void destroyFace(GPUTextureSource* face) override { m_inner->destroyFace(face); }
    void registerFace(GPURenderer2D& renderer, GPUTextureSource* face) override
    {
        m_inner->registerFace(renderer, face);
    }
    void unregisterFace(GPURenderer2D& renderer, GPUTextureSource* face) override
    {
        m_inner->unregisterFace(renderer, face);
    }
    GPUTexture* createTexture(GPURenderer2D& renderer, SBitmapCore& owner) override
    {
        return m_inner->createTexture(renderer, owner);
    }
    void destroyTexture(GPUTexture* texture) override { m_inner->destroyTexture(texture); }
    bool isReady(GPUTexture& texture) override { return m_inner->isReady(texture); }
    bool allocate(GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height,
        int32_t formatIndex) override
    {
        // The width is noted before the refusal is decided, so asked holds the refused widths as
        // well and shows the whole order of attempts.
        asked.push_back(width);
        // A refusal stops here and never reaches the inner hooks, so the texture gets no storage
        // from them, just as if the driver had turned the size down.
        if (refused.count(width))
            return false;
        return m_inner->allocate(texture, renderer, width, height, formatIndex);
    }
    bool upload(GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height,
        const uint8_t* pixels, int32_t rowBytes, int32_t formatIndex, const uint32_t* palette,
        uint32_t paletteCount) override
    {
        return m_inner->upload(
            texture, renderer, width, height, pixels, rowBytes, formatIndex, palette, paletteCount);
    }
    bool bind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit, int32_t filter) override
    {
        return m_inner->bind(texture, renderer, unit, filter);
    }
    void unbind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit) override
    {
        m_inner->unbind(texture, renderer, unit);
    }
    void release(GPUTexture& texture, GPURenderer2D& renderer, bool keep) override
    {
        m_inner->release(texture, renderer, keep);
    }
    void contextEvent(GPUTexture& texture, GPURenderer2D& renderer) override
    {
        m_inner->contextEvent(texture, renderer);
    }
    void contextEvent2(GPUTexture& texture, GPURenderer2D& renderer) override
    {
        m_inner->contextEvent2(texture, renderer);
    }
    bool hintFlag(GPUTexture& texture) override { return m_inner->hintFlag(texture); }
    BitmapCache* cacheOf(GPURenderer2D& renderer) override { return m_inner->cacheOf(renderer); }
    bool formatNeedsSwizzle(GPURenderer2D& renderer, int32_t formatIndex) override
    {
        return m_inner->formatNeedsSwizzle(renderer, formatIndex);
    }

    // Widths alone identify a level here, because each halving of the tested core has a width of
    // its own: 64, 32, 16, 8, 4, 2.
    std::set<int32_t> refused;
    std::vector<int32_t> asked;

private:
    BitmapTextureHooks* m_inner;
};

// A 32-bit core of the given size, every pixel opaque grey.
void fillCore(SBitmapCore& core, int32_t width, int32_t height)
{
    // A failed ASSERT leaves only this helper; the calling test still runs on, with the failure
    // recorded.
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, width, height));
    core.lockBits(true);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stepped by rowBytes() and not by width x 4, so the fill stays right if the core
        // pads its rows.
        auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + size_t(y) * core.rowBytes());
        for (int32_t x = 0; x < width; ++x)
            row[x] = 0xFF808080u;
    }
    core.unlockBits();
}

// The level of core n halvings down, or null.
SBitmapCore* levelOf(SBitmapCore& core, int32_t n)
{
    // n = 0 gives the core itself. The walk stops at the first level without a half, so asking a
    // 64 x 32 core for n = 6 gives null, since its chain ends with 2 x 1 at n = 5.
    SBitmapCore* level = &core;
    for (int32_t i = 0; i < n && level; ++i)
        level = level->halfLevel();
    return level;
}

class BitmapCoreTextureTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The hooks are global to the process, so the ones found here are kept for tests that put
        // their own in front.
        installed = BitmapTextureHooks::get();
        ASSERT_NE(installed, nullptr);
    }
    void TearDown() override
    {
        // Put back before the base class tears down, so that nothing done there can go through a
        // wrapper that lived on a test's stack.
        BitmapTextureHooks::install(installed);
        RendererFixture::TearDown();
    }
    BitmapTextureHooks* installed = nullptr;
};

// Each case wraps the installed hooks, refuses some widths, then compares three things: the result
// of the bind, the widths asked for in order, and which level of the chain ended up ready.
TEST_F(BitmapCoreTextureTest, ABindMakesTheRequestedLevelAndFallsBackFullSizeFirst)
{
    // A 64 x 32 core asked for level 2 (16 x 8).
    struct Case {
        const char* name;
        std::set<int32_t> refused;
        std::vector<int32_t> asked;
        int32_t boundLevel; // -1: nothing bound
    };
    // With everything refused, level 2 (width 16) is tried first, then 64, then downwards 32, 8,
    // 4, 2. Width 16 is not asked for a second time on the way down, which is why it appears once
    // in the expected list.
    const Case cases[] = {
        { "requested level", {}, { 16 }, 2 },
        { "full size next", { 16 }, { 16, 64 }, 0 },
        { "then the smaller levels", { 16, 64 }, { 16, 64, 32 }, 1 },
        // 2 x 1 has no half level.
        { "every level refused", { 64, 32, 16, 8, 4, 2 }, { 16, 64, 32, 8, 4, 2 }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wrapper for each case, so asked starts empty and no refusal carries over from the
        // case before.
        RefusingHooks hooks(installed);
        hooks.refused = c.refused;
        BitmapTextureHooks::install(&hooks);
        {
            // The inner block ends the core's life while the wrapper is still installed and alive.
            // Without it the core would outlast the reinstall below, and its textures would be
            // destroyed through other hooks than those that made them.
            SBitmapCore core;
            fillCore(core, 64, 32);
            // The bind counts as a success when any level could be bound, even if it is not the
            // requested one; it fails only in the case with boundLevel -1.
            EXPECT_EQ(core.bindTexture(*renderer, 0, 2, GPUTextureSource::kFilterSmooth), c.boundLevel >= 0);
            EXPECT_EQ(hooks.asked, c.asked);
            // Levels 0 to 5 exist (64 x 32 down to 2 x 1); the seventh step finds null and leaves
            // the loop.
            for (int32_t n = 0; n < 7; ++n) {
                SBitmapCore* level = levelOf(core, n);
                if (!level)
                    break;
                // A level that was never tried may have no texture at all, and a refused one may
                // have a texture without storage. Both count as not ready, so exactly the bound
                // level may pass.
                const bool ready = level->texture() && level->texture()->isReady();
                EXPECT_EQ(ready, n == c.boundLevel) << "level " << n;
            }
        }
        BitmapTextureHooks::install(installed);
    }
}

TEST_F(BitmapCoreTextureTest, ABoundTextureIsReusedUntilAWriteLock)
{
    SBitmapCore core;
    fillCore(core, 8, 8);
    GLCallLog log;
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    // The number of calls in one upload is left open; the checks below compare against this first
    // count instead of a fixed number.
    const int32_t firstBind = log.count(GLCall::glTexImage2D);
    EXPECT_GE(firstBind, 1);
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    EXPECT_EQ(log.count(GLCall::glTexImage2D), firstBind);
    // A write makes the copy stale: its storage goes, the next bind uploads.
    core.lockBits(true);
    core.unlockBits();
    // The texture object survives the write and only its readiness goes, so core.texture() can
    // still be called through here.
    EXPECT_FALSE(core.texture()->isReady());
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    // One full upload before the write and one after it; the bind in between added nothing.
    EXPECT_EQ(log.count(GLCall::glTexImage2D), 2 * firstBind);
}

TEST_F(BitmapCoreTextureTest, FlagsFollowSidesHalfLevelsAndTransparency)
{
    // Whether red and blue are swapped depends on the driver, so the expected bit is taken from
    // the renderer for each format and the table holds on any device.
    const uint32_t swizzle32
        = renderer->formatNeedsSwizzle(kFormatBGRA) ? uint32_t(GPUTextureSource::kSwapRedBlue) : 0u;
    const uint32_t swizzle16
        = renderer->formatNeedsSwizzle(kFormatRGB555) ? uint32_t(GPUTextureSource::kSwapRedBlue) : 0u;
    struct Case {
        uint32_t format;
        int32_t width;
        int32_t height;
        bool transparent;
        bool noHalfLevels;
        uint32_t flags;
    };
    // A side of 63 or 31 drops kMipmapped, and so does noHalfLevels with sides that would
    // otherwise allow it. Transparency is independent of this: 63 x 32 still reports kTranslucent.
    const Case cases[] = {
        { SBitmapCore::kFormat32, 64, 32, false, false, swizzle32 | GPUTextureSource::kMipmapped },
        { SBitmapCore::kFormat32, 64, 32, true, false,
            swizzle32 | GPUTextureSource::kMipmapped | GPUTextureSource::kTranslucent },
        { SBitmapCore::kFormat32, 63, 32, true, false, swizzle32 | GPUTextureSource::kTranslucent },
        { SBitmapCore::kFormat32, 64, 31, false, false, swizzle32 },
        { SBitmapCore::kFormat32, 64, 32, false, true, swizzle32 },
        { SBitmapCore::kFormat16, 16, 16, false, false, swizzle16 | GPUTextureSource::kMipmapped },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << " x " << c.height << " transparent "
                                        << c.transparent << " no levels " << c.noHalfLevels);
        SBitmapCore core;
        ASSERT_TRUE(core.setup(c.format, c.width, c.height, nullptr, false, c.noHalfLevels));
        core.setTransparent(c.transparent);
        // The core and its face have to report the same flags, as either may be the one that is
        // asked.
        EXPECT_EQ(core.getTextureFlags(*renderer), c.flags);
        EXPECT_EQ(core.textureFace()->flags(*renderer), c.flags);
    }
}

TEST_F(BitmapCoreTextureTest, ARendererGoingAwayLeavesCoresWithoutTextures)
{
    SBitmapCore core;
    fillCore(core, 8, 8);
    // Level 1 is asked for, so the texture belongs to the 4 x 4 half level and not to the core
    // itself. The test thereby covers a core further down the chain.
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 1, GPUTextureSource::kFilterNearest));
    SBitmapCore* level = core.halfLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(renderer->isTextureRegistered(level->textureFace()));
    // The renderer is destroyed while the core and its half level live on; the level must have
    // dropped both its texture and its pointer to the renderer by the time this returns.
    renderer.reset();
    EXPECT_EQ(level->texture(), nullptr);
    EXPECT_EQ(level->textureRenderer(), nullptr);
    // A later write or release reaches no renderer.
    core.lockBits(true);
    core.unlockBits();
    // No check follows: the test passes if these calls return without touching the destroyed
    // renderer.
    core.releaseAllTextures();
}

TEST_F(BitmapCoreTextureTest, AReleaseOfTheRendererDropsStorageAndTheNextBindUploadsAgain)
{
    SBitmapCore core;
    fillCore(core, 8, 8);
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    renderer->releaseAllResources();
    // Unlike the destruction of a renderer, a release keeps the texture object and takes only its
    // storage, so the core can fill the same object again.
    ASSERT_NE(core.texture(), nullptr);
    EXPECT_FALSE(core.texture()->isReady());
    // The log starts after the release, so the upload it counts can only come from the second
    // bind.
    GLCallLog log;
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    EXPECT_GE(log.count(GLCall::glTexImage2D), 1);
    EXPECT_TRUE(core.texture()->isReady());
}

TEST_F(BitmapCoreTextureTest, ChangedPixelsReachTheTexturesOfTheChain)
{
    // The platform player is not there: every change drops the storage, so
    // the next bind uploads the new pixels.
    SBitmapCore core;
    fillCore(core, 8, 8);
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    // Two binds at different levels leave two ready textures, one on the core and one on its half
    // level.
    ASSERT_TRUE(core.bindTexture(*renderer, 0, 1, GPUTextureSource::kFilterNearest));
    SBitmapCore* level = core.halfLevel();
    ASSERT_TRUE(level && level->texture() && level->texture()->isReady());
    // Called on the top core only; the checks below show that the change travels down to the half
    // level's texture too.
    core.noteTexturesChanged();
    EXPECT_FALSE(core.texture()->isReady());
    EXPECT_FALSE(level->texture()->isReady());

    // A surface-backed core's write lock makes its copy stale too.
    SBitmapCore backed;
    backed.initFromSurface(nullptr, 4, 4);
    std::vector<uint32_t> pixels(16, 0xFF112233u);
    // The last argument is the row stride in bytes: 4 pixels x 4 bytes = 16.
    backed.describePixels(SBitmapCore::kFormat32, reinterpret_cast<uint8_t*>(pixels.data()), 16);
    ASSERT_TRUE(backed.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    ASSERT_TRUE(backed.texture()->isReady());
    backed.lockBits(true);
    backed.unlockBits();
    EXPECT_FALSE(backed.texture()->isReady());
    ASSERT_TRUE(backed.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
}

TEST_F(BitmapCoreTextureTest, BottomUpPixelsUploadTopRowFirst)
{
    // Rows of memory bottom-up: the core's pointer is the last memory row
    // (the top image row) and its stride negative.
    constexpr int32_t side = 4;
    std::vector<uint32_t> memory(side * side);
    // Image row r goes to memory row 3 - r, in grey r x 60. Row 1, for example, lies in memory row
    // 2 as 0xFF3C3C3C. The brightest grey is 180, so the multiplication never carries from one
    // channel into the next.
    for (int32_t imageRow = 0; imageRow < side; ++imageRow)
        for (int32_t x = 0; x < side; ++x)
            memory[size_t(side - 1 - imageRow) * side + size_t(x)]
                = 0xFF000000u | 0x010101u * uint32_t(imageRow * 60);
    SBitmapCore backed;
    backed.initFromSurface(nullptr, side, side);
    // The pointer is at element 12, the start of memory row 3, and the stride is -16 bytes: each
    // step to the next image row goes back in memory.
    backed.describePixels(SBitmapCore::kFormat32,
        reinterpret_cast<uint8_t*>(memory.data() + size_t(side - 1) * side), -side * 4);
    GLCallLog log;
    ASSERT_TRUE(backed.bindTexture(*renderer, 0, 0, GPUTextureSource::kFilterNearest));
    // Grey rows, whatever the texture's channel order: the upload's rows
    // arrive top-down, read back through a framebuffer.
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backed.texture()->getName(), 0);
    ASSERT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint8_t> rgba(side * side * 4);
    // GL returns texture row 0 first, which is the first row the upload delivered. Rows are 16
    // bytes, so the default pack alignment of 4 adds no padding.
    gl().glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    // The + 1 picks green, which keeps its place whether or not red and blue are swapped. Row 2
    // must read 120; an upload in memory order would give 180 in row 0 instead of 0.
    for (int32_t textureRow = 0; textureRow < side; ++textureRow)
        EXPECT_EQ(rgba[size_t(textureRow) * side * 4 + 1], textureRow * 60) << "row " << textureRow;
}

} // namespace
} // namespace rendertest
