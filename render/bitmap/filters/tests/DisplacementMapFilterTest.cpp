// render/bitmap/filters/tests/DisplacementMapFilterTest.cpp: offsets read
// from the map, sub-pixel weights, each mode's edges, the colour mode's
// growth and fill, large scales and filtering in place.
#include "render/bitmap/filters/tests/FilterFixture.h"

#include "render/bitmap/filters/DisplacementMap.h"
#include "render/software/raster/PixelOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using filtertest::fillRandom;
using filtertest::fillSolid;
using filtertest::surface;

// A map held in a memory surface at its own size.
class MemoryMap final : public DisplacementMap {
public:
    MemoryMap(int32_t w, int32_t h, uint32_t argb)
        : m_surface(filtertest::surface(w, h))
    {
        fillSolid(*m_surface, argb);
    }
    void commitChanges() override { ++commits; }
    int32_t width() const override { return m_surface->width(); }
    int32_t height() const override { return m_surface->height(); }
    PixelSurface* surface() override { return m_surface.get(); }
    PixelSurface* scaledSurface(int32_t, int32_t, int32_t) override { return nullptr; }
    void set(int32_t x, int32_t y, uint32_t argb) { m_surface->fillRect({ x, x + 1, y, y + 1 }, argb); }

    int commits = 0;

private:
    std::unique_ptr<MemoryPixelSurface> m_surface;
};

// A source of w × 1 whose pixel x is opaque with blue x.
std::unique_ptr<MemoryPixelSurface> rampRow(int32_t w)
{
    auto s = surface(w, 1);
    filterref::Image image { w, 1, std::vector<uint32_t>(size_t(w)) };
    for (int32_t x = 0; x < w; ++x)
        image.at(x, 0) = 0xFF000000 | uint32_t(x);
    filterref::writeSurface(*s, image);
    return s;
}

std::unique_ptr<SDisplacementMapFilter> mapFilter(
    std::shared_ptr<DisplacementMap> map, int32_t componentX, float scaleX, int32_t mode)
{
    auto f = std::make_unique<SDisplacementMapFilter>();
    f->mapBitmap = std::move(map);
    f->componentX = componentX;
    f->scaleX = scaleX;
    f->mode = mode;
    return f;
}

// The filter over the whole of src into a surface of the generated size.
filterref::Image displaced(const SDisplacementMapFilter& f, PixelSurface& src)
{
    const SurfaceRect all { 0, src.width(), 0, src.height() };
    const filtertest::OutputPlacement p = filtertest::placeOutput(f, all, all);
    auto dst = surface(p.width, p.height);
    EXPECT_TRUE(f.apply(&src, all, dst.get(), p.dstRect, all, {}, {}));
    return filterref::readSurface(*dst);
}

