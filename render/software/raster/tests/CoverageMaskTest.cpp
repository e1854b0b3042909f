// render/software/raster/tests/CoverageMaskTest.cpp: glyph fills painted
// from kept coverage masks give the bytes their outlines give, and a mask
// is made once for outlines that only moved by whole pixels.
#include "render/software/raster/CoverageMasks.h"
#include "render/software/raster/tests/RasterScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::Segment;

constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 32;
// Where the line lies, in 1/16 pixel: far from the origin, where float
// positions have fewer fraction bits than the mask's own.
constexpr int32_t kBaseX16 = 1100;
constexpr int32_t kBaseY16 = 240;

// A line of glyph-like outlines in 1/16 pixel: slanted strokes, bowls of
// quadratics with counters, neighbours nearly touching.
void addGlyphs(EdgeBuilder& b, RColor* fill, int32_t scale, int32_t dx16, int32_t dy16, uint8_t rule)
{
    auto at = [&](int32_t x, int32_t y) {
        return SPOINT { (x + kBaseX16 + dx16) * scale / 16, (y + kBaseY16 + dy16) * scale / 16 };
    };
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t x = 16 + i * 101;
        b.polygon({ at(x, 40), at(x + 27, 40), at(x + 53, 200), at(x + 21, 200) }, fill, rule);
        const int32_t cx = x + 70, cy = 150, r = 22;
        const SPOINT l = at(cx - r, cy), t = at(cx, cy - r), rr = at(cx + r, cy), bt = at(cx, cy + r);
        b.add(Segment { l, at(cx - r, cy - r), t, false }, fill, rule);
        b.add(Segment { t, at(cx + r, cy - r), rr, false }, fill, rule);
        b.add(Segment { rr, at(cx + r, cy + r), bt, false }, fill, rule);
        b.add(Segment { bt, at(cx - r, cy + r), l, false }, fill, rule);
        // The counter, wound the other way.
        b.polygon(
            { at(cx - 9, cy - 9), at(cx - 9, cy + 9), at(cx + 9, cy + 9), at(cx + 9, cy - 9) }, fill, rule);
    }
}

struct Scene {
    int32_t scale;
    int32_t dx16, dy16; // the outlines' offset in 1/16 pixel
    uint32_t argb;
    uint8_t rule;
    bool keepDestination; // painted over earlier pixels instead of a background
    bool glyphFill; // the fill marked as glyph outlines
};

std::vector<uint32_t> paint(const Scene& s)
{
    Canvas canvas(kWidth, kHeight, s.scale);
    canvas.raster.setKeepDestination(s.keepDestination);
    canvas.raster.attach(&canvas.surface, nullptr, s.scale);
    canvas.raster.reset();
    if (s.keepDestination) {
        // Stripes of earlier pixels, some translucent.
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(
                canvas.surface.getPixels() + size_t(y) * canvas.surface.getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x)
                row[x] = (x / 3) % 2 ? 0xFF3366CCu : 0x80402000u;
        }
    } else {
        canvas.raster.setBackground(0xF0E8D0, false, nullptr, 0);
    }
    // An opaque bar under part of the line, on whole pixels.
    auto bar = rastertest::solidFill(0xFF10A040u);
    bar->buildCache(&canvas.raster);
    EdgeBuilder under;
    const int32_t n = s.scale;
    under.polygon({ { 75 * n, 0 }, { 90 * n, 0 }, { 90 * n, 22 * n }, { 75 * n, 22 * n } }, bar.get(), 2);
    canvas.raster.addShape(under.list(), bar.get(), 0, nullptr);
    auto text = rastertest::solidFill(s.argb);
    if (s.glyphFill)
        text->flags |= RColor::kGlyphOutlines;
    text->buildCache(&canvas.raster);
    EdgeBuilder glyphs;
    addGlyphs(glyphs, text.get(), s.scale, s.dx16, s.dy16, s.rule);
    canvas.raster.addShape(glyphs.list(), text.get(), 0, nullptr);
    canvas.raster.paint();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            out.push_back(canvas.pixel(x, y));
    return out;
}

