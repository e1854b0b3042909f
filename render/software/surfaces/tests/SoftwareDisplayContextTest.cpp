// The software display context: its bitmap-context surface becomes the
// display list's root surface; the screen texture covers it in powers of
// two; committed rectangles reach the texture, discarded ones do not; a
// present shows exactly the surface, row 0 at the top, inside
// ".rend.screen", and draws and reads back only the rectangles committed
// since the last.
#include "render/software/surfaces/SoftwareDisplayContext.h"

#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "render/software/surfaces/DisplayContexts.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class SoftwareDisplayContextTest : public LegacyPlayerFixture {
protected:
    View& view() { return player()->mainDisplayList()->view(); }
};

class SpanLog final : public VHgc::TelemetrySession {
public:
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

TEST_F(SoftwareDisplayContextTest, ItsSurfaceIsTheListsRootSurface)
{
    GLFakeDevice fake;
    installDisplayContexts();
    DisplayList& list = *player()->mainDisplayList();
    SoftwareDisplayContext context(&view(), 320, 240, 2, nullptr, nullptr);
    ASSERT_TRUE(context.createSurfaceBitmap());
    EXPECT_EQ(context.getContextKind(), DisplayContext::kSoftware);
    EXPECT_EQ(context.getGPURenderer(), nullptr);
    EXPECT_TRUE(context.retainsBackBuffer());
    PixelSurface* surface = context.getRootSurface();
    EXPECT_EQ(surface->width(), 320);
    EXPECT_EQ(surface->height(), 240);
    EXPECT_EQ(surface->flags(), SoftwareDisplayContext::kRootSurfaceFlags);
    EXPECT_EQ(surface->format(), uint32_t(kSurface32Premultiplied));
    EXPECT_TRUE(surface->hasPixels());

    list.setDisplayContext(&context);
    RenderTarget& target = *list.rootTarget();
    EXPECT_EQ(target.pixelSurface(), surface);
    EXPECT_TRUE(target.borrowedSurface());
    EXPECT_EQ(target.bounds(), (SRECT { 0, 320 * target.rasterScale(), 0, 240 * target.rasterScale() }));
    ASSERT_EQ(target.dirtyCount(), 1) << "a new surface is painted whole";
    list.setDisplayContext(nullptr);
    EXPECT_EQ(target.pixelSurface(), nullptr);

    SoftwareDisplayContext refused(&view(), -1, 10, 2, nullptr, nullptr);
    EXPECT_FALSE(refused.createSurfaceBitmap());
    EXPECT_FALSE(refused.getRootSurface()->hasPixels());
}

TEST_F(SoftwareDisplayContextTest, TheScreenTextureCoversTheSurfaceInPowersOfTwo)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    GLFakeDevice fake;
    const struct {
        int32_t width, height, textureWidth, textureHeight;
    } cases[] = { { 1, 1, 1, 1 }, { 300, 200, 512, 256 }, { 512, 257, 512, 512 }, { 1024, 768, 1024, 1024 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EAGLLayer layer(c.width, c.height);
        layer.presentsThroughGL = true;
        const size_t before = fake.textureImages().size();
        SoftwareDisplayContext context(&view(), c.width, c.height, 2, gles1, &layer);
        ASSERT_EQ(fake.textureImages().size(), before + 1);
        const GLFakeDevice::TextureImage& image = fake.textureImages().back();
        EXPECT_EQ(image.width, c.textureWidth);
        EXPECT_EQ(image.height, c.textureHeight);
        EXPECT_EQ(image.format, GLenum(GL_BGRA_EXT));
        EXPECT_EQ(fake.boundTexture(), context.texture()) << "left bound";
        EXPECT_FLOAT_EQ(context.textureU(), float(c.width) / float(c.textureWidth));
        EXPECT_FLOAT_EQ(context.textureV(), float(c.height) / float(c.textureHeight));
        EXPECT_EQ(fake.renderbufferWidth(), c.width) << "storage at the layer's size";
        EXPECT_TRUE(layer.opaque);
    }
    EXPECT_EQ(fake.liveNames(), 0u) << "every context deleted its texture, framebuffer and renderbuffer";
}

TEST_F(SoftwareDisplayContextTest, SurfacesAreMadeOnlyForCpuMemory)
{
    GLFakeDevice fake;
    SoftwareDisplayContext context(&view(), 16, 16, 2, nullptr, nullptr);
    EXPECT_EQ(context.createPixelSurface(8, 8, kSurface32Premultiplied, 0), nullptr);
    EXPECT_EQ(context.createPixelSurface(8, 8, kSurface32Premultiplied, 0x4800), nullptr);
    EXPECT_EQ(context.createPixelSurface(-8, 8, kSurface32Opaque, 0x100), nullptr);
    EXPECT_EQ(context.createPixelSurface(8, 8, 7, 0x100), nullptr) << "no such format";
    std::unique_ptr<PixelSurface> made(context.createPixelSurface(8, 8, kSurface16Opaque, 0x100));
    ASSERT_NE(made, nullptr);
    auto* cg = static_cast<CGMemoryPixelSurface*>(made.get());
    EXPECT_EQ(cg->format(), uint32_t(kSurface16Opaque));
    EXPECT_EQ(cg->bitsPerComponent(), 5);
    EXPECT_TRUE(cg->hasPixels());
    EXPECT_EQ(fake.textureUploads().size(), 0u);
}

// The root surface's bands and rectangles: each last unlock uploads what
// was locked (a band of whole rows as whole rows, a narrower rectangle its
// columns); a discarding unlock uploads nothing. resize keeps the pixel
// format.
TEST_F(SoftwareDisplayContextTest, CommittedBandsReachTheTextureAndResizeKeepsTheFormat)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    GLFakeDevice fake;
    EAGLLayer layer(40, 30);
    layer.presentsThroughGL = true;
    SoftwareDisplayContext context(&view(), 40, 30, 1, gles1, &layer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    PixelSurface& surface = *context.getRootSurface();
    const SurfaceRect band { 5, 10, 8, 12 };
    ASSERT_TRUE(surface.lock(&band));
    surface.unlock(1);
    EXPECT_TRUE(fake.textureUploads().empty()) << "discarded";
    ASSERT_TRUE(surface.lock(&band));
    surface.unlock();
    const SurfaceRect rows { 0, 40, 20, 30 };
    ASSERT_TRUE(surface.lock(&rows));
    surface.unlock();
    ASSERT_EQ(fake.textureUploads().size(), 2u);
    const struct {
        GLint x, y;
        GLsizei width, height;
    } uploads[] = { { 5, 8, 5, 4 }, { 0, 20, 40, 10 } };
    for (size_t i = 0; i < std::size(uploads); ++i) {
        SCOPED_TRACE(i);
        const GLFakeDevice::TextureImage& upload = fake.textureUploads()[i];
        EXPECT_EQ(upload.texture, context.texture());
        EXPECT_EQ(upload.x, uploads[i].x);
        EXPECT_EQ(upload.y, uploads[i].y);
        EXPECT_EQ(upload.width, uploads[i].width);
        EXPECT_EQ(upload.height, uploads[i].height);
    }

    const int32_t size[2] = { 70, 20 };
    ASSERT_TRUE(context.resize(size, size));
    EXPECT_EQ(context.getRootSurface()->format(), uint32_t(kSurface32Opaque)) << "the old format";
    EXPECT_EQ(context.getRootSurface()->width(), 70);
    EXPECT_EQ(context.textureWidth(), 128);
    EXPECT_EQ(context.textureHeight(), 32);
    EXPECT_EQ(fake.renderbufferWidth(), 70);
    EXPECT_EQ(layer.pixelWidth(), 70);
    EXPECT_EQ(fake.liveNames(), 3u) << "the old GL objects are gone, the new ones made";
    const int32_t impossible[2] = { -5, 20 };
    EXPECT_FALSE(context.resize(impossible, impossible));
}

// A frame painted into the root surface and presented is what the layer
// keeps, row 0 at the top, through the system's driver and straight from
// the surface alike, and each present is one ".rend.screen" span.
TEST_F(SoftwareDisplayContextTest, APresentedFrameReadsBackAsTheRootSurface)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    for (const bool throughGL : { true, false }) {
        SCOPED_TRACE(throughGL ? "through GL" : "from the surface");
        SpanLog spans;
        gc()->setTelemetry(&spans);
        constexpr int32_t kWidth = 300;
        constexpr int32_t kHeight = 200;
        EAGLLayer layer(kWidth, kHeight);
        layer.presentsThroughGL = throughGL;
        SoftwareDisplayContext context(&view(), kWidth, kHeight, 2, gles1, &layer);
        ASSERT_TRUE(context.createSurfaceBitmap());
        PixelSurface& surface = *context.getRootSurface();
        ASSERT_TRUE(surface.lock(nullptr));
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row
                = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x)
                row[x] = 0xFF000000u | uint32_t(y) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
        }
        surface.unlock();
        context.present(0);
        context.present(0);
        gc()->setTelemetry(nullptr);
        EXPECT_EQ(spans.names, (std::vector<std::string> { ".rend.screen", ".rend.screen" }));

        ASSERT_EQ(layer.presents(), 2);
        ASSERT_EQ(layer.presentedWidth(), kWidth);
        ASSERT_EQ(layer.presentedHeight(), kHeight);
        ASSERT_TRUE(surface.lock(nullptr));
        size_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
            differing
                += std::memcmp(row, layer.presentedImage().data() + size_t(y) * kWidth, kWidth * 4) != 0;
        }
        surface.unlock();
        EXPECT_EQ(differing, 0u) << "rows that differ";
    }
}