TEST(DisplacementMapFilter, MapValuesMoveSamples)
{
    auto src = rampRow(200);
    const struct {
        const char* name;
        uint32_t mapPixel;
        int32_t componentX;
        float scaleX;
        uint32_t expectedAt0; // output pixel 0
    } cases[] = {
        { "128 leaves the pixel", 0xFF800000, 1, 256, 0xFF000000 },
        { "255 at 256 moves 127 pixels", 0xFFFF0000, 1, 256, 0xFF00007F },
        // 64 × 1 >> 8 = 64/256: (192 × c0 + 64 × c1) >> 8 per channel.
        { "192 at 1 is a quarter pixel", 0xFFC00000, 1, 1, 0xFF000000 },
        { "green channel", 0xFF00FF00, 2, 256, 0xFF00007F },
        { "blue channel", 0xFF0000FF, 4, 256, 0xFF00007F },
        { "alpha channel", 0xFF000000, 8, 256, 0xFF00007F },
        { "component 3 does nothing", 0xFFFFFF00, 3, 256, 0xFF000000 },
        { "NaN scale does nothing", 0xFFFF0000, 1, std::nanf(""), 0xFF000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = mapFilter(std::make_shared<MemoryMap>(200, 1, c.mapPixel), c.componentX, c.scaleX,
            SDisplacementMapFilter::kClamp);
        const filterref::Image out = displaced(*f, *src);
        EXPECT_EQ(out.at(0, 0), c.expectedAt0);
    }
    // The quarter pixel mixes the next column in, weights not renormalised.
    auto quarter
        = mapFilter(std::make_shared<MemoryMap>(200, 1, 0xFFC00000), 1, 1, SDisplacementMapFilter::kClamp);
    const filterref::Image out = displaced(*quarter, *src);
    // Blue of x = 100: (192 × 100 + 64 × 101) >> 8 = 100; alpha (256 × 255) >> 8.
    EXPECT_EQ(out.at(100, 0), 0xFF000064u);
    EXPECT_EQ(out.at(199, 0), 0xFF0000C7u);
}

TEST(DisplacementMapFilter, ModesAtTheEdges)
{
    auto src = rampRow(10);
    // Map 0 with scale 2: one pixel to the left ((0 - 128) × 512 >> 8 = -256).
    const struct {
        int32_t mode;
        uint32_t expectedAt0;
    } cases[] = {
        { SDisplacementMapFilter::kWrap, 0xFF000009 }, // u = -1 reads column W - 1
        { SDisplacementMapFilter::kClamp, 0xFF000000 },
        { SDisplacementMapFilter::kIgnore, 0xFF000000 }, // the undisplaced pixel
        { 7, 0 }, // an unknown mode samples nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto f = mapFilter(std::make_shared<MemoryMap>(10, 1, 0xFF000000), 1, 2, c.mode);
        const filterref::Image out = displaced(*f, *src);
        EXPECT_EQ(out.at(0, 0), c.expectedAt0);
        if (c.mode != 7) {
            EXPECT_EQ(out.at(5, 0), 0xFF000004u);
        }
    }
}

TEST(DisplacementMapFilter, IgnoreKeepsOnlyTheUndisplacedAxis)
{
    // Both axes from red and green: x moves 3 right, y 1 down.
    auto src = surface(6, 4);
    filterref::Image image { 6, 4, std::vector<uint32_t>(24) };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            image.at(x, y) = 0xFF000000 | uint32_t(y) << 8 | uint32_t(x);
    filterref::writeSurface(*src, image);
    // At t = 129, (t - 128) × 256 × 768 >> 8 = 768/256: 3 pixels.
    auto f = mapFilter(
        std::make_shared<MemoryMap>(6, 4, 0xFF818100), 1, 3 * 256, SDisplacementMapFilter::kIgnore);
    f->componentY = 2;
    f->scaleY = 1 * 256;
    const filterref::Image out = displaced(*f, *src);
    EXPECT_EQ(out.at(1, 1), 0xFF000204u); // both inside
    EXPECT_EQ(out.at(3, 1), 0xFF000203u); // x target 6 is outside: x stays 3
    EXPECT_EQ(out.at(1, 3), 0xFF000304u); // y target 4 is outside: y stays 3
}

TEST(DisplacementMapFilter, ColorModeGrowsAndFills)
{
    auto src = surface(8, 8);
    fillSolid(*src, 0xFF00FF00);
    // Extremes: one map pixel at 255 (127 from 128), the rest 128.
    auto map = std::make_shared<MemoryMap>(8, 8, 0xFF808080);
    map->set(0, 0, 0xFFFF8080);
    auto f = mapFilter(map, 1, 16, SDisplacementMapFilter::kColor);
    f->color = 0x80FF0000;
    SurfaceRect out;
    ASSERT_TRUE(f->generateRect({ 0, 8, 0, 8 }, { 0, 8, 0, 8 }, &out, 1, {}));
    // trunc(16 × 127 / 256) = 7 on each side of x; y has no component.
    EXPECT_EQ(out.xmin, -7);
    EXPECT_EQ(out.xmax, 15);
    EXPECT_EQ(out.ymin, 0);
    EXPECT_EQ(out.ymax, 8);
    EXPECT_TRUE(f->extremesReady);
    EXPECT_EQ(f->maxDispX, 127);
    const filterref::Image result = displaced(*f, *src);
    ASSERT_EQ(result.w, 22);
    const uint32_t fill = 0x80800000; // the colour premultiplied
    EXPECT_EQ(result.at(0, 3), fill); // beyond the source
    EXPECT_EQ(result.at(21, 3), fill);
    EXPECT_EQ(result.at(10, 3), 0xFF00FF00u); // inside, undisplaced
    EXPECT_EQ(f->premultipliedColor, fill);
    // The other modes stay inside the source.
    f->mode = SDisplacementMapFilter::kWrap;
    ASSERT_TRUE(f->generateRect({ 0, 8, 0, 8 }, { 2, 6, 2, 6 }, &out, 1, {}));
    EXPECT_EQ(out.xmin, 0);
    EXPECT_EQ(out.xmax, 8);
}

TEST(DisplacementMapFilter, OutsideTheMapCopiesTheSource)
{
    std::mt19937 random(9);
    auto src = surface(12, 10);
    fillRandom(*src, random);
    // A 4 × 3 map at (5, 4) that would move everything one pixel left.
    auto f = mapFilter(std::make_shared<MemoryMap>(4, 3, 0xFF000000), 1, 2, SDisplacementMapFilter::kClamp);
    f->mapPointX = 5;
    f->mapPointY = 4;
    const filterref::Image in = filterref::readSurface(*src);
    const filterref::Image out = displaced(*f, *src);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool underMap = x >= 5 && x < 9 && y >= 4 && y < 7;
            ASSERT_EQ(out.at(x, y), underMap ? in.at(x - 1, y) : in.at(x, y)) << x << "," << y;
        }
    // Without a map the source is copied unchanged.
    f->mapBitmap.reset();
    EXPECT_EQ(displaced(*f, *src).px, in.px);
}

