// render/software/raster/tests/GradientTest.cpp: gradient ramps, spread,
// the focal clamp, and linear, radial and focal gradients beside cairo's.
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using rastertest::channel;

using rastertest::Canvas;

GradientRampKey stops(std::initializer_list<std::pair<uint8_t, uint32_t>> list, uint8_t interpolation = 0)
{
    GradientRampKey key;
    for (const auto& [ratio, colour] : list) {
        key.ratios[key.count] = ratio;
        key.colours[key.count] = colour;
        ++key.count;
    }
    key.interpolation = interpolation;
    return key;
}

TEST(GradientRamp, TwoStopsAndOne)
{
    const uint32_t a = 0xFF2080F0, b = 0xFFE01008;
    uint32_t ramp[257];
    buildGradientRamp(stops({ { 0, a }, { 255, b } }), ramp);
    EXPECT_EQ(ramp[0], a);
    EXPECT_EQ(ramp[255], b);
    EXPECT_EQ(ramp[256], b);
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_EQ(channel(ramp[128], shift), (channel(a, shift) * 127 + channel(b, shift) * 128) / 255)
            << shift;

    buildGradientRamp(stops({ { 90, 0x80402010 } }), ramp);
    // Premultiplied by (alpha + 1) / 256.
    const uint32_t expected
        = 0x80000000u | ((0x40 * 129) >> 8) << 16 | ((0x20 * 129) >> 8) << 8 | ((0x10 * 129) >> 8);
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(ramp[i], expected) << "one stop is constant, entry " << i;

    buildGradientRamp(stops({ { 0, 0x00FFFFFF }, { 255, 0x00FFFFFF } }), ramp);
    EXPECT_EQ(ramp[100], 0u) << "alpha 0 clears the colour";
}

TEST(GradientRamp, SpreadOfIndices)
{
    struct Case {
        int32_t index;
        uint8_t spread;
        int32_t expected;
    };
    const Case kCases[] = {
        { 256, 1, 255 }, { 257, 1, 254 }, { 511, 1, 0 }, { 512, 1, 0 }, { -1, 1, 0 }, // reflect
        { 256, 2, 0 }, { 257, 2, 1 }, { -1, 2, 255 }, // repeat
        { 300, 0, 256 }, { -5, 0, 0 }, { 256, 0, 256 }, // pad
    };
    for (const Case& c : kCases)
        EXPECT_EQ(spreadGradientIndex(c.index, c.spread), c.expected)
            << c.index << " spread " << int(c.spread);
}

// A fill over a canvas, painted row by row through its own callbacks.
struct GradientCanvas {
    GradientCanvas(int32_t width, int32_t height, int32_t scale)
        : canvas(width, height, scale)
    {
        initRasterTables();
    }
    std::vector<uint32_t> paint(RColor& fill)
    {
        fill.buildCache(&canvas.raster);
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < canvas.surface.height(); ++y) {
            canvas.raster.setRow(y);
            fill.paintSpan(&fill, 0, canvas.surface.width(), false);
            for (int32_t x = 0; x < canvas.surface.width(); ++x)
                out.push_back(canvas.pixel(x, y));
        }
        fill.freeCache();
        return out;
    }
    Canvas canvas;
};

// Gradient space centred on pixel (cx, cy), 16384 gradient units over
// `radius` pixels, sampled at pixel centres.
GradientSampling samplingFor(double cx, double cy, double radius)
{
    const double k = 16384.0 * 256.0 / radius; // 1/256 gradient units per pixel
    GradientSampling m;
    m.a = int32_t(k * 256.0);
    m.d = m.a;
    m.tx = int32_t(k * (0.5 - cx));
    m.ty = int32_t(k * (0.5 - cy));
    return m;
}