// The rows each scissor and read-back of a present covers, counted from
// the top of a screen height rows high, while it lives; the calls go on to
// the table in force when it was made.
class GLRowLog {
public:
    explicit GLRowLog(int32_t height)
        : m_height(height)
        , m_inner(&gl())
        , m_table(gl())
    {
        s_active = this;
        m_table.glScissor = [](GLint x, GLint y, GLsizei width, GLsizei rows) {
            s_active->scissors.push_back(s_active->fromTop(y, rows));
            s_active->scissorRects.push_back(s_active->rectFromTop(x, y, width, rows));
            s_active->m_inner->glScissor(x, y, width, rows);
        };
        m_table.glReadPixels
            = [](GLint x, GLint y, GLsizei width, GLsizei rows, GLenum format, GLenum type, void* pixels) {
                  s_active->reads.push_back(s_active->fromTop(y, rows));
                  s_active->readRects.push_back(s_active->rectFromTop(x, y, width, rows));
                  s_active->m_inner->glReadPixels(x, y, width, rows, format, type, pixels);
              };
        m_replaced = setGLEntryPoints(&m_table);
    }
    ~GLRowLog()
    {
        setGLEntryPoints(m_replaced);
        s_active = nullptr;
    }
    GLRowLog(const GLRowLog&) = delete;
    GLRowLog& operator=(const GLRowLog&) = delete;