// The mask's counts are the raster's own samples and its blend reproduces
// the raster's average wherever the samples below a pixel agree, which
// every pixel of these scenes has: the bytes must be equal over a
// background, opaque and translucent, in both rules, at offsets of the
// sample grid, and within a level over kept pixels.
TEST(CoverageMasks, GlyphFillsFromMasksPaintTheirOutlinesBytes)
{
    const std::vector<Scene> scenes = {
        { 2, 0, 0, 0xFF202020u, 2, false, true },
        { 4, 0, 0, 0xFF202020u, 2, false, true },
        { 4, 5, 3, 0xFF202020u, 1, false, true },
        { 4, 11, 14, 0x99FF2040u, 2, false, true },
        { 8, 7, 9, 0xFF202020u, 1, false, true },
        { 8, 2, 13, 0x40FFFFFFu, 2, false, true },
        { 4, 6, 1, 0xFF202020u, 2, true, true },
        { 4, 3, 10, 0x80102030u, 1, true, true },
        // Partly left of the surface.
        { 4, -1190, 2, 0xFF202020u, 2, false, true },
    };
    for (const Scene& s : scenes) {
        coveragemasks::clearCache();
        const uint64_t missesBefore = coveragemasks::cacheStats().misses;
        Scene outlines = s;
        outlines.glyphFill = false;
        const std::vector<uint32_t> expected = paint(outlines);
        const std::vector<uint32_t> masked = paint(s);
        EXPECT_EQ(coveragemasks::cacheStats().misses, missesBefore + 1) << "scale " << s.scale;
        // Over kept pixels the outlines' average is composited over the
        // pixel once, the mask's blend per count: one level of rounding.
        const uint32_t tolerance = s.keepDestination ? 1 : 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int32_t a = int32_t(rastertest::channel(masked[i], shift));
                const int32_t b = int32_t(rastertest::channel(expected[i], shift));
                ASSERT_LE(uint32_t(std::abs(a - b)), tolerance)
                    << "scale " << s.scale << " offset " << s.dx16 << "," << s.dy16 << " pixel " << i % kWidth
                    << "," << i / kWidth << std::hex << " " << masked[i] << " " << expected[i];
            }
        }
    }
}

// What lies under or over a line of glyphs may change within a pixel the
// line's edges share: another line of glyphs a fraction of a pixel away
// (labels stacked on one another), a bar whose side ends mid-pixel under or
// over it. A mask's count alone cannot say which samples such a pixel's
// glyph covers, so those lines must come out as their outlines paint them.
TEST(CoverageMasks, LinesOverlappingOtherEdgesPaintTheirOutlinesBytes)
{
    struct Layer {
        bool glyphs; // else a bar
        uint32_t argb;
        int32_t dx16, dy16; // the glyphs' offset, or the bar's left side and right side
        int32_t top16 = 0; // the bar's top
    };
    struct Stack {
        const char* name;
        std::vector<Layer> layers;
    };
    const std::vector<Stack> stacks = {
        { "two lines apart by a fraction of a pixel",
            { { true, 0xFF5C5C5Cu, 0, 0 }, { true, 0xFF491889u, 5, 3 } } },
        { "a line over a bar's side",
            { { false, 0xFF10A040u, 16 * 80 + 7, 16 * 200 }, { true, 0xFF202020u, 2, 1 } } },
        { "a bar's side over a line",
            { { true, 0xFF202020u, 2, 1 }, { false, 0x9010A040u, 16 * 90 + 9, 16 * 200 } } },
        { "a line over a bar wider than it, its top within a pixel row",
            { { false, 0xFF10A040u, 16 * 4, 16 * 200, 16 * 21 + 5 }, { true, 0xFF202020u, 2, 1 } } },
        { "a line under such a bar",
            { { true, 0xFF202020u, 2, 1 }, { false, 0x9010A040u, 16 * 4, 16 * 200, 16 * 21 + 5 } } },
        { "a translucent line over an opaque one, whole pixels apart",
            { { true, 0xFF202020u, 0, 0 }, { true, 0x80F02040u, 16, 0 } } },
    };
    for (const int32_t scale : { 4, 8 }) {
        for (const Stack& stack : stacks) {
            std::vector<uint32_t> painted[2];
            for (const bool marked : { false, true }) {
                coveragemasks::clearCache();
                Canvas canvas(kWidth, kHeight, scale);
                canvas.raster.attach(&canvas.surface, nullptr, scale);
                canvas.raster.reset();
                canvas.raster.setBackground(0xE0E0F0, false, nullptr, 0);
                std::vector<std::unique_ptr<RColor>> fills;
                std::vector<EdgeBuilder> shapes(stack.layers.size());
                for (size_t i = 0; i < stack.layers.size(); ++i) {
                    const Layer& layer = stack.layers[i];
                    RColor* fill = fills.emplace_back(rastertest::solidFill(layer.argb)).get();
                    if (layer.glyphs && marked)
                        fill->flags |= RColor::kGlyphOutlines;
                    fill->buildCache(&canvas.raster);
                    if (layer.glyphs) {
                        addGlyphs(shapes[i], fill, scale, layer.dx16, layer.dy16, 2);
                    } else {
                        const int32_t l = layer.dx16 * scale / 16, r = layer.dy16 * scale / 16;
                        const int32_t t = layer.top16 * scale / 16;
                        shapes[i].polygon(
                            { { l, t }, { r, t }, { r, kHeight * scale }, { l, kHeight * scale } }, fill, 2);
                    }
                    canvas.raster.addShape(shapes[i].list(), fill, 0, nullptr);
                }
                canvas.raster.paint();
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x)
                        painted[marked].push_back(canvas.pixel(x, y));
            }
            for (size_t i = 0; i < painted[0].size(); ++i)
                ASSERT_EQ(painted[1][i], painted[0][i])
                    << stack.name << ", scale " << scale << ", pixel " << i % kWidth << "," << i / kWidth;
        }
    }
}