TEST(GradientFill, FocalRatiosClampTo250)
{
    GradientCanvas target(64, 4, 1);
    const GradientRampKey ramp = stops({ { 0, 0xFFFF0000 }, { 128, 0xFF00FF00 }, { 255, 0xFF0000FF } });
    auto paintFocal = [&](int32_t focal) {
        RColor fill;
        fill.setGradient(nullptr, false, 0, focal & 0x1FF, MATRIX::identity(), ramp);
        fill.gradientData()->sampling = samplingFor(32, 2, 30);
        return target.paint(fill);
    };
    EXPECT_EQ(paintFocal(255), paintFocal(250));
    EXPECT_NE(paintFocal(240), paintFocal(250));
    EXPECT_EQ(paintFocal(-256), paintFocal(-250));
}

TEST(GradientFill, LinearWithoutChangeAlongTheRowIsConstantPerSpan)
{
    GradientCanvas target(40, 3, 1);
    RColor fill;
    fill.setGradient(
        nullptr, true, 0, 0, MATRIX::identity(), stops({ { 0, 0xFF000000 }, { 255, 0xFFFFFFFF } }));
    GradientSampling& m = fill.gradientData()->sampling;
    m.a = 200; // under 256: the change along a row rounds away
    m.c = 0x1000000; // two ramp entries a row
    m.tx = -0x300000;
    const std::vector<uint32_t> pixels = target.paint(fill);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 1; x < 40; ++x)
            ASSERT_EQ(pixels[size_t(y) * 40 + x], pixels[size_t(y) * 40]) << x << ", " << y;
    EXPECT_NE(pixels[0], pixels[80]) << "rows differ";
    EXPECT_TRUE(fill.isOpaque());
}