    using Bands = std::vector<std::pair<int32_t, int32_t>>;
    Bands scissors;
    Bands reads;
    // The same as rectangles: left, top, right, bottom.
    using Rects = std::vector<std::array<int32_t, 4>>;
    Rects scissorRects;
    Rects readRects;

private:
    std::pair<int32_t, int32_t> fromTop(GLint y, GLsizei rows) const
    {
        return { m_height - y - rows, m_height - y };
    }
    std::array<int32_t, 4> rectFromTop(GLint x, GLint y, GLsizei width, GLsizei rows) const
    {
        return { x, m_height - y - rows, x + width, m_height - y };
    }

    static inline GLRowLog* s_active = nullptr;
    int32_t m_height;
    const GLEntryPoints* m_inner;
    GLEntryPoints m_table;
    const GLEntryPoints* m_replaced = nullptr;
};

// Rows of the root surface that differ from the layer's presented image.
size_t rowsDiffering(PixelSurface& surface, const EAGLLayer& layer)
{
    if (layer.presentedWidth() != surface.width() || layer.presentedHeight() != surface.height()
        || layer.presentedImage().size() < size_t(surface.width()) * size_t(surface.height()))
        return SIZE_MAX;
    if (!surface.lock(nullptr))
        return SIZE_MAX;
    size_t differing = 0;
    for (int32_t y = 0; y < surface.height(); ++y) {
        const auto* row
            = reinterpret_cast<const uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        differing += std::memcmp(row, layer.presentedImage().data() + size_t(y) * size_t(surface.width()),
                         size_t(surface.width()) * 4)
            != 0;
    }
    surface.unlock(1);
    return differing;
}

// Paints a rectangle of the surface in a pattern of seed and commits it.
void paintRect(PixelSurface& surface, const SurfaceRect& rect, uint32_t seed)
{
    ASSERT_TRUE(surface.lock(&rect));
    for (int32_t y = rect.ymin; y < rect.ymax; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        for (int32_t x = rect.xmin; x < rect.xmax; ++x)
            row[x] = 0xFF000000u | ((uint32_t(x * 7 + y * 131) ^ seed) & 0xFFFFFFu);
    }
    surface.unlock();
}

// Whether two of the rectangles (left, top, right, bottom) share a pixel.
bool anyOverlap(const GLRowLog::Rects& rects)
{
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (rects[i][0] < rects[j][2] && rects[j][0] < rects[i][2] && rects[i][1] < rects[j][3]
                && rects[j][1] < rects[i][3])
                return true;
    return false;
}

// What a present of the whole surface shows: another context and layer of
// its size, given its pixels.
std::vector<uint32_t> wholePresentOf(View& view, PixelSurface& surface)
{
    std::shared_ptr<EAGLContext> other = EAGLContext::create(EAGLContext::kAPI1);
    if (!other)
        return {};
    EAGLLayer layer(surface.width(), surface.height());
    layer.presentsThroughGL = true;
    SoftwareDisplayContext whole(&view, surface.width(), surface.height(), 2, other, &layer);
    if (!whole.createSurfaceBitmap() || !surface.lock(nullptr))
        return {};
    PixelSurface& copy = *whole.getRootSurface();
    if (copy.lock(nullptr)) {
        for (int32_t y = 0; y < surface.height(); ++y)
            std::memcpy(copy.getPixels() + ptrdiff_t(y) * copy.getRowBytes(),
                surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes(), size_t(surface.width()) * 4);
        copy.unlock();
    }
    surface.unlock(1);
    whole.present(0);
    return layer.presentedImage();
}

// Paints rows top to bottom of the surface in a pattern of seed and
// commits them as one band.
void paintBand(PixelSurface& surface, int32_t top, int32_t bottom, uint32_t seed)
{
    const SurfaceRect band { 0, surface.width(), top, bottom };
    ASSERT_TRUE(surface.lock(&band));
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        for (int32_t x = 0; x < surface.width(); ++x)
            row[x] = 0xFF000000u | ((uint32_t(x * 7 + y) ^ seed) & 0xFFFFFFu);
    }
    surface.unlock();
}