// Outlines moved by whole pixels find their mask again; a move within a
// pixel changes the samples and makes another. Scale 16 (counts past a
// byte) paints from the outlines.
TEST(CoverageMasks, AMaskIsMadeOncePerSampleGridOffset)
{
    coveragemasks::clearCache();
    const Scene first { 4, 3, 5, 0xFF202020u, 2, false, true };
    paint(first);
    const auto made = coveragemasks::cacheStats();
    EXPECT_EQ(made.masks, 1u);
    Scene moved = first;
    moved.dx16 += 16 * 3;
    moved.dy16 -= 16;
    paint(moved);
    EXPECT_EQ(coveragemasks::cacheStats().misses, made.misses);
    EXPECT_EQ(coveragemasks::cacheStats().hits, made.hits + 1);
    Scene within = first;
    within.dx16 += 4; // a quarter pixel: one sub-column at scale 4
    paint(within);
    EXPECT_EQ(coveragemasks::cacheStats().misses, made.misses + 1);
    Scene far = first;
    far.dx16 -= 16 * 60; // across powers of two of the sub-pixel x
    paint(far);
    EXPECT_EQ(coveragemasks::cacheStats().misses, made.misses + 1);
    EXPECT_EQ(coveragemasks::cacheStats().hits, made.hits + 2);
    Scene fine = first;
    fine.scale = 16;
    paint(fine);
    EXPECT_EQ(coveragemasks::cacheStats().misses, made.misses + 1);
}

// A glyph fill that shares edges with another fill (two fills of one edge
// under rule 0) keeps its outlines: composited apart, the two would let
// what lies below show through their common edge.
TEST(CoverageMasks, AFillSharingItsEdgesIsPaintedFromItsOutlines)
{
    coveragemasks::clearCache();
    const uint64_t missesBefore = coveragemasks::cacheStats().misses;
    Canvas canvas(kWidth, kHeight, 4);
    canvas.raster.setBackground(0xF0E8D0, false, nullptr, 0);
    auto text = rastertest::solidFill(0xFF202020u, 1);
    text->flags |= RColor::kGlyphOutlines;
    auto other = rastertest::solidFill(0xFF2080F0u, 2);
    text->buildCache(&canvas.raster);
    other->buildCache(&canvas.raster);
    text->next = other.get();
    EdgeBuilder glyphs;
    addGlyphs(glyphs, text.get(), 4, 0, 0, 2);
    REdge* list = glyphs.list();
    for (REdge* e = list; e; e = e->next) {
        e->setRuleAndDirection(0x0100);
        e->fill2 = other.get();
    }
    canvas.raster.addShape(list, text.get(), 0, nullptr);
    canvas.raster.paint();
    text->next = nullptr;
    EXPECT_EQ(coveragemasks::cacheStats().misses, missesBefore);
    EXPECT_EQ(coveragemasks::cacheStats().masks, 0u);
}

} // namespace