// cairo's image of the same gradient: pixel centres, stops at ratio / 255,
// premultiplied ARGB32.
std::vector<uint32_t> cairoGradient(int32_t width, int32_t height, int kind, double cx, double cy,
    double radius, double focal, uint8_t spread, const GradientRampKey& key)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = kind == 0
        ? cairo_pattern_create_linear(cx - radius, 0, cx + radius, 0)
        : cairo_pattern_create_radial(cx + focal * radius, cy, 0, cx, cy, radius);
    for (int i = 0; i < key.count; ++i) {
        const uint32_t c = key.colours[i];
        cairo_pattern_add_color_stop_rgba(pattern, key.ratios[i] / 255.0, channel(c, 16) / 255.0,
            channel(c, 8) / 255.0, channel(c, 0) / 255.0, channel(c, 24) / 255.0);
    }
    const cairo_extend_t extend[] = { CAIRO_EXTEND_PAD, CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_REPEAT };
    cairo_pattern_set_extend(pattern, extend[spread]);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> out;
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// Radial entries are the whole part of the distance from the centre in
// ramp units, clamped at 255, on both ramps: the packed words a 32-bit row
// takes and the unpacked entries the compositing spans take. Gradient
// space is laid out so that every pixel sits on a whole ramp unit (x - 40,
// y - 30), so each pixel's squared distance is exact and every square and
// every square less one that the canvas reaches is met; the ramp's blue is
// its index.
TEST(GradientFill, RadialEntriesAreTheWholeDistanceFromTheCentre)
{
    const int32_t w = 300, h = 290, cx = 40, cy = 30;
    const GradientRampKey ramp = stops({ { 0, 0xFF000000 }, { 255, 0xFF0000FF } });
    auto wholeRoot = [](int64_t v) {
        int64_t r = 0;
        while ((r + 1) * (r + 1) <= v)
            ++r;
        return r;
    };
    for (const bool composite : { false, true }) {
        SCOPED_TRACE(composite ? "composited" : "painted");
        GradientCanvas target(w, h, 1);
        RColor fill;
        fill.setGradient(nullptr, false, 0, 0, MATRIX::identity(), ramp);
        GradientSampling& m = fill.gradientData()->sampling;
        m.a = m.d = 1 << 22;
        m.tx = -(cx << 14);
        m.ty = -(cy << 14);
        fill.buildCache(&target.canvas.raster);
        std::vector<IPixel> span(static_cast<size_t>(w));
        int32_t wrong = 0;
        for (int32_t y = 0; y < h; ++y) {
            target.canvas.raster.setRow(y);
            if (composite)
                fill.compositeSpan(&fill, 0, w, span.data());
            else
                fill.paintSpan(&fill, 0, w, true);
            for (int32_t x = 0; x < w; ++x) {
                const int64_t dx = x - cx, dy = y - cy;
                const int64_t expected = std::min<int64_t>(wholeRoot(dx * dx + dy * dy), 255);
                const uint32_t word = composite ? packPixel(span[size_t(x)]) : target.canvas.pixel(x, y);
                if (word != (0xFF000000u | uint32_t(expected)) && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << word << " for root "
                                  << std::dec << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        fill.freeCache();
    }
}

// A span composited over nothing shows the entries a span painted onto a
// 32-bit row shows: both read one ramp through different writers, for
// every kind and spread, opaque and translucent, on a sampling tilted so
// that positions move along both axes.
TEST(GradientFill, CompositedSpansShowThePaintedEntries)
{
    const GradientRampKey kStops[] = {
        stops({ { 0, 0xFFC02000 }, { 128, 0xFF40A040 }, { 255, 0xFF1020C0 } }),
        stops({ { 0, 0xC0FF8000 }, { 128, 0x40FFFFFF }, { 255, 0x600080FF } }),
    };
    const int32_t w = 120, h = 40;
    for (const int kind : { 0, 1, 2 }) {
        for (uint8_t spread = 0; spread < 3; ++spread) {
            for (size_t s = 0; s < std::size(kStops); ++s) {
                SCOPED_TRACE(
                    testing::Message() << "kind " << kind << " spread " << int(spread) << " stops " << s);
                GradientCanvas target(w, h, 1);
                RColor fill;
                fill.setGradient(nullptr, kind == 0, uint8_t(spread << 2), kind == 2 ? 96 : 0,
                    MATRIX::identity(), kStops[s]);
                GradientSampling& m = fill.gradientData()->sampling = samplingFor(50, 18, 25);
                m.b = m.a / 3;
                m.c = -m.a / 4;
                fill.buildCache(&target.canvas.raster);
                std::vector<IPixel> span(static_cast<size_t>(w));
                int32_t wrong = 0;
                for (int32_t y = 0; y < h; ++y) {
                    target.canvas.raster.setRow(y);
                    fill.paintSpan(&fill, 0, w, false);
                    std::fill(span.begin(), span.end(), IPixel(0));
                    fill.compositeSpan(&fill, 0, w, span.data());
                    for (int32_t x = 0; x < w; ++x)
                        if (packPixel(span[size_t(x)]) != target.canvas.pixel(x, y) && ++wrong <= 3)
                            ADD_FAILURE()
                                << "(" << x << ", " << y << ") " << std::hex << packPixel(span[size_t(x)])
                                << " painted " << target.canvas.pixel(x, y);
                }
                EXPECT_EQ(wrong, 0);
                fill.freeCache();
            }
        }
    }
}

// Spans take their entries several pixels a step where the positions fit
// 32 bits and one at a time where they do not; every span, however long,
// wherever it starts and wherever its positions leave 32 bits, shows the
// entries a pixel-by-pixel walk from its first position gives: painted
// onto a row (one walk for the whole span) and composited over a colour
// (a walk from each chunk's own position); a shape-edge pixel shows the
// entry of its own position.
TEST(GradientFill, SpansShowTheEntriesOfAWalkFromTheirFirstPixel)
{
    struct Case {
        const char* name;
        bool linear;
        uint8_t spread;
        GradientSampling m;
    };
    const Case kCases[] = {
        { "linear pad tilted", true, 0, { 3 << 18, 1 << 17, 1 << 16, 3 << 18, -(60 << 22), 0 } },
        { "linear pad backwards", true, 0, { -(5 << 18), 0, 0, 1 << 20, 1 << 24, 0 } },
        { "linear reflect", true, 1, { 3 << 19, 0, 1 << 18, 1 << 20, -(40 << 22), 0 } },
        { "linear repeat", true, 2, { -(7 << 18), 0, 1 << 18, 1 << 20, 3 << 22, 0 } },
        { "linear one unit a pixel", true, 0, { 256, 0, 1 << 14, 256, 0x7FFF00, 0 } },
        // Positions leaving 32 bits partway along the span: pad tells a
        // wrapped lane, as does a radial one.
        { "linear pad past 2^31", true, 0, { 1 << 24, 0, 0, 1 << 24, 0x7FC00000, 0 } },
        { "linear pad below -2^31", true, 0, { -(1 << 24), 0, 0, 1 << 24, -0x7FC00000, 0 } },
        { "linear reflect past 2^31", true, 1, { 1 << 24, 0, 0, 1 << 24, 0x7FC00000, 0 } },
        { "radial tilted", false, 0, { 3 << 20, 1 << 19, -(1 << 19), 3 << 20, -(30 << 22), -(4 << 22) } },
        { "radial down the row only", false, 0, { 100, 1 << 20, 0, 1 << 20, 0, -(5 << 22) } },
        { "radial past the clamp", false, 0, { 1 << 22, 0, 0, 1 << 22, -(200 << 14), -(180 << 14) } },
        { "radial across the pad's end", false, 0, { 1 << 22, 0, 0, 1 << 22, -(300 << 14), -(2 << 14) } },
        { "radial past 2^31", false, 0, { 1 << 24, 1 << 23, 0, 1 << 24, 0x7FC00000, 0x7FE00000 } },
    };
    // One colour an entry, so every entry is told apart; translucent
    // spans composite the source-over of the ramp's words, opaque ones
    // take them as they are.
    const GradientRampKey kKeys[] = {
        stops({ { 0, 0x80000000 }, { 255, 0xC0FF00FF } }),
        stops({ { 0, 0xFF000000 }, { 255, 0xFFFF00FF } }),
    };
    const IPixel under = unpackPixel(0xFF336699);
    auto entryAt = [](const Case& c, int64_t px, int64_t py) -> int32_t {
        if (c.linear) {
            const int64_t index = (px >> 15) + 128;
            return c.spread == 0 ? int32_t(std::clamp<int64_t>(index, 0, 256))
                                 : spreadGradientIndex(int32_t(index & 0x1FF), c.spread);
        }
        const int64_t x = std::min<int64_t>(std::abs(px >> 14), 65536);
        const int64_t y = std::min<int64_t>(std::abs(py >> 14), 65536);
        const int64_t v = std::min<int64_t>(x * x + y * y, 65535);
        int64_t r = 0;
        while ((r + 1) * (r + 1) <= v)
            ++r;
        return int32_t(r);
    };
    const int32_t w = 320, y = 5;
    for (const Case& c : kCases) {
        for (const GradientRampKey& key : kKeys) {
            uint32_t ramp[GradRampHashTable::kRampEntries];
            buildGradientRamp(key, ramp);
            for (const int32_t x0 : { 0, 3 }) {
                for (const int32_t n : { 1, 7, 8, 9, 17, 300 }) {
                    SCOPED_TRACE(testing::Message() << c.name << (ramp[0] >> 24 == 255 ? " opaque" : "")
                                                    << " from " << x0 << ", " << n << " pixels");
                    GradientCanvas target(w, y + 1, 1);
                    RColor fill;
                    fill.setGradient(nullptr, c.linear, uint8_t(c.spread << 2), 0, MATRIX::identity(), key);
                    fill.gradientData()->sampling = c.m;
                    fill.buildCache(&target.canvas.raster);
                    target.canvas.raster.setRow(y);
                    fill.paintSpan(&fill, x0, x0 + n, false);
                    std::vector<IPixel> span(size_t(n), under);
                    fill.compositeSpan(&fill, x0, x0 + n, span.data());
                    const int64_t dx = c.m.a >> 8, dy = c.m.b >> 8;
                    int32_t wrong = 0;
                    for (const bool composited : { false, true }) {
                        int64_t px = 0, py = 0;
                        for (int32_t i = 0; i < n; ++i, px += dx, py += dy) {
                            if (i == 0 || (composited && i % kSpanChunk == 0)) {
                                const int64_t sx = int64_t(x0 + i) << 8, sy = int64_t(y) << 8;
                                px = ((int64_t(c.m.a) * sx + int64_t(c.m.c) * sy) >> 16) + c.m.tx;
                                py = ((int64_t(c.m.b) * sx + int64_t(c.m.d) * sy) >> 16) + c.m.ty;
                            }
                            const uint32_t word = ramp[entryAt(c, px, py)];
                            const uint32_t expected
                                = composited ? packPixel(sourceOver(unpackPixel(word), under)) : word;
                            const uint32_t got
                                = composited ? packPixel(span[size_t(i)]) : target.canvas.pixel(x0 + i, y);
                            if (got != expected && ++wrong <= 3)
                                ADD_FAILURE() << (composited ? "composited" : "painted") << " pixel " << i
                                              << std::hex << ": " << got << " for " << expected;
                        }
                    }
                    // A shape-edge pixel takes its own position, and a radial
                    // one the approximate length the edges take.
                    for (int32_t i = 0; i < n; ++i) {
                        const int64_t sx = int64_t(x0 + i) << 8, sy = int64_t(y) << 8;
                        const int64_t px = ((int64_t(c.m.a) * sx + int64_t(c.m.c) * sy) >> 16) + c.m.tx;
                        const int64_t py = ((int64_t(c.m.b) * sx + int64_t(c.m.d) * sy) >> 16) + c.m.ty;
                        int32_t entry = entryAt(c, px, py);
                        if (!c.linear)
                            entry = std::min(
                                vectorLength(int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)),
                                    int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX)))
                                    >> 14,
                                256);
                        fill.fetchPixel(&fill, x0 + i);
                        if (packPixel(fill.colour) != ramp[entry] && ++wrong <= 3)
                            ADD_FAILURE() << "edge pixel " << i << std::hex << ": " << packPixel(fill.colour)
                                          << " for " << ramp[entry];
                    }
                    EXPECT_EQ(wrong, 0);
                    fill.freeCache();
                }
            }
        }
    }
}