// Once the quad was drawn whole, a present draws and reads back only the
// rows committed since the last, and with none committed reads nothing;
// the layer still shows exactly the surface. A layer another context
// presented to since, or a resized context, is drawn and read whole.
TEST_F(SoftwareDisplayContextTest, APresentDrawsAndReadsBackOnlyTheCommittedRows)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    EAGLLayer layer(120, 90);
    layer.presentsThroughGL = true;
    SoftwareDisplayContext context(&view(), 120, 90, 2, gles1, &layer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    PixelSurface& surface = *context.getRootSurface();
    paintBand(surface, 0, 90, 1);
    context.present(0);
    ASSERT_EQ(rowsDiffering(surface, layer), 0u);

    struct Step {
        const char* name;
        int32_t top, bottom; // the band painted (none: top == bottom)
        int64_t scissors, draws, reads;
    };
    const Step steps[] = {
        { "a band", 30, 47, 1, 1, 1 },
        { "nothing committed", 0, 0, 0, 0, 0 },
        { "the first row", 0, 1, 1, 1, 1 },
        { "the last rows", 80, 90, 1, 1, 1 },
    };
    uint32_t seed = 2;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.top < step.bottom)
            paintBand(surface, step.top, step.bottom, seed++);
        GLCallRecorder calls;
        context.present(0);
        EXPECT_EQ(calls.count(GLCall::glScissor), step.scissors);
        EXPECT_EQ(calls.count(GLCall::glDrawArrays), step.draws);
        EXPECT_EQ(calls.count(GLCall::glReadPixels), step.reads);
        EXPECT_EQ(rowsDiffering(surface, layer), 0u);
    }
    // Two bands before one present: both are shown.
    paintBand(surface, 10, 12, seed++);
    paintBand(surface, 60, 64, seed++);
    context.present(0);
    EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "two bands";

    // Another context's present: the layer holds its image, so the next
    // present of the first reads its renderbuffer whole.
    {
        std::shared_ptr<EAGLContext> second = EAGLContext::create(EAGLContext::kAPI1);
        ASSERT_NE(second, nullptr);
        SoftwareDisplayContext other(&view(), 120, 90, 2, second, &layer);
        ASSERT_TRUE(other.createSurfaceBitmap());
        paintBand(*other.getRootSurface(), 0, 90, 99);
        other.present(0);
        ASSERT_EQ(rowsDiffering(*other.getRootSurface(), layer), 0u);
    }
    paintBand(surface, 40, 41, seed++);
    paintBand(surface, 70, 71, seed++);
    {
        GLRowLog rows(90);
        context.present(0);
        EXPECT_EQ(rows.reads, (GLRowLog::Bands { { 0, 90 } })) << "read whole";
    }
    EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "after another context's present";

    // A resize takes new storage: the next present draws whole.
    const int32_t size[2] = { 100, 70 };
    ASSERT_TRUE(context.resize(size, size));
    PixelSurface& resized = *context.getRootSurface();
    paintBand(resized, 0, 70, seed++);
    paintBand(resized, 20, 22, seed++);
    GLCallRecorder calls;
    {
        GLRowLog rows(70);
        context.present(0);
        EXPECT_EQ(rows.reads, (GLRowLog::Bands { { 0, 70 } })) << "read whole";
    }
    EXPECT_EQ(calls.count(GLCall::glScissor), 0);
    EXPECT_EQ(calls.count(GLCall::glDrawArrays), 1);
    EXPECT_EQ(layer.presentedWidth(), 100);
    EXPECT_EQ(rowsDiffering(resized, layer), 0u) << "after the resize";
}

// Rows committed between presents are kept as disjoint bands, those fewer
// than kRectGap rows apart as one, more than kMaxRects as one span;
// each band is drawn under its own scissor and read back alone, the rows
// between neither, and the layer shows exactly the surface.
TEST_F(SoftwareDisplayContextTest, SeparateBandsArePresentedAloneAndNearOnesMerged)
{
    static_assert(SoftwareDisplayContext::kRectGap == 16);
    constexpr int32_t kMax = SoftwareDisplayContext::kMaxRects;
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    // Room for one band more than are kept, each 2 rows, 25 apart.
    constexpr int32_t kHeight = std::max(120, (kMax + 1) * 25 + 10);
    EAGLLayer layer(100, kHeight);
    layer.presentsThroughGL = true;
    SoftwareDisplayContext context(&view(), 100, kHeight, 2, gles1, &layer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    PixelSurface& surface = *context.getRootSurface();
    paintBand(surface, 0, kHeight, 1);
    context.present(0);
    ASSERT_EQ(rowsDiffering(surface, layer), 0u);

    using Bands = GLRowLog::Bands;
    // n bands of 2 rows, 25 apart from row 0: none near another.
    const auto apart = [](int32_t n) {
        Bands bands;
        for (int32_t i = 0; i < n; ++i)
            bands.emplace_back(i * 25, i * 25 + 2);
        return bands;
    };
    const Bands tooMany = apart(kMax + 1);
    Bands andOneMore = tooMany;
    andOneMore.emplace_back(tooMany.back().second + 8, tooMany.back().second + 9);
    const struct {
        const char* name;
        Bands committed; // in the order of their commits
        Bands kept;
    } cases[] = {
        { "two far apart", { { 10, 12 }, { 60, 64 } }, { { 10, 12 }, { 60, 64 } } },
        { "in either order", { { 60, 64 }, { 10, 12 } }, { { 10, 12 }, { 60, 64 } } },
        { "a gap under the limit", { { 10, 12 }, { 27, 30 } }, { { 10, 30 } } },
        { "a gap of the limit", { { 10, 12 }, { 28, 30 } }, { { 10, 12 }, { 28, 30 } } },
        { "overlapping", { { 10, 20 }, { 15, 25 }, { 12, 14 } }, { { 10, 25 } } },
        { "near the second of two", { { 10, 12 }, { 60, 64 }, { 30, 45 } }, { { 10, 12 }, { 30, 64 } } },
        { "bridging two", { { 10, 12 }, { 40, 44 }, { 20, 30 } }, { { 10, 44 } } },
        { "at the edges", { { 0, 1 }, { kHeight - 1, kHeight } }, { { 0, 1 }, { kHeight - 1, kHeight } } },
        { "as many as are kept", apart(kMax), apart(kMax) },
        { "one more: one span", tooMany, { { 0, tooMany.back().second } } },
        { "another after the span", andOneMore, { { 0, andOneMore.back().second } } },
    };
    uint32_t seed = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [top, bottom] : c.committed)
            paintBand(surface, top, bottom, seed++);
        Bands kept;
        for (int32_t i = 0; i < context.changedRectCount(); ++i)
            kept.emplace_back(context.changedRects()[i].top, context.changedRects()[i].bottom);
        EXPECT_EQ(kept, c.kept);
        GLCallRecorder calls;
        GLRowLog rows(kHeight);
        context.present(0);
        EXPECT_EQ(rows.scissors, c.kept);
        EXPECT_EQ(rows.reads, c.kept);
        EXPECT_EQ(calls.count(GLCall::glDrawArrays), int64_t(c.kept.size()));
        EXPECT_EQ(rowsDiffering(surface, layer), 0u);
        EXPECT_EQ(context.changedRectCount(), 0) << "all presented";
    }

    // The image of banded presents is that of a whole one: another context
    // of the surface's size, given its pixels, presents them whole.
    ASSERT_TRUE(surface.lock(nullptr));
    std::vector<uint32_t> pixels(size_t(100) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(pixels.data() + size_t(y) * 100,
            surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes(), 100 * 4);
    surface.unlock(1);
    const std::vector<uint32_t> banded = layer.presentedImage();
    std::shared_ptr<EAGLContext> second = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(second, nullptr);
    EAGLLayer wholeLayer(100, kHeight);
    wholeLayer.presentsThroughGL = true;
    SoftwareDisplayContext whole(&view(), 100, kHeight, 2, second, &wholeLayer);
    ASSERT_TRUE(whole.createSurfaceBitmap());
    PixelSurface& copy = *whole.getRootSurface();
    ASSERT_TRUE(copy.lock(nullptr));
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(
            copy.getPixels() + ptrdiff_t(y) * copy.getRowBytes(), pixels.data() + size_t(y) * 100, 100 * 4);
    copy.unlock();
    {
        GLRowLog rows(kHeight);
        whole.present(0);
        EXPECT_EQ(rows.reads, (Bands { { 0, kHeight } }));
    }
    EXPECT_TRUE(wholeLayer.presentedImage() == banded) << "banded presents show a whole present's image";
}