// The sampling of every mode against the formulas, channel by channel, on
// random sources and maps.
TEST(DisplacementMapFilter, SamplingFollowsTheFormulas)
{
    std::mt19937 random(21);
    const int32_t w = 23, h = 17;
    auto src = surface(w, h);
    fillRandom(*src, random);
    const filterref::Image in = filterref::readSurface(*src);
    auto map = std::make_shared<MemoryMap>(w, h, 0);
    fillRandom(*map->surface(), random);
    const filterref::Image mapImage = filterref::readSurface(*map->surface());
    for (int32_t mode : { 0, 1, 2 }) {
        SCOPED_TRACE(mode);
        auto f = mapFilter(map, 1, 37.5f, mode);
        f->componentY = 8;
        f->scaleY = -12.25f;
        const filterref::Image out = displaced(*f, *src);
        const int64_t kx = int64_t(37.5 * 256), ky = int64_t(-12.25 * 256);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t n = unpremultiplyPixel(mapImage.at(x, y));
                const int64_t ox = ((int64_t((n >> 16) & 0xFF) - 128) * kx) >> 8;
                const int64_t oy = ((int64_t(n >> 24) - 128) * ky) >> 8;
                int64_t u = x + (ox >> 8), v = y + (oy >> 8);
                if (mode == 2) {
                    u = u < 0 || u >= w ? x : u;
                    v = v < 0 || v >= h ? y : v;
                }
                auto at = [&](int64_t px, int64_t py) {
                    if (mode == 0)
                        return in.at(int32_t(((px % w) + w) % w), int32_t(((py % h) + h) % h));
                    return in.at(int32_t(std::clamp<int64_t>(px, 0, w - 1)),
                        int32_t(std::clamp<int64_t>(py, 0, h - 1)));
                };
                const int64_t fx = ox & 255, fy = oy & 255;
                uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    auto c = [&](int64_t px, int64_t py) { return int64_t((at(px, py) >> shift) & 0xFF); };
                    const int64_t sum = (((256 - fy) * (256 - fx)) >> 8) * c(u, v)
                        + (((256 - fy) * fx) >> 8) * c(u + 1, v) + ((fy * (256 - fx)) >> 8) * c(u, v + 1)
                        + ((fy * fx) >> 8) * c(u + 1, v + 1);
                    expected |= uint32_t(fx == 0 && fy == 0 ? c(u, v) : sum >> 8) << shift;
                }
                ASSERT_EQ(out.at(x, y), expected) << x << "," << y;
            }
    }
}

// Scales near the limit form offsets beyond 32 bits; they clamp to the
// edge instead of wrapping.
TEST(DisplacementMapFilter, LargeScalesStayInRange)
{
    auto src = rampRow(50);
    for (float scale : { 65535.0f, -65535.0f }) {
        SCOPED_TRACE(scale);
        auto f = mapFilter(
            std::make_shared<MemoryMap>(50, 1, 0xFFFF0000), 1, scale, SDisplacementMapFilter::kClamp);
        const filterref::Image out = displaced(*f, *src);
        EXPECT_EQ(out.at(10, 0), scale > 0 ? 0xFF000031u : 0xFF000000u);
    }
}

// Under every movie version a surface filtered onto itself reads only the
// original pixels.
TEST(DisplacementMapFilter, InPlaceEqualsFromCopy)
{
    std::mt19937 random(12);
    auto map = std::make_shared<MemoryMap>(64, 80, 0);
    {
        PixelSurface& m = *map->surface();
        fillRandom(m, random);
    }
    for (int32_t version : { 8, 10 }) {
        SCOPED_TRACE(version);
        auto image = surface(64, 80);
        fillRandom(*image, random);
        auto copy = surface(64, 80);
        filterref::writeSurface(*copy, filterref::readSurface(*image));
        auto expected = surface(64, 80);
        auto f = mapFilter(map, 1, 40, SDisplacementMapFilter::kWrap);
        f->componentY = 4;
        f->scaleY = -25;
        FilterEnvironment environment;
        environment.movieVersion = version;
        const SurfaceRect all { 0, 64, 0, 80 };
        ASSERT_TRUE(f->apply(copy.get(), all, expected.get(), all, all, {}, environment));
        ASSERT_TRUE(f->apply(image.get(), all, image.get(), all, all, {}, environment));
        EXPECT_EQ(filterref::readSurface(*image).px, filterref::readSurface(*expected).px);
    }
}

} // namespace