// Translucent gradients over an opaque gradient or solid composite in the
// row's words: the row shows what each fill's own composite over a span
// gives, fill by fill from the bottom, for spans shorter than a vector
// step, ending inside one, and past a chunk (each chunk from its own
// position).
TEST(GradientFill, StacksCompositedOnTheRowMatchTheFillsCompositedOverASpan)
{
    struct Layer {
        int kind; // 0 linear, 1 radial, 2 focal, 3 the solid colour of the key's first stop
        uint8_t spread;
        GradientRampKey key;
        GradientSampling m;
    };
    const GradientRampKey opaque = stops({ { 0, 0xFFC02000 }, { 128, 0xFF40A040 }, { 255, 0xFF1020C0 } });
    const GradientRampKey translucent
        = stops({ { 0, 0xC0FF8000 }, { 128, 0x40FFFFFF }, { 255, 0x600080FF } });
    const GradientRampKey faint = stops({ { 0, 0x20FF00FF }, { 255, 0xE000FFFF } });
    const GradientSampling tilted { 3 << 18, 1 << 17, 1 << 16, 3 << 18, -(60 << 22), 0 };
    const GradientSampling round { 3 << 20, 1 << 19, -(1 << 19), 3 << 20, -(30 << 22), -(4 << 22) };
    // a < 256: no change along the row, one entry a chunk.
    const GradientSampling level { 200, 0, 1 << 18, 1 << 20, 5 << 20, 0 };
    const GradientSampling reflected { 3 << 19, 0, 1 << 18, 1 << 20, -(40 << 22), 0 };
    struct Case {
        const char* name;
        std::vector<Layer> layers; // top first
    };
    const Case kCases[] = {
        { "linear over radial", { { 0, 0, translucent, tilted }, { 1, 0, opaque, round } } },
        { "radial and level linear over linear",
            { { 1, 0, faint, round }, { 0, 0, translucent, level }, { 0, 0, opaque, tilted } } },
        { "focal over reflected linear", { { 2, 0, translucent, round }, { 0, 1, opaque, reflected } } },
        { "repeated linear over radial", { { 0, 2, faint, reflected }, { 1, 0, opaque, round } } },
        { "radial over a solid", { { 1, 0, translucent, round }, { 3, 0, opaque, {} } } },
        { "linears over a translucent solid over a solid",
            { { 0, 0, faint, tilted }, { 0, 1, translucent, reflected }, { 3, 0, translucent, {} },
                { 3, 0, opaque, {} } } },
    };
    const int32_t w = 320, y = 7;
    for (const Case& c : kCases) {
        GradientCanvas target(w, y + 1, 1);
        std::vector<RColor> fills(c.layers.size());
        std::vector<RColor*> stack;
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const Layer& layer = c.layers[i];
            if (layer.kind == 3) {
                const uint32_t argb = layer.key.colours[0];
                fills[i].setSolid(nullptr, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
                fills[i].buildCache(&target.canvas.raster);
                stack.push_back(&fills[i]);
                continue;
            }
            fills[i].setGradient(nullptr, layer.kind == 0, uint8_t(layer.spread << 2),
                layer.kind == 2 ? 96 : 0, MATRIX::identity(), layer.key);
            fills[i].gradientData()->sampling = layer.m;
            fills[i].buildCache(&target.canvas.raster);
            stack.push_back(&fills[i]);
        }
        target.canvas.raster.setRow(y);
        for (const int32_t x0 : { 0, 5 }) {
            for (const int32_t n : { 1, 3, 4, 7, 256, 261, 300 }) {
                SCOPED_TRACE(testing::Message() << c.name << " from " << x0 << ", " << n << " pixels");
                std::vector<IPixel> span(size_t(n), IPixel(0));
                for (size_t i = stack.size(); i > 0; --i)
                    stack[i - 1]->compositeSpan(stack[i - 1], x0, x0 + n, span.data());
                target.canvas.raster.compositeStack(x0, x0 + n, stack.data(), int32_t(stack.size()));
                int32_t wrong = 0;
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t expected = packPixel(span[size_t(i)]);
                    if (target.canvas.pixel(x0 + i, y) != expected && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << i << std::hex << ": " << target.canvas.pixel(x0 + i, y)
                                      << " for " << expected;
                }
                EXPECT_EQ(wrong, 0);
            }
        }
        for (RColor& fill : fills)
            fill.freeCache();
    }
}