// Rectangles committed between presents are kept apart across as well as
// down, those nearer than kRectGap both ways as one when that adds at most
// kRectGap rows of the screen (grown, one may take in another it missed),
// more than kMaxRects as one around them all; each is
// uploaded, drawn under its own scissor and read back alone, and the layer
// then shows what a whole present of the surface shows. A renderbuffer of
// another size than the surface, or a resized one, is drawn and read whole.
TEST_F(SoftwareDisplayContextTest, DirtyRectanglesArePresentedAloneAndShowAWholePresent)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    constexpr int32_t kWidth = 160;
    constexpr int32_t kHeight = 120;
    static_assert(SoftwareDisplayContext::kMaxRects < 24, "the grid below holds 24");
    EAGLLayer layer(kWidth, kHeight);
    layer.presentsThroughGL = true;
    SoftwareDisplayContext context(&view(), kWidth, kHeight, 2, gles1, &layer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    PixelSurface& surface = *context.getRootSurface();
    paintRect(surface, { 0, kWidth, 0, kHeight }, 1);
    context.present(0);
    ASSERT_EQ(rowsDiffering(surface, layer), 0u);

    using Rects = GLRowLog::Rects;
    // One more 5 x 5 rectangle than are kept, 30 apart on a grid across the
    // screen (its last row 5 from the bottom), kept as one around them.
    std::vector<SurfaceRect> tooMany;
    for (int32_t i = 0; i <= SoftwareDisplayContext::kMaxRects; ++i)
        tooMany.push_back({ (i % 6) * 30, (i % 6) * 30 + 5, (i / 6) * 30, (i / 6) * 30 + 5 });
    SurfaceRect around = tooMany.front();
    for (const SurfaceRect& r : tooMany)
        around = { std::min(around.xmin, r.xmin), std::max(around.xmax, r.xmax),
            std::min(around.ymin, r.ymin), std::max(around.ymax, r.ymax) };
    // Five bars down the screen, 20 apart, crossed by rows of the whole
    // width 30 apart: cut apart, each bar into its pieces between the rows
    // (one row: 11 pieces, two: 17, more than are kept).
    const auto crossedBars = [](int32_t rows) {
        std::vector<SurfaceRect> bars;
        for (int32_t i = 0; i < 5; ++i)
            bars.push_back({ i * 30, i * 30 + 10, 0, kHeight });
        for (int32_t j = 0; j < rows; ++j)
            bars.push_back({ 0, kWidth, j * 40 + 10, j * 40 + 20 });
        return bars;
    };
    static_assert(11 <= SoftwareDisplayContext::kMaxRects && SoftwareDisplayContext::kMaxRects < 17);
    Rects barPieces;
    for (int32_t i = 0; i < 5; ++i)
        barPieces.push_back({ i * 30, 0, i * 30 + 10, 10 });
    barPieces.push_back({ 0, 10, kWidth, 20 });
    for (int32_t i = 0; i < 5; ++i)
        barPieces.push_back({ i * 30, 20, i * 30 + 10, kHeight });
    const struct {
        const char* name;
        std::vector<SurfaceRect> committed; // xmin, xmax, ymin, ymax, in the order of their commits
        Rects kept; // left, top, right, bottom
    } cases[] = {
        { "one", { { 20, 50, 30, 45 } }, { { 20, 30, 50, 45 } } },
        { "several apart", { { 40, 60, 80, 100 }, { 100, 110, 0, 10 }, { 0, 10, 0, 10 } },
            { { 0, 0, 10, 10 }, { 100, 0, 110, 10 }, { 40, 80, 60, 100 } } },
        { "near across", { { 10, 20, 10, 20 }, { 30, 40, 12, 18 } }, { { 10, 10, 40, 20 } } },
        { "a gap of the limit across", { { 10, 20, 10, 20 }, { 36, 46, 10, 20 } },
            { { 10, 10, 20, 20 }, { 36, 10, 46, 20 } } },
        { "near down, far across", { { 0, 10, 10, 20 }, { 100, 110, 22, 30 } },
            { { 0, 10, 10, 20 }, { 100, 22, 110, 30 } } },
        { "touching", { { 10, 20, 10, 20 }, { 20, 30, 10, 20 } }, { { 10, 10, 30, 20 } } },
        { "grown into another", { { 10, 20, 10, 20 }, { 60, 70, 10, 40 }, { 30, 58, 42, 50 } },
            { { 10, 10, 70, 50 } } },
        { "touching, joined only when that adds nothing",
            { { 10, 20, 10, 20 }, { 60, 70, 10, 40 }, { 30, 62, 40, 50 } },
            { { 10, 10, 20, 20 }, { 60, 10, 70, 40 }, { 30, 40, 62, 50 } } },
        { "overlapping corners, cut apart", { { 0, 40, 0, 40 }, { 20, 60, 20, 60 } },
            { { 0, 0, 40, 20 }, { 0, 20, 60, 40 }, { 20, 40, 60, 60 } } },
        { "a cross, cut apart", { { 0, 60, 20, 30 }, { 25, 35, 0, 50 } },
            { { 25, 0, 35, 20 }, { 0, 20, 60, 30 }, { 25, 30, 35, 50 } } },
        { "one inside another", { { 10, 50, 10, 50 }, { 20, 30, 20, 30 } }, { { 10, 10, 50, 50 } } },
        { "bars crossed by a row, cut while the pieces fit", crossedBars(1), barPieces },
        { "at the screen's corners",
            { { 0, 5, 0, 5 }, { 155, 160, 115, 120 }, { 155, 160, 0, 5 }, { 0, 5, 115, 120 } },
            { { 0, 0, 5, 5 }, { 155, 0, 160, 5 }, { 0, 115, 5, 120 }, { 155, 115, 160, 120 } } },
        { "one more than are kept: one around them all", tooMany,
            { { around.xmin, around.ymin, around.xmax, around.ymax } } },
        { "rows and a rectangle", { { 0, 160, 50, 60 }, { 10, 20, 90, 100 } },
            { { 0, 50, 160, 60 }, { 10, 90, 20, 100 } } },
        { "near rows, joined adding fewer than kRectGap rows", { { 0, 160, 10, 20 }, { 0, 150, 22, 30 } },
            { { 0, 10, 160, 30 } } },
        { "near rows, joined adding more than kRectGap rows", { { 0, 160, 10, 20 }, { 0, 10, 22, 40 } },
            { { 0, 10, 160, 20 }, { 0, 22, 10, 40 } } },
        { "the whole screen", { { 0, 160, 0, 120 } }, { { 0, 0, 160, 120 } } },
    };
    uint32_t seed = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLCallRecorder calls;
        for (const SurfaceRect& rect : c.committed)
            paintRect(surface, rect, seed++);
        EXPECT_EQ(calls.count(GLCall::glTexSubImage2D), int64_t(c.committed.size())) << "one upload each";
        Rects kept;
        for (int32_t i = 0; i < context.changedRectCount(); ++i) {
            const SoftwareDisplayContext::Rect& rect = context.changedRects()[i];
            kept.push_back({ rect.left, rect.top, rect.right, rect.bottom });
        }
        EXPECT_EQ(kept, c.kept);
        {
            GLRowLog rows(kHeight);
            context.present(0);
            EXPECT_EQ(rows.scissorRects, c.kept);
            EXPECT_FALSE(anyOverlap(rows.scissorRects)) << "no pixel drawn twice";
            EXPECT_EQ(rows.readRects, c.kept);
        }
        EXPECT_EQ(calls.count(GLCall::glDrawArrays), int64_t(c.kept.size()));
        EXPECT_EQ(rowsDiffering(surface, layer), 0u);
        EXPECT_TRUE(layer.presentedImage() == wholePresentOf(view(), surface)) << "a whole present's image";
    }

    // More pieces than are kept: the overlaps are joined instead, and the
    // layer still shows a whole present.
    {
        for (const SurfaceRect& rect : crossedBars(2))
            paintRect(surface, rect, seed++);
        GLRowLog rows(kHeight);
        context.present(0);
        EXPECT_LE(rows.scissorRects.size(), size_t(SoftwareDisplayContext::kMaxRects));
        EXPECT_FALSE(anyOverlap(rows.scissorRects));
        EXPECT_EQ(rows.readRects, rows.scissorRects);
        EXPECT_TRUE(layer.presentedImage() == wholePresentOf(view(), surface)) << "a whole present's image";
    }

    // A resize between frames: the first present after it is whole, the
    // next only what was committed.
    const int32_t size[2] = { 100, 70 };
    ASSERT_TRUE(context.resize(size, size));
    PixelSurface& resized = *context.getRootSurface();
    paintRect(resized, { 0, 100, 0, 70 }, seed++);
    paintRect(resized, { 30, 40, 20, 22 }, seed++);
    for (const Rects& read : { Rects { { 0, 0, 100, 70 } }, Rects { { 60, 50, 70, 60 } } }) {
        SCOPED_TRACE(read.size());
        {
            GLRowLog rows(70);
            context.present(0);
            EXPECT_EQ(rows.readRects, read);
        }
        EXPECT_EQ(rowsDiffering(resized, layer), 0u);
        EXPECT_TRUE(layer.presentedImage() == wholePresentOf(view(), resized)) << "a whole present's image";
        paintRect(resized, { 60, 70, 50, 60 }, seed++);
    }

    // A renderbuffer not one for one with the surface: each present draws
    // the quad whole and reads the renderbuffer whole.
    EAGLLayer larger(200, 150);
    larger.presentsThroughGL = true;
    SoftwareDisplayContext stretched(&view(), kWidth, kHeight, 2, gles1, &larger);
    ASSERT_TRUE(stretched.createSurfaceBitmap());
    PixelSurface& small = *stretched.getRootSurface();
    paintRect(small, { 0, kWidth, 0, kHeight }, seed++);
    stretched.present(0);
    paintRect(small, { 10, 20, 10, 20 }, seed++);
    GLRowLog rows(150);
    stretched.present(0);
    EXPECT_TRUE(rows.scissorRects.empty());
    EXPECT_EQ(rows.readRects, (Rects { { 0, 0, 200, 150 } }));
}

// Committed rectangles of a 160 x 120 surface, in the order of their
// commits (xmin, xmax, ymin, ymax), none in its bottom-right 20 x 10.
struct CommitCase {
    const char* name;
    std::vector<SurfaceRect> committed;
};
std::vector<CommitCase> headlessCommitCases()
{
    std::vector<SurfaceRect> many;
    for (int32_t i = 0; i <= SoftwareDisplayContext::kMaxRects; ++i)
        many.push_back({ (i % 6) * 22, (i % 6) * 22 + 5, (i / 6) * 30, (i / 6) * 30 + 5 });
    return {
        { "one", { { 20, 50, 30, 45 } } },
        { "nothing", {} },
        { "several apart", { { 40, 60, 80, 100 }, { 100, 110, 0, 10 }, { 0, 10, 0, 10 } } },
        { "overlapping corners", { { 0, 40, 0, 40 }, { 20, 60, 20, 60 } } },
        { "a cross", { { 0, 60, 20, 30 }, { 25, 35, 0, 50 } } },
        { "near rows", { { 0, 160, 10, 20 }, { 0, 150, 22, 30 } } },
        { "the edges", { { 0, 160, 0, 1 }, { 0, 1, 0, 100 }, { 139, 140, 0, 120 }, { 0, 140, 109, 110 } } },
        { "more than are kept", many },
    };
}