// A radial shape-edge pixel takes the entry of the length vectorLength
// gives its position, at every angle and in every quadrant: across entry
// boundaries near the centre, midway, at the pad's end and past it along
// one axis. The edge pixels compute the length inline.
TEST(GradientFill, RadialEdgePixelsTakeTheEntryOfTheApproximateLength)
{
    const GradientRampKey key = stops({ { 0, 0xFF000000 }, { 255, 0xFFFF00FF } });
    uint32_t ramp[GradRampHashTable::kRampEntries];
    buildGradientRamp(key, ramp);
    // A grid of 40 x 40 pixels, 97 units apart, centred on a whole entry's
    // radius at each angle.
    const int32_t n = 40, step = 97;
    const double kDegrees[] = { 0, 7, 26.57, 45, 63.43, 89, 90, 135, 200, 300 };
    const int32_t kEntriesOut[] = { 1, 17, 128, 255, 256, 300 };
    for (const double degrees : kDegrees) {
        for (const int32_t entries : kEntriesOut) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, " << entries << " entries out");
            const double turn = degrees * 3.14159265358979 / 180;
            const int64_t cx = std::llround(std::cos(turn) * double(int64_t(entries) << 14));
            const int64_t cy = std::llround(std::sin(turn) * double(int64_t(entries) << 14));
            const GradientSampling m { step * 256, 0, 0, step * 256, int32_t(cx - n / 2 * step),
                int32_t(cy - n / 2 * step) };
            GradientCanvas target(n, n, 1);
            RColor fill;
            fill.setGradient(nullptr, false, 0, 0, MATRIX::identity(), key);
            fill.gradientData()->sampling = m;
            fill.buildCache(&target.canvas.raster);
            int32_t wrong = 0;
            for (int32_t y = 0; y < n; ++y) {
                target.canvas.raster.setRow(y);
                for (int32_t x = 0; x < n; ++x) {
                    const int32_t px = m.tx + x * step, py = m.ty + y * step;
                    const uint32_t expected = ramp[std::min(vectorLength(px, py) >> 14, 256)];
                    fill.fetchPixel(&fill, x);
                    if (packPixel(fill.colour) != expected && ++wrong <= 3)
                        ADD_FAILURE() << "(" << px << ", " << py << ")" << std::hex << ": "
                                      << packPixel(fill.colour) << " for " << expected;
                }
            }
            EXPECT_EQ(wrong, 0);
            fill.freeCache();
        }
    }
}