// Paints a rectangle of the surface in a pattern of seed, half of it
// translucent, and commits it or (discard) unlocks it committing nothing.
void paintTranslucent(PixelSurface& surface, const SurfaceRect& rect, uint32_t seed, bool discard = false)
{
    ASSERT_TRUE(surface.lock(&rect));
    for (int32_t y = rect.ymin; y < rect.ymax; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        for (int32_t x = rect.xmin; x < rect.xmax; ++x)
            row[x] = ((x + y) % 2 ? 0xFF000000u : 0x80000000u)
                | ((uint32_t(x * 7 + y * 131) ^ seed) & 0x7F7F7Fu);
    }
    surface.unlock(discard ? 1 : 0);
}

// Headless, a present copies the committed pieces from the surface into
// the layer's image, with no upload, draw or read-back through the driver,
// and the image is byte for byte what a present through GL of the same
// commits shows (a twin on a context of its own), translucent pixels too:
// the first present, pieces, unread frames, after another's present to the
// layer and after a resize.
TEST_F(SoftwareDisplayContextTest, AHeadlessPresentShowsWhatAPresentThroughGLShows)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    std::shared_ptr<EAGLContext> twinGL = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    ASSERT_NE(twinGL, nullptr);
    EAGLLayer layer(160, 120);
    EAGLLayer twinLayer(160, 120);
    twinLayer.presentsThroughGL = true;
    SoftwareDisplayContext context(&view(), 160, 120, 2, gles1, &layer);
    SoftwareDisplayContext twin(&view(), 160, 120, 2, twinGL, &twinLayer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    ASSERT_TRUE(twin.createSurfaceBitmap());
    uint32_t seed = 1;
    const auto paint = [&](const SurfaceRect& rect) {
        GLCallRecorder calls;
        paintTranslucent(*context.getRootSurface(), rect, seed);
        EXPECT_EQ(calls.count(GLCall::glTexSubImage2D), 0) << "no upload";
        paintTranslucent(*twin.getRootSurface(), rect, seed++);
    };
    const auto presentBoth = [&] {
        GLCallRecorder calls;
        context.present(0);
        EXPECT_EQ(calls.count(GLCall::glDrawArrays), 0);
        EXPECT_EQ(calls.count(GLCall::glReadPixels), 0);
        EXPECT_EQ(calls.count(GLCall::glScissor), 0);
        twin.present(0);
    };
    paint({ 0, 160, 0, 120 });
    presentBoth();
    EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage()) << "the first present";
    EXPECT_EQ(layer.presents(), 1);
    for (const CommitCase& c : headlessCommitCases()) {
        SCOPED_TRACE(c.name);
        for (const SurfaceRect& rect : c.committed)
            paint(rect);
        presentBoth();
        EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage());
    }
    layer.presentsUnread = twinLayer.presentsUnread = true;
    paint({ 10, 30, 10, 30 });
    presentBoth();
    paint({ 100, 130, 50, 70 });
    presentBoth();
    layer.presentsUnread = twinLayer.presentsUnread = false;
    presentBoth();
    EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage()) << "after unread frames";
    {
        std::shared_ptr<EAGLContext> third = EAGLContext::create(EAGLContext::kAPI1);
        ASSERT_NE(third, nullptr);
        SoftwareDisplayContext other(&view(), 160, 120, 2, third, &layer);
        ASSERT_TRUE(other.createSurfaceBitmap());
        paintRect(*other.getRootSurface(), { 0, 160, 0, 120 }, 99);
        other.present(0);
    }
    paint({ 20, 30, 20, 30 });
    presentBoth();
    EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage()) << "after another's present";
    const int32_t size[2] = { 100, 70 };
    ASSERT_TRUE(context.resize(size, size));
    ASSERT_TRUE(twin.resize(size, size));
    paint({ 10, 40, 5, 25 });
    presentBoth();
    EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage()) << "after the resize";
    paint({ 50, 60, 30, 40 });
    presentBoth();
    EXPECT_EQ(layer.presentedWidth(), 100);
    EXPECT_TRUE(layer.presentedImage() == twinLayer.presentedImage()) << "pieces after the resize";
}

// The copy takes exactly the committed pieces: pixels changed without a
// commit (a discarding unlock) stay out of the image, so a committed piece
// left out would show as they do; the first present, one after another's
// present to the layer and one after a resize copy the whole surface.
// Frames nobody reads copy nothing, and the next one read every piece
// committed since. A GL present after copies draws the whole surface. A
// window layer still draws through GL.
TEST_F(SoftwareDisplayContextTest, AHeadlessPresentCopiesOnlyTheCommittedPieces)
{
    EAGLContext::setRefusedAPIs(0);
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    ASSERT_NE(gles1, nullptr);
    EAGLLayer layer(160, 120);
    SoftwareDisplayContext context(&view(), 160, 120, 2, gles1, &layer);
    ASSERT_TRUE(context.createSurfaceBitmap());
    PixelSurface& surface = *context.getRootSurface();
    // Never committed; its 10 rows differ after every copy of pieces.
    const SurfaceRect stray { 140, 160, 110, 120 };
    const size_t strayRows = 10;
    uint32_t seed = 1;
    paintTranslucent(surface, { 0, 160, 0, 120 }, seed++);
    paintTranslucent(surface, stray, seed++, true);
    context.present(0);
    EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "the first present is whole";
    for (const CommitCase& c : headlessCommitCases()) {
        SCOPED_TRACE(c.name);
        for (const SurfaceRect& rect : c.committed)
            paintTranslucent(surface, rect, seed++);
        paintTranslucent(surface, stray, seed++, true);
        context.present(0);
        EXPECT_EQ(rowsDiffering(surface, layer), strayRows) << "only what was never committed";
    }

    // Unread frames copy nothing; the next read one takes all they left.
    const std::vector<uint32_t> before = layer.presentedImage();
    layer.presentsUnread = true;
    paintTranslucent(surface, { 10, 30, 10, 30 }, seed++);
    context.present(0);
    paintTranslucent(surface, { 100, 130, 50, 70 }, seed++);
    paintTranslucent(surface, { 0, 160, 90, 95 }, seed++);
    context.present(0);
    EXPECT_TRUE(layer.presentSkipped);
    EXPECT_TRUE(layer.presentedImage() == before) << "nothing copied for unread frames";
    layer.presentsUnread = false;
    context.present(0);
    EXPECT_EQ(rowsDiffering(surface, layer), strayRows) << "every piece since the last copy";

    // Asked for the GL present after copies, the texture misses what went
    // only to the layer: it takes the whole surface and is drawn whole.
    {
        layer.presentsThroughGL = true;
        GLCallRecorder calls;
        paintTranslucent(surface, { 30, 40, 30, 40 }, seed++);
        context.present(0);
        EXPECT_EQ(calls.count(GLCall::glTexSubImage2D), 2) << "the piece, then the whole surface";
        EXPECT_EQ(calls.count(GLCall::glScissor), 0) << "drawn whole";
        EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "through GL after copies";
        layer.presentsThroughGL = false;
        paintTranslucent(surface, { 30, 40, 30, 40 }, seed++);
        context.present(0);
        EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "a copy after a GL present is whole";
    }

    // Another's present to the layer, then a resize: each next copy whole.
    {
        std::shared_ptr<EAGLContext> third = EAGLContext::create(EAGLContext::kAPI1);
        ASSERT_NE(third, nullptr);
        SoftwareDisplayContext other(&view(), 160, 120, 2, third, &layer);
        ASSERT_TRUE(other.createSurfaceBitmap());
        paintRect(*other.getRootSurface(), { 0, 160, 0, 120 }, 99);
        other.present(0);
        ASSERT_EQ(rowsDiffering(*other.getRootSurface(), layer), 0u);
    }
    paintTranslucent(surface, { 20, 30, 20, 30 }, seed++);
    context.present(0);
    EXPECT_EQ(rowsDiffering(surface, layer), 0u) << "whole after another's present";
    const int32_t size[2] = { 100, 70 };
    ASSERT_TRUE(context.resize(size, size));
    PixelSurface& resized = *context.getRootSurface();
    paintTranslucent(resized, { 10, 40, 5, 25 }, seed++);
    paintTranslucent(resized, { 90, 100, 60, 70 }, seed++, true);
    context.present(0);
    EXPECT_EQ(rowsDiffering(resized, layer), 0u) << "whole after the resize";
    paintTranslucent(resized, { 50, 60, 30, 40 }, seed++);
    paintTranslucent(resized, { 90, 100, 60, 70 }, seed++, true);
    context.present(0);
    EXPECT_EQ(rowsDiffering(resized, layer), 10u) << "pieces after the resize";

    // A window layer draws through GL whatever it asks (its window here is
    // none the driver can reach, so it keeps no image).
    EAGLLayer windowed(160, 120);
    windowed.setNativeWindow(1);
    SoftwareDisplayContext shown(&view(), 160, 120, 2, gles1, &windowed);
    ASSERT_TRUE(shown.createSurfaceBitmap());
    GLCallRecorder calls;
    paintRect(*shown.getRootSurface(), { 0, 160, 0, 120 }, 7);
    shown.present(0);
    EXPECT_EQ(calls.count(GLCall::glTexSubImage2D), 1);
    EXPECT_EQ(calls.count(GLCall::glDrawArrays), 1);
    EXPECT_TRUE(windowed.presentedImage().empty());
}

} // namespace