// The gradient position of a pixel centre at (x, y) from the centre.
double gradientT(int kind, double x, double y, double radius, double focal)
{
    x /= radius;
    y /= radius;
    if (kind == 0)
        return (x + 1) / 2;
    const double f = kind == 2 ? focal : 0.0;
    const double X = x - f, G = 1 / (1 - f * f), fxg = f * X * G;
    return fxg + std::sqrt((y * y + X * X) * G + fxg * fxg);
}

TEST(GradientFill, AgreesWithCairo)
{
    const GradientRampKey kStops[] = {
        // Colour slopes of at most one level a ratio: the ramp's integer
        // positions (index 256 at ratio 255, whole-unit radii) stay within
        // the tolerance.
        stops({ { 0, 0xFFC02000 }, { 128, 0xFF40A040 }, { 255, 0xFF1020C0 } }),
        stops({ { 0, 0xC0FF8000 }, { 255, 0x600080FF } }),
        // Stops inside the ratios: the peer interpolates across the seam of
        // a repeat between the last and the first stop, where the ramp pads
        // both ends, so this one is compared without repeat.
        stops({ { 30, 0xFFF0F0F0 }, { 200, 0xFF000000 } }),
    };
    struct Kind {
        const char* name;
        int kind; // 0 linear, 1 radial, 2 focal
        int32_t focal;
        int tolerance;
    };
    const Kind kKinds[] = { { "linear", 0, 0, 2 }, { "radial", 1, 0, 3 }, { "focal", 2, 96, 3 } };
    const int32_t w = 160, h = 120;
    const double cx = 70, cy = 55, radius = 40;
    for (const Kind& kind : kKinds) {
        for (uint8_t spread = 0; spread < 3; ++spread) {
            for (int32_t scale : { 1, 8, 16 }) {
                for (size_t s = 0; s < std::size(kStops) - (spread == 2 ? 1 : 0); ++s) {
                    SCOPED_TRACE(testing::Message()
                        << kind.name << " spread " << int(spread) << " scale " << scale << " stops " << s);
                    GradientCanvas target(w, h, scale);
                    RColor fill;
                    fill.setGradient(nullptr, kind.kind == 0, uint8_t(spread << 2), kind.focal,
                        MATRIX::identity(), kStops[s]);
                    fill.gradientData()->sampling = samplingFor(cx, cy, radius);
                    const std::vector<uint32_t> ours = target.paint(fill);
                    const std::vector<uint32_t> theirs = cairoGradient(w, h, kind.kind, cx, cy, radius,
                        kind.kind == 2 ? kind.focal / 256.0 : 0.0, spread, kStops[s]);
                    int worst = 0;
                    size_t at = 0;
                    for (size_t i = 0; i < ours.size(); ++i) {
                        // A repeat jumps from the last colour to the first:
                        // a pixel within a 64th of the seam may fall on
                        // either side.
                        const double t = gradientT(kind.kind, double(i % w) + 0.5 - cx,
                            double(i / w) + 0.5 - cy, radius, kind.focal / 256.0);
                        const double fraction = t - std::floor(t);
                        if (spread == 2 && (fraction < 1.0 / 64 || fraction > 63.0 / 64))
                            continue;
                        for (int shift = 0; shift < 32; shift += 8) {
                            const int d
                                = std::abs(int(channel(ours[i], shift)) - int(channel(theirs[i], shift)));
                            if (d > worst) {
                                worst = d;
                                at = i;
                            }
                        }
                    }
                    const int allowed = kind.tolerance + (scale >= 8 ? 1 : 0);
                    EXPECT_LE(worst, allowed) << "at (" << at % w << ", " << at / w << ") ours " << std::hex
                                              << ours[at] << " cairo " << theirs[at];
                }
            }
        }
    }
}

} // namespace
